#pragma once
// Coefficients the data push to infinity. A logit, probit or multinomial logit has no finite
// estimates when the outcome groups do not overlap along some direction d of the design: every
// row's own outcome scores at least as high along d as every other outcome (quasi-separation),
// or strictly higher on every row (complete separation). The log likelihood then keeps rising
// along d. The Cox model has the same fault (a monotone likelihood) when along d every failure
// scores at least as high as everyone still at risk. Both are decided from the data by a
// linear programme over the rows, never from the size of a fitted coefficient.

#include <Eigen/Dense>
#include <optional>
#include <span>
#include <vector>

namespace quobel::estimation {

enum class SeparationKind { None, Quasi, Complete };

struct Separation {
    SeparationKind kind = SeparationKind::None;
    // For Quasi and Complete: the direction along which the log likelihood still rises, in the
    // design's units; k numbers for each outcome other than the base, equation after equation.
    Eigen::VectorXd direction;
};

// The largest programme the check builds (coefficients of its constraints); larger data are
// not judged (nothing is returned).
inline constexpr double kMaxSeparationElements = 4e7;

// Outcomes coded 0 (the base) to levels - 1, one per row of x (the design with its constant).
std::optional<Separation> outcome_separation(const Eigen::MatrixXd& x,
                                             const std::vector<int>& outcome, int levels);

// Times and events (1 a failure) per row of x (the covariates, no constant). Breslow's and
// Efron's likelihoods have the same directions of rise: every failure scores at least as high
// as everyone at risk at its time, ties included. Kind Complete is never given.
std::optional<Separation> monotone_likelihood(std::span<const double> time,
                                              std::span<const int64_t> event,
                                              const Eigen::MatrixXd& x);

// The design column that moves the linear predictor furthest along a direction (k numbers per
// equation): the largest |d_j| times the column's range; constant columns are never chosen.
Eigen::Index leading_column(const Eigen::MatrixXd& x, const Eigen::VectorXd& direction);

// A cheap screen for a fit that stopped where the score underflowed: some coefficient, or its
// standard error, moves the linear predictor across its column's range by more than `bound`
// (20 on the log-odds scale, 12 for the probit index). Such a fit is judged by the data
// (outcome_separation) before it is reported.
inline constexpr double kLogisticBound = 20;
inline constexpr double kProbitBound = 12;
bool looks_unbounded(const Eigen::VectorXd& b, const Eigen::MatrixXd& information,
                     const Eigen::MatrixXd& x, double bound);

}  // namespace quobel::estimation
