#pragma once
// The log likelihoods of the discrete-outcome models with their analytic gradients and
// Hessians, and the log likelihoods of their null models in closed form. X is the design
// matrix (one row per observation); nothing here checks the data.

#include <Eigen/Dense>
#include <vector>

#include "estimation/likelihood/newton.h"

namespace quobel::estimation {

// log Λ(t) and log Φ(t) without overflow or loss in the tails.
double log_logistic_cdf(double t);
double log_normal_cdf(double t);

enum class BinaryLink { Logit, Probit };

// y holds 0 or 1.
LogLikelihood binary_likelihood(const Eigen::MatrixXd& x, const Eigen::VectorXd& y,
                                BinaryLink link);
// The fitted probabilities at b.
Eigen::VectorXd binary_probabilities(const Eigen::MatrixXd& x, const Eigen::VectorXd& b,
                                     BinaryLink link);
// n·[ȳ log ȳ + (1 - ȳ) log(1 - ȳ)].
double binary_null_likelihood(const Eigen::VectorXd& y);

// Log link; y are counts.
LogLikelihood poisson_likelihood(const Eigen::MatrixXd& x, const Eigen::VectorXd& y);
double poisson_null_likelihood(const Eigen::VectorXd& y);

// Variance μ + αμ²; parameters (β, ln α).
LogLikelihood negative_binomial_likelihood(const Eigen::MatrixXd& x, const Eigen::VectorXd& y);

// Outcome codes 0..J-1 in order; parameters (β, κ1 < ... < κ(J-1)) and no constant in X.
enum class OrderedLink { Logit, Probit };
// The Hessian comes in the banded form (cut points touch only their neighbours).
BandedLogLikelihood ordered_likelihood(const Eigen::MatrixXd& x, const std::vector<int>& outcome,
                                       int levels, OrderedLink link);
// Σ n_j log(n_j / n): the null model of the ordered and the multinomial models.
double categorical_null_likelihood(const std::vector<int>& outcome, int levels);
// Cut points where the cumulative frequencies put them (the start of the ordered fit).
Eigen::VectorXd ordered_start(const std::vector<int>& outcome, int levels, OrderedLink link);

// Outcome codes 0..J-1, code 0 the base; parameters equation by equation: the K coefficients
// of outcome 1, then of outcome 2, ...
LogLikelihood multinomial_likelihood(const Eigen::MatrixXd& x, const std::vector<int>& outcome,
                                     int levels);

}  // namespace quobel::estimation
