// The coefficient plot: the chosen terms of the last model's coefficient table with their 95%
// intervals, and a note when their sizes are too far apart to read on one axis.
#include <algorithm>
#include <cmath>

#include "charts/builders.h"
#include "core/errors.h"
#include "estimation/coef_table.h"
#include "lang/command.h"
#include "session/session.h"
#include "text/pystring.h"

namespace quobel::charts {

using io::json::Array;
using io::json::Object;
using io::json::Value;

namespace {

// Sent as the payload's note when the sizes are far apart; otherwise the note is empty text.
const char* const kScaleNote =
    "These coefficients are on very different scales, so the small ones are hard to read on one "
    "axis. Use keep() or drop() to plot a subset.";

// The names of a keep() or drop() list; none when the option is absent, bare or empty.
std::vector<std::string> names_of(const Command& command, std::string_view option) {
    std::vector<std::string> names;
    const std::optional<OptionValue> value = command.option(option);
    if (!value || value->is_bare()) return names;
    for (std::string_view name : text::py_split(value->text())) names.emplace_back(name);
    return names;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

}  // namespace

// Needs no data rows, only the coefficient table that an earlier model left in the session. It
// filters a copy, so the session's table stays whole for the next plot. The order matters: keep,
// then drop, then the check for finite values, so that dropping a term with an infinite limit
// makes the rest plottable.
ChartPayload build_coefplot(Session& session, const Command& command) {
    if (!session.coef_table || session.coef_table->terms.empty())
        throw StataError("no estimates to plot; run regress, logit or a similar command first");
    // The constant goes before keep() is read, so keep(_cons) finds its term only when `constant`
    // is given too.
    std::vector<CoefTerm> terms;
    for (const CoefTerm& term : session.coef_table->terms)
        if (command.has("constant") || term.name != "_cons") terms.push_back(term);

    const std::vector<std::string> wanted = names_of(command, "keep");
    if (!wanted.empty()) {
        // All unknown names are gathered first, so one message reports them together with the
        // terms that can be chosen.
        std::vector<std::string> present, unknown;
        for (const CoefTerm& term : terms) present.push_back(term.name);
        for (const std::string& name : wanted)
            if (!contains(present, name)) unknown.push_back(name);
        if (!unknown.empty())
            throw StataError("keep(): no such term " + joined(unknown) + "; the terms are " +
                             joined(present));
        std::erase_if(terms, [&](const CoefTerm& term) { return !contains(wanted, term.name); });
    }
    // A name in drop() that matches no term is passed over silently, unlike in keep(). A term
    // named in both is dropped. The terms left keep the order of the model's table.
    const std::vector<std::string> dropped = names_of(command, "drop");
    std::erase_if(terms, [&](const CoefTerm& term) { return contains(dropped, term.name); });
    if (terms.empty())
        throw StataError("nothing left to plot; add `constant`, or loosen keep()/drop()");
    // A coefficient or limit that is infinite or missing (a model whose standard error is) has
    // no place on the axis.
    for (const CoefTerm& term : terms) {
        // True when the coefficient itself is the value that cannot be drawn; it is then the one
        // named in the message, even if a limit is bad too.
        const bool coefficient = !std::isfinite(term.b);
        if (coefficient || !std::isfinite(term.lo) || !std::isfinite(term.hi))
            throw StataError(term.name + " has an infinite or missing " +
                             (coefficient ? "coefficient" : "confidence limit") +
                             ", which a chart cannot draw; drop(" + term.name + ") leaves it out");
    }

    // Starting smallest at infinity lets the first size replace it.
    double largest = 0.0, smallest = INFINITY;
    size_t sizes = 0;
    for (const CoefTerm& term : terms) {
        const double size = std::fabs(term.b);
        // A zero coefficient has no ratio to the others and would make the division below one by
        // zero.
        if (size == 0.0 || std::isnan(size)) continue;
        ++sizes;
        largest = std::max(largest, size);
        smallest = std::min(smallest, size);
    }
    // Sizes 0.02 and 0.9 give a ratio of 45 and bring the note; 0.5 and 15 give exactly 30 and do
    // not. With fewer than two nonzero sizes there is nothing to compare, and the division is
    // skipped.
    const bool far_apart = sizes >= 2 && largest / smallest > 30.0;

    Array records;
    std::vector<TableRow> rows;
    // One pass fills both the drawn records and the text table, so they show the same terms in the
    // same order.
    for (const CoefTerm& term : terms) {
        Object record;
        record.push_back({"name", text_value(term.name)});
        record.push_back({"b", number_value(term.b)});
        record.push_back({"lo", number_value(term.lo)});
        record.push_back({"hi", number_value(term.hi)});
        records.push_back(Value(std::move(record)));
        rows.push_back({term.name, term.b, term.lo, term.hi});
    }
    ChartPayload payload;
    set(payload, "kind", text_value("coefplot"));
    set(payload, "terms", Value(std::move(records)));
    set(payload, "note", text_value(far_apart ? kScaleNote : ""));
    set(payload, "title",
        text_value("Coefficients from " + session.coef_table->command +
                   ", 95% confidence intervals"));
    set(payload, "xTitle", text_value("Coefficient"));
    set(payload, "yTitle", text_value(""));
    set(payload, "table", _table({"term", "coefficient", "lower", "upper"}, rows));
    return payload;
}

}  // namespace quobel::charts
