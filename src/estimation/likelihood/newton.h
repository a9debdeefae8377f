#pragma once
// Newton's method for maximising a log likelihood whose gradient and Hessian are known in
// closed form. Each step solves (-H)·d = g; a step that does not raise the log likelihood is
// halved until it does. A fit counts as converged only when the scaled gradient g'(-H)⁻¹g is
// negligible, the last step was small (so coefficients running off to infinity are caught) and
// -H is positive definite at the end.

#include <Eigen/Dense>
#include <functional>
#include <vector>

#include "estimation/likelihood/banded_hessian.h"

namespace quobel::estimation {

// The log likelihood at b; fills the gradient and the Hessian when they are asked for. The
// Hessian is a dense matrix, or the banded form of the ordered models.
template <class Hessian>
using BasicLogLikelihood =
    std::function<double(const Eigen::VectorXd& b, Eigen::VectorXd* gradient, Hessian* hessian)>;
using LogLikelihood = BasicLogLikelihood<Eigen::MatrixXd>;
using BandedLogLikelihood = BasicLogLikelihood<BandedHessian>;

struct NewtonOptions {
    int max_iterations = 100;
    double gradient_tolerance = 1e-10;  // on g'(-H)⁻¹g
    double step_tolerance = 1e-7;       // on |step| / (1 + |b|), each parameter
    // Parameters whose step is not judged (nbreg's ln alpha may drift towards -infinity).
    std::vector<bool> free_steps;
    // Called after each accepted step with the estimates and their log likelihood; throws to
    // stop the fit (perfect prediction).
    std::function<void(const Eigen::VectorXd& b, double log_likelihood)> after_step;
    // Called with the last accepted estimates and their Hessian before the fit reports that it
    // did not converge; throws to say why instead (a coefficient running off to infinity).
    // Dense Hessians only.
    std::function<void(const Eigen::VectorXd& b, const Eigen::MatrixXd& hessian)> before_failure;
};

template <class Hessian>
struct BasicNewtonResult {
    Eigen::VectorXd b;
    double log_likelihood = 0;
    Hessian hessian;
    int iterations = 0;
};
using NewtonResult = BasicNewtonResult<Eigen::MatrixXd>;

// StataError "convergence not achieved" when the fit does not converge.
NewtonResult maximise(const LogLikelihood& f, Eigen::VectorXd start,
                      const NewtonOptions& options = {});
BasicNewtonResult<BandedHessian> maximise(const BandedLogLikelihood& f, Eigen::VectorXd start,
                                          const NewtonOptions& options = {});

// The inverse of the observed information -H (the covariance of the estimates).
Eigen::MatrixXd covariance_of(const Eigen::MatrixXd& hessian);

}  // namespace quobel::estimation
