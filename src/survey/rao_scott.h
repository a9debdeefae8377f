#pragma once
// The Rao-Scott second-order corrected test of independence of a two-way survey table: Pearson's
// chi-square on the estimated cell proportions divided by trace(Δ), the generalised design
// effect of the interaction contrasts, referred to F with trace(Δ)²/trace(Δ²) and that number
// times the design degrees of freedom.

#include <Eigen/Dense>
#include <cstdint>
#include <optional>

namespace quobel::survey {

struct RaoScottTest {
    double pearson = 0.0;
    double F = 0.0;
    double numerator = 0.0;
    double denominator = 0.0;
    double p = 0.0;
    int64_t pearson_df = 0;
};

// `p` holds the nr·nc cell proportions with the row index varying fastest (cell (r, c) at
// c·nr + r), `v` their covariance, `n` the observations behind the table. No test (nothing)
// when the design gives none: the denominator matrix is singular (the empty cells hold an
// interaction contrast of their own, which no proportion measures), trace(Δ²) is not
// positive, or the mean design effect trace(Δ)/((nr-1)(nc-1)) is not above 1e-10 (a zero
// covariance of the contrasts up to round-off, as when every stratum holds one unit).
std::optional<RaoScottTest> rao_scott_test(const Eigen::VectorXd& p, const Eigen::MatrixXd& v,
                                           int64_t nr, int64_t nc, int64_t n, int64_t degrees);

// Whether the empty cells (p zero) of an nr by nc table hold an interaction contrast of their
// own: a departure from independence that no proportion measures, which leaves the test
// undefined.
bool empty_cells_hold_a_contrast(const Eigen::VectorXd& p, int64_t nr, int64_t nc);

}  // namespace quobel::survey
