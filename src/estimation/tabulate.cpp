/*
 * Counts one or two categorical variables, optionally weighted, and returns the frequency table as
 * text. do_tabulate checks the command and passes the selected rows to `oneway` or `twoway`. Each
 * of these keeps two parallel results: the weighted sums that are printed and the observed counts
 * from which masking is decided. Both also store totals in r() and note the matching pandas
 * expression in the session. For two variables a Pearson test can follow the table, unless masking
 * has hidden something in it.
 */
#include "estimation/tabulate.h"

#include "core/errors.h"
#include "data/qualifiers.h"
#include "equivalents/pandas_rows.h"
#include "estimation/category_counts.h"
#include "estimation/command_rows.h"
#include "estimation/distributions.h"
#include "frame/group.h"
#include "lang/command.h"
#include "lang/varlist.h"
#include "output/frequency_table.h"
#include "output/number_format.h"
#include "output/suppress.h"
#include "session/session.h"

namespace quobel::estimation {

namespace {

// Changes only what is displayed. Length and order stay those of `keys`, so the result still lines
// up with the sums, and two codes that share a label remain separate categories because counting
// is already done. A key without a label keeps its value.
std::vector<Cell> relabel(const Session& session, const std::vector<Cell>& keys,
                          const std::string& column, bool show_labels) {
    std::vector<Cell> out = keys;
    if (!show_labels) return out;
    for (Cell& key : out)
        if (auto label = value_label(session, column, key)) key = Cell::of_text(*label);
    return out;
}

std::string not_shown(const TableTooSmall& refusal) {
    return "(table not shown: " + std::string(refusal.what()) + ")";
}

std::string oneway(Session& session, const Command& command, const Selection& selection,
                   const std::optional<std::vector<double>>& weights, const std::string& name) {
    // `sums` feeds the printed table and r(N), while `observed` is used only for masking, so a
    // large weight cannot make a small category look big enough to show.
    const OnewayCounts counted = count_oneway(selection.frame().column(name), weights);
    const std::vector<double>& sums = counted.sums;
    const output::Counts& observed = counted.observed;
    std::optional<std::vector<std::string>> hidden;
    std::string hidden_total;
    const int64_t minimum = session.min_cell;
    if (minimum != 0) {
        // Runs before the notes and the store below, so a refused table returns its message
        // without setting r().
        try {
            output::OnewayLabels labels = output::oneway_labels(observed, minimum);
            hidden = std::move(labels.labels);
            hidden_total = std::move(labels.total);
        } catch (const TableTooSmall& refusal) {
            return not_shown(refusal);
        }
        session.note("# set mincell " + std::to_string(minimum) +
                     ": small categories are masked before printing");
    }
    const std::vector<Cell> shown =
        relabel(session, counted.categories, name, !command.has("nolabel"));
    // With weights r(N) is therefore the sum of the weights, not the number of rows.
    double total = 0;
    for (double sum : sums) total += sum;
    session.store(
        "r", {{"N", ResultValue(total)}, {"r", ResultValue(static_cast<double>(shown.size()))}});
    const std::string rows = equivalents::selected_frame(command);
    // value_counts orders by frequency, so sort_index is needed to put the categories in key
    // order; groupby already sorts its keys.
    if (command.weight_exp)
        session.note(equivalents::selected_weight(command) + ".groupby(" + rows + "[\"" + name +
                     "\"]).sum()");
    else
        session.note(rows + "[\"" + name + "\"].value_counts().sort_index()");
    std::vector<output::CategoryCount> counts;
    for (size_t c = 0; c < shown.size(); ++c) counts.push_back({shown[c], sums[c]});
    std::string text = output::oneway_table(name, counts, {}, hidden, hidden_total);
    // The mark on the total is added to those of the categories, so the footnote also covers a
    // masked total. An empty footnote adds no line.
    if (hidden && !hidden->empty()) {
        std::vector<std::string> marks = *hidden;
        marks.push_back(hidden_total);
        const std::string note = output::footnote(marks, minimum);
        if (!note.empty()) text += "\n" + note;
    }
    return text;
}

// Checks the margins before calling pearson_chi2, because a zero row or column sum makes the
// expected counts in it zero and the statistic would divide by them. Such a line can arise when
// all weights in a category are zero.
std::string chi2_line(const output::SumTable& table) {
    for (const auto& row : table) {
        double sum = 0;
        for (double cell : row) sum += cell;
        if (sum == 0)
            return "\n\n          (chi2 not shown: a row or column of the table sums to zero)";
    }
    for (size_t c = 0; c < (table.empty() ? 0 : table.front().size()); ++c) {
        double sum = 0;
        for (const auto& row : table) sum += row[c];
        if (sum == 0)
            return "\n\n          (chi2 not shown: a row or column of the table sums to zero)";
    }
    // An empty table passes both loops without an answer, so it is caught here.
    if (table.empty() || table.front().empty())
        return "\n\n          (chi2 not shown: a row or column of the table sums to zero)";
    const PearsonTest test = pearson_chi2(table);
    return "\n\n          Pearson chi2(" + std::to_string(test.degrees) +
           ") = " + output::fixed(test.statistic, 4) + "   Pr = " + output::fixed(test.p, 3);
}

std::string twoway(Session& session, const Command& command, const Selection& selection,
                   const std::optional<std::vector<double>>& weights, const std::string& row_name,
                   const std::string& column_name) {
    const TwowayCounts counted =
        count_twoway(selection.frame().column(row_name), selection.frame().column(column_name),
                     weights, "tabulate " + row_name + " " + column_name);
    const output::SumTable& table = counted.sums;
    const output::CountTable& observed = counted.observed;
    const bool show_labels = !command.has("nolabel");
    const std::vector<Cell> row_keys = relabel(session, counted.rows, row_name, show_labels);
    const std::vector<Cell> column_keys =
        relabel(session, counted.columns, column_name, show_labels);
    const std::string rows = equivalents::selected_frame(command);
    const std::string pair = rows + "[\"" + row_name + "\"], " + rows + "[\"" + column_name + "\"]";
    // With values and aggfunc, pd.crosstab leaves NaN where a pair of categories does not occur.
    // That is why the weighted note below adds fillna(0), which plain counts do not need.
    const std::string weighting =
        command.weight_exp
            ? ", values=" + equivalents::selected_weight(command) + ", aggfunc=\"sum\""
            : "";
    session.note("pd.crosstab(" + pair + weighting + ")" +
                 (command.weight_exp ? ".fillna(0)" : ""));
    // The percentages the table shows under its counts: of each row, of each column, and the
    // Total column's share of all under column percentages.
    const bool by_column = command.has("col") || command.has("column");
    if (command.has("row"))
        session.note("pd.crosstab(" + pair + weighting + ", normalize=\"index\") * 100");
    if (by_column) {
        session.note("pd.crosstab(" + pair + weighting + ", normalize=\"columns\") * 100");
        // The slice [:-1] drops the last entry of the All column, which is the grand total,
        // leaving one share per row.
        session.note("pd.crosstab(" + pair + weighting +
                     ", margins=True, normalize=\"all\")[\"All\"][:-1] * 100");
    }
    double total = 0;
    for (const auto& line : table)
        for (double cell : line) total += cell;
    session.store("r", {{"N", ResultValue(total)},
                        {"r", ResultValue(static_cast<double>(row_keys.size()))},
                        {"c", ResultValue(static_cast<double>(column_keys.size()))}});
    std::optional<output::TwoWay> hidden;
    const int64_t minimum = session.min_cell;
    if (minimum != 0) {
        try {
            hidden = output::twoway_labels(observed, minimum);
        } catch (const TableTooSmall& refusal) {
            return not_shown(refusal);
        }
        session.note("# set mincell " + std::to_string(minimum) +
                     ": small cells and their partners are masked before printing");
    }
    std::string text = output::weighted_twoway_table(
        row_name, column_name, row_keys, column_keys, table, command.has("row"),
        command.has("col") || command.has("column"), hidden ? &*hidden : nullptr);
    // Masking can be switched on without hiding anything, for instance when all cells are large.
    // The table then gets no footnote and the chi2 line stays available.
    const bool anything_hidden = hidden && hidden->anything();
    if (anything_hidden) text += "\n" + output::footnote(hidden->flat(), minimum);
    if (command.has("chi2")) {
        // Analytic weights are rescaled to sum to the number of rows used, so the test does not
        // depend on the weights' units.
        output::SumTable tested = table;
        if (command.weight_kind == "aweight" && total > 0) {
            double used = 0;
            for (const auto& line : observed)
                for (const auto cell : line) used += static_cast<double>(cell);
            // If the weights sum to 200 over 50 rows, each cell is multiplied by 0.25. The Pearson
            // statistic grows in proportion to the cells, so without this step doubling all
            // weights would double it. The change is made on a copy, and the printed table keeps
            // its own sums.
            for (auto& line : tested)
                for (double& cell : line) cell *= used / total;
        }
        text += anything_hidden
                    ? "\n\n          (chi2 not shown: it is computed from cells the table hides)"
                    : chi2_line(tested);
    }
    return text;
}

}  // namespace

// Expects a rectangular table whose row and column sums are not zero; chi2_line makes sure of the
// sums before calling. For the rows 10, 20 and 20, 10 each expected count is 15, each cell adds 25
// / 15, and the statistic is about 6.667 with 1 degree of freedom.
PearsonTest pearson_chi2(const std::vector<std::vector<double>>& table) {
    PearsonTest test;
    const size_t r = table.size();
    const size_t c = r ? table.front().size() : 0;
    std::vector<double> row_sums(r, 0.0);
    std::vector<double> column_sums(c, 0.0);
    double grand = 0;
    for (size_t i = 0; i < r; ++i)
        for (size_t j = 0; j < c; ++j) {
            row_sums[i] += table[i][j];
            column_sums[j] += table[i][j];
            grand += table[i][j];
        }
    // The sizes are unsigned, so subtracting 1 from an empty dimension would wrap round to a huge
    // number; the conditions give 0 in that case.
    test.degrees = static_cast<long>((r > 0 ? r - 1 : 0) * (c > 0 ? c - 1 : 0));
    // A table with a single row or column has nothing to test, for example (1 - 1) * (3 - 1) = 0,
    // and goes back with the statistic and p left at their defaults.
    if (test.degrees == 0) return test;
    for (size_t i = 0; i < r; ++i)
        for (size_t j = 0; j < c; ++j) {
            const double expected = row_sums[i] * column_sums[j] / grand;
            const double difference = table[i][j] - expected;
            test.statistic += difference * difference / expected;
        }
    test.p = chi2_sf(test.statistic, static_cast<double>(test.degrees));
    return test;
}

std::string do_tabulate(Session& session, const Command& command) {
    const Frame& df = session.require_data();
    data::refuse_unused(command, "tabulate", {.if_in = true, .weight = true});
    // Refused before any rows are selected, whether the command names one variable or two.
    if (command.has("chi2") && command.weight_kind == "pweight")
        throw StataError("tabulate, chi2 is not valid with pweights; use svy: tabulate");
    Selection selection = select_rows(session, command);
    const std::optional<std::vector<double>> weights =
        selected_weights(session, command, selection);
    const std::vector<std::string> names = expand_varlist(command.body, df.names());
    if (names.empty()) throw StataError("tabulate what?");
    if (names.size() > 2) throw StataError("tabulate takes one or two variables");
    selection.keep(names);
    // The first variable gives the rows of a two-way table and the second its columns, in the
    // order they were typed or expanded.
    if (names.size() == 1) return oneway(session, command, selection, weights, names[0]);
    return twoway(session, command, selection, weights, names[0], names[1]);
}

}  // namespace quobel::estimation
