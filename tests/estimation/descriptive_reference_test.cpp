// summarize, correlate, pwcorr, tabulate's chi2 and ttest against numpy and SciPy: the numbers
// of fixtures/descriptive_reference.tsv (made by make_descriptive_reference.py).
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "estimation/correlate.h"
#include "estimation/summarize.h"
#include "estimation/tabulate.h"
#include "fixture_tables.h"
#include "session/session.h"

namespace quobel::estimation {
namespace {

using fixtures::close_to;

// GoogleTest builds a new fixture object for each test, so every test rereads the reference file
// and starts with its own session and data.
class DescriptiveReference : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const auto& row : fixtures::read_fixture("descriptive_reference.tsv"))
            reference[row[0]] = row[1];
        // The data entry is Python source, so the session must be in Python when df is assigned,
        // then return to Stata for the commands the tests run.
        session.run("set language python");
        session.run("df = " + reference.at("data"));
        session.run("set language stata");
    }
    double expected(const std::string& name) const { return std::stod(reference.at(name)); }
    // Reads what the latest command stored, so check a result before running the next command. A
    // missing name or a value not held as a double throws.
    double r(const std::string& name) const { return std::get<double>(session.results.r.at(name)); }
    // The entry must hold at least six numbers, read row by row into three rows of two: 1 2 3 4 5
    // 6 becomes {1, 2}, {3, 4}, {5, 6}.
    std::vector<std::vector<double>> table(const std::string& name) const {
        std::istringstream in(reference.at(name));
        std::vector<double> cells;
        for (double cell; in >> cell;) cells.push_back(cell);
        return {{cells[0], cells[1]}, {cells[2], cells[3]}, {cells[4], cells[5]}};
    }

    std::map<std::string, std::string> reference;
    Session session;
};

constexpr double TOLERANCE = 1e-12;

TEST_F(DescriptiveReference, SummarizeMomentsAndWeights) {
    session.run("summarize x");
    EXPECT_TRUE(close_to(expected("mean"), r("mean"), TOLERANCE));
    EXPECT_TRUE(close_to(expected("sd"), r("sd"), TOLERANCE));
    // Frequency weights stand for repeated rows: their count is the sum of the weights.
    session.run("summarize x [fw=f]");
    EXPECT_TRUE(close_to(expected("fw_mean"), r("mean"), TOLERANCE));
    EXPECT_TRUE(close_to(expected("fw_sd"), r("sd"), TOLERANCE));
    EXPECT_EQ(r("N"), expected("fw_N"));
    // Analytic and sampling weights are rescaled to the number of rows, so their units do not
    // matter: w and w / 1000 give one standard deviation, and Obs counts rows.
    for (const char* line : {"summarize x [aw=w]", "summarize x [pw=w]", "summarize x [aw=w/1000]",
                             "summarize x [pw=w*1000]"}) {
        // Rescaling cancels the units: weights 1 and 3 on two rows become 0.5 and 1.5, and so do
        // 0.001 and 0.003.
        session.run(line);
        EXPECT_TRUE(close_to(expected("w_mean"), r("mean"), TOLERANCE)) << line;
        EXPECT_TRUE(close_to(expected("aw_sd"), r("sd"), TOLERANCE)) << line;
        EXPECT_EQ(r("N"), 12.0) << line;
    }
}

TEST_F(DescriptiveReference, DetailPercentilesAndShape) {
    // These values bypass the session and must stay equal to those behind the stored percentiles.
    // They are unsorted and repeat 5.5, so the function has to order them itself.
    std::vector<double> values;
    for (double v : {3.1, 4.7, 2.2, 9.8, 5.5, 5.5, 1.05, 7.25, 6.6, 4.4, 0.3, 8.8, 2.9, 3.3})
        values.push_back(v);
    const output::DetailRecord item = detail_statistics("x", values);
    // The names follow the order of item.percentiles, since both are read by the same index.
    const char* names[] = {"p1", "p5", "p10", "p25", "p50", "p75", "p90", "p95", "p99"};
    for (size_t i = 0; i < 9; ++i)
        EXPECT_TRUE(close_to(expected(names[i]), item.percentiles[i], TOLERANCE)) << names[i];
    EXPECT_TRUE(close_to(expected("skewness"), item.skewness, TOLERANCE));
    EXPECT_TRUE(close_to(expected("kurtosis"), item.kurtosis, TOLERANCE));
}

TEST_F(DescriptiveReference, CorrelationsAndTheirSignificance) {
    session.run("correlate x y");
    EXPECT_TRUE(close_to(expected("rho_xy"), r("rho"), TOLERANCE));
    EXPECT_EQ(r("N"), expected("N_xy"));
    session.run("correlate x z");
    EXPECT_TRUE(close_to(expected("rho_xz"), r("rho"), TOLERANCE));
    // The p-value is computed from the rho that correlate x z has just left, so no other command
    // may run in between.
    EXPECT_TRUE(close_to(expected("p_xz"),
                         _correlation_p_value(r("rho"), static_cast<long>(expected("n_xz"))),
                         TOLERANCE));
}

TEST_F(DescriptiveReference, PearsonChiSquare) {
    const PearsonTest plain = pearson_chi2(table("table"));
    // Three rows by two columns give (3 - 1) * (2 - 1) = 2 degrees of freedom.
    EXPECT_EQ(plain.degrees, 2);
    EXPECT_TRUE(close_to(expected("chi2"), plain.statistic, TOLERANCE));
    EXPECT_TRUE(close_to(expected("chi2_p"), plain.p, TOLERANCE));
    const PearsonTest weighted = pearson_chi2(table("weighted_table"));
    EXPECT_TRUE(close_to(expected("chi2_weighted"), weighted.statistic, TOLERANCE));
    EXPECT_TRUE(close_to(expected("chi2_weighted_p"), weighted.p, TOLERANCE));
    // The command sums the same cells: a negative weight adds nothing.
    session.run("tabulate a b [iw=w]");
    // The reference cells already leave out negative weights, so their sum must match the N the
    // command reports.
    double total = 0;
    for (const auto& row : table("weighted_table"))
        for (double cell : row) total += cell;
    EXPECT_TRUE(close_to(total, r("N"), TOLERANCE));
}

TEST_F(DescriptiveReference, TTests) {
    session.run("ttest y, by(g)");
    EXPECT_TRUE(close_to(expected("t_two"), r("t"), TOLERANCE));
    EXPECT_TRUE(close_to(expected("p_two"), r("p"), TOLERANCE));
    // Both forms of ttest store t and p under the same names, so the two-group results are checked
    // before this run replaces them.
    session.run("ttest y == 2.5");
    EXPECT_TRUE(close_to(expected("t_one"), r("t"), TOLERANCE));
    EXPECT_TRUE(close_to(expected("p_one"), r("p"), TOLERANCE));
}

}  // namespace
}  // namespace quobel::estimation
