#include "survey/rao_scott.h"

#include <algorithm>
#include <limits>

#include "estimation/distributions.h"
#include "estimation/linear_algebra.h"

namespace quobel::survey {

std::optional<RaoScottTest> rao_scott_test(const Eigen::VectorXd& p, const Eigen::MatrixXd& v,
                                           int64_t nr, int64_t nc, int64_t n, int64_t degrees) {
    const auto rows = Eigen::Index(nr);
    const auto cols = Eigen::Index(nc);
    const Eigen::Index cells = rows * cols;
    RaoScottTest out;
    out.pearson_df = (nr - 1) * (nc - 1);

    // Pearson's statistic on the proportions against the product of their margins.
    Eigen::VectorXd row_margin = Eigen::VectorXd::Zero(rows);
    Eigen::VectorXd col_margin = Eigen::VectorXd::Zero(cols);
    for (Eigen::Index c = 0; c < cols; ++c)
        for (Eigen::Index r = 0; r < rows; ++r) {
            row_margin(r) += p(c * rows + r);
            col_margin(c) += p(c * rows + r);
        }
    double chi2 = 0.0;
    for (Eigen::Index c = 0; c < cols; ++c)
        for (Eigen::Index r = 0; r < rows; ++r) {
            const double expected = row_margin(r) * col_margin(c);
            if (expected > 0) {
                const double d = p(c * rows + r) - expected;
                chi2 += d * d / expected;
            }
        }
    out.pearson = double(n) * chi2;

    // Main effects and interaction indicators, one row per cell in the order of p.
    const Eigen::Index main = rows + cols - 1;
    const auto contrasts = Eigen::Index(out.pearson_df);
    Eigen::MatrixXd m = Eigen::MatrixXd::Zero(cells, main);
    Eigen::MatrixXd z = Eigen::MatrixXd::Zero(cells, contrasts);
    for (Eigen::Index c = 0; c < cols; ++c)
        for (Eigen::Index r = 0; r < rows; ++r) {
            const Eigen::Index k = c * rows + r;
            m(k, 0) = 1.0;
            if (r > 0) m(k, r) = 1.0;
            if (c > 0) m(k, rows - 1 + c) = 1.0;
            if (r > 0 && c > 0) z(k, (r - 1) * (cols - 1) + (c - 1)) = 1.0;
        }
    // The interaction contrasts with their projection on the main effects removed: the
    // least-squares fit of every contrast through one decomposition of the main effects.
    const double cut = std::numeric_limits<double>::epsilon() * double(std::max(cells, main));
    const Eigen::MatrixXd b = estimation::pinv(m, cut) * z;
    const Eigen::MatrixXd contrast = z - m * b;

    Eigen::VectorXd inverse(cells);
    for (Eigen::Index k = 0; k < cells; ++k) inverse(k) = p(k) != 0 ? 1.0 / p(k) : 0.0;
    const Eigen::MatrixXd scaled = inverse.asDiagonal() * contrast;  // D⁻ C
    const Eigen::MatrixXd n0 = contrast.transpose() * scaled / double(n);
    const Eigen::MatrixXd n1 = scaled.transpose() * v * scaled;
    Eigen::MatrixXd delta;
    try {
        delta = estimation::solve(n0, n1);
    } catch (const estimation::SingularMatrix&) {
        return std::nullopt;
    }
    const double trace = delta.trace();
    // The trace of delta squared, without forming the square.
    const double trace2 = (delta.array() * delta.transpose().array()).sum();
    // delta's eigenvalues are the design effects of the contrasts. A mean design effect
    // below 1e-10 is a design that gives the departures from independence no variance, left
    // over only as round-off: there is no test.
    if (!(trace > 1e-10 * double(contrasts)) || !(trace2 > 0)) return std::nullopt;
    out.F = out.pearson / trace;
    out.numerator = trace * trace / trace2;
    out.denominator = out.numerator * double(degrees);
    out.p = estimation::f_sf(out.F, out.numerator, out.denominator);
    return out;
}

}  // namespace quobel::survey
