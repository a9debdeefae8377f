/*
 * Holds the design matrices, column names and labels made by build_design to known answers. The
 * main test walks the blocks of designs.tsv, turns the terms field of each block into a term list
 * with split_terms, and compares the result with the stored names and numbers. The later tests use
 * the same CSV data or small frames built in place, for labels, selected rows, odd column names,
 * refusals and dates. Matrix entries are compared for exact equality, so a change in the order of
 * floating-point work inside build_design can show up here.
 */
#include "estimation/formula/design_matrix.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "fixture_tables.h"
#include "io/csv/csv_read.h"

namespace quobel::estimation {
namespace {

using fixtures::number;

// Cuts the text at single spaces, so "age i.sex" gives "age" and "i.sex". Two spaces in a row
// would give an empty term between them, and an empty text gives one empty term.
std::vector<std::string> split_terms(const std::string& text) {
    std::vector<std::string> terms;
    // The dash marks a case without terms; an empty field would not do, since the loop below turns
    // it into one empty term.
    if (text == "-") return terms;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t space = text.find(' ', start);
        terms.push_back(text.substr(start, space == std::string::npos ? space : space - start));
        if (space == std::string::npos) break;
        start = space + 1;
    }
    return terms;
}

// Reads the CSV anew on each call, so no test depends on what another did to the frame.
Frame design_data() {
    return io::csv::read_csv(std::string(QUOBEL_TEST_DATA) +
                             "/estimation/fixtures/design_data.csv");
}

TEST(DesignMatrix, MatchesPatsy) {
    const Frame data = design_data();
    // Stops the test if the CSV reader gives these two columns another kind, since the mismatch
    // would otherwise surface as confusing differences in names and columns.
    ASSERT_EQ(kind_name(data.column("sex").kind()), "int64");
    ASSERT_EQ(kind_name(data.column("flag").kind()), "bool");
    const auto rows = fixtures::read_fixture("designs.tsv");
    size_t cases = 0;
    // A block is a "case" row with the name and the terms, a row whose second field is printed in
    // messages, a row with the column names, then the matrix rows. The loop header has no
    // increment because the body moves i past the whole block.
    for (size_t i = 0; i < rows.size();) {
        ASSERT_EQ(rows[i][0], "case");
        const std::string name = rows[i][1];
        const DesignMatrix design = build_design(data, split_terms(rows[i][2]));
        // The first field is skipped, as the names start at the second. The three header rows are
        // indexed directly, so a block must have them all.
        const std::vector<std::string> names(rows[i + 2].begin() + 1, rows[i + 2].end());
        EXPECT_EQ(design.names, names) << name << " (" << rows[i + 1][1] << ")";
        i += 3;
        Eigen::Index r = 0;
        // The next "case" row or the end of the file closes the matrix; r counts the rows within
        // this block while i runs over the file.
        for (; i < rows.size() && rows[i][0] != "case"; ++i, ++r) {
            // Fatal, because the comparison below would otherwise index past the last row of the
            // design.
            ASSERT_LT(r, design.matrix.rows()) << name;
            // Matrix rows carry no leading tag, so their field count is the number of columns.
            ASSERT_EQ(static_cast<size_t>(design.matrix.cols()), rows[i].size()) << name;
            for (size_t c = 0; c < rows[i].size(); ++c)
                EXPECT_EQ(design.matrix(r, static_cast<Eigen::Index>(c)), number(rows[i][c]))
                    << name << " row " << r << " column " << c;
        }
        // The check inside the loop catches a design with too few rows; this one catches a design
        // with more rows than the block lists.
        EXPECT_EQ(r, design.matrix.rows()) << name;
        ++cases;
    }
    // Keeps a truncated or empty fixture from passing with nothing compared; the number must
    // change whenever a case is added to the file.
    EXPECT_EQ(cases, 16u);
}

// A column's label names what its coefficient measures. Where an interaction's columns leave out
// one of its factors in a part that is no term of the model, the left-out factor stands at its
// base level (levels a 1-2, b 1-3, c 1-2, sex 1-2, area 1.0-3.0, flag False/True); elsewhere the
// label is the name.
TEST(DesignMatrix, LabelsNameTheCellACoefficientMeasures) {
    const Frame data = design_data();
    using Names = std::vector<std::string>;
    // An empty list claims that each label equals its name. With i.a#i.b beside the constant, the
    // columns for b at levels 2 and 3 measure the cell where a is 1, so their labels gain C(a)[1].
    const struct {
        std::string terms;
        Names changed;  // the labels that differ from the names, in column order
    } cases[] = {
        {"i.a#i.b", {"C(a)[1]:C(b)[T.2]", "C(a)[1]:C(b)[T.3]"}},
        {"reg#flag", {"reg[a]:flag[T.True]"}},
        {"i.a#i.b#i.c",
         {"C(a)[T.2]:C(b)[1]:C(c)[1]", "C(a)[T.2]:C(b)[2]:C(c)[1]", "C(a)[T.2]:C(b)[3]:C(c)[1]",
          "C(a)[1]:C(b)[1]:C(c)[T.2]", "C(a)[2]:C(b)[1]:C(c)[T.2]", "C(a)[1]:C(b)[T.2]:C(c)[1]",
          "C(a)[1]:C(b)[T.3]:C(c)[1]", "C(a)[1]:C(b)[T.2]:C(c)[2]", "C(a)[1]:C(b)[T.3]:C(c)[2]"}},
        // The part sex of i.sex#i.area is the term i.sex typed beside it.
        {"age i.sex#i.area i.sex", {}},
        {"i.sex#i.area", {"C(sex)[1]:C(area)[T.2.0]", "C(sex)[1]:C(area)[T.3.0]"}},
        {"i.a##i.b", {}},
        {"i.a#i.b#c.age", {}},
        {"c.age#i.sex", {}},
        {"i.a#c.age i.a#i.b", {"C(a)[1]:C(b)[T.2]", "C(a)[1]:C(b)[T.3]"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.terms);
        const DesignMatrix design = build_design(data, split_terms(test.terms));
        // The loop below uses one index for both vectors, so unequal lengths must stop the test
        // first.
        ASSERT_EQ(design.labels.size(), design.names.size());
        Names changed;
        for (size_t c = 0; c < design.names.size(); ++c)
            if (design.labels[c] != design.names[c]) changed.push_back(design.labels[c]);
        EXPECT_EQ(changed, test.changed);
        // A DesignPlan made from the same terms over all rows must give the same labels as
        // build_design, so the two ways to the labels cannot drift apart.
        const DesignPlan plan(data, split_terms(test.terms), RowList::every(data.nrows()));
        EXPECT_EQ(plan.labels(), design.labels);
    }
}

// Rows of the design follow the list of selected rows: the ages 35 and 41.5 land in design rows 0
// and 1. Their cubes, 42875 and 71473.375, are exact in a double, so exact equality holds.
TEST(DesignMatrix, CubesAndSelectedRows) {
    const Frame data = design_data();
    const DesignMatrix design = build_design(data, {"c.age#c.age#c.age"}, {1, 2});
    EXPECT_EQ(design.names, (std::vector<std::string>{"Intercept", "age:age:age"}));
    EXPECT_EQ(design.matrix(0, 1), 35.0 * 35.0 * 35.0);
    EXPECT_EQ(design.matrix(1, 1), 41.5 * 41.5 * 41.5);
    EXPECT_EQ(design.matrix.rows(), 2);
}

TEST(DesignMatrix, NamesAreData) {
    // A column whose name holds formula operators stays one variable.
    Frame frame(3);
    frame.set("a+b", Column(std::vector<double>{1, 2, 3}));
    frame.set("g:h", Column(std::vector<std::string>{"u", "v", "u"}));
    const DesignMatrix design = build_design(frame, {"a+b", "i.g:h"});
    EXPECT_EQ(design.names, (std::vector<std::string>{"Intercept", "C(g:h)[T.v]", "a+b"}));
    // The factor column comes before the numeric one although it was typed second, so a+b is
    // column 2, and its third value is 3.
    EXPECT_EQ(design.matrix(2, 2), 3.0);
}

// An unknown column and a category column typed without a prefix raise the same error type.
TEST(DesignMatrix, RefusesWhatAModelCannotUse) {
    const Frame data = design_data();
    EXPECT_THROW(build_design(data, {"nosuch"}), StataError);
    Frame frame(2);
    frame.set("kind", Column::category({0, 1}, Column(std::vector<std::string>{"a", "b"})));
    EXPECT_THROW(build_design(frame, {"kind"}), StataError);
}

TEST(DesignMatrix, DatesEnterAsTheirDayNumbers) {
    // Nanoseconds in a day, the unit in which the datetimes column is filled below.
    constexpr int64_t kDay = 86'400'000'000'000;
    Frame frame(2);
    frame.set("when", Column::datetimes({0, 2 * kDay}, "%td"));  // 1970-01-01, 1970-01-03
    const DesignMatrix design = build_design(frame, {"when"});
    EXPECT_EQ(design.names, (std::vector<std::string>{"Intercept", "when"}));
    // Day numbers count from 1960-01-01: ten years of 365 days plus the leap days of 1960, 1964
    // and 1968 make 3653 for 1970-01-01, and two days later is 3655.
    EXPECT_EQ(design.matrix(0, 1), 3653.0);
    EXPECT_EQ(design.matrix(1, 1), 3655.0);
}

}  // namespace
}  // namespace quobel::estimation
