#include "survey/rao_scott.h"

#include <cmath>
#include <vector>

#include "estimation/distributions.h"

namespace quobel::survey {

namespace {

// The main effects (a constant, the row levels 1 .. nr - 1 and the column levels 1 .. nc - 1,
// one row per cell in the order of p) that vanish on the empty cells, as columns.
Eigen::MatrixXd main_effects_off_empty_cells(const Eigen::VectorXd& p, Eigen::Index rows,
                                             Eigen::Index cols) {
    const Eigen::Index cells = rows * cols;
    const Eigen::Index main = rows + cols - 1;
    Eigen::MatrixXd m = Eigen::MatrixXd::Zero(cells, main);
    for (Eigen::Index c = 0; c < cols; ++c)
        for (Eigen::Index r = 0; r < rows; ++r) {
            const Eigen::Index k = c * rows + r;
            m(k, 0) = 1.0;
            if (r > 0) m(k, r) = 1.0;
            if (c > 0) m(k, rows - 1 + c) = 1.0;
        }
    std::vector<Eigen::Index> empty;
    for (Eigen::Index k = 0; k < cells; ++k)
        if (p(k) == 0) empty.push_back(k);
    if (empty.empty()) return m;
    Eigen::MatrixXd on_empty(Eigen::Index(empty.size()), main);
    for (size_t e = 0; e < empty.size(); ++e) on_empty.row(Eigen::Index(e)) = m.row(empty[e]);
    Eigen::FullPivLU<Eigen::MatrixXd> lu(on_empty);
    lu.setThreshold(1e-9);  // the entries are 0 and 1
    if (lu.rank() == main) return Eigen::MatrixXd(cells, 0);
    return m * lu.kernel();
}

// Whether the non-empty cells measure fewer than (nr - 1)(nc - 1) contrasts, given the main
// effects that vanish on the empty cells.
bool contrast_unmeasured(const Eigen::VectorXd& p, Eigen::Index rows, Eigen::Index cols,
                         const Eigen::MatrixXd& kept) {
    const Eigen::Index non_empty = (p.array() != 0).count();
    return non_empty - kept.cols() < (rows - 1) * (cols - 1);
}

}  // namespace

bool empty_cells_hold_a_contrast(const Eigen::VectorXd& p, int64_t nr, int64_t nc) {
    const auto rows = Eigen::Index(nr);
    const auto cols = Eigen::Index(nc);
    return contrast_unmeasured(p, rows, cols, main_effects_off_empty_cells(p, rows, cols));
}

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

    // Δ = N₀⁻¹ N₁ with N₀ = Cᵀ D⁻ C / n and N₁ = Cᵀ D⁻ V D⁻ C, C the interaction contrasts
    // (the complement of the main effects). With G = D^-½ C, Δ has the eigenvalues of
    // n·P Ṽ P, where Ṽ = D^-½ V D^-½ and P projects onto the columns of G. Their complement
    // among the non-empty cells is D^½ times the main effects that vanish on the empty cells,
    // of order at most nr + nc - 1, so P Ṽ P is Ṽ less a product of that order and neither
    // Δ nor the contrasts are formed.
    const auto contrasts = Eigen::Index(out.pearson_df);
    const Eigen::MatrixXd kept = main_effects_off_empty_cells(p, rows, cols);
    // N₀ is singular when the empty cells hold a contrast of their own.
    if (contrast_unmeasured(p, rows, cols, kept)) return std::nullopt;

    Eigen::VectorXd root(cells), inverse_root(cells);
    for (Eigen::Index k = 0; k < cells; ++k) {
        root(k) = p(k) > 0 ? std::sqrt(p(k)) : 0.0;
        inverse_root(k) = p(k) > 0 ? 1.0 / std::sqrt(p(k)) : 0.0;
    }
    Eigen::MatrixXd q = root.asDiagonal() * kept;
    if (q.cols() > 0) {
        const Eigen::HouseholderQR<Eigen::MatrixXd> qr(q);
        q = qr.householderQ() * Eigen::MatrixXd::Identity(cells, q.cols());
    }
    Eigen::MatrixXd scaled = inverse_root.asDiagonal() * v * inverse_root.asDiagonal();  // Ṽ
    if (q.cols() > 0) {
        // P Ṽ P = Ṽ - Q Uᵀ - U Qᵀ with W = Ṽ Q and U = W - Q (Qᵀ W) / 2.
        const Eigen::MatrixXd w = scaled.selfadjointView<Eigen::Lower>() * q;
        const Eigen::MatrixXd u = w - 0.5 * q * (q.transpose() * w);
        scaled.triangularView<Eigen::Lower>() -= q * u.transpose();
        scaled.triangularView<Eigen::Lower>() -= u * q.transpose();
    }
    double trace = 0.0;
    double trace2 = 0.0;
    for (Eigen::Index j = 0; j < cells; ++j) {
        trace += scaled(j, j);
        trace2 += scaled(j, j) * scaled(j, j);
        for (Eigen::Index i = j + 1; i < cells; ++i) trace2 += 2 * scaled(i, j) * scaled(i, j);
    }
    trace *= double(n);
    trace2 *= double(n) * double(n);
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
