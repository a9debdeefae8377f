#pragma once
// Taylor-linearised variance for a stratified, clustered design with probability weights. The
// design frame holds the rows that belong to the design; every estimator turns its estimate into
// one linearised value per design row (one column per estimate) and hands them here, which sums
// them by sampling unit within stratum, centres the unit totals within each stratum and scales
// by n_h / (n_h - 1). There is no finite population correction.

#include <Eigen/Dense>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "survey/design.h"

namespace quobel::survey {

// The design rows of a dataset: those with a present weight above 0 and a present stratum and
// sampling unit. A row that fails any of these belongs to no unit and no stratum.
struct DesignFrame {
    size_t dataset_rows = 0;    // the row count of the whole dataset
    std::vector<int64_t> rows;  // dataset positions of the design rows, in dataset order
    std::vector<double> w;      // their weights (1.0 without a weight column)
    std::vector<int32_t> unit;  // per design row: its sampling unit, numbered by first appearance
    std::vector<int32_t> unit_stratum;  // per unit: its stratum, numbered by first appearance
    int32_t strata = 0;                 // the number of strata among the design rows

    size_t size() const { return rows.size(); }
    size_t units() const { return unit_stratum.size(); }
    // Units and strata that hold a row of positive weight (all but the units whose rows all
    // weigh 0, which stay units of their strata for the variance).
    int64_t weighted_units = 0;
    int32_t weighted_strata = 0;
    // Those units less those strata: the design degrees of freedom, as R's degf counts them.
    int64_t degrees() const { return weighted_units - weighted_strata; }
};

// The design frame of `design` over `df`. `keep`, when not empty, holds one flag per dataset row
// and leaves the unflagged rows out of the design too (the plain estimation commands estimate
// on the rows their `if` and `in` select). A column the design names must exist: SurveyError
// "variable X named by svyset not found; run svyset again"; an infinite weight on a kept row
// is refused: "W holds infinite values".
DesignFrame prepare_design(const Frame& df, const SurveyDesign& design,
                           const std::vector<uint8_t>& keep = {});

// The variance of m estimates at once: the covariance of the columns of `scores` (one row per
// design row, linearised values zero outside the estimate's rows), with the design degrees of
// freedom and the number of strata that hold a single unit.
struct LinearisedVariance {
    Eigen::MatrixXd matrix;
    int64_t degrees = 0;
    int64_t singleton_strata = 0;
};

// How the unit totals of each stratum enter a variance, by R's survey rules. A stratum of
// several units measures them about its own mean, times n_h / (n_h - 1). Single-unit strata
// follow `singleunit`: "certainty" (and any unknown word, which the singleton check then
// refuses) adds nothing for them; "centered" is lonely.psu = "adjust", the unit's linearised
// total about zero (for a mean or a share, whose linearised values sum to zero, that is the
// mean of all units); "scaled" is "average", each the average contribution of the strata with
// several units, which is the whole sum times `scale`. `inside` flags the design rows of the
// estimate (a domain): only strata that hold one of them count, as single-unit strata and in
// the average, as R's estimates on a subset do.
enum class Centre : uint8_t { OwnStratum, Nothing, Zero };
struct StratumRule {
    Centre centre = Centre::Nothing;
    int64_t units = 0;
    double factor = 0.0;  // on the squared deviations
};
struct VarianceRules {
    std::vector<StratumRule> strata;  // by stratum number
    double scale = 1.0;
    int64_t singleton_strata = 0;
    int64_t degrees = 0;
};
VarianceRules variance_rules(const DesignFrame& frame, const std::optional<std::string>& singleunit,
                             std::span<const uint8_t> inside = {});

// Strata counted within `inside`.
LinearisedVariance variance_matrix_from_linearised(const DesignFrame& frame,
                                                   const Eigen::MatrixXd& scores,
                                                   const std::optional<std::string>& singleunit,
                                                   std::span<const uint8_t> inside = {});

// The same for one estimate.
struct ScalarVariance {
    double variance = 0.0;
    int64_t degrees = 0;
    int64_t singleton_strata = 0;
};
ScalarVariance variance_from_linearised(const DesignFrame& frame, std::span<const double> u,
                                        const std::optional<std::string>& singleunit,
                                        std::span<const uint8_t> inside = {});

// SurveyError with the singleton message when single-unit strata were met and the design's
// single-unit word is not one of "certainty", "scaled" and "centered".
void handle_singletons(int64_t singleton_strata, const SurveyDesign& design);

}  // namespace quobel::survey
