// Survey table estimates from sparse unit totals against the dense computation they replace:
// every family's linearised values as a matrix of design rows by estimates, their covariance
// by variance_matrix_from_linearised, and the Rao-Scott test through the contrasts, N₀, N₁ and
// a linear solve. A table of small designs: strata, clusters, single-unit strata under each
// rule, empty cells, levels only zero weights carry, zero and missing weights, missing values,
// subpopulations and tables with a single non-empty cell in a row.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "estimation/linear_algebra.h"
#include "survey/linearised.h"
#include "survey/rao_scott.h"
#include "survey/sparse_variance.h"
#include "survey/tabulation.h"

namespace quobel::survey {
namespace {

// The generated data, one entry per row in each vector. The vectors must stay equally long because
// a row is addressed by the same index in all of them.
struct Rows {
    std::vector<double> a, b, w, stratum, unit;
    std::vector<uint8_t> subpopulation;  // empty: every row
};

// A small generator of repeatable numbers.
class Numbers {
  public:
    // Equal seeds give equal sequences of draws, so a failing case fails again on the next run.
    explicit Numbers(uint64_t seed) : state_(seed) {}
    uint64_t next(uint64_t below) {
        // A linear congruential step modulo 2^64: unsigned overflow wraps, which is what the
        // generator relies on.
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        // The low bits of such a state repeat after short periods, so the top 31 are used. The
        // result lies in 0 to below - 1, and below must not be 0.
        return (state_ >> 33) % below;
    }

