/*
 * Lists, draws or tests survivor functions, with do_sts choosing the path from the first word of
 * the command. Listing and drawing split the usable rows into groups and run the same
 * product-limit estimate on each, then render it as text blocks or as step curves in a chart
 * payload. The test makes no such estimate: it recodes one grouping variable and passes the rows
 * to the log-rank computation. Each path reads its data and settings through the session and
 * leaves its notes or results there.
 */
#include "survival/sts.h"

#include <algorithm>
#include <optional>

#include "charts/payload.h"
#include "charts/rendering.h"
#include "charts/thinning.h"
#include "core/errors.h"
#include "data/numeric_values.h"
#include "data/qualifiers.h"
#include "frame/group.h"
#include "graph/page_files.h"
#include "lang/command.h"
#include "lang/varlist.h"
#include "output/text_table.h"
#include "session/session.h"
#include "session/survival_settings.h"
#include "survival/groups.h"
#include "survival/logrank.h"
#include "survival/stset.h"
#include "text/number_parse.h"
#include "text/number_text.h"
#include "text/pystring.h"
#include "text/utf8.h"

namespace quobel::survival {

namespace {

const std::string kListRule(78, '-');

// The heading over rows of those count widths: each heading moves with its column.
std::string list_header(const CountWidths& widths) {
    // The default widths are the ones the literal headings were spaced for, and only the excess is
    // padded: a total width of 10 puts two more blanks before "Beg." and "Total". The subtractions
    // are unsigned, so no width may be below its default.
    const CountWidths usual;
    const std::string total(widths.total - usual.total, ' ');
    const std::string fail(widths.fail - usual.fail, ' ');
    const std::string lost(widths.lost - usual.lost, ' ');
    return "        " + total + "Beg.          " + fail + lost +
           "Net            Survivor      Std.\n" + "  Time    " + total + "Total   " + fail +
           "Fail   " + lost + "Lost         function     Error     [95% conf. int.]\n" + kListRule;
}

// The first rows of the curves' table view.
constexpr size_t kTableRows = 400;

enum class Subcommand { List, Graph, Test };

// Matches listed spellings rather than prefixes, so "te" is accepted and "t" is refused. The
// comparison is case-sensitive; do_sts lowers the word first.
Subcommand subcommand_of(const std::string& word) {
    if (word == "list" || word == "lis" || word == "li" || word == "l") return Subcommand::List;
    if (word == "graph" || word == "gra" || word == "g") return Subcommand::Graph;
    if (word == "test" || word == "tes" || word == "te") return Subcommand::Test;
    throw StataError("sts " + word + " is not supported; the subcommands are list, graph and test");
}

// The chosen times of at(), or nothing when at is absent, bare or empty.
std::optional<std::vector<double>> chosen_times(const Command& command) {
    const std::optional<OptionValue> at = command.option("at");
    if (!at || at->is_bare() || at->text().empty()) return std::nullopt;
    std::string text = at->text();
    // Commas count as blanks, so at(10, 20 30) gives three times.
    std::replace(text.begin(), text.end(), ',', ' ');
    std::vector<double> times;
    for (std::string_view word : text::py_split(text)) times.push_back(text::python_float(word));
    return times;
}

SurvivorTable estimate_of(const Frame& rows) {
    const std::vector<double> times = data::coerced_numbers(rows.column("_t"));
    const std::vector<double> events = data::coerced_numbers(rows.column("_d"));
    std::vector<int64_t> indicators(events.size());
    // The estimator takes integer indicators, while the column is read as doubles.
    for (size_t i = 0; i < events.size(); ++i) indicators[i] = static_cast<int64_t>(events[i]);
    return kaplan_meier(times, indicators);
}

std::string block_text(const std::optional<std::string>& label, const SurvivorTable& rows) {
    std::string text;
    if (label) text += "-> " + *label + "\n";
    const size_t shown = std::min(rows.size(), MAX_ROWS_LISTED);
    // Widths are measured over the rows that will be printed, so a large count in a row that is
    // cut off does not widen the columns.
    const CountWidths widths = count_widths(std::span(rows).first(shown));
    text += list_header(widths) + "\n";
    for (size_t i = 0; i < shown; ++i) text += (i ? "\n" : "") + format_row(rows[i], widths);
    text += "\n" + kListRule;
    if (rows.size() > MAX_ROWS_LISTED)
        text += "\n(" + text::thousands(static_cast<int64_t>(rows.size() - MAX_ROWS_LISTED)) +
                " more rows not shown; use at() to choose the times you want)";
    return text;
}

}  // namespace

// Condenses an estimate to one row per chosen time, in ascending order. The survivor figures are
// those of the last estimate row at or before t, while fail and lost add up over the interval
// after the previous chosen time up to and including t. With estimate times 1 (5 at risk, one
// failure), 3 (4 at risk, one censored) and 4 (3 at risk, one failure), at(2 4) gives totals 5 and
// 4, failures 1 and 1, and losses 0 and 1.
SurvivorTable at_times(const SurvivorTable& estimate, std::vector<double> chosen) {
    std::sort(chosen.begin(), chosen.end());
    SurvivorTable rows;
    double previous = 0.0;
    for (double t : chosen) {
        SurvivorRow row;
        row.time = t;
        row.total = 0;
        // The total is read at the first estimate time after the previous chosen one, even if that
        // lies beyond t; it stays 0 when no such time is left. A time given twice gets a second
        // row with no failures or losses but the same survivor value.
        for (const SurvivorRow& r : estimate)
            if (r.time > previous) {
                row.total = r.total;
                break;
            }
        // These values stand when t comes before the first estimate time: nobody has failed yet,
        // and the limits are not defined.
        row.survivor = 1.0;
        row.se = 0.0;
        row.low = row.high = kNaN;
        for (const SurvivorRow& r : estimate) {
            // Stopping here relies on the estimate being in ascending order of time.
            if (r.time > t) break;
            row.survivor = r.survivor;
            row.se = r.se;
            row.low = r.low;
            row.high = r.high;
            if (r.time > previous) {
                row.fail += r.fail;
                row.lost += r.lost;
            }
        }
        rows.push_back(row);
        previous = t;
    }
    return rows;
}

std::string sts_list(Session& session, const Command& command) {
    std::vector<std::string> columns = {"_t", "_d"};
    if (const auto by = command.option("by"); by && !by->is_bare()) columns.push_back(by->text());
    const Frame rows = usable_rows(session, command, columns);
    if (rows.nrows() == 0) throw StataError("no observations");
    const std::optional<std::vector<double>> chosen = chosen_times(command);
    std::vector<std::string> blocks;
    for (const GroupBlock& block : survival_groups(session, rows, command, "list by")) {
        const SurvivorTable estimate = estimate_of(block.rows);
        // The curve is estimated from the group's full data first and only then reduced to the
        // chosen times, so at() changes which rows are listed and not the estimate.
        blocks.push_back(block_text(block.label, chosen ? at_times(estimate, *chosen) : estimate));
    }
    session.note("# Kaplan-Meier: S(t) = product(1 - d/n); Greenwood variance; log-log interval");
    std::string text =
        "Failure _d:  " + session.st->fail + "\nAnalysis time _t:  " + session.st->time + "\n\n";
    for (size_t i = 0; i < blocks.size(); ++i) text += (i ? "\n\n" : "") + blocks[i];
    return text;
}

// Builds the complete chart and keeps the payload alone, dropping the count of rows fed.
charts::ChartPayload sts_graph_payload(Session& session, const Command& command) {
    return sts_graph_chart(session, command).payload;
}

charts::BuiltChart sts_graph_chart(Session& session, const Command& command) {
    // The curves read by(), saving() and the titles; the test's and list's options would be
    // dropped unread.
    for (const char* option : {"at", "cox", "peto", "strata", "tware", "wilcoxon"})
        if (command.has(option))
            throw StataError("sts graph does not take " + std::string(option) +
                             "; it takes by, saving, title, xtitle and ytitle");
    std::vector<std::string> columns = {"_t", "_d"};
    if (const auto by = command.option("by"); by && !by->is_bare()) columns.push_back(by->text());
    const Frame rows = usable_rows(session, command, columns);
    if (rows.nrows() == 0) throw StataError("no observations");
    io::json::Array series;
    std::vector<charts::TableRow> table;
    const std::vector<GroupBlock> blocks =
        survival_groups(session, rows, command, "draw curves by");
    int64_t rows_fed = 0;
    size_t drawn = 0, total = 0;
    for (const GroupBlock& block : blocks) {
        rows_fed += static_cast<int64_t>(block.rows.nrows());
        const SurvivorTable estimate = estimate_of(block.rows);
        // A step curve: flat until each failure time, then down to the new survivor value;
        // flat again to the last time, failure or censoring.
        std::vector<double> x = {0.0}, y = {1.0};
        for (const SurvivorRow& row : estimate) {
            // A time with only censoring leaves the survivor value unchanged and needs no step. A
            // failure at 3 that lowers the curve to 0.8 adds (3, 1) and (3, 0.8) after the start
            // (0, 1).
            if (row.fail == 0) continue;
            x.push_back(row.time);
            y.push_back(y.back());
            x.push_back(row.time);
            y.push_back(row.survivor);
        }
        if (!estimate.empty()) {
            // Carries the last level out to the final time: with the last censoring at 5 the
            // example ends at (5, 0.8). When the final time is a failure, this repeats the last
            // point.
            x.push_back(estimate.back().time);
            y.push_back(y.back());
        }
        const std::string name = block.label.value_or("survival");
        // The positions are chosen from y and then applied to x and y alike, which keeps each pair
        // together.
        const std::vector<size_t> kept = charts::drawn_points(y);
        drawn += kept.size();
        total += y.size();
        io::json::Object record;
        record.push_back({"name", charts::text_value(name)});
        record.push_back({"x", charts::doubles_value(charts::at_positions(x, kept))});
        record.push_back({"y", charts::doubles_value(charts::at_positions(y, kept))});
        series.push_back(io::json::Value(std::move(record)));
        // The table takes points from before the thinning, and its cap is shared by the curves: if
        // the first fills 350 rows, the second can add at most 50.
        for (size_t i = 0; i < x.size() && table.size() < kTableRows; ++i)
            table.push_back({name, x[i], y[i]});
    }
    if (blocks.size() > static_cast<size_t>(charts::MAX_SERIES))
        throw StataError(std::to_string(blocks.size()) + " groups is more than the " +
                         std::to_string(charts::MAX_SERIES) +
                         " colours a chart can tell apart; filter with `if`");
    charts::ChartPayload payload;
    charts::set(payload, "kind", charts::text_value("line"));
    charts::set(payload, "series", io::json::Value(std::move(series)));
    charts::set(payload, "title", charts::text_value("Kaplan-Meier survival estimates"));
    charts::set(payload, "xTitle", charts::text_value(session.st->time));
    charts::set(payload, "yTitle", charts::text_value("Survival probability"));
    charts::set(payload, "table",
                charts::_table({"series", session.st->time, "survival"}, table, total));
    // Counted from 0, column 1 of the table above is the analysis time.
    charts::set(payload, "xColumn", charts::integer_value(1));
    // A survivor function is read against the whole of 0 to 1, not a stretch of it.
    charts::set(payload, "zeroBase", io::json::Value(true));
    if (const auto note = charts::thinned_note(drawn, total)) charts::add_note(payload, *note);
    // Comes after the defaults are set, so that titles given in the command can replace them.
    charts::apply_overrides(command, payload);
    return {std::move(payload), rows_fed};
}

std::string sts_graph(Session& session, const Command& command) {
    charts::BuiltChart built = sts_graph_chart(session, command);
    // Moving the payload does not touch the separate rows_fed member, so both can go into one
    // call.
    return graph::write_payload(session, command, std::move(built.payload), "km", built.rows_fed);
}

std::string sts_test(Session& session, const Command& command,
                     const std::vector<std::string>& variables) {
    const Frame rows = usable_rows(session, command);
    std::string words;
    for (const std::string& word : variables) words += (words.empty() ? "" : " ") + word;
    // The words are expanded against the frame's names before they are counted, so the test for a
    // single variable applies to the result of the expansion and not to what was typed.
    const std::vector<std::string> names = expand_varlist(words, rows.names());
    if (names.size() != 1) throw StataError("sts test takes one grouping variable: sts test dept");
    for (const char* option : {"wilcoxon", "peto", "tware", "cox", "strata"})
        if (command.has(option))
            throw StataError(std::string("sts test, ") + option +
                             " is not supported: only the log-rank test");
    const std::string& name = names.front();
    const Column& column = rows.column(name);

    // Rows whose group is missing belong to no group, as in the listing by groups.
    const Groups groups = group_columns({&column}, GroupOrder::Sorted);
    // Maps group numbers to the dense codes 0, 1, 2 and so on that logrank uses as vector indexes;
    // -1 marks the missing group. Three groups of which the last is missing give {0, 1, -1}.
    // first_rows[code] keeps one row of each group from which its label is read later.
    std::vector<int64_t> code_of_group(groups.count(), -1);
    std::vector<int64_t> first_rows;
    for (size_t g = 0; g < groups.count(); ++g)
        if (!column.is_missing(static_cast<size_t>(groups.first_row[g]))) {
            code_of_group[g] = static_cast<int64_t>(first_rows.size());
            first_rows.push_back(groups.first_row[g]);
        }
    const std::vector<double> all_times = data::coerced_numbers(rows.column("_t"));
    const std::vector<double> all_events = data::coerced_numbers(rows.column("_d"));
    std::vector<double> times;
    std::vector<int64_t> events, codes;
    for (size_t i = 0; i < rows.nrows(); ++i) {
        const int64_t code = code_of_group[static_cast<size_t>(groups.ids[i])];
        if (code < 0) continue;
        times.push_back(all_times[i]);
        events.push_back(static_cast<int64_t>(all_events[i]));
        codes.push_back(code);
    }
    // Only groups with a value are counted, so a variable with a single such value is refused
    // inside logrank.
    const LogrankResult result = logrank(times, events, codes, first_rows.size());

    // The label column is at least 12 wide and otherwise the name's length in code points plus 2:
    // a name of 15 characters gives 17.
    const int stub = std::max<int>(12, static_cast<int>(text::code_point_length(name)) + 2);
    std::vector<output::TableRow> table_rows;
    // The two totals agree apart from rounding, because at each failure time the expected shares d
    // * at_risk[g] / n add up to d.
    double observed = 0.0, expected = 0.0;
    for (size_t g = 0; g < first_rows.size(); ++g) {
        const std::string label =
            group_value_text(session, name, column, static_cast<size_t>(first_rows[g]));
        table_rows.push_back({label,
                              {text::thousands(static_cast<int64_t>(result.observed[g])),
                               text::printf_f(result.expected[g], 2)}});
        observed += result.observed[g];
        expected += result.expected[g];
    }
    const std::string table = output::build_table(
        name, {"Events observed", "Events expected"}, table_rows, stub, 18,
        output::TableRow{
            "Total",
            {text::thousands(static_cast<int64_t>(observed)), text::printf_f(expected, 2)}});
    session.store("r", {{"chi2", ResultValue(result.chi2)},
                        {"df", ResultValue(static_cast<double>(result.df))},
                        {"p", ResultValue(result.p)}});
    session.note("# log-rank test: sum over failure times of (observed - expected) per group");
    return "Log-rank test for equality of survivor functions\n\n" + table + "\n\n           chi2(" +
           std::to_string(result.df) + ") = " + text::printf_f(result.chi2, 2) +
           "\n           Pr>chi2  = " + text::printf_f(result.p, 4);
}

std::string do_sts(Session& session, const Command& command) {
    data::refuse_unused(command, "sts", {.if_in = true});
    std::vector<std::string> words;
    for (std::string_view word : text::py_split(command.body)) words.emplace_back(word);
    if (words.empty()) throw StataError("sts what? list, graph or test");
    // Only the subcommand word is lowered; the variable names after it keep their case.
    const std::string word = text::py_lower(words.front());
    const Subcommand subcommand = subcommand_of(word);
    // Titles belong to the chart; the listing and the test would drop them unread.
    if (subcommand != Subcommand::Graph)
        for (const char* option : {"title", "xtitle", "ytitle"})
            if (command.has(option))
                throw StataError(std::string(option) + "() is an option of sts graph only");
    switch (subcommand) {
        case Subcommand::List:
            return sts_list(session, command);
        case Subcommand::Graph:
            return sts_graph(session, command);
        case Subcommand::Test:
            return sts_test(session, command,
                            std::vector<std::string>(words.begin() + 1, words.end()));
    }
    // Each enumerator returns from the switch, so this line only gives the function a value after
    // it.
    return {};
}

}  // namespace quobel::survival
