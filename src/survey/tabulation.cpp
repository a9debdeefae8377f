#include "survey/tabulation.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/errors.h"
#include "core/machine_memory.h"
#include "estimation/category_counts.h"
#include "survey/linearised.h"
#include "text/number_text.h"

namespace quobel::survey {

namespace {

bool is_number(const Cell& cell) {
    return cell.tag == CellTag::Int || cell.tag == CellTag::Float || cell.tag == CellTag::Bool;
}

// Numbers by value, texts by character codes; the caller has refused a mix of the two.
bool level_before(const Cell& a, const Cell& b) {
    if (is_number(a)) return a.number_or_nan() < b.number_or_nan();
    return a.text < b.text;
}

bool same_level(const Cell& a, const Cell& b) {
    if (is_number(a) != is_number(b)) return false;
    return is_number(a) ? a.number_or_nan() == b.number_or_nan() : a.text == b.text;
}

// The values of one variable at the design rows: numbers for a numeric column, cells otherwise.
struct Values {
    const Column* column = nullptr;
    std::vector<int64_t> rows;    // dataset positions of the design rows
    std::vector<double> numbers;  // numeric columns
    std::vector<Cell> cells;      // other columns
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
    double last = NAN;
    for (size_t i = 0; i < inside.size(); ++i) {
        if (!inside[i] || values.numbers[i] == last) continue;
        last = values.numbers[i];
        if (std::find(seen.begin(), seen.end(), last) == seen.end()) {
            seen.push_back(last);
            if (seen.size() > 64) {  // many levels: sort and deduplicate the whole column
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
    if (numbers && texts)
        throw SurveyError(name + " mixes numbers and text, so its levels have no order");
    std::sort(seen.begin(), seen.end(), level_before);
    for (const Cell& cell : seen)
        if (coded.levels.empty() || !same_level(coded.levels.back(), cell))
            coded.levels.push_back(cell);
    coded.index.assign(values.size(), -1);
    for (size_t i = 0; i < values.size(); ++i) {
        if (!inside[i]) continue;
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

// Ratios of weighted totals with their covariance. Every linearised value of these estimates is
// a combination of a row's weight and its codes, so its sum over a sampling unit comes from the
// unit's weighted totals: `numerator` and `denominator` hold one column per estimate (unit
// totals of its numerator and denominator rows). `divide` false gives the totals themselves.
struct Family {
    Eigen::VectorXd estimate;
    Eigen::MatrixXd covariance;
    int64_t degrees = 0;
    int64_t singleton_strata = 0;
};

Family estimate_family(const DesignFrame& units, const SurveyDesign& design,
                       const Eigen::MatrixXd& numerator, const Eigen::MatrixXd& denominator,
                       bool divide) {
    const Eigen::Index m = numerator.cols();
    Family out;
    out.estimate.resize(m);
    Eigen::MatrixXd scores(numerator.rows(), m);
    for (Eigen::Index k = 0; k < m; ++k) {
        const double top = numerator.col(k).sum();
        if (!divide) {
            out.estimate(k) = top;
            scores.col(k) = numerator.col(k);
            continue;
        }
        const double bottom = denominator.col(k).sum();
        if (!(bottom > 0)) {
            out.estimate(k) = NAN;
            scores.col(k).setZero();
            continue;
        }
        const double ratio = top / bottom;
        out.estimate(k) = ratio;
        scores.col(k) = (numerator.col(k) - ratio * denominator.col(k)) / bottom;
    }
    const LinearisedVariance v = variance_matrix_from_linearised(units, scores, design.singleunit);
    out.covariance = v.matrix;
    out.degrees = v.degrees;
    out.singleton_strata = v.singleton_strata;
    return out;
}

// One design row per sampling unit, in the same strata.
DesignFrame unit_frame(const DesignFrame& frame) {
    DesignFrame units;
    const size_t n = frame.units();
    units.dataset_rows = n;
    units.rows.resize(n);
    units.w.assign(n, 1.0);
    units.unit.resize(n);
    for (size_t u = 0; u < n; ++u) {
        units.rows[u] = int64_t(u);
        units.unit[u] = int32_t(u);
    }
    units.unit_stratum = frame.unit_stratum;
    units.strata = frame.strata;
    units.weighted_units = frame.weighted_units;
    units.weighted_strata = frame.weighted_strata;
    return units;
}

Eigen::VectorXd errors_of(const Eigen::MatrixXd& covariance) {
    Eigen::VectorXd se(covariance.rows());
    for (Eigen::Index k = 0; k < covariance.rows(); ++k) {
        const double v = covariance(k, k);
        se(k) = v > 0 ? std::sqrt(v) : 0.0;
    }
    return se;
}

// A table past the cell limit is refused in plain tabulate's words, and one whose matrices of
// sampling units by cells would not fit in memory is refused naming the size, before any of its
// matrices is allocated.
void refuse_large_survey_table(const std::string& row_variable, const std::string& column_variable,
                               int64_t rows, int64_t columns, size_t units) {
    const std::string what =
        "svy: tabulate " + row_variable + (column_variable.empty() ? "" : " " + column_variable);
    if (!column_variable.empty()) {
        estimation::refuse_large_table(what, rows, columns, MAX_SURVEY_TABLE_CELLS);
    } else if (rows > MAX_SURVEY_TABLE_CELLS) {
        throw StataError(what + " would need " + text::thousands(rows) + " cells (" +
                         text::thousands(rows) + " rows); it makes at most " +
                         text::thousands(MAX_SURVEY_TABLE_CELLS));
    }
    // The unit totals of the cells and of the three denominators, the linearised values and
    // their unit totals: six matrices of units by cells, the rest of the memory staying free
    // for the matrices of cells by cells.
    const size_t memory = machine_memory_bytes();
    const int64_t cells = rows * columns;
    const double bytes = 6.0 * double(units) * double(cells) * double(sizeof(double));
    if (memory > 0 && bytes > double(memory) / 2)
        throw StataError(what + " would need " + byte_count_text(bytes) + " (" +
                         text::thousands(int64_t(units)) + " sampling units by " +
                         text::thousands(cells) + " cells)");
}

// A flat vector in cell order (rows fastest) as a matrix.
Eigen::MatrixXd as_matrix(const Eigen::VectorXd& flat, Eigen::Index nr, Eigen::Index nc) {
    return Eigen::Map<const Eigen::MatrixXd>(flat.data(), nr, nc);
}

// A family's estimates and their standard errors, each as a matrix of nr by nc.
std::pair<Eigen::MatrixXd, Eigen::MatrixXd> estimates_and_errors(const Family& family,
                                                                 Eigen::Index nr, Eigen::Index nc) {
    return {as_matrix(family.estimate, nr, nc), as_matrix(errors_of(family.covariance), nr, nc)};
}

}  // namespace

Tabulation estimate_tabulation(const Frame& df, const SurveyDesign& design,
                               const std::string& row_variable, const std::string& column_variable,
                               const std::vector<uint8_t>& subpopulation) {
    const DesignFrame frame = prepare_design(df, design);
    const bool two_way = !column_variable.empty();
    const Values row_values = values_at(df.column(row_variable), frame);
    const Column all(std::vector<std::string>(two_way ? 0 : df.nrows(), "_all"));
    const Values column_values = values_at(two_way ? df.column(column_variable) : all, frame);

    std::vector<uint8_t> inside(frame.size(), 0);
    int64_t observations = 0;
    double population = 0.0;
    for (size_t i = 0; i < frame.size(); ++i) {
        const auto row = size_t(frame.rows[i]);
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
    refuse_large_survey_table(row_variable, column_variable, nr, nc, frame.units());
    const Eigen::Index cells = nr * nc;

    // Weighted totals per sampling unit: of each cell (rows fastest), each row level, each
    // column level and every entering row.
    const DesignFrame units = unit_frame(frame);
    const auto nu = Eigen::Index(frame.units());
    Eigen::MatrixXd unit_cell = Eigen::MatrixXd::Zero(nu, cells);
    for (size_t i = 0; i < frame.size(); ++i)
        if (inside[i])
            unit_cell(frame.unit[i], columns.index[i] * nr + rows.index[i]) += frame.w[i];
    Eigen::MatrixXd unit_row = Eigen::MatrixXd::Zero(nu, nr);
    Eigen::MatrixXd unit_column = Eigen::MatrixXd::Zero(nu, nc);
    for (Eigen::Index j = 0; j < nc; ++j)
        for (Eigen::Index i = 0; i < nr; ++i) {
            unit_row.col(i) += unit_cell.col(j * nr + i);
            unit_column.col(j) += unit_cell.col(j * nr + i);
        }
    const Eigen::VectorXd unit_all = unit_row.rowwise().sum();
    // The denominators of each cell's row share, column share and cell share.
    Eigen::MatrixXd cell_row(nu, cells), cell_column(nu, cells), cell_all(nu, cells);
    for (Eigen::Index j = 0; j < nc; ++j)
        for (Eigen::Index i = 0; i < nr; ++i) {
            cell_row.col(j * nr + i) = unit_row.col(i);
            cell_column.col(j * nr + i) = unit_column.col(j);
            cell_all.col(j * nr + i) = unit_all;
        }

    Tabulation out;
    out.row_levels = rows.levels;
    out.column_levels = columns.levels;
    const Family proportion = estimate_family(units, design, unit_cell, cell_all, true);
    handle_singletons(proportion.singleton_strata, design);
    out.degrees = proportion.degrees;
    std::tie(out.proportion, out.proportion_se) = estimates_and_errors(proportion, nr, nc);

    // Only the cell shares' covariance is kept (the test reads it); every other family's goes
    // as soon as its standard errors are taken, so few matrices of cells by cells live at once.
    std::tie(out.row_margin, out.row_margin_se) = estimates_and_errors(
        estimate_family(units, design, unit_row, unit_all.replicate(1, nr), true), nr, 1);
    std::tie(out.column_margin, out.column_margin_se) = estimates_and_errors(
        estimate_family(units, design, unit_column, unit_all.replicate(1, nc), true), nc, 1);
    std::tie(out.row_share, out.row_share_se) =
        estimates_and_errors(estimate_family(units, design, unit_cell, cell_row, true), nr, nc);
    std::tie(out.column_share, out.column_share_se) =
        estimates_and_errors(estimate_family(units, design, unit_cell, cell_column, true), nr, nc);
    std::tie(out.total, out.total_se) =
        estimates_and_errors(estimate_family(units, design, unit_cell, cell_all, false), nr, nc);

    out.observations = observations;
    out.population = population;
    out.strata = frame.strata;
    out.psus = frame.weighted_units;
    if (two_way && nr > 1 && nc > 1)
        out.test = rao_scott_test(proportion.estimate, proportion.covariance, nr, nc, observations,
                                  out.degrees);
    return out;
}

}  // namespace quobel::survey
