#pragma once
// Survey linear regression: weighted least squares with the design's weights on the rows of the
// regression, a sandwich covariance whose middle comes from the linearised scores per sampling
// unit within strata, and the adjusted Wald F test of every coefficient but the constant.

#include <Eigen/Dense>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "survey/design.h"

namespace quobel::survey {

// (F or none, slopes k, denominator degrees d - k + 1, p or none), and the rank of the slopes'
// covariance. F is none when there are no slopes, d - k + 1 is not positive, or that covariance
// is singular (estimation::wald_statistic; rank below k).
struct AdjustedWald {
    std::optional<double> f;
    int64_t k = 0;
    int64_t denominator = 0;
    std::optional<double> p;
    int64_t rank = 0;
};
AdjustedWald adjusted_wald(const Eigen::VectorXd& b, const Eigen::MatrixXd& v,
                           const std::vector<std::string>& names, int64_t degrees);

struct SurveyRegressionFit {
    std::vector<std::string> names;  // the fitted columns, in the order of `x`
    // Columns left out because they are zero on every regression row with a positive weight
    // and not on the others: a factor level found only on rows the design leaves out.
    std::vector<std::string> omitted;
    Eigen::VectorXd b;
    Eigen::VectorXd se;
    Eigen::MatrixXd V;
    int64_t df = 0;
    int64_t obs = 0;
    double population = 0.0;
    double r2 = 0.0;  // NaN when the total sum of squares is not positive
    int64_t strata = 0;
    int64_t psus = 0;
    AdjustedWald F;
};

// `rows` are the dataset positions of the regression's rows, `y` and `x` their outcome and
// regressors (one row each, columns named by `names`, the constant "Intercept"). Every other
// design row stays in the design with zero scores. SurveyError "too few observations for this
// many coefficients", "the regressors are collinear" (a column within a relative 1e-7 of the
// span of the columns before it) or the singleton message. Columns whose non-zero values all
// lie on rows without a positive weight are listed in `omitted`, not fitted.
SurveyRegressionFit estimate_regression(const Frame& df, const SurveyDesign& design,
                                        const std::vector<size_t>& rows, const Eigen::VectorXd& y,
                                        const Eigen::MatrixXd& x,
                                        const std::vector<std::string>& names);

}  // namespace quobel::survey
