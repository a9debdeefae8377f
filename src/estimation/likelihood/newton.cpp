/*
 * Maximises a log likelihood by Newton steps from a given start, for a dense or a banded Hessian.
 * The overloaded helpers hide the Hessian's form, so one template serves both maximise functions.
 * Each pass first tests the current point for convergence with the plain Hessian, then takes a
 * direction (ridged if need be), shortens it if the likelihood falls, and replaces estimates,
 * likelihood, gradient and Hessian together. Every way of not converging ends in a StataError,
 * unless a caller's hook throws first.
 */
#include "estimation/likelihood/newton.h"

#include <cmath>
#include <optional>
#include <type_traits>

#include "core/errors.h"

namespace quobel::estimation {

namespace {

[[noreturn]] void not_converged() {
    throw StataError("convergence not achieved");
}

// The dense forms of what the iteration asks of a Hessian.
std::optional<Eigen::VectorXd> newton_solve(const Eigen::MatrixXd& hessian,
                                            const Eigen::VectorXd& gradient, double ridge = 0) {
    // Cholesky succeeds only on a positive definite matrix, so the factorisation doubles as the
    // test of -H; an empty result means that it failed.
    Eigen::MatrixXd information = -hessian;
    if (ridge != 0) information.diagonal().array() += ridge;
    const Eigen::LLT<Eigen::MatrixXd> llt(information);
    if (llt.info() != Eigen::Success) return std::nullopt;
    return llt.solve(gradient);
}
bool all_finite(const Eigen::MatrixXd& hessian) {
    return hessian.allFinite();
}
bool all_finite(const BandedHessian& hessian) {
    return hessian.all_finite();
}
double largest_diagonal(const Eigen::MatrixXd& hessian) {
    return hessian.diagonal().cwiseAbs().maxCoeff();
}
double largest_diagonal(const BandedHessian& hessian) {
    return hessian.largest_diagonal();
}

// The Newton direction; when -H is not positive definite (far from the optimum of a likelihood
// that is not concave), a growing multiple of the identity is added until it is. Nothing when
// no multiple helps.
template <class Hessian>
std::optional<Eigen::VectorXd> direction(const Hessian& hessian, const Eigen::VectorXd& gradient) {
    if (std::optional<Eigen::VectorXd> d = newton_solve(hessian, gradient)) return d;
    // The ridge follows the Hessian's size: with a largest diagonal of 100 it starts at 1e-6 and
    // grows tenfold per try, about 20 tries in all. The floor of 1 keeps it above zero for a tiny
    // Hessian.
    const double scale = std::max(1.0, largest_diagonal(hessian));
    for (double ridge = 1e-8 * scale; ridge < 1e12 * scale; ridge *= 10)
        if (std::optional<Eigen::VectorXd> d = newton_solve(hessian, gradient, ridge)) return d;
    return std::nullopt;
}

template <class Hessian>
BasicNewtonResult<Hessian> newton(const BasicLogLikelihood<Hessian>& f, Eigen::VectorXd start,
                                  const NewtonOptions& options) {
    const Eigen::Index k = start.size();
    Eigen::VectorXd b = std::move(start);
    Eigen::VectorXd gradient(k);
    Hessian hessian;
    double ll = f(b, &gradient, &hessian);
    if (!std::isfinite(ll)) not_converged();
    // The caller may name the cause from the last accepted estimates.
    const auto fail = [&]() {
        // The hook takes a dense matrix, so the call must not even be compiled for a banded
        // Hessian. Captured by reference, b and hessian hold the last accepted point, since
        // candidates live in variables of their own.
        if constexpr (std::is_same_v<Hessian, Eigen::MatrixXd>)
            if (options.before_failure) options.before_failure(b, hessian);
        not_converged();
    };
    const auto judged = [&](Eigen::Index j) {
        return options.free_steps.empty() || !options.free_steps[static_cast<size_t>(j)];
    };
    // Infinite until a step is taken, so the start itself can't be declared converged, even with a
    // zero gradient.
    double last_step = INFINITY;
    for (int iteration = 0; iteration <= options.max_iterations; ++iteration) {
        if (!gradient.allFinite() || !all_finite(hessian)) fail();
        // Solved without a ridge, so a point where -H is not positive definite never passes. With
        // ll = -500 the scaled gradient must be at most 1e-10 * 500 = 5e-8.
        if (const std::optional<Eigen::VectorXd> exact = newton_solve(hessian, gradient)) {
            const double scaled = gradient.dot(*exact);
            if (std::abs(scaled) <= options.gradient_tolerance * std::max(1.0, std::abs(ll)) &&
                last_step <= options.step_tolerance)
                return {b, ll, hessian, iteration};
        }
        // The last pass only tests the point reached by the last allowed step.
        if (iteration == options.max_iterations) break;
        const std::optional<Eigen::VectorXd> step = direction(hessian, gradient);
        if (!step) fail();
        const Eigen::VectorXd& d = *step;
        // The full step is tried with its derivatives at once (one pass over the data when it
        // is taken, as it nearly always is); a step that lowers the log likelihood is halved.
        const double floor = ll - 1e-12 * std::max(1.0, std::abs(ll));
        Eigen::VectorXd candidate = b + d;
        Eigen::VectorXd new_gradient(k);
        Hessian new_hessian;
        double candidate_ll = f(candidate, &new_gradient, &new_hessian);
        if (!(std::isfinite(candidate_ll) && candidate_ll >= floor)) {
            double factor = 0.5;
            for (int halving = 0; halving < 60; ++halving, factor /= 2) {
                // Measured from b each time, giving 1/2, 1/4, 1/8 of the full step. The null
                // pointers spare the derivatives, which are filled once the length is settled.
                candidate = b + factor * d;
                candidate_ll = f(candidate, nullptr, nullptr);
                if (std::isfinite(candidate_ll) && candidate_ll >= floor) break;
            }
            if (!std::isfinite(candidate_ll)) fail();
            candidate_ll = f(candidate, &new_gradient, &new_hessian);
        }
        last_step = 0;
        // A move from 2.0 to 2.3 counts as 0.3 / 3.3, about 0.09. Parameters listed as free are
        // left out; if all are free the step counts as 0.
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

}  // namespace

NewtonResult maximise(const LogLikelihood& f, Eigen::VectorXd start, const NewtonOptions& options) {
    return newton<Eigen::MatrixXd>(f, std::move(start), options);
}

BasicNewtonResult<BandedHessian> maximise(const BandedLogLikelihood& f, Eigen::VectorXd start,
                                          const NewtonOptions& options) {
    return newton<BandedHessian>(f, std::move(start), options);
}

// Inverts -H by solving against the identity, and throws when -H is not positive definite, as no
// covariance exists there.
Eigen::MatrixXd covariance_of(const Eigen::MatrixXd& hessian) {
    const Eigen::MatrixXd information = -hessian;
    Eigen::LLT<Eigen::MatrixXd> llt(information);
    if (llt.info() != Eigen::Success) throw StataError("convergence not achieved");
    return llt.solve(Eigen::MatrixXd::Identity(information.rows(), information.cols()));
}

}  // namespace quobel::estimation
