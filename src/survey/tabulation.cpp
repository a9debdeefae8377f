#include "survey/tabulation.h"

#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "survey/linearised.h"

namespace quobel::survey {

namespace {

bool is_number(const Cell& cell) {
    return cell.tag == CellTag::Int || cell.tag == CellTag::Float || cell.tag == CellTag::Bool;
}

double number_of(const Cell& cell) {
    switch (cell.tag) {
        case CellTag::Int:
            return double(cell.int_value);
        case CellTag::Float:
            return cell.float_value;
        case CellTag::Bool:
            return cell.bool_value ? 1.0 : 0.0;
        default:
            return NAN;
    }
}

// Numbers by value, texts by character codes; the caller has refused a mix of the two.
bool level_before(const Cell& a, const Cell& b) {
    if (is_number(a)) return number_of(a) < number_of(b);
    return a.text < b.text;
}

bool same_level(const Cell& a, const Cell& b) {
    if (is_number(a) != is_number(b)) return false;
    return is_number(a) ? number_of(a) == number_of(b) : a.text == b.text;
}

// The values of one variable at the design rows (missing where the row does not enter).
struct Coded {
    std::vector<Cell> levels;
    std::vector<int32_t> index;  // per design row: its level, or -1 when it does not enter
};

Coded code_levels(const std::vector<Cell>& values, const std::vector<uint8_t>& inside,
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

// One ratio per column: sum(w * numerator) / sum(w * denominator) over the entering rows,
// where numerator k holds at the rows whose code equals numerator_code[k] and its denominator
// at the rows whose code equals denominator_code[k] (-2: every entering row). A denominator
// total of 0 gives NaN with zero linearised values.
struct Family {
    Eigen::VectorXd estimate;
    Eigen::MatrixXd covariance;
    int64_t degrees = 0;
    int64_t singleton_strata = 0;
};

constexpr int32_t kEveryRow = -2;

Family estimate_family(const DesignFrame& frame, const SurveyDesign& design,
                       const std::vector<int32_t>& code, const std::vector<int32_t>& numerator,
                       const std::vector<int32_t>& denominator_code,
                       const std::vector<int32_t>& denominator, bool divide) {
    const auto n = Eigen::Index(frame.size());
    const auto m = Eigen::Index(numerator.size());
    std::vector<double> num_total(static_cast<size_t>(m), 0.0);
    std::vector<double> den_total(static_cast<size_t>(m), 0.0);
    // Weighted totals per numerator code and per denominator code.
    int32_t largest = 0;
    for (int32_t c : code) largest = std::max(largest, c);
    for (int32_t c : denominator_code) largest = std::max(largest, c);
    std::vector<double> by_code(size_t(largest) + 1, 0.0);
    std::vector<double> by_den_code(size_t(largest) + 1, 0.0);
    double everything = 0.0;
    for (Eigen::Index i = 0; i < n; ++i) {
        if (code[size_t(i)] < 0) continue;
        by_code[size_t(code[size_t(i)])] += frame.w[size_t(i)];
        by_den_code[size_t(denominator_code[size_t(i)])] += frame.w[size_t(i)];
        everything += frame.w[size_t(i)];
    }
    Family out;
    out.estimate.resize(m);
    std::vector<double> ratio(static_cast<size_t>(m), 0.0);
    for (Eigen::Index k = 0; k < m; ++k) {
        num_total[size_t(k)] = by_code[size_t(numerator[size_t(k)])];
        den_total[size_t(k)] = denominator[size_t(k)] == kEveryRow
                                   ? everything
                                   : by_den_code[size_t(denominator[size_t(k)])];
        if (divide) {
            ratio[size_t(k)] =
                den_total[size_t(k)] > 0 ? num_total[size_t(k)] / den_total[size_t(k)] : NAN;
        } else {
            ratio[size_t(k)] = num_total[size_t(k)];
        }
        out.estimate(k) = ratio[size_t(k)];
    }
    Eigen::MatrixXd scores = Eigen::MatrixXd::Zero(n, m);
    for (Eigen::Index i = 0; i < n; ++i) {
        const int32_t c = code[size_t(i)];
        if (c < 0) continue;
        const double w = frame.w[size_t(i)];
        for (Eigen::Index k = 0; k < m; ++k) {
            const double in_numerator = c == numerator[size_t(k)] ? 1.0 : 0.0;
            if (!divide) {
                scores(i, k) = w * in_numerator;
                continue;
            }
            if (!(den_total[size_t(k)] > 0)) continue;
            const int32_t d = denominator[size_t(k)];
            const double in_denominator =
                d == kEveryRow || denominator_code[size_t(i)] == d ? 1.0 : 0.0;
            scores(i, k) =
                w * (in_numerator - ratio[size_t(k)] * in_denominator) / den_total[size_t(k)];
        }
    }
    const LinearisedVariance v = variance_matrix_from_linearised(frame, scores, design.singleunit);
    out.covariance = v.matrix;
    out.degrees = v.degrees;
    out.singleton_strata = v.singleton_strata;
    return out;
}

Eigen::VectorXd errors_of(const Eigen::MatrixXd& covariance) {
    Eigen::VectorXd se(covariance.rows());
    for (Eigen::Index k = 0; k < covariance.rows(); ++k) {
        const double v = covariance(k, k);
        se(k) = v > 0 ? std::sqrt(v) : 0.0;
    }
    return se;
}

// A flat vector in cell order (rows fastest) as a matrix.
Eigen::MatrixXd as_matrix(const Eigen::VectorXd& flat, Eigen::Index nr, Eigen::Index nc) {
    return Eigen::Map<const Eigen::MatrixXd>(flat.data(), nr, nc);
}

std::vector<Cell> values_at(const Column& column, const DesignFrame& frame) {
    std::vector<Cell> values(frame.size());
    for (size_t i = 0; i < frame.size(); ++i) values[i] = column.cell(size_t(frame.rows[i]));
    return values;
}

}  // namespace

Tabulation estimate_tabulation(const Frame& df, const SurveyDesign& design,
                               const std::string& row_variable, const std::string& column_variable,
                               const std::vector<uint8_t>& subpopulation) {
    const DesignFrame frame = prepare_design(df, design);
    const bool two_way = !column_variable.empty();
    const std::vector<Cell> row_values = values_at(df.column(row_variable), frame);
    std::vector<Cell> column_values = two_way
                                          ? values_at(df.column(column_variable), frame)
                                          : std::vector<Cell>(frame.size(), Cell::of_text("_all"));

    std::vector<uint8_t> inside(frame.size(), 0);
    int64_t observations = 0;
    double population = 0.0;
    for (size_t i = 0; i < frame.size(); ++i) {
        const auto row = size_t(frame.rows[i]);
        inside[i] = !row_values[i].is_missing() && !column_values[i].is_missing() &&
                    (subpopulation.empty() || subpopulation[row]);
        if (!inside[i]) continue;
        ++observations;
        population += frame.w[i];
    }
    if (observations == 0) throw SurveyError("no observations left to tabulate");

    const Coded rows = code_levels(row_values, inside, row_variable);
    const Coded columns = code_levels(column_values, inside, two_way ? column_variable : "_all");
    const auto nr = int32_t(rows.levels.size());
    const auto nc = int32_t(columns.levels.size());
    // Codes per design row: the cell (rows fastest), the row level, the column level.
    std::vector<int32_t> cell(frame.size(), -1);
    for (size_t i = 0; i < frame.size(); ++i)
        if (inside[i]) cell[i] = columns.index[i] * nr + rows.index[i];

    std::vector<int32_t> cells, every, cell_row, cell_column, row_ids, column_ids;
    for (int32_t j = 0; j < nc; ++j)
        for (int32_t i = 0; i < nr; ++i) {
            cells.push_back(j * nr + i);
            cell_row.push_back(i);
            cell_column.push_back(j);
            every.push_back(kEveryRow);
        }
    for (int32_t i = 0; i < nr; ++i) row_ids.push_back(i);
    for (int32_t j = 0; j < nc; ++j) column_ids.push_back(j);

    Tabulation out;
    out.row_levels = rows.levels;
    out.column_levels = columns.levels;
    const Family proportion = estimate_family(frame, design, cell, cells, rows.index, every, true);
    handle_singletons(proportion.singleton_strata, design);
    out.degrees = proportion.degrees;
    out.proportion = as_matrix(proportion.estimate, nr, nc);
    out.proportion_se = as_matrix(errors_of(proportion.covariance), nr, nc);

    const std::vector<int32_t> every_row(size_t(nr), kEveryRow);
    const std::vector<int32_t> every_column(size_t(nc), kEveryRow);
    const Family row_margin =
        estimate_family(frame, design, rows.index, row_ids, rows.index, every_row, true);
    out.row_margin = row_margin.estimate;
    out.row_margin_se = errors_of(row_margin.covariance);
    const Family column_margin = estimate_family(frame, design, columns.index, column_ids,
                                                 columns.index, every_column, true);
    out.column_margin = column_margin.estimate;
    out.column_margin_se = errors_of(column_margin.covariance);

    const Family row_share =
        estimate_family(frame, design, cell, cells, rows.index, cell_row, true);
    out.row_share = as_matrix(row_share.estimate, nr, nc);
    out.row_share_se = as_matrix(errors_of(row_share.covariance), nr, nc);
    const Family column_share =
        estimate_family(frame, design, cell, cells, columns.index, cell_column, true);
    out.column_share = as_matrix(column_share.estimate, nr, nc);
    out.column_share_se = as_matrix(errors_of(column_share.covariance), nr, nc);

    const Family total = estimate_family(frame, design, cell, cells, rows.index, every, false);
    out.total = as_matrix(total.estimate, nr, nc);
    out.total_se = as_matrix(errors_of(total.covariance), nr, nc);

    out.observations = observations;
    out.population = population;
    out.strata = frame.strata;
    out.psus = int64_t(frame.units());
    if (two_way && nr > 1 && nc > 1)
        out.test = rao_scott_test(proportion.estimate, proportion.covariance, nr, nc, observations,
                                  out.degrees);
    return out;
}

}  // namespace quobel::survey
