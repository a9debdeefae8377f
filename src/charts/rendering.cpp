/*
 * Turns a parsed graph command into a chart payload and a payload into a page. build_chart() finds
 * the kind's builder, refuses options the kind does not read, cuts the data and weights down to
 * the selected rows, runs the builder, and then lays the user's titles over the result and counts
 * the rows that fed it. render_chart() fills the page template from a finished payload. The
 * coefplot command takes a separate road: it draws the session's stored model instead of selected
 * rows, and hands its payload to the page writer with that model's row counts.
 */
#include "charts/rendering.h"

#include <cmath>
#include <map>
#include <set>
#include <span>

#include "catalogue_page_template.h"
#include "catalogue_style.h"
#include "charts/builders.h"
#include "charts/data_helpers.h"
#include "core/errors.h"
#include "data/qualifiers.h"
#include "estimation/coef_table.h"
#include "frame/gather.h"
#include "graph/bar_page.h"
#include "graph/page_files.h"
#include "lang/command.h"
#include "lang/scanning.h"
#include "lang/varlist.h"
#include "session/registry.h"
#include "session/session.h"
#include "text/pystring.h"

namespace quobel::charts {

namespace {

// The table of builders calls each entry with the same five arguments, so this wrapper and those
// below fix the extra argument that tells apart two kinds sharing one builder. Here false gives
// side-by-side bars and true stacked ones.
ChartPayload grouped_bars(Session& s, const Command& c, const std::string& r, const Frame& f,
                          const Weights& w) {
    return build_bars(s, c, r, f, w, false);
}
ChartPayload stacked_bars(Session& s, const Command& c, const std::string& r, const Frame& f,
                          const Weights& w) {
    return build_bars(s, c, r, f, w, true);
}
// The last argument separates the plain stacked areas from the stream form.
ChartPayload stacked_areas(Session& s, const Command& c, const std::string& r, const Frame& f,
                           const Weights& w) {
    return build_stacked_areas(s, c, r, f, w, false);
}
ChartPayload streams(Session& s, const Command& c, const std::string& r, const Frame& f,
                     const Weights& w) {
    return build_stacked_areas(s, c, r, f, w, true);
}
// Leaves out the sixth argument of build_dot, which lollipops() passes as true.
ChartPayload dots(Session& s, const Command& c, const std::string& r, const Frame& f,
                  const Weights& w) {
    return build_dot(s, c, r, f, w);
}
ChartPayload lollipops(Session& s, const Command& c, const std::string& r, const Frame& f,
                       const Weights& w) {
    return build_dot(s, c, r, f, w, true);
}

// The builder of every kind of KINDS.
const std::map<std::string, Builder, std::less<>>& builders() {
    // Built on the first call and kept for the whole run, which is what lets builder_of() hand out
    // pointers into it. std::less<> allows a lookup by string_view without making a string.
    static const std::map<std::string, Builder, std::less<>> table = {
        {"histogram", build_histogram},
        {"scatter", build_scatter},
        {"line", build_line},
        {"box", build_box},
        {"kdensity", build_kdensity},
        {"violin", build_violin},
        {"groupbar", grouped_bars},
        {"stackbar", stacked_bars},
        {"heatmap", build_heatmap},
        {"pie", build_pie},
        {"area", build_area},
        {"stackarea", stacked_areas},
        {"stream", streams},
        {"dot", dots},
        {"lollipop", lollipops},
        {"dumbbell", build_dumbbell},
        {"slope", build_slope},
        {"bump", build_bump},
        {"pyramid", build_pyramid},
    };
    return table;
}

// The graph options each kind reads besides the titles and saving().
const std::map<std::string, std::set<std::string>, std::less<>>& options_read() {
    // Also lists bar and hbar, which have no entry among the builders, because
    // refuse_unread_options() serves them too. A new kind needs an entry here as well as a
    // builder: without one, its options are not checked at all.
    static const std::map<std::string, std::set<std::string>, std::less<>> table = {
        {"bar", {"over"}},
        {"hbar", {"over"}},
        {"histogram", {"bin", "fraction", "frequency", "percent"}},
        {"scatter", {"fit", "over"}},
        {"line", {"by"}},
        {"box", {"over"}},
        {"kdensity", {"by", "bwidth"}},
        {"violin", {"bwidth", "over"}},
        {"groupbar", {"by", "over"}},
        {"stackbar", {"by", "over"}},
        {"heatmap", {"by", "over"}},
        {"pie", {"donut", "over"}},
        {"area", {"by"}},
        {"stackarea", {"by", "over"}},
        {"stream", {"by", "over"}},
        {"dot", {"over", "sort"}},
        {"lollipop", {"over", "sort"}},
        {"dumbbell", {"by", "over"}},
        {"slope", {"by", "over"}},
        {"bump", {"by", "over"}},
        {"pyramid", {"by", "over"}},
    };
    return table;
}

}  // namespace

void refuse_unread_options(const Command& command, std::string_view kind) {
    const auto found = options_read().find(kind);
    // A kind without an entry passes without a check.
    if (found == options_read().end()) return;
    // A copy, since the options every kind takes are added to it and the shared table must stay as
    // it is.
    std::set<std::string> taken = found->second;
    taken.insert({"saving", "title", "xtitle", "ytitle"});
    // Stops at the first option not taken. For a pie with an option named bin the message is
    // "option bin not allowed; graph pie takes donut, over, saving, title, xtitle, ytitle", in
    // alphabetical order because the names come from a set.
    for (const auto& [name, value] : command.options) {
        if (taken.contains(name)) continue;
        std::string message =
            "option " + name + " not allowed; graph " + std::string(kind) + " takes ";
        bool first = true;
        for (const std::string& option : taken) {
            message += (first ? "" : ", ") + option;
            first = false;
        }
        throw CommandError(message);
    }
}

// Null means the word has no builder, as for "bar"; build_chart() turns that into an exception.
// The pointer stays valid because the table is static and never changed.
const Builder* builder_of(std::string_view kind) {
    const auto found = builders().find(kind);
    return found == builders().end() ? nullptr : &found->second;
}

// Must run after the builder has set its own titles, since it replaces them through set(). An
// option that is bare or empty leaves the builder's title standing.
ChartPayload& apply_overrides(const Command& command, ChartPayload& payload) {
    const std::pair<const char*, const char*> overrides[] = {
        {"title", "title"}, {"xtitle", "xTitle"}, {"ytitle", "yTitle"}};
    for (const auto& [option, key] : overrides) {
        const std::optional<OptionValue> value = command.option(option);
        if (!value || value->is_bare() || value->text().empty()) continue;
        std::string text = strip_quotes(value->text());
        // Tested again after the quotes are removed: a text of just two quote marks is not empty
        // before, but is now.
        if (text.empty()) continue;
        set(payload, key, text_value(std::move(text)));
    }
    return payload;
}

namespace {

// The kinds that draw no group for the rows whose over() or by() value is missing.
bool drops_missing_groups(std::string_view kind) {
    // Kinds not listed here, such as "pie" or "groupbar", still count a row whose group is
    // missing. The list has to agree with what the builders draw, or the reported number of rows
    // will be wrong.
    for (std::string_view dropping :
         {"scatter", "line", "area", "box", "kdensity", "violin", "stackarea", "stream"})
        if (kind == dropping) return true;
    return false;
}

}  // namespace

// Counts a row once, however many variables it feeds. With values 1, NaN and 4 and the third row's
// over() missing, an unweighted "box" counts 1 row and a "pie" counts 2.
int64_t rows_fed(std::string_view kind, const Command& command, const std::string& rest,
                 const Frame& frame, const Weights& weights) {
    // A leading statistic is cut away so that only variable names are expanded: "(mean) price"
    // leaves " price". Without a closing parenthesis the text is passed on whole.
    std::string text(text::py_strip(rest));
    if (text.starts_with("(") && text.find(')') != std::string::npos)
        text = text.substr(text.find(')') + 1);
    const std::vector<std::string> drawn = expand_varlist(text, frame.names());
    // Columns of doubles are read where they lie; others are converted once.
    std::vector<std::vector<double>> converted;
    converted.reserve(drawn.size());
    std::vector<std::span<const double>> values;
    // Each span borrows its numbers from the frame or from `converted`, so both must stay alive
    // and unchanged until the rows have been counted.
    for (const std::string& name : drawn) {
        const Column& column = frame.column(name);
        if (column.kind() == Kind::Float64) {
            values.push_back(column.values<double>());
        } else {
            converted.push_back(_numeric(frame, name));
            values.push_back(converted.back());
        }
    }
    // Stays empty for kinds that keep missing groups, so the group test below then passes every
    // row.
    std::vector<const Column*> groups;
    if (drops_missing_groups(kind))
        for (std::string_view option : {"over", "by"})
            if (const std::optional<std::string> name =
                    _option_variable(command, option, frame.names()))
                groups.push_back(&frame.column(*name));
    int64_t fed = 0;
    for (size_t i = 0; i < frame.nrows(); ++i) {
        bool feeds = usable_weight(weights, i);
        for (const std::span<const double> column : values) feeds = feeds && !std::isnan(column[i]);
        for (const Column* column : groups) feeds = feeds && !column->is_missing(i);
        fed += feeds ? 1 : 0;
    }
    return fed;
}

// The builder and rows_fed() get the same frame and weights, so the count describes the rows the
// chart was built from. An exception from any step leaves without a result.
BuiltChart build_chart(Session& session, const Command& command, const std::string& kind,
                       const std::string& rest) {
    const Builder* builder = builder_of(kind);
    const Frame& data = session.require_data();
    if (!builder) throw std::invalid_argument("no chart kind " + kind);
    refuse_unread_options(command, kind);
    const std::vector<uint8_t> mask = session.row_mask(command);
    // Positions of the selected rows in the full data, ascending; the frame and the weights are
    // both cut with this list.
    std::vector<int64_t> rows;
    for (size_t i = 0; i < mask.size(); ++i)
        if (mask[i]) rows.push_back(static_cast<int64_t>(i));
    const Frame frame = take_rows(data, rows);
    Weights weights;
    // The series covers every row of the data, so it is cut down to make weights[i] belong to row
    // i of the frame. Selecting rows 0 and 2 from weights 2, 5, 3 leaves 2, 3.
    if (std::optional<std::vector<double>> all = session.weight_series(command)) {
        std::vector<double> kept;
        kept.reserve(rows.size());
        for (int64_t row : rows) kept.push_back((*all)[static_cast<size_t>(row)]);
        weights = std::move(kept);
    }
    // Checked after the selection, so an infinite weight in an unselected row does not matter, and
    // before the builder could sum one.
    refuse_infinite_weights(command, weights);
    BuiltChart built;
    built.payload = (*builder)(session, command, rest, frame, weights);
    apply_overrides(command, built.payload);
    built.rows_fed = rows_fed(kind, command, rest, frame, weights);
    return built;
}

// Goes through the full build, including the row count, which is then dropped.
ChartPayload build_payload(Session& session, const Command& command, const std::string& kind,
                           const std::string& rest) {
    return build_chart(session, command, kind, rest).payload;
}

std::string _shared_style() {
    return std::string(graph::shared_style());
}

std::string_view _extra_style() {
    return kCatalogueExtraStyle;
}

// The payload must already have a "title", or get() throws. The title is escaped for HTML and the
// payload is encoded for a script separately, as the two places in the page follow different
// quoting rules.
std::string render_chart(const ChartPayload& payload) {
    const io::json::Value record(payload);
    const std::string data = graph::safe_json(record);
    const std::string d3 = graph::_read_vendored_d3();
    const std::string title = graph::_escape_html(get(payload, "title").string());
    // The shared style comes first so that, between CSS rules of equal weight, the catalogue's own
    // win.
    return graph::fill_template(kCataloguePageTemplate,
                                {{"STYLE", _shared_style() + std::string(_extra_style())},
                                 {"D3_SOURCE", d3},
                                 {"DATA", data},
                                 {"TITLE", title}});
}

std::string do_coefplot(Session& session, const Command& command) {
    // It reads no rows: a selection would only make its provenance line claim one.
    data::refuse_unused(command, "coefplot");
    ChartPayload payload = build_coefplot(session, command);
    apply_overrides(command, payload);
    // Its observations are the model's estimation sample, out of the data it was fitted on,
    // whatever is in memory now.
    const CoefTable& model = *session.coef_table;
    // A negative count means the number is not known. With 74 data rows and 69 observations the
    // page gets a total of 74 with 69 kept; without an observation count, all 74 count as kept.
    if (model.data_rows >= 0) {
        graph::Provenance provenance;
        provenance.total = model.data_rows;
        provenance.kept = model.observations >= 0 ? model.observations : model.data_rows;
        provenance.file = model.data_file;
        return graph::write_payload(session, command, std::move(payload), "coefplot", provenance);
    }
    // Without the size of the data only the number of observations can be passed on, and if that
    // is unknown too, `fed` stays empty.
    std::optional<int64_t> fed;
    if (model.observations >= 0) fed = model.observations;
    return graph::write_payload(session, command, std::move(payload), "coefplot", fed);
}

void register_commands(Registry& registry) {
    // The 8 is the full length of the name, so no shorter form of the command is accepted.
    registry.register_command("coefplot", do_coefplot, 8);
}

}  // namespace quobel::charts
