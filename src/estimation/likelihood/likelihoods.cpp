/*
 * Turns a design matrix and an outcome into log likelihood functions that a maximiser calls with a
 * parameter vector and, where derivatives are wanted, non-null pointers for the gradient and the
 * Hessian. The returned functions hold the matrix and the outcome by reference, so both must
 * outlive them and stay unchanged during a fit. The logit, probit and Poisson models hand a small
 * per-row formula to a shared pass that sums blocks and may run slices on several threads; the
 * others loop over the rows themselves. Parameters outside a model's domain yield -HUGE_VAL
 * instead of an exception, and the derivative outputs are then not to be used.
 */
#include "estimation/likelihood/likelihoods.h"

#include <algorithm>
#include <boost/math/special_functions/digamma.hpp>
#include <boost/math/special_functions/log1p.hpp>
#include <boost/math/special_functions/trigamma.hpp>
#include <cmath>
#include <future>
#include <vector>

#include "estimation/distributions.h"

namespace quobel::estimation {

namespace {

constexpr double LOG_SQRT_2PI = 0.91893853320467274178;

double logistic(double t) {
    // Each branch takes the exponential of a number that is not positive, so it cannot overflow.
    // At t = -800 the second form gives 0 / 1 = 0, where exp(800) would be infinite.
    return t >= 0 ? 1 / (1 + std::exp(-t)) : std::exp(t) / (1 + std::exp(t));
}

double log_normal_pdf(double t) {
    return -0.5 * t * t - LOG_SQRT_2PI;
}

// φ(t)/Φ(t), the inverse Mills ratio, stable for very negative t.
double mills(double t) {
    // The ratio is taken as a difference of logs because φ and Φ both underflow to 0 far in the
    // lower tail. At t = -40 the logs are about -800.92 and -804.61, and exp(3.69) gives about
    // 40.02 instead of 0/0.
    return std::exp(log_normal_pdf(t) - log_normal_cdf(t));
}

// X' diag(w) X, column pair by column pair, with no temporary the size of X.
Eigen::MatrixXd weighted_cross(const Eigen::MatrixXd& x, const Eigen::VectorXd& w) {
    const Eigen::Index k = x.cols();
    Eigen::MatrixXd out(k, k);
    for (Eigen::Index a = 0; a < k; ++a) {
        // The weights are multiplied into one column at a time, and each dot product fills a cell
        // and its mirror image, so the result is exactly symmetric. w needs one entry per row of
        // x.
        const Eigen::VectorXd wa = x.col(a).cwiseProduct(w);
        for (Eigen::Index c = a; c < k; ++c) out(a, c) = out(c, a) = wa.dot(x.col(c));
    }
    return out;
}

// The same for weights of any sign.
Eigen::MatrixXd signed_cross(const Eigen::MatrixXd& x, const Eigen::VectorXd& w) {
    // The sum takes no square root of the weights, so negative ones go through unchanged.
    return weighted_cross(x, w);
}

// The rows [first, last) of a single-index model, block by block so the temporaries stay in
// cache: `row(i, eta_i, score_i, weight_i)` returns row i's log likelihood and sets its score
// dℓ/dη and its weight -d²ℓ/dη²; the gradient X'score and the Hessian -X'diag(weight)X are
// summed as the blocks pass.
struct PassSums {
    double ll = 0;
    // Both stay empty when a pass runs without derivatives; single_index_pass reads them only when
    // it asked for them.
    Eigen::VectorXd g;
    Eigen::MatrixXd h;
};

template <class Row>
PassSums single_index_rows(const Eigen::MatrixXd& x, const Eigen::VectorXd& b, bool derivatives,
                           Eigen::Index first, Eigen::Index last, const Row& row) {
    constexpr Eigen::Index kBlock = 4096;
    const Eigen::Index k = x.cols();
    PassSums sums;
    if (derivatives) {
        sums.g.setZero(k);
        sums.h.setZero(k, k);
    }
    Eigen::VectorXd eta, score, weight;
    Eigen::MatrixXd weighted;
    for (Eigen::Index start = first; start < last; start += kBlock) {
        // The last block may be shorter: 10,000 rows are worked as 4096, 4096 and 1808.
        const Eigen::Index m = std::min(kBlock, last - start);
        const auto block = x.middleRows(start, m);
        eta.noalias() = block * b;
        // The row function writes its score and weight even on a pass for the value alone, so the
        // buffers need their size in either case.
        score.resize(m);
        weight.resize(m);
        // The row function gets the row number in the whole sample, because it looks up y with it,
        // while the three buffers count from the start of the block.
        for (Eigen::Index i = 0; i < m; ++i) sums.ll += row(start + i, eta[i], score[i], weight[i]);
        if (derivatives) {
            sums.g.noalias() += block.transpose() * score;
            weighted = block.array().colwise() * weight.array();
            // Subtracted because the weight is minus the second derivative, whereas h collects the
            // Hessian itself.
            sums.h.noalias() -= block.transpose() * weighted;
        }
    }
    return sums;
}

// The whole pass; large samples are split into a few fixed slices worked out side by side and
// added in slice order, so the result does not depend on timing.
template <class Row>
double single_index_pass(const Eigen::MatrixXd& x, const Eigen::VectorXd& b, Eigen::VectorXd* g,
                         Eigen::MatrixXd* h, Row&& row) {
    const Eigen::Index n = x.rows();
    // One request brings the work for both: asking for the gradient alone still sums the Hessian,
    // which is then dropped.
    const bool derivatives = g != nullptr || h != nullptr;
    constexpr Eigen::Index kSliceRows = 250'000;
    // Integer division sets the number of slices: fewer than 500,000 rows stay in one, 600,000
    // make two, and a million or more make four.
    const Eigen::Index slices = std::clamp<Eigen::Index>(n / kSliceRows, 1, 4);
    std::vector<PassSums> parts(static_cast<size_t>(slices));
    // Neighbouring slices share a bound, so no row is missed or counted twice. With n = 1,000,001
    // and four slices the bounds are 0, 250000, 500000, 750000 and 1000001.
    const auto bounds = [&](Eigen::Index s) { return n * s / slices; };
    if (slices == 1) {
        parts[0] = single_index_rows(x, b, derivatives, 0, n, row);
    } else {
        std::vector<std::future<PassSums>> pending;
        // The tasks use the locals of this function by reference, but s by value since the loop
        // changes it. The row function runs on several threads at once, so it may read shared data
        // but must write only through its score and weight arguments. The first slice is worked on
        // the calling thread.
        for (Eigen::Index s = 1; s < slices; ++s)
            pending.push_back(std::async(std::launch::async, [&, s] {
                return single_index_rows(x, b, derivatives, bounds(s), bounds(s + 1), row);
            }));
        parts[0] = single_index_rows(x, b, derivatives, 0, bounds(1), row);
        // get() waits for its slice and rethrows an exception raised there.
        for (Eigen::Index s = 1; s < slices; ++s)
            parts[static_cast<size_t>(s)] = pending[static_cast<size_t>(s - 1)].get();
    }
    double ll = 0;
    if (g) g->setZero(x.cols());
    if (h) h->setZero(x.cols(), x.cols());
    // Floating-point sums depend on their order, so the parts are added by position and not as
    // they finish.
    for (const PassSums& part : parts) {
        ll += part.ll;
        if (g) *g += part.g;
        if (h) *h += part.h;
    }
    return ll;
}

}  // namespace

double log_logistic_cdf(double t) {
    // For negative t the term t is taken out of the logarithm. At t = -800 this returns -800,
    // while the log of the underflowed probability would be minus infinity.
    return t >= 0 ? -std::log1p(std::exp(-t)) : t - std::log1p(std::exp(t));
}

double log_normal_cdf(double t) {
    // Above 5, Φ is so close to 1 that its rounding spoils the logarithm. At t = 10 it rounds to 1
    // and the log to 0, but the upper tail of about 7.6e-24 keeps the small negative result.
    if (t > 5) return std::log1p(-normal_sf(t));
    // Φ(-30) is about 5e-198, still well within the range of a double, so the plain logarithm
    // serves down to here.
    if (t > -30) return std::log(normal_cdf(t));
    // Asymptotic series of the lower tail: Φ(t) ≈ φ(t)/(-t) · (1 - 1/t² + 3/t⁴ - 15/t⁶).
    const double u = 1 / (t * t);
    return log_normal_pdf(t) - std::log(-t) + std::log1p(u * (-1 + u * (3 - 15 * u)));
}

LogLikelihood binary_likelihood(const Eigen::MatrixXd& x, const Eigen::VectorXd& y,
                                BinaryLink link) {
    // The logit score subtracts y itself while the likelihood only asks whether y is nonzero, so
    // the two agree only for an outcome coded exactly 0 or 1.
    if (link == BinaryLink::Logit)
        return [&x, &y](const Eigen::VectorXd& b, Eigen::VectorXd* g, Eigen::MatrixXd* h) {
            return single_index_pass(
                x, b, g, h, [&y](Eigen::Index i, double eta, double& score, double& weight) {
                    // One exponential serves ℓ and the probability.
                    const double e = std::exp(-std::abs(eta));
                    const double log1pe = std::log1p(e);
                    const double p = eta >= 0 ? 1 / (1 + e) : e / (1 + e);
                    score = y[i] - p;
                    weight = p * (1 - p);
                    // Flipping the sign for y = 0 leaves |t| = |eta|, so log1pe can be used again.
                    // With y = 0 and eta = 2, t is -2 and the result is -2 - 0.127 = -2.127, the
                    // log of 1 - 0.881.
                    const double t = y[i] != 0 ? eta : -eta;
                    return t >= 0 ? -log1pe : t - log1pe;
                });
        };
    return [&x, &y](const Eigen::VectorXd& b, Eigen::VectorXd* g, Eigen::MatrixXd* h) {
        return single_index_pass(x, b, g, h,
                                 [&y](Eigen::Index i, double eta, double& score, double& weight) {
                                     // Both outcomes share one formula, log Φ(q·eta), because 1 -
                                     // Φ(eta) = Φ(-eta). The chain rule brings q into the score,
                                     // and minus the derivative of that score is lambda·(lambda +
                                     // eta): with y = 1 and eta = 0, lambda is 0.798 and the
                                     // weight 0.637.
                                     const double q = y[i] != 0 ? 1.0 : -1.0;
                                     const double t = q * eta;
                                     const double lambda = q * mills(t);
                                     score = lambda;
                                     weight = lambda * (lambda + eta);
                                     return log_normal_cdf(t);
                                 });
    };
}

Eigen::VectorXd binary_probabilities(const Eigen::MatrixXd& x, const Eigen::VectorXd& b,
                                     BinaryLink link) {
    Eigen::VectorXd eta = x * b;
    // The linear predictors are overwritten one by one with their probabilities, so no second
    // vector is needed.
    for (Eigen::Index i = 0; i < eta.size(); ++i)
        eta[i] = link == BinaryLink::Logit ? logistic(eta[i]) : normal_cdf(eta[i]);
    return eta;
}

double binary_null_likelihood(const Eigen::VectorXd& y) {
    const double n = static_cast<double>(y.size());
    double ones = 0;
    for (Eigen::Index i = 0; i < y.size(); ++i) ones += y[i] != 0 ? 1 : 0;
    const double p = ones / n;
    // An outcome that does not occur has share 0, and 0·log(0) would be NaN; the test makes its
    // term 0. With three ones among four rows the sum is 3·log(0.75) + log(0.25), about -2.249.
    const auto term = [](double count, double share) {
        return count > 0 ? count * std::log(share) : 0.0;
    };
    return term(ones, p) + term(n - ones, 1 - p);
}

LogLikelihood poisson_likelihood(const Eigen::MatrixXd& x, const Eigen::VectorXd& y) {
    double constant = 0;
    // The sum of log(y!) does not depend on the coefficients, so it is worked out once here and
    // subtracted after each pass. It plays no part in the derivatives.
    for (Eigen::Index i = 0; i < y.size(); ++i) constant += std::lgamma(y[i] + 1);
    return [&x, &y, constant](const Eigen::VectorXd& b, Eigen::VectorXd* g, Eigen::MatrixXd* h) {
        return single_index_pass(x, b, g, h,
                                 [&y](Eigen::Index i, double eta, double& score, double& weight) {
                                     const double mu = std::exp(eta);
                                     score = y[i] - mu;
                                     // With the log link, minus the second derivative is the mean
                                     // itself, whatever the count.
                                     weight = mu;
                                     return y[i] * eta - mu;
                                 }) -
               constant;
    };
}

double poisson_null_likelihood(const Eigen::VectorXd& y) {
    const double mean = y.mean();
    double ll = 0;
    // If all counts are 0, the mean is 0 and its log minus infinity; skipping the product for zero
    // counts keeps the sum at 0 instead of NaN.
    for (Eigen::Index i = 0; i < y.size(); ++i)
        ll += (y[i] > 0 ? y[i] * std::log(mean) : 0.0) - mean - std::lgamma(y[i] + 1);
    return ll;
}

namespace {

// One observation's share of the negative binomial log likelihood and of its first and second
// derivatives in θ = 1/α. Where θ is large (α near 0) the differences of log-gamma, digamma and
// trigamma functions cancel almost entirely, so they are taken from their asymptotic series
// with the cancelling terms removed by hand.
struct NegativeBinomialTerms {
    double ll = 0, d_theta = 0, dd_theta = 0;
};

constexpr double kLargeTheta = 1e5;

// The three theta arguments are the same for every row, so the caller works them out once. The
// branch for large theta ignores them, and the caller passes zeros there.
NegativeBinomialTerms negative_binomial_terms(double y, double eta, double theta,
                                              double lgamma_theta, double digamma_theta,
                                              double trigamma_theta) {
    NegativeBinomialTerms out;
    const double mu = std::exp(eta);
    const double total = theta + mu;
    const double u = (y - mu) / total;  // (θ+y)/(θ+μ) - 1
    if (theta > kLargeTheta) {
        const double ty = theta + y;
        // Stirling's series replaces lgamma(y + θ) - lgamma(θ). It leaves a term y·log(θ + y),
        // which joins -y·log(θ + μ) from the mass function as y·log1p(u), so no two large logs are
        // subtracted.
        out.ll = (theta - 0.5) * std::log1p(y / theta) - y - y / (12 * theta * ty) -
                 std::lgamma(y + 1) - theta * std::log1p(mu / theta) + y * eta +
                 (y > 0 ? y * std::log1p(u) : 0.0);
        // The leading logs of the digamma difference combine with log(θ/(θ+μ)) and (μ - y)/(θ+μ)
        // into log(1 + u) - u. log1pmx computes that difference without loss when u is tiny; the
        // other two terms come from the next orders of the series.
        out.d_theta = boost::math::log1pmx(u) + y / (2 * theta * ty) +
                      y * (2 * theta + y) / (12 * theta * theta * ty * ty);
        // The first-order reciprocals, 1/(θ+y) - 1/(θ+μ) - (μ-y)/(θ+μ)², reduce exactly to the
        // squared fraction on the next line; the rest are higher orders of the trigamma series.
        out.dd_theta =
            (mu - y) * (mu - y) / (ty * total * total) -
            y * (2 * theta + y) / (2 * theta * theta * ty * ty) -
            (ty * ty * ty - theta * theta * theta) / (6 * theta * theta * theta * ty * ty * ty);
        return out;
    }
    const double log_share = -std::log1p(mu / theta);  // log(θ/(θ+μ))
    out.ll = std::lgamma(y + theta) - lgamma_theta - std::lgamma(y + 1) + theta * log_share +
             (y > 0 ? y * (eta - std::log(total)) : 0.0);
    // Differentiating θ·log(θ/(θ+μ)) - y·log(θ+μ) in θ gives log_share plus 1 - (θ+y)/(θ+μ), and
    // the latter is (mu - y) / total.
    out.d_theta = boost::math::digamma(y + theta) - digamma_theta + log_share + (mu - y) / total;
    out.dd_theta = boost::math::trigamma(y + theta) - trigamma_theta + 1 / theta - 1 / total -
                   (mu - y) / (total * total);
    return out;
}

}  // namespace

LogLikelihood negative_binomial_likelihood(const Eigen::MatrixXd& x, const Eigen::VectorXd& y) {
    return [&x, &y](const Eigen::VectorXd& parameters, Eigen::VectorXd* g, Eigen::MatrixXd* h) {
        const Eigen::Index k = x.cols();
        const Eigen::Index n = x.rows();
        const double tau = parameters[k];  // ln α
        const double theta = std::exp(-tau);
        // A step far out in ln α can push theta to infinity (τ = -800) or to 0 (τ = 800). The
        // point is refused before g or h is touched; the negated comparison belongs to the same
        // guard.
        if (!std::isfinite(theta) || !(theta > 0)) return -HUGE_VAL;
        const Eigen::VectorXd eta = x * parameters.head(k);
        const bool large = theta > kLargeTheta;
        const double lgamma_theta = large ? 0.0 : std::lgamma(theta);
        const double digamma_theta = large ? 0.0 : boost::math::digamma(theta);
        const double trigamma_theta = large ? 0.0 : boost::math::trigamma(theta);
        double ll = 0, d_theta = 0, dd_theta = 0;
        Eigen::VectorXd score(g ? n : 0), weight(h ? n : 0), cross(h ? n : 0);
        for (Eigen::Index i = 0; i < n; ++i) {
            const double yi = y[i];
            const NegativeBinomialTerms terms = negative_binomial_terms(
                yi, eta[i], theta, lgamma_theta, digamma_theta, trigamma_theta);
            ll += terms.ll;
            d_theta += terms.d_theta;
            dd_theta += terms.dd_theta;
            const double mu = std::exp(eta[i]);
            const double total = theta + mu;
            // The score in the linear predictor is the Poisson residual shrunk by θ/(θ+μ). With y
            // = 3, μ = 1 and θ = 1 it is 2·1/2 = 1, and the weight below is 1·1·4/4 = 1.
            if (g) score[i] = (yi - mu) * theta / total;
            if (h) {
                weight[i] = theta * mu * (theta + yi) / (total * total);
                // This is the derivative of the score in θ; the factor -θ applied later turns it
                // into the mixed derivative with ln α.
                cross[i] = (yi - mu) * mu / (total * total);
            }
        }
        // Back to ln α: θ = exp(-τ), dθ/dτ = -θ.
        if (g) {
            g->resize(k + 1);
            g->head(k) = x.transpose() * score;
            (*g)[k] = -theta * d_theta;
        }
        if (h) {
            // The last row and column belong to ln α. Its own second derivative has a term in
            // d_theta besides the one in dd_theta, because dθ/dτ = -θ changes with τ too.
            h->resize(k + 1, k + 1);
            h->topLeftCorner(k, k) = -weighted_cross(x, weight);
            const Eigen::VectorXd mixed = -theta * (x.transpose() * cross);
            h->col(k).head(k) = mixed;
            h->row(k).head(k) = mixed.transpose();
            (*h)(k, k) = theta * d_theta + theta * theta * dd_theta;
        }
        return ll;
    };
}

namespace {

double ordered_cdf(double t, OrderedLink link) {
    return link == OrderedLink::Logit ? logistic(t) : normal_cdf(t);
}
double ordered_pdf(double t, OrderedLink link) {
    if (link == OrderedLink::Logit) {
        const double p = logistic(t);
        return p * (1 - p);
    }
    return normal_pdf(t);
}
// f'(t)
double ordered_pdf_slope(double t, OrderedLink link) {
    if (link == OrderedLink::Logit) {
        const double p = logistic(t);
        // The derivative of p·(1 - p), using p' = p·(1 - p) once more.
        return p * (1 - p) * (1 - 2 * p);
    }
    return -t * normal_pdf(t);
}

}  // namespace

BandedLogLikelihood ordered_likelihood(const Eigen::MatrixXd& x, const std::vector<int>& outcome,
                                       int levels, OrderedLink link) {
    return [&x, &outcome, levels, link](const Eigen::VectorXd& parameters, Eigen::VectorXd* g,
                                        BandedHessian* h) {
        const Eigen::Index k = x.cols();
        // The cut points follow the coefficients in the parameter vector. With two coefficients
        // and four levels, positions 0 and 1 hold β and positions 2 to 4 the three cut points.
        const Eigen::Index cuts = levels - 1;
        const Eigen::Index p = k + cuts;
        const Eigen::Index n = x.rows();
        // Cut points that are equal or out of order would give some level no probability. Writing
        // the test as a negation refuses NaN as well.
        for (Eigen::Index j = 1; j < cuts; ++j)
            if (!(parameters[k + j] > parameters[k + j - 1])) return -HUGE_VAL;
        // A model without regressors has no columns to multiply, so its linear predictor is set to
        // zero.
        const Eigen::VectorXd eta =
            k > 0 ? Eigen::VectorXd(x * parameters.head(k)) : Eigen::VectorXd::Zero(n);
        if (g) g->setZero(p);
        if (h) h->set_zero(k, cuts);
        // Each row's weight in the coefficient block: the Hessian there is X' diag(w) X.
        Eigen::VectorXd weight(h ? n : 0);
        double ll = 0;
        for (Eigen::Index i = 0; i < n; ++i) {
            const int j = outcome[static_cast<size_t>(i)];
            // The observation lies between the cut points below (j-1) and above (j).
            const bool has_upper = j < cuts;
            const bool has_lower = j > 0;
            // An outer level is open on one side. With cut points 0.5 and 2 and eta = 1, the
            // middle level has upper = 1 and lower = -0.5, a logit probability of 0.731 - 0.378 =
            // 0.354.
            const double upper = has_upper ? parameters[k + j] - eta[i] : INFINITY;
            const double lower = has_lower ? parameters[k + j - 1] - eta[i] : -INFINITY;
            // Both densities are symmetric about 0, so 1 - F(t) = F(-t). With logit bounds 40 and
            // 41 the two distribution values round to 1 and their difference to 0, while F(-40) -
            // F(-41) keeps about 2.7e-18.
            double prob;
            if (!has_upper)
                prob = ordered_cdf(-lower, link);
            else if (!has_lower)
                prob = ordered_cdf(upper, link);
            else if (lower > 0)  // both in the upper tail: difference of survivals
                prob = ordered_cdf(-lower, link) - ordered_cdf(-upper, link);
            else
                prob = ordered_cdf(upper, link) - ordered_cdf(lower, link);
            if (!(prob > 0)) {
                // Far in a tail: the log of the one-sided probability.
                if (!has_upper)
                    ll += link == OrderedLink::Logit ? log_logistic_cdf(-lower)
                                                     : log_normal_cdf(-lower);
                else if (!has_lower)
                    ll += link == OrderedLink::Logit ? log_logistic_cdf(upper)
                                                     : log_normal_cdf(upper);
                else
                    return -HUGE_VAL;
                // The derivatives divide by prob, so a call that wants them ends here, with g and
                // h holding partial sums. A call for the value alone carries on with the one-sided
                // log.
                if (g || h) return -HUGE_VAL;
                continue;
            }
            ll += std::log(prob);
            if (!g && !h) continue;
            // The derivatives of prob: in the coefficients -(fu - fl)·x, in the cut points fu
            // (above) and -fl (below).
            const double fu = has_upper ? ordered_pdf(upper, link) : 0.0;
            const double fl = has_lower ? ordered_pdf(lower, link) : 0.0;
            // The linear predictor enters both bounds with a minus sign, so the gradient in the
            // coefficients is minus slope / prob times the row. For bounds 1 and -0.5, slope is
            // 0.197 - 0.235 = -0.038 and the row's factor +0.109.
            const double slope = fu - fl;
            const auto row = x.row(i);
            if (g) {
                if (k > 0) g->head(k).noalias() -= (slope / prob) * row.transpose();
                if (has_upper) (*g)[k + j] += fu / prob;
                if (has_lower) (*g)[k + j - 1] -= fl / prob;
            }
            if (h) {
                // The Hessian of log prob: the second derivatives of prob over prob, less the
                // outer product of its first derivatives over prob².
                const double su = has_upper ? ordered_pdf_slope(upper, link) : 0.0;
                const double sl = has_lower ? ordered_pdf_slope(lower, link) : 0.0;
                const double p2 = prob * prob;
                // This is the second derivative itself, not its negative as in the single-index
                // pass, so the cross product at the end is stored without a change of sign.
                weight[i] = (su - sl) / prob - slope * slope / p2;
                if (has_upper) {
                    if (k > 0)
                        h->border.col(j).noalias() +=
                            (-su / prob + slope * fu / p2) * row.transpose();
                    h->diagonal[j] += su / prob - fu * fu / p2;
                }
                if (has_lower) {
                    if (k > 0)
                        h->border.col(j - 1).noalias() +=
                            (sl / prob - slope * fl / p2) * row.transpose();
                    h->diagonal[j - 1] += -sl / prob - fl * fl / p2;
                }
                // A row between two cut points ties just those two together, so off[j - 1] holds
                // the pair (j - 1, j) and no wider coupling arises.
                if (has_upper && has_lower) h->off[j - 1] += fu * fl / p2;
            }
        }
        if (h && k > 0) h->dense = signed_cross(x, weight);
        return ll;
    };
}

double categorical_null_likelihood(const std::vector<int>& outcome, int levels) {
    std::vector<double> counts(static_cast<size_t>(levels), 0.0);
    for (int j : outcome) counts[static_cast<size_t>(j)] += 1;
    const double n = static_cast<double>(outcome.size());
    double ll = 0;
    // A level without observations is skipped, as 0·log(0) would turn the sum into NaN.
    for (double c : counts)
        if (c > 0) ll += c * std::log(c / n);
    return ll;
}

Eigen::VectorXd ordered_start(const std::vector<int>& outcome, int levels, OrderedLink link) {
    std::vector<double> counts(static_cast<size_t>(levels), 0.0);
    for (int j : outcome) counts[static_cast<size_t>(j)] += 1;
    const double n = static_cast<double>(outcome.size());
    Eigen::VectorXd cuts(levels - 1);
    double cumulative = 0;
    // The last level is left out because its cumulative share is 1, which has no finite cut point.
    // Counts 2, 3 and 5 give shares 0.2 and 0.5, hence logit cuts -1.386 and 0. Each level must
    // occur: an empty one in the middle would repeat a cut point, which ordered_likelihood
    // refuses.
    for (int j = 0; j + 1 < levels; ++j) {
        cumulative += counts[static_cast<size_t>(j)] / n;
        cuts[j] = link == OrderedLink::Logit ? std::log(cumulative / (1 - cumulative))
                                             : normal_quantile(cumulative);
    }
    return cuts;
}

LogLikelihood multinomial_likelihood(const Eigen::MatrixXd& x, const std::vector<int>& outcome,
                                     int levels) {
    return [&x, &outcome, levels](const Eigen::VectorXd& parameters, Eigen::VectorXd* g,
                                  Eigen::MatrixXd* h) {
        const Eigen::Index k = x.cols();
        const Eigen::Index equations = levels - 1;
        const Eigen::Index n = x.rows();
        // The parameter vector is viewed as a matrix without copying, one column per equation.
        // With k = 2 and three levels, entries 0 and 1 belong to outcome 1 and entries 2 and 3 to
        // outcome 2.
        const Eigen::Map<const Eigen::MatrixXd> beta(parameters.data(), k, equations);
        const Eigen::MatrixXd eta = x * beta;  // n × (J-1)
        Eigen::MatrixXd prob(n, equations);
        Eigen::MatrixXd residual(g ? n : 0, equations);
        double ll = 0;
        for (Eigen::Index i = 0; i < n; ++i) {
            double top = 0;  // the base outcome's linear predictor
            for (Eigen::Index e = 0; e < equations; ++e) top = std::max(top, eta(i, e));
            // Taking out the largest predictor keeps every exponent at or below 0. For predictors
            // 1000 and 998, sum is 0 + 1 + 0.135 and log_sum 1000.127, where exp(1000) would
            // overflow.
            double sum = std::exp(-top);
            for (Eigen::Index e = 0; e < equations; ++e) sum += std::exp(eta(i, e) - top);
            const double log_sum = top + std::log(sum);
            const int j = outcome[static_cast<size_t>(i)];
            ll += (j == 0 ? 0.0 : eta(i, j - 1)) - log_sum;
            for (Eigen::Index e = 0; e < equations; ++e) {
                prob(i, e) = std::exp(eta(i, e) - log_sum);
                if (g) residual(i, e) = (j == e + 1 ? 1.0 : 0.0) - prob(i, e);
            }
        }
        if (g) {
            // The product has one column per equation, and Eigen stores it column by column, so
            // reading it flat gives the order of the parameters.
            const Eigen::MatrixXd gm = x.transpose() * residual;
            *g = Eigen::Map<const Eigen::VectorXd>(gm.data(), k * equations);
        }
        if (h) {
            h->resize(k * equations, k * equations);
            for (Eigen::Index a = 0; a < equations; ++a)
                for (Eigen::Index c = a; c < equations; ++c) {
                    // The weight is p_a·(1 - p_a) on the diagonal blocks and -p_a·p_c elsewhere,
                    // so it can be negative. Blocks with c below a are filled from the transpose.
                    Eigen::VectorXd w = -prob.col(a).cwiseProduct(prob.col(c));
                    if (a == c) w += prob.col(a);
                    const Eigen::MatrixXd block = -signed_cross(x, w);
                    h->block(a * k, c * k, k, k) = block;
                    h->block(c * k, a * k, k, k) = block.transpose();
                }
        }
        return ll;
    };
}

}  // namespace quobel::estimation
