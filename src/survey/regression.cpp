/*
 * Fits a weighted linear regression on the rows that are both in the model and in the survey
 * design, then takes its covariance from the design. Rows pass through three numberings: dataset
 * position, model row and design-frame position. The fit's residuals become per-row scores on the
 * full design frame, whose variance is the middle of the sandwich. The resulting coefficients and
 * covariance then feed the F test of the slopes.
 */
#include "survey/regression.h"

#include <cmath>

#include "core/errors.h"
#include "estimation/distributions.h"
#include "estimation/least_squares.h"
#include "estimation/linear_algebra.h"
#include "estimation/wald_test.h"
#include "survey/linearised.h"

namespace quobel::survey {

// Slopes are picked by name, so `names` must run parallel to `b` and to the rows and columns of
// `v`. An early return leaves f and p empty but k and the denominator filled in.
AdjustedWald adjusted_wald(const Eigen::VectorXd& b, const Eigen::MatrixXd& v,
                           const std::vector<std::string>& names, int64_t degrees) {
    std::vector<Eigen::Index> slopes;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] != "Intercept") slopes.push_back(Eigen::Index(i));
    AdjustedWald out;
    out.k = int64_t(slopes.size());
    out.denominator = degrees - out.k + 1;
    // Also guards the division below: with k at least 1, degrees of 0 or less give a denominator
    // of 0 or less.
    if (out.k == 0 || out.denominator <= 0) return out;
    const auto k = Eigen::Index(out.k);
    Eigen::VectorXd bs(k);
    Eigen::MatrixXd vs(k, k);
    for (Eigen::Index i = 0; i < k; ++i) {
        bs(i) = b(slopes[size_t(i)]);
        for (Eigen::Index j = 0; j < k; ++j) vs(i, j) = v(slopes[size_t(i)], slopes[size_t(j)]);
    }
    const estimation::WaldStatistic wald = estimation::wald_statistic(bs, vs);
    // Stored before the singular case returns, so the caller can still see how far the rank falls
    // short of k.
    out.rank = int64_t(wald.rank);
    if (!wald.value) return out;
    const double q = *wald.value;
    // With 20 degrees, 3 slopes and q = 10, the denominator is 18 and F = 18 / 60 * 10 = 3.
    const double f = double(out.denominator) / (double(degrees) * double(out.k)) * q;
    out.f = f;
    out.p = estimation::f_sf(f, double(out.k), double(out.denominator));
    return out;
}

SurveyRegressionFit estimate_regression(const Frame& df, const SurveyDesign& design,
                                        const std::vector<size_t>& rows, const Eigen::VectorXd& y,
                                        const Eigen::MatrixXd& x,
                                        const std::vector<std::string>& names) {
    // No keep flags are passed: units without a regression row must still count in their strata.
    const DesignFrame frame = prepare_design(df, design);
    // Maps dataset position to model row, with -1 for rows outside the regression.
    std::vector<int64_t> model_row(df.nrows(), -1);
    for (size_t i = 0; i < rows.size(); ++i) model_row[rows[i]] = int64_t(i);
    // The regression's rows that belong to the design, in design order.
    std::vector<size_t> inside;  // positions into the design frame
    for (size_t i = 0; i < frame.size(); ++i)
        if (model_row[size_t(frame.rows[i])] >= 0) inside.push_back(i);
    const auto n = Eigen::Index(inside.size());
    // A column that is zero on every regression row of the design but not on every regression
    // row (a factor level met only on rows without a positive weight) has nothing to be
    // estimated from: it is left out, and the other columns are fitted.
    std::vector<Eigen::Index> kept;
    std::vector<std::string> omitted;
    for (Eigen::Index c = 0; c < x.cols(); ++c) {
        bool zero_inside = true;
        for (size_t d : inside)
            zero_inside = zero_inside && x(Eigen::Index(model_row[size_t(frame.rows[d])]), c) == 0;
        // A column that is zero on every regression row stays in `kept`, leaving the fit to judge
        // it.
        if (zero_inside && (x.col(c).array() != 0).any())
            omitted.push_back(names[size_t(c)]);
        else
            kept.push_back(c);
    }
    const auto k = Eigen::Index(kept.size());
    // Also catches an empty `inside`, where n is 0.
    if (n <= k) throw SurveyError("too few observations for this many coefficients");
    Eigen::MatrixXd xi(n, k);
    Eigen::VectorXd yi(n), wi(n);
    for (Eigen::Index i = 0; i < n; ++i) {
        const size_t d = inside[size_t(i)];
        const auto m = Eigen::Index(model_row[size_t(frame.rows[d])]);
        for (Eigen::Index c = 0; c < k; ++c) xi(i, c) = x(m, kept[size_t(c)]);
        yi(i) = y(m);
        wi(i) = frame.w[d];
    }
    std::vector<std::string> kept_names;
    for (Eigen::Index c : kept) kept_names.push_back(names[size_t(c)]);
    const estimation::LeastSquaresFit fit = estimation::weighted_least_squares(xi, yi, wi);
    if (!fit.dropped.empty()) throw SurveyError("the regressors are collinear");

    // Sized by the design frame, not by n, so that design rows outside the fit contribute zero to
    // their unit's total.
    Eigen::MatrixXd scores = Eigen::MatrixXd::Zero(Eigen::Index(frame.size()), k);
    for (Eigen::Index i = 0; i < n; ++i)
        scores.row(Eigen::Index(inside[size_t(i)])) = wi(i) * fit.residuals(i) * xi.row(i);
    std::vector<uint8_t> in_fit(frame.size(), 0);
    for (const size_t d : inside) in_fit[d] = 1;
    const LinearisedVariance middle =
        variance_matrix_from_linearised(frame, scores, design.singleunit, in_fit);
    handle_singletons(middle.singleton_strata, design);

    SurveyRegressionFit out;
    out.names = std::move(kept_names);
    out.omitted = std::move(omitted);
    out.b = fit.b;
    // The scale of the weights cancels: doubling them quadruples the middle and halves each outer
    // factor.
    out.V = fit.xtwx_inverse * middle.matrix * fit.xtwx_inverse;
    // Round-off can leave a tiny negative diagonal entry, whose root would be NaN.
    out.se = out.V.diagonal().cwiseMax(0.0).cwiseSqrt();
    out.df = middle.degrees;
    out.obs = int64_t(n);
    out.population = wi.sum();
    const double mean = wi.dot(yi) / out.population;
    // Taken about the weighted mean even when there is no Intercept column, so r2 can then be
    // negative.
    const double total = (wi.array() * (yi.array() - mean).square()).sum();
    const double residual = (wi.array() * fit.residuals.array().square()).sum();
    out.r2 = total > 0 ? 1 - residual / total : NAN;
    // Strata and units describe the whole design, while obs and population cover only the fitted
    // rows.
    out.strata = frame.weighted_strata;
    out.psus = frame.weighted_units;
    out.F = adjusted_wald(out.b, out.V, out.names, out.df);
    return out;
}

}  // namespace quobel::survey
