#include "survival/cox_model.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/errors.h"
#include "frame/column.h"
#include "frame/sort.h"

namespace quobel::survival {

namespace {

constexpr double kTolerance = 1e-8;
constexpr int kMaxIterations = 100;
constexpr int kMaxHalvings = 30;

}  // namespace

CoxData::CoxData(std::span<const double> time, std::span<const int64_t> event,
                 const Eigen::MatrixXd& x) {
    const Column times(std::vector<double>(time.begin(), time.end()));
    const std::vector<int64_t> order = sort_order({ColumnSortKey{&times, true}});
    const size_t n = order.size();
    time_.resize(n);
    event_.resize(n);
    x_.resize(static_cast<Eigen::Index>(n), x.cols());
    for (size_t i = 0; i < n; ++i) {
        const auto row = static_cast<size_t>(order[i]);
        time_[i] = time[row];
        event_[i] = event[row] != 0;
        x_.row(static_cast<Eigen::Index>(i)) = x.row(static_cast<Eigen::Index>(row));
    }
}

CoxEvaluation CoxData::evaluate(const Eigen::VectorXd& beta, Ties ties, bool derivatives) const {
    const Eigen::Index k = x_.cols();
    const auto n = static_cast<Eigen::Index>(time_.size());
    const Eigen::VectorXd eta = x_ * beta;
    const double shift = n ? eta.maxCoeff() : 0.0;  // keeps every exponential at most 1

    CoxEvaluation out;
    out.score = Eigen::VectorXd::Zero(k);
    out.information = Eigen::MatrixXd::Zero(k, k);
    double s0 = 0.0;
    Eigen::VectorXd s1 = Eigen::VectorXd::Zero(k);
    Eigen::MatrixXd s2 = Eigen::MatrixXd::Zero(k, k);
    Eigen::VectorXd d1(k), mean(k);
    Eigen::MatrixXd d2(k, k);

    // From the last time back: the risk set at t holds every row whose time is at or after t.
    Eigen::Index end = n;
    while (end > 0) {
        const double t = time_[static_cast<size_t>(end - 1)];
        Eigen::Index begin = end;
        while (begin > 0 && time_[static_cast<size_t>(begin - 1)] == t) --begin;
        double d0 = 0.0;
        int64_t failures = 0;
        d1.setZero();
        if (derivatives) d2.setZero();
        for (Eigen::Index i = begin; i < end; ++i) {
            const double w = std::exp(eta(i) - shift);
            const auto row = x_.row(i);
            s0 += w;
            if (derivatives) {
                s1.noalias() += w * row.transpose();
                s2.noalias() += w * row.transpose() * row;
            }
            if (event_[static_cast<size_t>(i)]) {
                ++failures;
                out.loglik += eta(i);
                d0 += w;
                if (derivatives) {
                    out.score.noalias() += row.transpose();
                    d1.noalias() += w * row.transpose();
                    d2.noalias() += w * row.transpose() * row;
                }
            }
        }
        const auto d = static_cast<double>(failures);
        for (int64_t r = 0; r < failures; ++r) {
            // Breslow: every failure sees the whole risk set; Efron: the failures at t leave
            // it by equal shares.
            const double share = ties == Ties::Efron ? static_cast<double>(r) / d : 0.0;
            const double risk = s0 - share * d0;
            out.loglik -= std::log(risk) + shift;
            if (derivatives) {
                mean = (s1 - share * d1) / risk;
                out.score -= mean;
                out.information.noalias() += (s2 - share * d2) / risk - mean * mean.transpose();
            }
        }
        end = begin;
    }
    return out;
}

CoxFit fit_cox(const CoxData& data, Ties ties, const CoxFailureCheck& before_failure) {
    const Eigen::Index k = data.columns();
    CoxFit fit;
    fit.beta = Eigen::VectorXd::Zero(k);
    CoxEvaluation at = data.evaluate(fit.beta, ties);
    fit.loglik_null = at.loglik;
    bool converged = false;
    for (fit.iterations = 1; fit.iterations <= kMaxIterations; ++fit.iterations) {
        const Eigen::LDLT<Eigen::MatrixXd> solver(at.information);
        if (solver.info() != Eigen::Success || !solver.isPositive()) break;
        Eigen::VectorXd step = solver.solve(at.score);
        if (!step.allFinite()) break;
        // Converged when Newton's own step is small; a step cut short by halving says nothing
        // (it is what a likelihood still rising towards a limit at infinity gives).
        const bool small = step.cwiseAbs().maxCoeff() <= kTolerance;
        Eigen::VectorXd next = fit.beta + step;
        CoxEvaluation there = data.evaluate(next, ties);
        // A step is halved when it lowers the likelihood by more than its rounding: near the
        // maximum the last Newton steps change it by less than that.
        const double rounding = 1e-12 * (1.0 + std::fabs(at.loglik));
        for (int halving = 0; halving < kMaxHalvings && !(there.loglik >= at.loglik - rounding);
             ++halving) {
            step /= 2.0;
            next = fit.beta + step;
            there = data.evaluate(next, ties);
        }
        fit.beta = next;
        at = std::move(there);
        if (small) {
            converged = true;
            break;
        }
    }
    const auto fail = [&]() {
        if (before_failure) before_failure(fit.beta, at.information);
        throw StataError("the model did not converge");
    };
    if (!converged || !fit.beta.allFinite()) fail();
    const Eigen::FullPivLU<Eigen::MatrixXd> lu(at.information);
    if (!lu.isInvertible()) fail();
    fit.covariance = lu.inverse();
    fit.information = at.information;
    fit.loglik = at.loglik;
    if (!fit.covariance.allFinite() || (fit.covariance.diagonal().array() <= 0.0).any()) fail();
    return fit;
}

}  // namespace quobel::survival
