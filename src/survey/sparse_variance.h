#pragma once
// Linearised variances of a survey table's estimates from sparse unit totals. Each estimate is
// a ratio of weighted totals (or a total), so its linearised value summed over a sampling unit
// is a combination of that unit's totals; the variances follow the rules of linearised.h
// (centring within strata, n_h / (n_h - 1), single-unit strata) without forming a matrix of
// units by estimates. Work and memory grow with the entries of the unit totals, not with
// units times estimates.

#include <Eigen/Dense>
#include <cstdint>
#include <vector>

#include "survey/linearised.h"
#include "survey/unit_totals.h"

namespace quobel::survey {

// Estimates r_k = X_k / Y_g(k): the numerator totals of estimate k are the entries k of
// `numerators`, the denominator totals of group g the entries g of `denominators`, and every
// unit with a numerator total for k has a denominator total for its group (the numerator's
// rows are among the denominator's). A unit's linearised total is (x_uk - r_k y_ug) / Y_g.
// Without denominators the estimates are the totals X_k themselves, with linearised totals
// x_uk.
struct RatioFamily {
    const UnitTotals* numerators = nullptr;
    const UnitTotals* denominators = nullptr;
    std::vector<int32_t> group_of;  // per estimate (below `groups`), also without denominators
    size_t groups = 0;
};

// The estimates and their variances. An estimate whose denominator total is not above 0 is
// NaN with variance 0; the only estimate with a total of its group (its group's one non-empty
// numerator) is exactly 1 with variance 0.
struct FamilyVariances {
    Eigen::VectorXd estimate;
    Eigen::VectorXd variance;
};
FamilyVariances ratio_variances(const RatioFamily& family, const UnitsByStratum& strata,
                                const VarianceRules& rules);

// The covariance matrix of the shares p = X_k / T of a table's cells (T the total of every
// cell): `cells` holds each unit's cell totals and `unit_all` each unit's total of every cell.
Eigen::MatrixXd share_covariance(const UnitTotals& cells, const std::vector<double>& unit_all,
                                 const Eigen::VectorXd& share, double all,
                                 const UnitsByStratum& strata, const VarianceRules& rules);

}  // namespace quobel::survey
