#include "estimation/tabulate.h"

#include "core/errors.h"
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

// The categories of one variable among the rows used, in stored-value order, and each row's
// category (-1 for a row not used).
struct Categories {
    std::vector<Cell> values;
    std::vector<int64_t> codes;
};

Categories categories_of(const Column& column, const std::vector<uint8_t>& used) {
    const Groups groups = group_columns({&column}, GroupOrder::Sorted);
    std::vector<int64_t> renumbered(groups.count(), -1);
    std::vector<bool> present(groups.count(), false);
    for (size_t row = 0; row < used.size(); ++row)
        if (used[row]) present[static_cast<size_t>(groups.ids[row])] = true;
    Categories out;
    for (size_t g = 0; g < groups.count(); ++g) {
        const auto first = static_cast<size_t>(groups.first_row[g]);
        if (!present[g] || column.is_missing(first)) continue;
        renumbered[g] = static_cast<int64_t>(out.values.size());
        out.values.push_back(column.cell(first));
    }
    out.codes.resize(used.size(), -1);
    for (size_t row = 0; row < used.size(); ++row)
        if (used[row]) out.codes[row] = renumbered[static_cast<size_t>(groups.ids[row])];
    return out;
}

// What a weight adds to its cell: nothing when it is missing or not positive.
double weight_at(const std::optional<std::vector<double>>& weights, size_t row) {
    if (!weights) return 1.0;
    const double w = (*weights)[row];
    return w > 0 ? w : 0.0;
}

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
    const Column& column = selection.frame.column(name);
    std::vector<uint8_t> used(selection.rows());
    for (size_t row = 0; row < used.size(); ++row) used[row] = !column.is_missing(row);
    const Categories categories = categories_of(column, used);
    std::vector<double> sums(categories.values.size(), 0.0);
    output::Counts observed(categories.values.size(), 0);
    for (size_t row = 0; row < used.size(); ++row) {
        if (categories.codes[row] < 0) continue;
        const auto c = static_cast<size_t>(categories.codes[row]);
        sums[c] += weight_at(weights, row);
        ++observed[c];
    }
    std::optional<std::vector<std::string>> hidden;
    std::string hidden_total;
    const int64_t minimum = session.min_cell;
    if (minimum != 0) {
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
        relabel(session, categories.values, name, !command.has("nolabel"));
    double total = 0;
    for (double sum : sums) total += sum;
    session.store(
        "r", {{"N", ResultValue(total)}, {"r", ResultValue(static_cast<double>(shown.size()))}});
    session.note("df[\"" + name + "\"].value_counts().sort_index()");
    std::vector<output::CategoryCount> counts;
    for (size_t c = 0; c < shown.size(); ++c) counts.push_back({shown[c], sums[c]});
    std::string text = output::oneway_table(name, counts, {}, hidden, hidden_total);
    if (hidden && !hidden->empty()) {
        std::vector<std::string> marks = *hidden;
        marks.push_back(hidden_total);
        const std::string note = output::footnote(marks, minimum);
        if (!note.empty()) text += "\n" + note;
    }
    return text;
}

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
    if (table.empty() || table.front().empty())
        return "\n\n          (chi2 not shown: a row or column of the table sums to zero)";
    const PearsonTest test = pearson_chi2(table);
    return "\n\n          Pearson chi2(" + std::to_string(test.degrees) +
           ") = " + output::fixed(test.statistic, 4) + "   Pr = " + output::fixed(test.p, 3);
}

std::string twoway(Session& session, const Command& command, const Selection& selection,
                   const std::optional<std::vector<double>>& weights, const std::string& row_name,
                   const std::string& column_name) {
    const Column& row_column = selection.frame.column(row_name);
    const Column& column_column = selection.frame.column(column_name);
    std::vector<uint8_t> used(selection.rows());
    for (size_t row = 0; row < used.size(); ++row)
        used[row] = !row_column.is_missing(row) && !column_column.is_missing(row);
    const Categories rows = categories_of(row_column, used);
    const Categories columns = categories_of(column_column, used);
    output::SumTable table(rows.values.size(), std::vector<double>(columns.values.size(), 0.0));
    output::CountTable observed(rows.values.size(), output::Counts(columns.values.size(), 0));
    for (size_t row = 0; row < used.size(); ++row) {
        if (!used[row]) continue;
        const auto r = static_cast<size_t>(rows.codes[row]);
        const auto c = static_cast<size_t>(columns.codes[row]);
        table[r][c] += weight_at(weights, row);
        ++observed[r][c];
    }
    const bool show_labels = !command.has("nolabel");
    const std::vector<Cell> row_keys = relabel(session, rows.values, row_name, show_labels);
    const std::vector<Cell> column_keys =
        relabel(session, columns.values, column_name, show_labels);
    session.note("pd.crosstab(df[\"" + row_name + "\"], df[\"" + column_name + "\"])");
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
    std::string text = output::weighted_twoway_table(row_name, column_name, row_keys, column_keys,
                                                     table, command.has("row"), command.has("col"),
                                                     hidden ? &*hidden : nullptr);
    const bool anything_hidden = hidden && hidden->anything();
    if (anything_hidden) text += "\n" + output::footnote(hidden->flat(), minimum);
    if (command.has("chi2")) {
        text += anything_hidden
                    ? "\n\n          (chi2 not shown: it is computed from cells the table hides)"
                    : chi2_line(table);
    }
    return text;
}

}  // namespace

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
    test.degrees = static_cast<long>((r > 0 ? r - 1 : 0) * (c > 0 ? c - 1 : 0));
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
    const Selection selection = select_rows(session, command);
    const std::optional<std::vector<double>> weights =
        selected_weights(session, command, selection);
    const std::vector<std::string> names = expand_varlist(command.body, df.names());
    if (names.empty()) throw StataError("tabulate what?");
    if (names.size() > 2) throw StataError("tabulate takes one or two variables");
    if (names.size() == 1) return oneway(session, command, selection, weights, names[0]);
    return twoway(session, command, selection, weights, names[0], names[1]);
}

}  // namespace quobel::estimation