  private:
    uint64_t state_;
};

// The column names here are the ones the designs and the calls below refer to: u for units, w for
// weights, s for strata.
Frame frame_of(const Rows& rows) {
    Frame df(rows.a.size());
    df.set("a", Column(rows.a));
    df.set("b", Column(rows.b));
    df.set("w", Column(rows.w));
    df.set("s", Column(rows.stratum));
    df.set("u", Column(rows.unit));
    return df;
}

// The dense computation, row by row of the design.
struct Dense {
    // Tables are flattened with rows fastest, so cell (r, c) of nr rows is entry c * nr + r.
    // Margins have one entry per level.
    std::vector<Eigen::VectorXd> estimate, se;  // proportion, row, column, row share,
                                                // column share, total
    Eigen::VectorXd share;
    // The covariance of the cell proportions, which is what the test is built from; the other
    // families keep only their standard errors.
    Eigen::MatrixXd covariance;
    // Stays false for a one-way table and when the test is undefined, and the numbers below are
    // then not to be read.
    bool tested = false;
    double trace = 0, numerator = 0, denominator = 0;  // of the test, when there is one
};

// Reads out.share and out.covariance, which must be filled first. The design effects are the
// eigenvalues of N₀^-1 N₁, and the test needs only their sum and the sum of their squares, so
// traces do and no eigenvalues are computed.
void dense_test(Dense& out, Eigen::Index nr, Eigen::Index nc, int64_t n, int64_t degrees) {
    const Eigen::VectorXd& p = out.share;
    const Eigen::MatrixXd& v = out.covariance;
    const Eigen::Index cells = nr * nc;
    // One constant, nr - 1 row effects and nc - 1 column effects. A 3 x 4 table has 12 cells, 6
    // main effects and 6 contrasts, which together span all cells.
    const Eigen::Index main = nr + nc - 1;
    const Eigen::Index contrasts = (nr - 1) * (nc - 1);
    Eigen::MatrixXd m = Eigen::MatrixXd::Zero(cells, main);
    Eigen::MatrixXd z = Eigen::MatrixXd::Zero(cells, contrasts);
    for (Eigen::Index c = 0; c < nc; ++c)
        for (Eigen::Index r = 0; r < nr; ++r) {
            // Level 0 is the base of both variables. With nr = 3 and nc = 4, cell (2, 1) is k = 5;
            // it sets columns 0, 2 and 3 of m and column (2 - 1) * 3 + 0 = 3 of z.
            const Eigen::Index k = c * nr + r;
            m(k, 0) = 1.0;
            if (r > 0) m(k, r) = 1.0;
            if (c > 0) m(k, nr - 1 + c) = 1.0;
            if (r > 0 && c > 0) z(k, (r - 1) * (nc - 1) + (c - 1)) = 1.0;
        }
    const double cut = std::numeric_limits<double>::epsilon() * double(std::max(cells, main));
    // What is left of the interactions after projecting them on the main effects. Each contrast is
    // then orthogonal to every row and column effect, so it measures departure from independence
    // alone.
    const Eigen::MatrixXd contrast = z - m * (estimation::pinv(m, cut) * z);
    Eigen::VectorXd inverse(cells);
    // An empty cell gets weight 0 instead of an infinite one, and so drops out of both N₀ and N₁.
    for (Eigen::Index k = 0; k < cells; ++k) inverse(k) = p(k) != 0 ? 1.0 / p(k) : 0.0;
    const Eigen::MatrixXd scaled = inverse.asDiagonal() * contrast;
    // N₀ is the covariance the contrasts would have under simple random sampling, N₁ the one they
    // have under the design. When the two are equal, delta is the identity and its trace is the
    // number of contrasts.
    const Eigen::MatrixXd n0 = contrast.transpose() * scaled / double(n);
    const Eigen::MatrixXd n1 = scaled.transpose() * v * scaled;
    const Eigen::MatrixXd delta = estimation::solve(n0, n1);
    const double trace = delta.trace();
    const double trace2 = (delta * delta).trace();
    // The comparisons are negated so that a NaN, as a singular N₀ can produce, also ends here
    // without a test.
    if (!(trace > 1e-10 * double(contrasts)) || !(trace2 > 0)) return;
    out.tested = true;
    out.trace = trace;
    // Equal design effects 1 and 1 give 4 / 2 = 2 numerator degrees; unequal ones 1.5 and 0.5 give
    // 4 / 2.5 = 1.6. The more the effects differ, the fewer degrees.
    out.numerator = trace * trace / trace2;
    out.denominator = out.numerator * double(degrees);
}

// Recomputes each estimate from the raw rows. From the fit it takes the levels, so that both sides
// order their cells alike, and the observations and degrees that go into the test. A one-way table
// is asked for by leaving rows.b empty.
Dense dense(const Frame& df, const SurveyDesign& design, const Tabulation& fit, const Rows& rows) {
    const DesignFrame frame = prepare_design(df, design);
    const auto n = Eigen::Index(frame.size());
    const auto nr = Eigen::Index(fit.row_levels.size());
    const auto nc = Eigen::Index(fit.column_levels.size());
    const Eigen::Index cells = nr * nc;
    // The position of a value among the levels, or -1. NaN equals nothing, so a missing value gets
    // -1 too.
    const auto level = [](const std::vector<Cell>& levels, double value) {
        for (size_t l = 0; l < levels.size(); ++l)
            if (levels[l].number_or_nan() == value) return Eigen::Index(l);
        return Eigen::Index(-1);
    };
    // Indicators of each design row's cell, row level and column level (inside rows only).
    Eigen::MatrixXd cell = Eigen::MatrixXd::Zero(n, cells), row = Eigen::MatrixXd::Zero(n, nr),
                    column = Eigen::MatrixXd::Zero(n, nc);
    Eigen::VectorXd w(n), everything = Eigen::VectorXd::Zero(n);
    std::vector<uint8_t> in_table(size_t(n), 0);  // the rows the estimates are about
    for (Eigen::Index i = 0; i < n; ++i) {
        const auto at = size_t(frame.rows[size_t(i)]);
        w(i) = frame.w[size_t(i)];
        const Eigen::Index r = level(fit.row_levels, rows.a[at]);
        // For a one-way table all rows fall in column 0. The empty b must be recognised before it
        // is indexed.
        const Eigen::Index c = nc == 1 && rows.b.empty() ? 0 : level(fit.column_levels, rows.b[at]);
        const bool inside = r >= 0 && c >= 0 && !std::isnan(rows.a[at]) &&
                            (rows.subpopulation.empty() || rows.subpopulation[at]);
        // A row outside the table keeps its weight and its place in the design with zeros in all
        // indicators. It adds nothing to the estimates, but its unit and stratum still count in
        // the variance.
        if (!inside) continue;
        in_table[size_t(i)] = 1;
        cell(i, c * nr + r) = row(i, r) = column(i, c) = everything(i) = 1.0;
    }
    // One family of estimates: weighted sums of the columns of top, divided by those of bottom
    // when divide is set. Writes the estimates, optionally the covariance, and returns the
    // standard errors.
    const auto family = [&](const Eigen::MatrixXd& top, const Eigen::MatrixXd& bottom, bool divide,
                            Eigen::VectorXd& estimate, Eigen::MatrixXd* keep) {
        const Eigen::Index k = top.cols();
        estimate.resize(k);
        Eigen::MatrixXd scores(n, k);
        for (Eigen::Index j = 0; j < k; ++j) {
            const double numerator = w.dot(top.col(j));
            if (!divide) {
                estimate(j) = numerator;
                // A total is linear in the weights, so its linearised value is just the weighted
                // indicator, with nothing subtracted.
                scores.col(j) = w.cwiseProduct(top.col(j));
                continue;
            }
            const double denominator = w.dot(bottom.col(j));
            // No weight in the denominator, as for the row shares of a level that only zero
            // weights carry. The share is undefined, while the zero scores make its standard error
            // 0 rather than NaN.
            if (!(denominator > 0)) {
                estimate(j) = NAN;
                scores.col(j).setZero();
                continue;
            }
            estimate(j) = numerator / denominator;
            // The linearised ratio: w * (top - ratio * bottom) / denominator. With a ratio of
            // 0.25, a row in the cell scores 0.75 w / denominator, a row in the denominator alone
            // -0.25 w / denominator, and any other row 0.
            scores.col(j) = w.cwiseProduct(top.col(j) - estimate(j) * bottom.col(j)) / denominator;
        }
        // in_table is passed as well because the scores cannot tell a row outside the table from
        // an inside row whose score happens to be 0.
        const LinearisedVariance v =
            variance_matrix_from_linearised(frame, scores, design.singleunit, in_table);
        if (keep) *keep = v.matrix;
        // Diagonal entries that are not above 0 become 0, so a variance that rounding leaves
        // slightly negative does not turn into NaN.
        Eigen::VectorXd se(k);
        for (Eigen::Index j = 0; j < k; ++j)
            se(j) = v.matrix(j, j) > 0 ? std::sqrt(v.matrix(j, j)) : 0;
        return se;
    };
    // The denominators spread out to one column per cell: the whole table, the cell's row and the
    // cell's column. family pairs column j of top with column j of bottom.
    Eigen::MatrixXd all(n, cells), cell_row(n, cells), cell_column(n, cells);
    for (Eigen::Index j = 0; j < nc; ++j)
        for (Eigen::Index i = 0; i < nr; ++i) {
            all.col(j * nr + i) = everything;
            cell_row.col(j * nr + i) = row.col(i);
            cell_column.col(j * nr + i) = column.col(j);
        }
    Dense out;
    out.estimate.resize(6);
    out.se.resize(6);
    out.se[0] = family(cell, all, true, out.estimate[0], &out.covariance);
    out.se[1] = family(row, everything.replicate(1, nr), true, out.estimate[1], nullptr);
    out.se[2] = family(column, everything.replicate(1, nc), true, out.estimate[2], nullptr);
    out.se[3] = family(cell, cell_row, true, out.estimate[3], nullptr);
    out.se[4] = family(cell, cell_column, true, out.estimate[4], nullptr);
    out.se[5] = family(cell, cell, false, out.estimate[5], nullptr);
    out.share = out.estimate[0];
    // With a single row or column there are (nr - 1) * (nc - 1) = 0 contrasts and nothing to test.
    if (nr > 1 && nc > 1) dense_test(out, nr, nc, fit.observations, fit.degrees);
    return out;
}

// Eigen stores matrices by column unless told otherwise, so the copy runs through the rows
// fastest, like the cells of the dense computation.
Eigen::VectorXd flat(const Eigen::MatrixXd& m) {
    return Eigen::Map<const Eigen::VectorXd>(m.data(), m.size());
}

// Relative comparison with a floor: scale stands in for expected values smaller than itself. With
// scale 1e-6, an expected 0.25 allows 2.5e-11 and an expected 0 allows 1e-16.
void expect_same(const Eigen::VectorXd& ours, const Eigen::VectorXd& theirs, double scale,
                 const std::string& what) {
    ASSERT_EQ(ours.size(), theirs.size()) << what;
    for (Eigen::Index k = 0; k < ours.size(); ++k) {
        // NaN is not near NaN, so undefined shares are matched separately: where the dense share
        // is undefined, ours must be too.
        if (std::isnan(theirs(k))) {
            EXPECT_TRUE(std::isnan(ours(k))) << what << " " << k;
            continue;
        }
        // Standard errors that are exactly 0 in the dense computation are exactly 0 here.
        if (theirs(k) == 0 && what.find("se") != std::string::npos) {
            // Reached for labels containing the letters se, which mark the standard errors. A case
            // name with those letters in it would put its estimates under the exact check as well.
            EXPECT_EQ(ours(k), 0.0) << what << " " << k;
        }
        EXPECT_NEAR(ours(k), theirs(k), 1e-10 * std::max(std::abs(theirs(k)), scale))
            << what << " " << k;
    }
}

// One design of the table below. fill is called once per row with a shared generator, and must
// append exactly one entry to each column, and to subpopulation either for all rows or for none.
struct DesignCase {
    const char* name;
    size_t rows;
    int levels_a, levels_b;
    SurveyDesign design;
    // Fills row i: a, b, w, stratum, unit.
    std::function<void(size_t, Numbers&, Rows&)> fill;
    // When false, the second variable is left out of both computations, whatever fill puts in b.
    bool two_way = true;
    bool subpopulation = false;
};

void push(Rows& rows, double a, double b, double w, double stratum, double unit) {
    rows.a.push_back(a);
    rows.b.push_back(b);
    rows.w.push_back(w);
    rows.stratum.push_back(stratum);
    rows.unit.push_back(unit);
}

// Between 1 and 1 + 399 / 37, about 11.8: never 0, so rows without weight appear only where a case
// sets them.
double weight(Numbers& random) {
    return 1.0 + double(random.next(400)) / 37.0;
}

// No unit and no stratum column: each row is a unit of its own in a single stratum.
const SurveyDesign kByRow{std::nullopt, "w", std::nullopt, std::nullopt};
// Names no rule for single-unit strata, so the cases that use it draw several units in each
// stratum.
const SurveyDesign kClusters{"u", "w", "s", std::nullopt};

TEST(SparseTableVariance, AgreesWithTheDenseComputation) {
    const DesignCase cases[] = {
        {"rows as units", 300, 4, 3, kByRow,
         [](size_t, Numbers& r, Rows& rows) {
             push(rows, double(r.next(4)), double(r.next(3)), weight(r), 0, 0);
         }},
        {"strata and clusters", 400, 3, 4, kClusters,
         [](size_t i, Numbers& r, Rows& rows) {
             // Stratum s draws from 3 + s units, so the strata have different numbers of them.
             // Unit numbers start again at 0 in each stratum.
             const double s = double(i % 5);
             push(rows, double(r.next(3)), double(r.next(4)), weight(r), s,
                  double(r.next(3 + i % 5)));
         }},
        // Clusters of one composition in one stratum, mixed ones in the others.
        {"homogeneous clusters", 360, 3, 3, kClusters,
         [](size_t i, Numbers& r, Rows& rows) {
             const double s = double(i % 3);
             const double u = double(r.next(6));
             // In stratum 0 the unit decides the row level: unit 4 has rows with a = 1 only. Such
             // a unit has totals in one row of the table and none in the others.
             const double a = s == 0 ? std::fmod(u, 3) : double(r.next(3));
             push(rows, a, double(r.next(3)), s == 0 ? 2.0 : weight(r), s, u);
         }},
        {"single units, certainty",
         300,
         3,
         3,
         {"u", "w", "s", "certainty"},
         [](size_t i, Numbers& r, Rows& rows) {
             // Strata 4 and 5 put all their rows in unit 1 and so hold a single unit; the other
             // four draw from five units.
             const double s = double(i % 6);
             push(rows, double(r.next(3)), double(r.next(3)), weight(r), s,
                  s >= 4 ? 1.0 : double(r.next(5)));
         }},
        {"single units, scaled",
         300,
         3,
         3,
         {"u", "w", "s", "scaled"},
         [](size_t i, Numbers& r, Rows& rows) {
             const double s = double(i % 6);
             push(rows, double(r.next(3)), double(r.next(3)), weight(r), s,
                  s >= 4 ? 1.0 : double(r.next(5)));
         }},
        {"single units, centered",
         300,
         3,
         4,
         {"u", "w", "s", "centered"},
         [](size_t i, Numbers& r, Rows& rows) {
             const double s = double(i % 6);
             push(rows, double(r.next(3)), double(r.next(4)), weight(r), s,
                  s >= 4 ? 1.0 : double(r.next(5)));
         }},
        {"every stratum one unit, centered",
         200,
         3,
         3,
         {"u", "w", "s", "centered"},
         [](size_t i, Numbers& r, Rows& rows) {
             // Seven strata with unit 1 alone. Nothing can vary within a stratum, so all of the
             // variance comes from the rule for single units.
             push(rows, double(r.next(3)), double(r.next(3)), weight(r), double(i % 7), 1.0);
         }},
        // Cells (0, 2) and (3, 1) never met, a level (a = 4) only zero weights carry, missing
        // and zero weights, missing values in both variables.
        {"empty cells, zero and missing weights", 400, 5, 3, kClusters,
         [](size_t i, Numbers& r, Rows& rows) {
             double a = double(r.next(4)), b = double(r.next(3));
             if (a == 0 && b == 2) b = 1;
             if (a == 3 && b == 1) b = 0;
             double w = weight(r);
             if (i % 23 == 0) w = 0;
             if (i % 31 == 0) w = NAN;
             // This comes after the other changes to the weight: level 4 must end with weight 0
             // even at i = 0, where the line above has just made it missing.
             if (i % 41 == 0) {
                 a = 4;
                 w = 0;
             }
             if (i % 29 == 0) a = NAN;
             if (i % 37 == 0) b = NAN;
             push(rows, a, b, w, double(i % 4), double(r.next(5)));
         }},
        // Row level 2 meets column level 1 only; column level 0 meets row level 0 only.
        {"rows and columns with one cell", 300, 3, 3, kClusters,
         [](size_t i, Numbers& r, Rows& rows) {
             // Row level 2 is settled first. After that b = 0 can only meet a = 0 or 1, so the
             // second condition moves rows of level 1 and leaves level 2 alone.
             double a = double(r.next(3)), b = double(r.next(3));
             if (a == 2) b = 1;
             if (b == 0) a = 0;
             push(rows, a, b, weight(r), double(i % 3), double(r.next(4)));
         }},
        {"a subpopulation", 400, 3, 3, kClusters,
         [](size_t i, Numbers& r, Rows& rows) {
             push(rows, double(r.next(3)), double(r.next(3)), weight(r), double(i % 4),
                  double(r.next(4)));
             // Keeps the draws 1 and 2 out of 0, 1 and 2, about two thirds of the rows.
             rows.subpopulation.push_back(r.next(3) != 0);
         },
         true, true},
        // Strata 4 and 5 hold one unit each; the subpopulation leaves out stratum 5.
        {"single units outside a subpopulation, scaled",
         300,
         3,
         3,
         {"u", "w", "s", "scaled"},
         [](size_t i, Numbers& r, Rows& rows) {
             const double s = double(i % 6);
             push(rows, double(r.next(3)), double(r.next(3)), weight(r), s,
                  s >= 4 ? 1.0 : double(r.next(5)));
             // The single unit of stratum 5 has no row in the subpopulation but remains part of
             // the design, while that of stratum 4 is partly inside. The rule has to treat the two
             // as the dense computation does.
             rows.subpopulation.push_back(s != 5 && r.next(4) != 0);
         },
         true,
         true},
        {"single units outside a subpopulation, centered",
         300,
         3,
         3,
         {"u", "w", "s", "centered"},
         [](size_t i, Numbers& r, Rows& rows) {
             const double s = double(i % 6);
             push(rows, double(r.next(3)), double(r.next(3)), weight(r), s,
                  s >= 4 ? 1.0 : double(r.next(5)));
             rows.subpopulation.push_back(s != 5 && r.next(4) != 0);
         },
         true,
         true},
        {"one-way, clusters", 300, 5, 1, kClusters,
         [](size_t i, Numbers& r, Rows& rows) {
             // b is a filler that keeps the columns equally long; the case is one-way and b is not
             // tabulated.
             push(rows, double(r.next(5)), 0, weight(r), double(i % 3), double(r.next(4)));
         },
         false},
        {"one-way, one level",
         100,
         1,
         1,
         {"u", "w", "s", "centered"},
         [](size_t i, Numbers& r, Rows& rows) {
             // With one level the proportion is exactly 1 and all its scores are 0, so its
             // standard error must be exactly 0, while the total still varies. Stratum 4 holds a
             // single unit.
             push(rows, 1.0, 0, weight(r), double(i % 5), i % 5 == 4 ? 0.0 : double(r.next(3)));
         },
         false},
    };
    for (const DesignCase& c : cases) {
        // Seeded anew for each case, so adding or reordering cases leaves the data of the others
        // as it was.
        Numbers random(12345);
        Rows rows;
        for (size_t i = 0; i < c.rows; ++i) c.fill(i, random, rows);
        const Frame df = frame_of(rows);
        const Tabulation fit =
            estimate_tabulation(df, c.design, "a", c.two_way ? "b" : "", rows.subpopulation);
        Rows dense_rows = rows;
        // An empty b is the sign for dense to put all rows in column 0.
        if (!c.two_way) dense_rows.b.clear();
        const Dense reference = dense(df, c.design, fit, dense_rows);
        // Shares are of order 1 and totals of the order of the population, so the floor of the
        // tolerance grows with the population for totals.
        const double share_scale = 1e-6, count_scale = 1e-6 * fit.population;
        expect_same(flat(fit.proportion), reference.estimate[0], share_scale,
                    std::string(c.name) + ": proportion");
        expect_same(flat(fit.proportion_se), reference.se[0], share_scale,
                    std::string(c.name) + ": proportion se");
        expect_same(fit.row_margin, reference.estimate[1], share_scale,
                    std::string(c.name) + ": row margin");
        expect_same(fit.row_margin_se, reference.se[1], share_scale,
                    std::string(c.name) + ": row margin se");
        expect_same(fit.column_margin, reference.estimate[2], share_scale,
                    std::string(c.name) + ": column margin");
        expect_same(fit.column_margin_se, reference.se[2], share_scale,
                    std::string(c.name) + ": column margin se");
        expect_same(flat(fit.row_share), reference.estimate[3], share_scale,
                    std::string(c.name) + ": row share");
        expect_same(flat(fit.row_share_se), reference.se[3], share_scale,
                    std::string(c.name) + ": row share se");
        expect_same(flat(fit.column_share), reference.estimate[4], share_scale,
                    std::string(c.name) + ": column share");
        expect_same(flat(fit.column_share_se), reference.se[4], share_scale,
                    std::string(c.name) + ": column share se");
        expect_same(flat(fit.total), reference.estimate[5], count_scale,
                    std::string(c.name) + ": total");
        expect_same(flat(fit.total_se), reference.se[5], count_scale,
                    std::string(c.name) + ": total se");
        // Whether there is a test at all must agree first; without one on either side there is
        // nothing more to compare.
        ASSERT_EQ(fit.test.has_value(), reference.tested) << c.name;
        if (!fit.test) continue;
        // F is Pearson's statistic divided by the sum of the design effects, so this quotient
        // gives back that sum, the trace of the dense delta.
        const double trace = fit.test->pearson / fit.test->F;
        EXPECT_NEAR(trace, reference.trace, 1e-10 * reference.trace) << c.name;
        EXPECT_NEAR(fit.test->numerator, reference.numerator, 1e-10 * reference.numerator)
            << c.name;
        EXPECT_NEAR(fit.test->denominator, reference.denominator, 1e-10 * reference.denominator)
            << c.name;
    }
}

// The covariance of the cell shares from sparse totals is the dense one, entry by entry.
TEST(SparseTableVariance, ShareCovarianceIsTheDenseOne) {
    // The generator starts at the same seed for each rule, so the three rules are applied to
    // identical data.
    for (const char* rule : {"certainty", "scaled", "centered"}) {
        Numbers random(99);
        Rows rows;
        // Stratum 4 has unit 0 alone, so that the rules have something to act on; the other strata
        // draw from four units.
        for (size_t i = 0; i < 250; ++i)
            push(rows, double(random.next(3)), double(random.next(4)), weight(random),
                 double(i % 5), i % 5 == 4 ? 0.0 : double(random.next(4)));
        const Frame df = frame_of(rows);
        const SurveyDesign design{"u", "w", "s", std::string(rule)};
        const Tabulation fit = estimate_tabulation(df, design, "a", "b");
        const Dense reference = dense(df, design, fit, rows);
        const DesignFrame frame = prepare_design(df, design);
        std::vector<int32_t> cell_of(frame.size());
        for (size_t i = 0; i < frame.size(); ++i) {
            const auto at = size_t(frame.rows[i]);
            // Three row levels, rows fastest: a = 2 and b = 3 give 3 * 3 + 2 = 11, the last of 12
            // cells. The values serve as level positions directly, which needs all of 0 to 2 and 0
            // to 3 to occur in the data.
            cell_of[i] = int32_t(rows.b[at] * 3 + rows.a[at]);
        }
        const UnitTotals cells = cell_totals(frame, cell_of, 12);
        // Maps all 12 cells to group 0, which leaves one total per unit: the weight of all its
        // rows in the table.
        const UnitTotals whole = grouped_totals(cells, std::vector<int32_t>(12, 0), 1);
        // Spreads the sparse totals out to one number per unit. Unit u owns the entries from
        // begin[u] up to begin[u + 1]; a unit with none keeps 0.
        std::vector<double> unit_all(frame.units(), 0.0);
        for (size_t u = 0; u < whole.units(); ++u)
            if (whole.begin[u + 1] > whole.begin[u]) unit_all[u] = whole.total[whole.begin[u]];
        const Eigen::MatrixXd ours =
            share_covariance(cells, unit_all, reference.share, whole.sums(1)[0],
                             units_by_stratum(frame), variance_rules(frame, design.singleunit));
        const double scale = reference.covariance.cwiseAbs().maxCoeff();
        // If the dense covariance were all 0, the bound below would be 0 and two empty results
        // would pass as agreement.
        ASSERT_GT(scale, 0) << rule;
        // The difference is measured against the largest entry, since single entries can be close
        // to 0 through cancellation.
        EXPECT_LE((ours - reference.covariance).cwiseAbs().maxCoeff(), 1e-12 * scale) << rule;
    }
}

// A block of empty cells that holds a contrast of its own leaves the test undefined; so does
// no empty cell at all never.
TEST(SparseTableVariance, EmptyCellsThatHoldAContrastLeaveNoTest) {
    Eigen::VectorXd p(9);
    // On the empty block the pattern +1, -1, -1, +1 has zero row and column sums, so it is a
    // contrast lying wholly in cells without weight. N₀ is then singular and the design effects
    // are undefined.
    p << 0.2, 0.1, 0.1, 0.2, 0, 0, 0.4, 0, 0;  // 3 x 3, rows fastest: cells (1..2, 1..2) empty
    EXPECT_TRUE(empty_cells_hold_a_contrast(p, 3, 3));
    // The covariance is not 0, so the missing test is due to the empty cells and not to a lack of
    // variance.
    EXPECT_FALSE(rao_scott_test(p, Eigen::MatrixXd::Identity(9, 9) * 1e-3, 3, 3, 100, 20));
    // Cell (2, 1) now has a share. Of the empty cells, (2, 2) is alone in its row and must be 0 in
    // any contrast confined to them; then (1, 2) is alone in its column, and (1, 1) follows, so no
    // such contrast is left.
    p << 0.2, 0.1, 0.1, 0.2, 0, 0.1, 0.3, 0, 0;  // one cell of the block filled
    EXPECT_FALSE(empty_cells_hold_a_contrast(p, 3, 3));
    p << 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.2;
    EXPECT_FALSE(empty_cells_hold_a_contrast(p, 3, 3));
}

}  // namespace
}  // namespace quobel::survey
