// Survey table estimates: agreement with R's survey package on the sample
// (tests/survey/fixtures/tabulation_reference.tsv, made by make_tabulation_reference.R), and the
// cases of levels, subpopulations and designs without a test.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "core/errors.h"
#include "io/csv/csv_read.h"
#include "survey/svytab.h"
#include "survey/tabulation.h"

namespace quobel::survey {
namespace {

const std::string kFixtures = std::string(QUOBEL_SOURCE_DIR) + "/tests/survey/fixtures/";

// Reads tab-separated lines of a key followed by its numbers, skipping empty lines and those that
// start with '#'. A key that occurs twice has its values appended to the same list. If the file
// can't be opened the map is empty, and the first reference.at in a test then throws.
std::map<std::string, std::vector<double>> read_reference() {
    std::map<std::string, std::vector<double>> reference;
    std::ifstream in(kFixtures + "tabulation_reference.tsv");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string key, value;
        std::getline(fields, key, '\t');
        while (std::getline(fields, value, '\t')) reference[key].push_back(std::stod(value));
    }
    return reference;
}

// Elements in cell order, the row index fastest.
std::vector<double> flat(const Eigen::MatrixXd& m) {
    return std::vector<double>(m.data(), m.data() + m.size());
}

// The tolerance is relative above 1 and absolute below it: a reference of 2,000 allows a
// difference of 2e-7, one of 0.001 allows 1e-10. A NaN on either side fails. A size mismatch
// leaves only this helper, so the calling test goes on to its next comparison.
void expect_close(const std::vector<double>& ours, const std::vector<double>& theirs,
                  const std::string& what) {
    ASSERT_EQ(ours.size(), theirs.size()) << what;
    for (size_t k = 0; k < ours.size(); ++k)
        EXPECT_NEAR(ours[k], theirs[k], 1e-10 * std::max(1.0, std::abs(theirs[k])))
            << what << " " << k;
}

// The fields are the unit, weight and stratum columns, then the rule for strata with a single
// unit. The sample has such a stratum, so a rule is needed for any estimate from it by strata.
const SurveyDesign kDesign{"psu", "w", "str", "certainty"};

// Compares each kind of estimate with its reference: cells, totals, row and column shares,
// margins, intervals and the test.
TEST(Tabulation, AgreesWithRSurvey) {
    const auto reference = read_reference();
    const Frame df = io::csv::read_csv(kFixtures + "survey_sample.csv");
    const Tabulation fit = estimate_tabulation(df, kDesign, "sex", "region");
    // The matrices are compared as flat lists, so the shape is checked first: a 3 by 2 table would
    // have the same length as this 2 by 3 one.
    ASSERT_EQ(fit.row_levels.size(), 2u);
    ASSERT_EQ(fit.column_levels.size(), 3u);
    EXPECT_EQ(double(fit.degrees), reference.at("df")[0]);
    EXPECT_EQ(double(fit.observations), reference.at("n")[0]);
    expect_close(flat(fit.proportion), reference.at("cells"), "cells");
    expect_close(flat(fit.proportion_se), reference.at("cells_se"), "cells_se");
    expect_close(flat(fit.total), reference.at("total"), "total");
    expect_close(flat(fit.total_se), reference.at("total_se"), "total_se");
    expect_close(flat(fit.row_share), reference.at("row"), "row");
    expect_close(flat(fit.row_share_se), reference.at("row_se"), "row_se");
    expect_close(flat(fit.column_share), reference.at("column"), "column");
    expect_close(flat(fit.column_share_se), reference.at("column_se"), "column_se");
    expect_close(flat(fit.row_margin), reference.at("row_margin"), "row_margin");
    expect_close(flat(fit.row_margin_se), reference.at("row_margin_se"), "row_margin_se");
    expect_close(flat(fit.column_margin), reference.at("column_margin"), "column_margin");
    expect_close(flat(fit.column_margin_se), reference.at("column_margin_se"), "column_margin_se");
    // The reference bounds are on the logit scale, which the false selects.
    const auto [low, high] = interval_pairs(fit.proportion, fit.proportion_se, fit, false);
    expect_close(flat(low), reference.at("low"), "low");
    expect_close(flat(high), reference.at("high"), "high");
    ASSERT_TRUE(fit.test.has_value());
    // One call compares the statistic, both degrees of freedom and the p value; a failure message
    // gives the position in this order.
    expect_close({fit.test->F, fit.test->numerator, fit.test->denominator, fit.test->p},
                 {reference.at("F")[0], reference.at("ndf")[0], reference.at("ddf")[0],
                  reference.at("p")[0]},
                 "test");
    // The single-unit stratum is still counted under the certainty rule.
    EXPECT_EQ(fit.strata, 4);
}

TEST(Tabulation, SubpopulationKeepsTheWholeDesign) {
    const auto reference = read_reference();
    const Frame df = io::csv::read_csv(kFixtures + "survey_sample.csv");
    // The mask has one entry per row of the frame, and nonzero entries mark the subpopulation.
    std::vector<uint8_t> men(df.nrows());
    for (size_t row = 0; row < df.nrows(); ++row) men[row] = df.column("sex").number(row) == 1;
    // An empty column name asks for a one-way table, which leaves the last argument free for the
    // mask.
    const Tabulation fit = estimate_tabulation(df, kDesign, "region", "", men);
    const Tabulation whole = estimate_tabulation(df, kDesign, "region");
    expect_close(flat(fit.proportion), reference.at("sub"), "sub");
    expect_close(flat(fit.proportion_se), reference.at("sub_se"), "sub_se");
    const auto [low, high] = interval_pairs(fit.proportion, fit.proportion_se, fit, false);
    expect_close(flat(low), reference.at("sub_low"), "sub_low");
    expect_close(flat(high), reference.at("sub_high"), "sub_high");
    // The units, strata and degrees match those of the full sample although fewer rows are
    // observed. Dropping the other rows before estimating could lose whole units and change the
    // standard errors.
    EXPECT_EQ(fit.degrees, whole.degrees);
    EXPECT_EQ(fit.psus, whole.psus);
    EXPECT_EQ(fit.strata, whole.strata);
    EXPECT_LT(fit.observations, whole.observations);
    EXPECT_FALSE(fit.test.has_value());
}

// A single-unit stratum (str 4) under R's lonely.psu rules: singleunit(centered) is "adjust",
// whose counts measure the unit's total about zero, and singleunit(scaled) is "average"; a
// subpopulation that holds no row of that stratum leaves it out.
TEST(Tabulation, SingleUnitStrataFollowRSurvey) {
    const auto reference = read_reference();
    const Frame df = io::csv::read_csv(kFixtures + "survey_sample.csv");
    // men cuts across the strata, while rest leaves out exactly the rows of the single-unit
    // stratum.
    std::vector<uint8_t> men(df.nrows()), rest(df.nrows());
    for (size_t row = 0; row < df.nrows(); ++row) {
        men[row] = df.column("sex").number(row) == 1;
        rest[row] = df.column("str").number(row) != 4;
    }
    // Each rule is run under the word the design takes, and its references are found under R's
    // name for the rule.
    for (const auto& [word, rule] : {std::pair{"centered", "adjust"}, {"scaled", "average"}}) {
        SCOPED_TRACE(word);
        // Builds reference names such as "adjust_cells_se". The rule is copied into a std::string
        // because two character pointers can't be joined with +.
        const auto key = [rule = std::string(rule)](const std::string& name) {
            return rule + "_" + name;
        };
        const SurveyDesign design{"psu", "w", "str", std::string(word)};
        const Tabulation fit = estimate_tabulation(df, design, "sex", "region");
        expect_close(flat(fit.proportion), reference.at(key("cells")), "cells");
        expect_close(flat(fit.proportion_se), reference.at(key("cells_se")), "cells_se");
        expect_close(flat(fit.total), reference.at(key("total")), "total");
        expect_close(flat(fit.total_se), reference.at(key("total_se")), "total_se");
        expect_close(flat(fit.row_share_se), reference.at(key("row_se")), "row_se");
        expect_close(flat(fit.column_share_se), reference.at(key("column_se")), "column_se");
        expect_close(flat(fit.row_margin_se), reference.at(key("row_margin_se")), "row_margin_se");
        // Reading a missing test would be undefined, so the test stops here if there is none.
        ASSERT_TRUE(fit.test.has_value());
        expect_close({fit.test->F, fit.test->numerator, fit.test->denominator, fit.test->p},
                     {reference.at(key("F"))[0], reference.at(key("ndf"))[0],
                      reference.at(key("ddf"))[0], reference.at(key("p"))[0]},
                     "test");
        // Standard errors of totals are checked for the subpopulation as well, since the treatment
        // of the lone unit depends on the rule.
        const Tabulation sub = estimate_tabulation(df, design, "region", "", men);
        expect_close(flat(sub.total), reference.at(key("sub_total")), "sub_total");
        expect_close(flat(sub.total_se), reference.at(key("sub_total_se")), "sub_total_se");
        // No row of the single-unit stratum is in this mask, so the lone unit must have no part in
        // the errors under either rule.
        const Tabulation away = estimate_tabulation(df, design, "region", "", rest);
        expect_close(flat(away.total), reference.at(key("rest_total")), "rest_total");
        expect_close(flat(away.total_se), reference.at(key("rest_total_se")), "rest_total_se");
        expect_close(flat(away.proportion), reference.at(key("rest")), "rest");
        expect_close(flat(away.proportion_se), reference.at(key("rest_se")), "rest_se");
    }
}

// The last two rows are the special ones: level 10 has weight 0, and the missing value of a has
// weight 1. The other six rows have weights adding to 10. "B" tests the order of text levels, and
// no row joins it with a = 2.
Frame small_frame() {
    Frame df(8);
    df.set("a", Column(std::vector<double>{1, 1, 2, 2, 1, 2, 10, NAN}));
    df.set("b", Column(std::vector<std::string>{"x", "y", "x", "y", "B", "y", "x", "x"}));
    df.set("w", Column(std::vector<double>{1, 2, 1, 3, 1, 2, 0, 1}));
    return df;
}

TEST(Tabulation, OneWayLevelsAndSimpleDesign) {
    const Frame df = small_frame();
    // Without a unit column each row is its own unit, and without strata the whole frame is one
    // stratum.
    const SurveyDesign design{std::nullopt, "w", std::nullopt, std::nullopt};
    const Tabulation fit = estimate_tabulation(df, design, "a");
    // The level 10 carries only a zero weight, and the missing value is no level.
    ASSERT_EQ(fit.row_levels.size(), 2u);
    EXPECT_EQ(fit.row_levels[0].float_value, 1.0);
    ASSERT_EQ(fit.column_levels.size(), 1u);
    // A one-way table is kept as a table with a single column, whose level has this made-up name.
    EXPECT_EQ(fit.column_levels[0].text, "_all");
    EXPECT_EQ(fit.strata, 1);
    // Units and observations differ. The zero-weight row is neither. The row with the missing
    // value is still a unit of the design, giving 7 units and 7 - 1 = 6 degrees, but it is not
    // tabulated, which leaves 6 observations.
    EXPECT_EQ(fit.psus, 7);
    EXPECT_EQ(fit.degrees, 6);
    EXPECT_EQ(fit.observations, 6);
    EXPECT_DOUBLE_EQ(fit.population, 10.0);
    // Level 1 holds weights 1, 2 and 1, so its share is 4 of 10.
    EXPECT_DOUBLE_EQ(fit.proportion(0, 0), 0.4);
    // With a single column each row lies wholly inside it, so the row share is exactly 1 and has
    // no error. For the same reason the column shares equal the cell proportions.
    EXPECT_EQ(fit.row_share(0, 0), 1.0);
    EXPECT_EQ(fit.row_share_se(1, 0), 0.0);
    EXPECT_EQ(fit.column_share, fit.proportion);
    EXPECT_EQ(fit.column_share_se, fit.proportion_se);
    EXPECT_FALSE(fit.test.has_value());
}

TEST(Tabulation, TextLevelsEmptyCellsAndNoTestForOneColumn) {
    const Frame df = small_frame();
    const SurveyDesign design{std::nullopt, "w", std::nullopt, std::nullopt};
    const Tabulation fit = estimate_tabulation(df, design, "a", "b");
    ASSERT_EQ(fit.column_levels.size(), 3u);
    EXPECT_EQ(fit.column_levels[0].text, "B");  // capitals before small letters
    EXPECT_EQ(fit.proportion(1, 0), 0.0);       // a = 2, b = "B": no row
    // An empty cell gives exact zeros, its error included, not NaN.
    EXPECT_EQ(fit.proportion_se(1, 0), 0.0);
    EXPECT_EQ(fit.row_share(1, 0), 0.0);
    EXPECT_EQ(fit.total(1, 0), 0.0);
    ASSERT_TRUE(fit.test.has_value());
    // Two rows by three columns give (2 - 1) * (3 - 1) = 2.
    EXPECT_EQ(fit.test->pearson_df, 2);
    // Marks the rows where b is "x". Two of them have a zero weight or a missing a, so the levels
    // 1 and 2 remain against one column, which leaves nothing to test.
    std::vector<uint8_t> only_x = {1, 0, 1, 0, 0, 0, 1, 1};
    const Tabulation x = estimate_tabulation(df, design, "a", "b", only_x);
    EXPECT_EQ(x.column_levels.size(), 1u);
    EXPECT_FALSE(x.test.has_value());
}

TEST(Tabulation, Refusals) {
    Frame df = small_frame();
    const SurveyDesign design{std::nullopt, "w", std::nullopt, std::nullopt};
    const std::vector<uint8_t> nobody(df.nrows(), 0);
    // Catches only SurveyError, so a refusal thrown as an unrelated type escapes and fails the
    // test.
    const auto message = [&](auto&& run) {
        try {
            run();
        } catch (const SurveyError& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([&] { estimate_tabulation(df, design, "a", "b", nobody); }),
              "no observations left to tabulate");
    ObjectData mixed;
    // Even rows hold integers and odd rows hold text, so the column has no single order for its
    // levels.
    for (int i = 0; i < 8; ++i) mixed.push(i % 2 ? Cell::of_text("t") : Cell::of_int(i));
    df.set("mixed", Column(std::move(mixed)));
    EXPECT_EQ(message([&] { estimate_tabulation(df, design, "mixed"); }),
              "mixed mixes numbers and text, so its levels have no order");
    // One unit in a stratum stops a design without a single-unit rule.
    const Frame sample = io::csv::read_csv(kFixtures + "survey_sample.csv");
    const SurveyDesign strict{"psu", "w", "str", std::nullopt};
    // Only the fact of a refusal is checked here, not its wording.
    EXPECT_NE(message([&] { estimate_tabulation(sample, strict, "sex"); }), "no error");
}

// Cells are counted before anything is estimated: a table past the cell limit is refused in
// plain tabulate's words. The variances come from each unit's own cells, so a design of many
// single-row units is estimated in memory that grows with its rows (400,000 units by 2,500
// cells once needed 48 GB of unit-by-cell matrices and was refused).
TEST(Tabulation, RefusesTablesPastTheCellLimitAndEstimatesManyUnits) {
    // Makes a column from a function of the row index, so large frames need no written-out data.
    const auto codes = [](size_t rows, auto code) {
        std::vector<double> values(rows);
        for (size_t i = 0; i < rows; ++i) values[i] = double(code(i));
        return Column(std::move(values));
    };
    Frame wide(4000);
    wide.set("a", codes(4000, [](size_t i) { return i % 200; }));
    // 7 shares no factor with 200, so b also takes all 200 values. Since b depends on a, only 200
    // pairs occur in the data, yet the limit counts rows times columns: 200 * 200 = 40,000.
    wide.set("b", codes(4000, [](size_t i) { return (i * 7) % 200; }));
    // A one-way table is held to the same limit, with its 3,000 levels as the cells.
    wide.set("c", codes(4000, [](size_t i) { return i % 3000; }));
    const SurveyDesign simple{std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    struct Case {
        const char* rows;
        const char* columns;
        const char* message;
    };
    const Case cases[] = {
        {"a", "b",
         "svy: tabulate a b would need 40,000 cells (200 rows by 200 columns); it makes at most "
         "2,500"},
        {"c", "", "svy: tabulate c would need 3,000 cells (3,000 rows); it makes at most 2,500"},
    };
    for (const Case& c : cases) {
        std::string message = "no error";
        try {
            estimate_tabulation(wide, simple, c.rows, c.columns);
        } catch (const Error& error) {
            message = error.what();
        }
        EXPECT_EQ(message, c.message) << c.rows << " " << c.columns;
    }

    Frame many(400'000);
    many.set("a", codes(many.nrows(), [](size_t i) { return i % 50; }));
    // b moves on once per 50 rows, so each run of 2,500 rows meets every pair of a and b once. The
    // 400,000 rows make 160 such runs.
    many.set("b", codes(many.nrows(), [](size_t i) { return (i / 50) % 50; }));
    // This table has exactly 2,500 cells, so it also shows that the limit itself is allowed.
    const Tabulation fit = estimate_tabulation(many, simple, "a", "b");
    EXPECT_EQ(fit.psus, 400'000);
    // Guards the indexing of cell (17, 33) below.
    ASSERT_EQ(fit.proportion.size(), 2'500);
    // Every cell holds 160 of the rows: each share is 1/2,500 with the error of a share of
    // simple random sampling, and the table shows no departure from independence.
    const double share = 1.0 / 2'500;
    // The divisor is n - 1 because each row is a unit in a single stratum. The result is about
    // 3.16e-5.
    const double error = std::sqrt(share * (1 - share) / (400'000 - 1));
    EXPECT_NEAR(fit.proportion(17, 33), share, 1e-15);
    // The tolerance is scaled by the error, as a fixed 1e-12 would be much looser for so small a
    // value.
    EXPECT_NEAR(fit.proportion_se(17, 33), error, 1e-12 * error);
    // Perfect independence still gives a test, with F at zero up to rounding, unlike a design that
    // leaves the departures no variance.
    ASSERT_TRUE(fit.test.has_value());
    EXPECT_NEAR(fit.test->F, 0.0, 1e-9);
}

}  // namespace
}  // namespace quobel::survey
