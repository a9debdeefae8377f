#include "estimation/likelihood/newton.h"

#include <cmath>
#include <optional>

#include "core/errors.h"

namespace quobel::estimation {

namespace {

[[noreturn]] void not_converged() {
    throw StataError("convergence not achieved");
}

// The Newton direction; when -H is not positive definite (far from the optimum of a likelihood
// that is not concave), a growing multiple of the identity is added until it is. Nothing when
// no multiple helps.
std::optional<Eigen::VectorXd> direction(const Eigen::MatrixXd& hessian,
                                         const Eigen::VectorXd& gradient) {
    const Eigen::MatrixXd information = -hessian;
    Eigen::LLT<Eigen::MatrixXd> llt(information);
    if (llt.info() == Eigen::Success) return llt.solve(gradient);
    const double scale = std::max(1.0, information.diagonal().cwiseAbs().maxCoeff());
    for (double ridge = 1e-8 * scale; ridge < 1e12 * scale; ridge *= 10) {
        Eigen::MatrixXd shifted = information;
        shifted.diagonal().array() += ridge;
        llt.compute(shifted);
        if (llt.info() == Eigen::Success) return llt.solve(gradient);
    }
    return std::nullopt;
}

}  // namespace

NewtonResult maximise(const LogLikelihood& f, Eigen::VectorXd start, const NewtonOptions& options) {
    const Eigen::Index k = start.size();
    Eigen::VectorXd b = std::move(start);
    Eigen::VectorXd gradient(k);
    Eigen::MatrixXd hessian(k, k);
    double ll = f(b, &gradient, &hessian);
    if (!std::isfinite(ll)) not_converged();
    // The caller may name the cause from the last accepted estimates.
    const auto fail = [&]() {
        if (options.before_failure) options.before_failure(b, hessian);
        not_converged();
    };
    const auto judged = [&](Eigen::Index j) {
        return options.free_steps.empty() || !options.free_steps[static_cast<size_t>(j)];
    };
    double last_step = INFINITY;
    for (int iteration = 0; iteration <= options.max_iterations; ++iteration) {
        if (!gradient.allFinite() || !hessian.allFinite()) fail();
        Eigen::LLT<Eigen::MatrixXd> llt(-hessian);
        if (llt.info() == Eigen::Success) {
            const double scaled = gradient.dot(llt.solve(gradient));
            if (std::abs(scaled) <= options.gradient_tolerance * std::max(1.0, std::abs(ll)) &&
                last_step <= options.step_tolerance)
                return {b, ll, hessian, iteration};
        }
        if (iteration == options.max_iterations) break;
        const std::optional<Eigen::VectorXd> step = direction(hessian, gradient);
        if (!step) fail();
        const Eigen::VectorXd& d = *step;
        // The full step is tried with its derivatives at once (one pass over the data when it
        // is taken, as it nearly always is); a step that lowers the log likelihood is halved.
        const double floor = ll - 1e-12 * std::max(1.0, std::abs(ll));
        Eigen::VectorXd candidate = b + d;
        Eigen::VectorXd new_gradient(k);
        Eigen::MatrixXd new_hessian(k, k);
        double candidate_ll = f(candidate, &new_gradient, &new_hessian);
        if (!(std::isfinite(candidate_ll) && candidate_ll >= floor)) {
            double factor = 0.5;
            for (int halving = 0; halving < 60; ++halving, factor /= 2) {
                candidate = b + factor * d;
                candidate_ll = f(candidate, nullptr, nullptr);
                if (std::isfinite(candidate_ll) && candidate_ll >= floor) break;
            }
            if (!std::isfinite(candidate_ll)) fail();
            candidate_ll = f(candidate, &new_gradient, &new_hessian);
        }
        last_step = 0;
        for (Eigen::Index j = 0; j < k; ++j)
            if (judged(j))
                last_step = std::max(last_step,
                                     std::abs(candidate[j] - b[j]) / (1 + std::abs(candidate[j])));
        b = std::move(candidate);
        ll = candidate_ll;
        gradient = std::move(new_gradient);
        hessian = std::move(new_hessian);
        if (options.after_step) options.after_step(b, ll);
    }
    fail();
    not_converged();
}

Eigen::MatrixXd covariance_of(const Eigen::MatrixXd& hessian) {
    const Eigen::MatrixXd information = -hessian;
    Eigen::LLT<Eigen::MatrixXd> llt(information);
    if (llt.info() != Eigen::Success) throw StataError("convergence not achieved");
    return llt.solve(Eigen::MatrixXd::Identity(information.rows(), information.cols()));
}

}  // namespace quobel::estimation
