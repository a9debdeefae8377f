// contract: one observation per distinct combination of the variables, with its count.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "data/combine/restructure_commands.h"
#include "data/pandas_text.h"
#include "data/qualifiers.h"
#include "data/selection.h"
#include "data/small_groups.h"
#include "data/stata_names.h"
#include "frame/gather.h"
#include "frame/group.h"
#include "lang/command.h"
#include "lang/varlist.h"
#include "session/session.h"

namespace quobel::data {

namespace {

// The name given in the option's parentheses, or nothing when it is absent, bare or empty.
std::optional<std::string> named_option(const Command& command, std::string_view name) {
    const std::optional<OptionValue> value = command.option(name);
    // An empty pair of parentheses counts as absent, so freq() falls back to _freq while percent()
    // is refused by the caller.
    if (!value || value->is_bare() || value->text().empty()) return std::nullopt;
    return value->text();
}

void refuse_taken(const std::string& name, const std::vector<std::string>& taken) {
    if (std::find(taken.begin(), taken.end(), name) != taken.end())
        throw StataError("variable " + name + " already defined");
}

}  // namespace

std::string do_contract(Session& session, const Command& command) {
    refuse_unused(command, "contract", {.if_in = true});
    const Frame& df = session.require_data();
    const std::vector<std::string> keys = expand_varlist(command.body, df.names());
    if (keys.empty()) throw StataError("contract which variables?");
    const std::vector<uint8_t> mask = session.row_mask(command);
    const std::string freq = named_option(command, "freq").value_or("_freq");
    const std::optional<std::string> percent = named_option(command, "percent");
    // A bare percent would add nothing: the user asked for a variable without naming it.
    if (command.has("percent") && !percent)
        throw StataError("percent() needs the name of the new variable: percent(newvar)");
    refuse_invalid_new_name(freq);
    if (percent) refuse_invalid_new_name(*percent);
    // New names are checked against the keys alone, because the other variables do not survive
    // into the result and their names become free. freq joins the list so that percent cannot take
    // the same name.
    std::vector<std::string> taken = keys;
    refuse_taken(freq, taken);
    taken.push_back(freq);
    if (percent) refuse_taken(*percent, taken);

    // The columns are narrowed before the rows are filtered, so only the keys are copied. Groups
    // are formed on this selection, which means first_row indexes selected and not df.
    const Frame selected = filter_rows(with_columns(df, keys), mask);
    const Groups groups = group_rows(selected, keys, GroupOrder::Sorted);
    Frame result;
    result.attrs = df.attrs;
    // All rows of a group share the same key values, so its first row can stand for it. Keys and
    // sizes stay aligned because both follow the order of groups.
    for (const std::string& key : keys)
        result.set(key, take(selected.column(key), groups.first_row));
    result.set(freq, Column(groups.sizes));
    if (percent) {
        const double total = static_cast<double>(selected.nrows());
        std::vector<double> shares(groups.count());
        // The base is the number of selected rows: a group of 2 among 8 gets 25.
        for (size_t g = 0; g < groups.count(); ++g)
            shares[g] = 100.0 * static_cast<double>(groups.sizes[g]) / total;
        result.set(*percent, Column(std::move(shares)));
    }

    size_t blanked = 0;
    // Blanking comes after the percentages, which are therefore worked out from the true counts.
    // It is given groups.sizes rather than the freq column, and a min_cell of 0 turns it off.
    if (session.min_cell != 0) {
        blanked = blank_small_groups(result, keys, groups.sizes, session.min_cell);
        session.note(mincell_note(session.min_cell));
        session.note("# approximately: Quobel also sets the counts of groups under " +
                     std::to_string(session.min_cell) + " observations to missing");
    }
    // Only the labels of the keys are carried over; those of dropped variables go, and the new
    // variables start without one.
    std::map<std::string, std::string> kept;
    for (const std::string& key : keys)
        if (auto label = session.variable_labels.find(key); label != session.variable_labels.end())
            kept.insert(*label);
    session.variable_labels = std::move(kept);
    session.df = std::move(result);
    // Missing values form groups of their own, after the others.
    const std::string rows = command.if_exp || command.in_range ? "df[mask]" : "df";
    session.note("df = " + rows + ".groupby(" + name_list(keys) +
                 ", dropna=False).size().reset_index(name=" + double_quoted(freq) + ")");
    if (percent)
        session.note("df[" + double_quoted(*percent) + "] = 100 * df[" + double_quoted(freq) +
                     "] / df[" + double_quoted(freq) + "].sum()");
    return blanked_groups_message(blanked, session.min_cell);
}

}  // namespace quobel::data
