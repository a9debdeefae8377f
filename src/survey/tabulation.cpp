/*
 * Estimates a one-way or two-way survey table: cell shares, margins, row and column shares and
 * weighted totals, with their standard errors and, where it applies, a test of independence.
 * Values are read at the design's rows, coded to level numbers, and combined into one cell number
 * per row. Weights are then summed by sampling unit and cell, and all the estimates come from
 * those sums through ratio_variances. The per-row vectors are indexed by position in the design
 * frame, while frame.rows leads back to the dataset row. A one-way table runs through the same
 * steps as a table with a single column.
 */
#include "survey/tabulation.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/errors.h"
#include "estimation/category_counts.h"
#include "survey/linearised.h"
#include "survey/sparse_variance.h"
#include "survey/unit_totals.h"
#include "text/number_text.h"

namespace quobel::survey {

namespace {

// Booleans count as numbers, so a column that holds both booleans and integers has an order and is
// not refused as a mix.
bool is_number(const Cell& cell) {
    return cell.tag == CellTag::Int || cell.tag == CellTag::Float || cell.tag == CellTag::Bool;
}

// Numbers by value, texts by character codes; the caller has refused a mix of the two.
bool level_before(const Cell& a, const Cell& b) {
    if (is_number(a)) return a.number_or_nan() < b.number_or_nan();
    return a.text < b.text;
}

// Has to agree with level_before: two cells that neither order puts first must be one level, or
// the search in code_cells could land on a neighbour of the right level.
bool same_level(const Cell& a, const Cell& b) {
    if (is_number(a) != is_number(b)) return false;
    return is_number(a) ? a.number_or_nan() == b.number_or_nan() : a.text == b.text;
}

// The values of one variable at the design rows: numbers for a numeric column, cells otherwise.
struct Values {
    // Borrowed, not owned: the column must outlive this struct, because code_numbers goes back to
    // it for the level cells.
    const Column* column = nullptr;
    std::vector<int64_t> rows;    // dataset positions of the design rows
    std::vector<double> numbers;  // numeric columns
    std::vector<Cell> cells;      // other columns
    // Takes a position among the design rows, not a dataset row, and reads whichever of the two
    // vectors was filled for the column's type.
    bool missing(size_t i) const {
        return column->is_numeric() ? std::isnan(numbers[i]) : cells[i].is_missing();
    }
};

Values values_at(const Column& column, const DesignFrame& frame) {
    Values values;
    values.column = &column;
    values.rows = frame.rows;
    if (column.is_numeric()) {
        const std::vector<double> all = column.to_doubles();
        values.numbers.resize(frame.size());
        for (size_t i = 0; i < frame.size(); ++i) values.numbers[i] = all[size_t(frame.rows[i])];
    } else {
        values.cells.resize(frame.size());
        for (size_t i = 0; i < frame.size(); ++i)
            values.cells[i] = column.cell(size_t(frame.rows[i]));
    }
    return values;
}

// The levels of the entering rows, ascending, and each design row's level (-1: not entering).
struct Coded {
    std::vector<Cell> levels;
    std::vector<int32_t> index;
};

Coded code_numbers(const Values& values, const std::vector<uint8_t>& inside) {
    std::vector<double> seen;
    // Remembers the previous value so that runs of equal values skip the search. It starts as NaN,
    // which equals nothing, so the first entering row is always looked at.
    double last = NAN;
    for (size_t i = 0; i < inside.size(); ++i) {
        if (!inside[i] || values.numbers[i] == last) continue;
        last = values.numbers[i];
        if (std::find(seen.begin(), seen.end(), last) == seen.end()) {
            seen.push_back(last);
            if (seen.size() > 64) {  // many levels: sort and deduplicate the whole column
                // Up to 64 levels a linear search is enough; the 65th distinct value switches to
                // sorting. Starting at i adds the current value a second time, which unique
                // removes along with the other repeats.
                for (size_t k = i; k < inside.size(); ++k)
                    if (inside[k]) seen.push_back(values.numbers[k]);
                std::sort(seen.begin(), seen.end());
                seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
                break;
            }
        }
    }
    std::sort(seen.begin(), seen.end());
    Coded coded;
    coded.index.assign(inside.size(), -1);
    // Dataset row where each level first occurs, so the level is taken from the column as a cell
    // of its own type and not as a bare double. For values 3, 1, 3 the levels are 1 and 3, the
    // index is 1, 0, 1, and the first rows are those of the second and first values. Each level
    // came from an entering row, so no -1 is left.
    std::vector<int64_t> first(seen.size(), -1);
    for (size_t i = 0; i < inside.size(); ++i) {
        if (!inside[i]) continue;
        const auto at =
            int32_t(std::lower_bound(seen.begin(), seen.end(), values.numbers[i]) - seen.begin());
        coded.index[i] = at;
        if (first[size_t(at)] < 0) first[size_t(at)] = values.rows[i];
    }
    for (int64_t row : first) coded.levels.push_back(values.column->cell(size_t(row)));
    return coded;
}

Coded code_cells(const std::vector<Cell>& values, const std::vector<uint8_t>& inside,
                 const std::string& name) {
    Coded coded;
    bool numbers = false;
    bool texts = false;
    std::vector<Cell> seen;
    for (size_t i = 0; i < values.size(); ++i) {
        if (!inside[i]) continue;
        (is_number(values[i]) ? numbers : texts) = true;
        seen.push_back(values[i]);
    }
    // Must come before the sort, because level_before looks at the type of its first argument
    // alone and gives no usable order for a mix.
    if (numbers && texts)
        throw SurveyError(name + " mixes numbers and text, so its levels have no order");
    std::sort(seen.begin(), seen.end(), level_before);
    for (const Cell& cell : seen)
        if (coded.levels.empty() || !same_level(coded.levels.back(), cell))
            coded.levels.push_back(cell);
    coded.index.assign(values.size(), -1);
    for (size_t i = 0; i < values.size(); ++i) {
        if (!inside[i]) continue;
        // Finds the exact level, since each entering value went into the levels above.
        const auto found =
            std::lower_bound(coded.levels.begin(), coded.levels.end(), values[i], level_before);
        coded.index[i] = int32_t(found - coded.levels.begin());
    }
    return coded;
}

Coded code_levels(const Values& values, const std::vector<uint8_t>& inside,
                  const std::string& name) {
    return values.column->is_numeric() ? code_numbers(values, inside)
                                       : code_cells(values.cells, inside, name);
}

// A table past the cell limit is refused in plain tabulate's words before anything is
// estimated.
void refuse_large_survey_table(const std::string& row_variable, const std::string& column_variable,
                               int64_t rows, int64_t columns) {
    const std::string what =
        "svy: tabulate " + row_variable + (column_variable.empty() ? "" : " " + column_variable);
    if (!column_variable.empty()) {
        // The two-way check works on rows times columns. In a one-way table there is one column,
        // so the number of rows is already the number of cells.
        estimation::refuse_large_table(what, rows, columns, MAX_SURVEY_TABLE_CELLS);
    } else if (rows > MAX_SURVEY_TABLE_CELLS) {
        throw StataError(what + " would need " + text::thousands(rows) + " cells (" +
                         text::thousands(rows) + " rows); it makes at most " +
                         text::thousands(MAX_SURVEY_TABLE_CELLS));
    }
}

// A family's estimates and their standard errors (the roots of the variances, 0 for a
// negative one), each as a matrix of nr by nc in cell order (rows fastest).
std::pair<Eigen::MatrixXd, Eigen::MatrixXd> estimates_and_errors(const FamilyVariances& family,
                                                                 Eigen::Index nr, Eigen::Index nc) {
    Eigen::VectorXd se(family.variance.size());
    for (Eigen::Index k = 0; k < se.size(); ++k) {
        const double v = family.variance(k);
        // A NaN variance also fails the comparison and gives an error of 0.
        se(k) = v > 0 ? std::sqrt(v) : 0.0;
    }
    // The maps read the vectors by column, so estimate k lands in row k % nr and column k / nr:
    // with nr = 3, k = 4 goes to row 1, column 1. The returned matrices are copies and do not
    // depend on the local vector.
    return {Eigen::Map<const Eigen::MatrixXd>(family.estimate.data(), nr, nc),
            Eigen::Map<const Eigen::MatrixXd>(se.data(), nr, nc)};
}

}  // namespace

Tabulation estimate_tabulation(const Frame& df, const SurveyDesign& design,
                               const std::string& row_variable, const std::string& column_variable,
                               const std::vector<uint8_t>& subpopulation) {
    // Prepared from the whole dataset before the subpopulation is applied, so the mask decides
    // which rows enter the table but not which rows make up the design.
    const DesignFrame frame = prepare_design(df, design);
    const bool two_way = !column_variable.empty();
    const Values row_values = values_at(df.column(row_variable), frame);
    // A one-way table gets a constant text column as its second variable, which yields one level
    // and so one column. A two-way table leaves it empty and unused.
    const Column all(std::vector<std::string>(two_way ? 0 : df.nrows(), "_all"));
    const Values column_values = values_at(two_way ? df.column(column_variable) : all, frame);

    std::vector<uint8_t> inside(frame.size(), 0);
    int64_t observations = 0;
    double population = 0.0;
    for (size_t i = 0; i < frame.size(); ++i) {
        const auto row = size_t(frame.rows[i]);
        // A row enters if both variables are present and the mask admits it; an empty mask admits
        // all. The mask is indexed by dataset row, unlike the missing checks, which take the
        // design position.
        inside[i] = !row_values.missing(i) && !column_values.missing(i) &&
                    (subpopulation.empty() || subpopulation[row]);
        if (!inside[i]) continue;
        ++observations;
        population += frame.w[i];
    }
    if (observations == 0) throw SurveyError("no observations left to tabulate");

    const Coded rows = code_levels(row_values, inside, row_variable);
    const Coded columns = code_levels(column_values, inside, two_way ? column_variable : "_all");
    const auto nr = Eigen::Index(rows.levels.size());
    const auto nc = Eigen::Index(columns.levels.size());
    // Comes before the vectors sized by the number of cells, so an oversized table is refused
    // before that memory is taken.
    refuse_large_survey_table(row_variable, column_variable, nr, nc);
    const Eigen::Index cells = nr * nc;

    // Weighted totals per sampling unit of each cell (rows fastest), each row level, each
    // column level and the whole table, kept to the cells each unit's rows fall in.
    std::vector<int32_t> cell_of(frame.size(), -1);
    // With nr = 3, a row in column level 1 and row level 2 gets cell 1 * 3 + 2 = 5. Rows outside
    // the table keep -1.
    for (size_t i = 0; i < frame.size(); ++i)
        if (inside[i]) cell_of[i] = int32_t(columns.index[i] * nr + rows.index[i]);
    // The inverse of the cell number: cell 5 of that example maps back to row 2 and column 1.
    // These serve both to add cells into margins and to name the denominator group of each cell.
    std::vector<int32_t> row_of(static_cast<size_t>(cells)), column_of(static_cast<size_t>(cells));
    for (Eigen::Index j = 0; j < nc; ++j)
        for (Eigen::Index i = 0; i < nr; ++i) {
            row_of[size_t(j * nr + i)] = int32_t(i);
            column_of[size_t(j * nr + i)] = int32_t(j);
        }
    const std::vector<int32_t> one_group(size_t(cells), 0);
    const UnitTotals unit_cells = cell_totals(frame, cell_of, size_t(cells));
    // Margins are added up from the cell totals instead of from the rows again. A unit with a
    // total in some cell therefore also has one for that cell's row, column and table, as
    // RatioFamily requires of its denominators.
    const UnitTotals unit_rows = grouped_totals(unit_cells, row_of, size_t(nr));
    const UnitTotals unit_columns = grouped_totals(unit_cells, column_of, size_t(nc));
    const UnitTotals unit_all = grouped_totals(unit_cells, one_group, 1);
    const UnitsByStratum strata = units_by_stratum(frame);
    // Single-unit strata count only where the table's rows are, as for the other estimates.
    const VarianceRules rules = variance_rules(frame, design.singleunit, inside);
    handle_singletons(rules.singleton_strata, design);
    // The RatioFamily stores pointers to the totals, which are locals that outlive the call.
    // Strata and rules are the same for all the estimates.
    const auto family = [&](const UnitTotals& numerators, const UnitTotals* denominators,
                            std::vector<int32_t> group_of, size_t groups) {
        return ratio_variances(RatioFamily{&numerators, denominators, std::move(group_of), groups},
                               strata, rules);
    };

    Tabulation out;
    out.row_levels = rows.levels;
    out.column_levels = columns.levels;
    out.degrees = rules.degrees;
    // Kept by name because the test below needs the estimates as a plain vector in cell order.
    const FamilyVariances proportion = family(unit_cells, &unit_all, one_group, 1);
    std::tie(out.proportion, out.proportion_se) = estimates_and_errors(proportion, nr, nc);
    std::tie(out.row_margin, out.row_margin_se) = estimates_and_errors(
        family(unit_rows, &unit_all, std::vector<int32_t>(size_t(nr), 0), 1), nr, 1);
    std::tie(out.column_margin, out.column_margin_se) = estimates_and_errors(
        family(unit_columns, &unit_all, std::vector<int32_t>(size_t(nc), 0), 1), nc, 1);
    // Same numerators as the cell shares, but divided by the total of the cell's own row: a cell
    // of weight 10 in a row of weight 40 has a row share of 0.25. The column shares do the same
    // with column totals.
    std::tie(out.row_share, out.row_share_se) =
        estimates_and_errors(family(unit_cells, &unit_rows, row_of, size_t(nr)), nr, nc);
    std::tie(out.column_share, out.column_share_se) =
        estimates_and_errors(family(unit_cells, &unit_columns, column_of, size_t(nc)), nr, nc);
    // Without denominators the estimates are the weighted totals themselves; the groups are still
    // passed, as the struct asks for them in this case too.
    std::tie(out.total, out.total_se) =
        estimates_and_errors(family(unit_cells, nullptr, one_group, 1), nr, nc);

    // Observations and population cover the rows in the table, whereas strata and units come from
    // the design frame, so a narrow subpopulation lowers the first two and leaves the others as
    // they were.
    out.observations = observations;
    out.population = population;
    out.strata = frame.strata;
    out.psus = frame.weighted_units;
    if (two_way && nr > 1 && nc > 1) {
        // The test reads the whole covariance of the cell shares.
        std::vector<double> unit_total(frame.units(), 0.0);
        // The whole table is a single group, so a unit has at most one entry here. A unit with no
        // rows in the table has none and keeps the 0 it started with.
        for (size_t u = 0; u < unit_all.units(); ++u)
            if (unit_all.begin[u + 1] > unit_all.begin[u])
                unit_total[u] = unit_all.total[unit_all.begin[u]];
        const double all = unit_all.sums(1)[0];
        const Eigen::MatrixXd covariance =
            share_covariance(unit_cells, unit_total, proportion.estimate, all, strata, rules);
        out.test =
            rao_scott_test(proportion.estimate, covariance, nr, nc, observations, out.degrees);
    }
    return out;
}

}  // namespace quobel::survey
