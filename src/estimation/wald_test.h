#pragma once
// The Wald statistic b' V⁻¹ b of a model's tested coefficients, refused when their covariance is
// singular. A robust or linearised covariance is singular when a direction of the coefficients
// has no variation in the scores, as when a factor level holds one observation (its residual is
// 0): the covariance then has a null direction that rounding fills with noise, and a solve
// through it gives a statistic such as 1e16. R's solve refuses such a matrix, and so do its
// Wald tests (lmtest's waldtest, survey's regTermTest); here the test is not shown either.

#include <Eigen/Dense>
#include <optional>
#include <string>

namespace quobel::estimation {

struct WaldStatistic {
    std::optional<double> value;  // none when the covariance is singular
    Eigen::Index tested = 0;      // the coefficients tested
    Eigen::Index rank = 0;        // the rank of their covariance
};

// `b` the tested coefficients, `v` their covariance. The rank is judged on the covariance scaled
// to a unit diagonal (the correlations of the estimates, free of the regressors' units): its
// eigenvalues above 1,000 times machine epsilon of the largest count, so a covariance whose
// statistic would keep fewer than about three sure digits is singular. A coefficient whose
// variance is not positive adds nothing to the rank.
WaldStatistic wald_statistic(const Eigen::VectorXd& b, const Eigen::MatrixXd& v);

// "note: F not shown: the covariance of the 4 tested coefficients is singular (rank 3)"; for
// one coefficient "note: F not shown: the tested coefficient has no variance".
std::string singular_wald_note(const WaldStatistic& wald);

}  // namespace quobel::estimation
