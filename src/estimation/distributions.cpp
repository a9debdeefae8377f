/*
 * Tail areas, densities and quantiles come from Boost.Math, but NaN arguments, parameters outside
 * the domain and infinite points are answered by plain comparisons first. The t functions hand
 * over to the normal ones when the degrees of freedom are infinite. The Quiet policy makes Boost
 * return a value, for the error kinds it lists, where its default would throw.
 */
#include "estimation/distributions.h"

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <limits>

namespace quobel::estimation {

namespace {

namespace bm = boost::math;
using Quiet = bm::policies::policy<bm::policies::domain_error<bm::policies::ignore_error>,
                                   bm::policies::overflow_error<bm::policies::ignore_error>,
                                   bm::policies::underflow_error<bm::policies::ignore_error>,
                                   bm::policies::pole_error<bm::policies::ignore_error>,
                                   bm::policies::evaluation_error<bm::policies::ignore_error>>;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

bool positive(double df) {
    return df > 0;
}  // false for NaN
// NaN fails both comparisons, so the quantile functions need no separate test for it.
bool probability(double p) {
    return p >= 0 && p <= 1;
}

const bm::normal_distribution<double, Quiet> standard_normal;

}  // namespace

double normal_cdf(double x) {
    if (std::isnan(x)) return nan;
    if (std::isinf(x)) return x > 0 ? 1.0 : 0.0;
    return bm::cdf(standard_normal, x);
}

double normal_sf(double x) {
    if (std::isnan(x)) return nan;
    if (std::isinf(x)) return x > 0 ? 0.0 : 1.0;
    // The complement keeps small tails: at x = 10 the result is about 7.6e-24, while 1 -
    // normal_cdf(x) would round to 0.
    return bm::cdf(bm::complement(standard_normal, x));
}

double normal_pdf(double x) {
    if (std::isnan(x)) return nan;
    if (std::isinf(x)) return 0.0;
    return bm::pdf(standard_normal, x);
}

double normal_quantile(double p) {
    if (!probability(p)) return nan;
    if (p == 0) return -inf;
    if (p == 1) return inf;
    return bm::quantile(standard_normal, p);
}

double t_quantile(double p, double df) {
    if (!probability(p) || !positive(df)) return nan;
    // Tested before p, since normal_quantile applies its own limits at 0 and 1.
    if (std::isinf(df)) return normal_quantile(p);
    if (p == 0) return -inf;
    if (p == 1) return inf;
    return bm::quantile(bm::students_t_distribution<double, Quiet>(df), p);
}

double t_sf(double x, double df) {
    if (std::isnan(x) || !positive(df)) return nan;
    if (std::isinf(df)) return normal_sf(x);
    if (std::isinf(x)) return x > 0 ? 0.0 : 1.0;
    return bm::cdf(bm::complement(bm::students_t_distribution<double, Quiet>(df), x));
}

double f_sf(double x, double df1, double df2) {
    if (std::isnan(x) || !positive(df1) || !positive(df2)) return nan;
    if (x <= 0) return 1.0;
    if (std::isinf(x)) return 0.0;
    // Reached with a finite positive x: an infinite degree of freedom gives NaN, with no fallback
    // like that of t_sf, though x <= 0 has already given 1.
    if (std::isinf(df1) || std::isinf(df2)) return nan;
    return bm::cdf(bm::complement(bm::fisher_f_distribution<double, Quiet>(df1, df2), x));
}

double chi2_sf(double x, double df) {
    if (std::isnan(x) || !positive(df)) return nan;
    if (x <= 0) return 1.0;
    if (std::isinf(x)) return 0.0;
    return bm::cdf(bm::complement(bm::chi_squared_distribution<double, Quiet>(df), x));
}

}  // namespace quobel::estimation
