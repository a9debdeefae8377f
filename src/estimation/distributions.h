#pragma once
// The distribution functions of the statistical commands, on Boost.Math. Arguments outside a
// distribution's domain (a degree of freedom that is not positive, a probability outside 0..1,
// NaN) give NaN, never an exception; quantiles at 0 and 1 are the infinite limits.

namespace quobel::estimation {

// Student's t with `df` degrees of freedom (any positive real; infinity is the normal).
double t_quantile(double p, double df);
double t_sf(double x, double df);  // upper tail P(T > x)

// The standard normal.
double normal_cdf(double x);
double normal_sf(double x);
double normal_pdf(double x);
double normal_quantile(double p);

// The upper tail of the F distribution with real degrees of freedom; a zero denominator degree
// of freedom gives NaN.
double f_sf(double x, double df1, double df2);

// The upper tail of the chi-square distribution.
double chi2_sf(double x, double df);

}  // namespace quobel::estimation
