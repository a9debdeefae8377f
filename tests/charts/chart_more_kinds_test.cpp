// The dot, lollipop, dumbbell, pyramid, slope, bump, area, stacked-area and stream builders
// called directly with small frames: payload keys in order, the numbers, the limits and every
// refusal in the order the builders meet them.
#include <gtest/gtest.h>

#include <cmath>

#include "../data/data_session.h"
#include "charts/builders.h"
#include "frame/gather.h"
#include "io/json/json_text.h"
#include "lang/command.h"
#include "payload_reading.h"

namespace quobel::charts {
namespace {

using testing::doubles;
using testing::NA;
using testing::texts;

using testing::json;
using testing::json_of;
using testing::keys_of;
using testing::table_head;
using testing::table_rows;

// The rows of the frame at these positions.
Frame rows_of(const Frame& frame, std::vector<int64_t> rows) {
    return take_rows(frame, rows);
}
// Builds the positions 0 to count - 1, so 3 gives 0, 1, 2 and 0 gives an empty list. The count
// must not be negative, because it sizes the vector through an unsigned cast. Tests use it to cut
// rows off the end of a frame, which works because they know which case sits in the last rows.
std::vector<int64_t> first_rows(int64_t count) {
    std::vector<int64_t> rows(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) rows[static_cast<size_t>(i)] = i;
    return rows;
}

// Runs the builder of the chart word of `line` on the frame; the text after the chart word (up
// to the comma) is the builder's `rest`.
struct Chart {
    // Carries the value labels a test sets; the data goes to the builders through `frame` below,
    // not through the session's own data.
    Session session;
    Frame frame;
    // One weight per row of `frame`, in row order. Once set it stays for each later build on the
    // same Chart, so the tests make their unweighted checks first and assign weights near the end.
    Weights weights;

    // Splits the command body at its first blank into the chart word and the rest, then picks the
    // builder by the word. Options such as over() are not in the body; the builders get them
    // through `command`.
    ChartPayload build(const std::string& line) {
        const Command command = *parse_command(line);
        const std::string& body = command.body;
        // A chart without a variable has no blank: for `graph pyramid, over(band) by(sex)` find
        // returns npos, the word is the whole body "pyramid" and the rest is empty. The explicit
        // npos test matters, because npos + 1 wraps to 0 and substr would hand the chart word
        // itself over as the rest.
        const size_t blank = body.find(' ');
        const std::string word = body.substr(0, blank);
        const std::string rest = blank == std::string::npos ? "" : body.substr(blank + 1);
        if (word == "dot") return build_dot(session, command, rest, frame, weights);
        // Lollipop shares the dot builder; the last argument selects it. That is why the dot tests
        // cover both words.
        if (word == "lollipop") return build_dot(session, command, rest, frame, weights, true);
        if (word == "dumbbell") return build_dumbbell(session, command, rest, frame, weights);
        if (word == "pyramid") return build_pyramid(session, command, rest, frame, weights);
        if (word == "slope") return build_slope(session, command, rest, frame, weights);
        if (word == "bump") return build_bump(session, command, rest, frame, weights);
        if (word == "area") return build_area(session, command, rest, frame, weights);
        // Stacked areas and streams share one builder as well, told apart by the closing flag:
        // false here, true for stream.
        if (word == "stackarea")
            return build_stacked_areas(session, command, rest, frame, weights, false);
        if (word == "stream")
            return build_stacked_areas(session, command, rest, frame, weights, true);
        // A word without a builder throws, and since logic_error is a std::exception, refusal()
        // turns it into text. A mistyped chart word in a test then fails with this message instead
        // of passing unnoticed.
        throw std::logic_error("no builder for " + word);
    }
    // Builds the chart for its message alone and drops the payload. An empty string means that
    // nothing was thrown, so a case that expects "" asserts that the line is accepted.
    std::string refusal(const std::string& line) {
        try {
            build(line);
        } catch (const std::exception& failure) {
            return failure.what();
        }
        return "";
    }
    // Runs the cases one after another on the same frame and weights. EXPECT_EQ goes on after a
    // mismatch, and the streamed line tells which case failed.
    void expect_refusals(const std::vector<std::pair<std::string, std::string>>& cases) {
        for (const auto& [line, message] : cases) EXPECT_EQ(refusal(line), message) << line;
    }
};

// Seven rows: v with one missing value, state 1 to 3 (3 has no v), sector labelled, with one
// missing sector, and a text column.
void fill_small(Chart& chart) {
    // Several expected numbers below come from these rows. By state, 1 holds v 2, 3, 5; 2 holds 1,
    // 4, 7; 3 holds just the missing value. By sector, 1 holds 1, 2, 4 and the missing value; 2
    // holds 3, 5; the row without a sector holds 7. Changing a row here moves results in the dot,
    // dumbbell, slope and bump tests.
    chart.frame.set("v", doubles({1, 2, 3, 4, 5, NA, 7}));
    chart.frame.set("state", doubles({2, 1, 1, 2, 1, 3, 2}));
    chart.frame.set("sector", doubles({1, 1, 2, 1, 2, 1, NA}));
    chart.frame.set("name", texts({"a", "b", "c", "d", "e", "f", "g"}));
    // Labels live in the session under the column's name and are keyed by stored code, so a test
    // that replaces the frame with some of its rows keeps them.
    chart.session.value_labels["sector"] = {{1.0, "Urban"}, {2.0, "Rural"}};
}

// Checks the full payload of a plain dot chart, then the lollipop differences, how categories
// without values are treated, and last the weighted mean.
TEST(DotCharts, PayloadOfDotAndLollipop) {
    Chart chart;
    fill_small(chart);
    const ChartPayload dot = chart.build("graph dot v, over(sector)");
    EXPECT_EQ(keys_of(dot), "kind categories values title xTitle yTitle table");
    EXPECT_EQ(json_of(dot, "kind"), "\"dot\"");
    // Sectors by stored code with their labels; the missing sector is a last "missing".
    EXPECT_EQ(json_of(dot, "categories"), "[\"Urban\", \"Rural\", \"missing\"]");
    // With no statistic named, dot takes the mean of the values present: Urban (1 + 2 + 4) / 3,
    // Rural (3 + 5) / 2, and 7 alone for the row without a sector.
    EXPECT_EQ(json_of(dot, "values"), "[2.3333333333333335, 4.0, 7.0]");
    EXPECT_EQ(json_of(dot, "title"), "\"Mean of v by sector\"");
    EXPECT_EQ(json_of(dot, "xTitle"), "\"mean(v)\"");
    EXPECT_EQ(json_of(dot, "yTitle"), "\"sector\"");
    EXPECT_EQ(table_head(dot), "[\"sector\", \"mean(v)\"]");
    EXPECT_EQ(json(table_rows(dot)[1]), "[\"Rural\", 4.0]");

    // The statistic is read whatever its case and with a blank before the bracket. by(x) names a
    // column this frame does not have, and the chart is still built.
    const ChartPayload lollipop = chart.build("graph lollipop (SUM ) v, over(state) sort by(x)");
    EXPECT_EQ(json_of(lollipop, "kind"), "\"lollipop\"");
    // Largest first; state 3 has no value, so no sum: it is left out, and the note says so.
    EXPECT_EQ(json_of(lollipop, "categories"), "[\"2\", \"1\"]");
    // State 2 sums 1 + 4 + 7 = 12 and state 1 sums 2 + 3 + 5 = 10, so `sort` puts 2 ahead of 1,
    // against the order of the codes.
    EXPECT_EQ(json_of(lollipop, "values"), "[12.0, 10.0]");
    EXPECT_EQ(json_of(lollipop, "note"), "\"3 has no values of v, so it is left out.\"");
    EXPECT_EQ(json_of(lollipop, "title"), "\"Sum of v by state\"");
    // The axes are swapped against the dot chart: a lollipop has its categories along x and the
    // statistic along y, while a dot chart has the statistic along x.
    EXPECT_EQ(json_of(lollipop, "xTitle"), "\"state\"");
    EXPECT_EQ(json_of(lollipop, "yTitle"), "\"sum(v)\"");

    // A text variable is refused, whatever the statistic: only the texts that look like numbers
    // would be drawn.
    for (const char* line : {"graph dot name, over(state)", "graph dot (count) name, over(state)"})
        EXPECT_EQ(chart.refusal(line), "name is text; destring it first") << line;
    // State 3 has no value: absent from a mean chart and from a count chart alike.
    EXPECT_EQ(json_of(chart.build("graph dot (max) v, over(state)"), "categories"),
              "[\"1\", \"2\"]");
    EXPECT_EQ(json_of(chart.build("graph dot (count) v, over(state)"), "values"), "[3.0, 3.0]");

    // The weight 3 falls on the second row, state 1 with v = 2. The rows of state 2 all weigh 1,
    // so its mean stays 12 / 3 = 4.
    chart.weights = std::vector<double>{1, 3, 1, 1, 1, 1, 1};
    // State 1: (2 * 3 + 3 + 5) / 5.
    EXPECT_EQ(json_of(chart.build("graph dot v, over(state)"), "values"), "[2.8, 4.0]");
    // The weights set above are still in place, and they alone make this statistic a refusal.
    EXPECT_EQ(chart.refusal("graph dot (median) v, over(state)"),
              "a weight with statistic (median) is not supported yet -- only mean and sum are");
}

// Several lines carry two mistakes, and the expected message shows which check comes first: the
// statistic's brackets, its name, the variable, then over(). Moving a check in the builder changes
// these messages even when each check still works.
TEST(DotCharts, RefusalsInOrder) {
    Chart chart;
    fill_small(chart);
    chart.expect_refusals({
        {"graph dot (mean v", "unclosed ( in the statistic"},
        {"graph dot (sd) v, over(zz)", "statistic (sd) is not supported"},
        {"graph dot zz, over(zz)", "variable zz not found"},
        {"graph dot v state, over(zz)", "graph dot takes one variable"},
        {"graph lollipop, over(state)", "graph lollipop takes one variable"},
        {"graph dot v, over(zz)", "variable zz not found"},
        {"graph dot v, over(state sector)", "over() takes one variable"},
        {"graph lollipop v, over", "graph lollipop needs over(catvar)"},
        {"graph dot v, over()", "graph dot needs over(catvar)"},
    });
    // Replaces the column under the same name. States are still there, but with no value of v at
    // all there is nothing to draw, and the chart is refused rather than built empty.
    chart.frame.set("v", doubles({NA, NA, NA, NA, NA, NA, NA}));
    EXPECT_EQ(chart.refusal("graph dot v, over(state)"), "no data to graph after applying if/in");
    // v is still all missing here, yet the message is about the weight: the weight is checked
    // before the data is found to be empty.
    chart.weights = std::vector<double>(7, 1.0);
    EXPECT_EQ(chart.refusal("graph dot (min) v, over(state)"),
              "a weight with statistic (min) is not supported yet -- only mean and sum are");
}

// Follows one frame from a refusal for three groups to a chart with two, then checks that counts
// drop the same categories as means do.
TEST(Dumbbell, PayloadAndTheTwoGroups) {
    Chart chart;
    fill_small(chart);
    // The missing sector forms a third group, and the message says so.
    EXPECT_EQ(chart.refusal("graph dumbbell v, over(state) by(sector)"),
              "graph dumbbell needs by() to have exactly two groups, not 3: one of them is the "
              "rows with no value of sector; leave them out with `if !missing(sector)`");
    // Cuts off the seventh row, the one without a sector, which leaves Urban and Rural as the two
    // groups. It also takes away state 2's value 7.
    chart.frame = rows_of(chart.frame, first_rows(6));
    const ChartPayload payload = chart.build("graph dumbbell v, over(state) by(sector)");
    EXPECT_EQ(keys_of(payload), "kind categories series title xTitle yTitle table note noteParts");
    // State 2 has no rural row: left out, and said so.
    EXPECT_EQ(json_of(payload, "note"),
              "\"3 / Urban has no values of v, so it is left out. 2 has no value of v in Rural, so "
              "it is left out.\"");
    // State 1 is the one category with a value on both sides: Urban has 2, Rural has (3 + 5) / 2 =
    // 4. State 2 has rows in Urban alone, and state 3 has no value.
    EXPECT_EQ(json_of(payload, "categories"), "[\"1\"]");
    EXPECT_EQ(json_of(payload, "series"),
              "[{\"name\": \"Urban\", \"values\": [2.0]}, {\"name\": \"Rural\", \"values\": "
              "[4.0]}]");
    EXPECT_EQ(json_of(payload, "title"), "\"Mean of v by state, Urban and Rural\"");
    EXPECT_EQ(json_of(payload, "xTitle"), "\"mean(v)\"");
    EXPECT_EQ(json_of(payload, "yTitle"), "\"state\"");
    EXPECT_EQ(table_head(payload), "[\"state\", \"Urban\", \"Rural\", \"difference\"]");
    // The difference is the second group minus the first, 4 - 2 = 2, so its sign depends on the
    // order of the groups.
    EXPECT_EQ(json(table_rows(payload)[0]), "[\"1\", 2.0, 4.0, 2.0]");

    // A count counts the values present; a pair without values is left out like one without
    // rows, so a category is kept only where both groups have a value.
    const ChartPayload counted = chart.build("graph dumbbell (count) v, over(state) by(sector)");
    EXPECT_EQ(json_of(counted, "categories"), "[\"1\"]");
    // The same rows counted: one value in Urban (2) and two in Rural (3 and 5).
    EXPECT_EQ(json_of(counted, "series"),
              "[{\"name\": \"Urban\", \"values\": [1.0]}, {\"name\": \"Rural\", "
              "\"values\": [2.0]}]");
    // Category 2 has a row in each group but no value in either. If counts kept it with 0, each
    // series would have two numbers; one number each shows that it is left out.
    Chart present;
    present.frame.set("v", doubles({1, NA, NA, 2}));
    present.frame.set("o", doubles({1, 2, 2, 1}));
    present.frame.set("g", doubles({1, 1, 2, 2}));
    EXPECT_EQ(json_of(present.build("graph dumbbell (count) v, over(o) by(g)"), "series"),
              "[{\"name\": \"1\", \"values\": [1.0]}, {\"name\": \"2\", \"values\": [1.0]}]");
}

// The statistic and the number of variables are checked before a missing by() is noticed, and the
// group count comes after those. The by(name) case reports 6 groups for seven names, because f's
// single row has no value of v.
TEST(Dumbbell, RefusalsInOrder) {
    Chart chart;
    fill_small(chart);
    chart.expect_refusals({
        {"graph dumbbell (v", "unclosed ( in the statistic"},
        {"graph dumbbell (p50) v, over(zz)", "statistic (p50) is not supported"},
        {"graph dumbbell v state, over(zz)", "graph dumbbell takes one variable"},
        {"graph dumbbell v, over(state name) by(sector)", "over() takes one variable"},
        {"graph dumbbell v, over(state) by(sector name)", "by() takes one variable"},
        {"graph dumbbell v, over(state)",
         "graph dumbbell needs over() for the axis and by() for the series"},
        {"graph dumbbell name, over(state) by(sector)", "name is text; destring it first"},
        {"graph dumbbell (count) v, over(sector) by(name)",
         "graph dumbbell needs by() to have exactly two groups, not 6; filter with `if`"},
    });
    // This split puts states 1 and 2 in both groups: state 1 has rows 2 and 3 in group 1 and row 5
    // in group 2. The chart is therefore accepted.
    chart.frame.set("two", doubles({1, 1, 1, 2, 2, 2, 2}));
    EXPECT_EQ(chart.refusal("graph dumbbell v, over(state) by(two)"), "");
    // Now the groups follow the states: rows 1, 4 and 7 of state 2 are all in group 1, rows 2, 3
    // and 5 of state 1 all in group 2. Both groups exist, but no state spans them.
    chart.frame.set("two", doubles({1, 2, 2, 1, 2, 1, 1}));
    EXPECT_EQ(chart.refusal("graph dumbbell v, over(state) by(two)"),
              "no category appears in both groups");
    // The same split would still be refused for lack of a shared category, so this also shows that
    // the weight check runs earlier.
    chart.weights = std::vector<double>(7, 1.0);
    EXPECT_EQ(chart.refusal("graph dumbbell (max) v, over(state) by(two)"),
              "a weight with statistic (max) is not supported yet -- only mean and sum are");
}

// Takes a pyramid through its three measures on one frame: counted rows, a summed variable, and
// summed weights in place of the count.
TEST(Pyramid, CountsSumsAndWeights) {
    Chart chart;
    chart.frame.set("band", texts({"15-27", "15-27", "28-40", "28-40", "41-53", "54-66"}));
    chart.frame.set("sex", texts({"Male", "Female", "Male", "Male", "Male", "Female"}));
    chart.frame.set("pop", doubles({5, 6, 7, 8, 9, 10}));
    // Without a variable the pyramid counts rows, and the title and axis say "count" with no
    // variable name.
    const ChartPayload counted = chart.build("graph pyramid, over(band) by(sex)");
    EXPECT_EQ(keys_of(counted), "kind categories series title xTitle yTitle table");
    EXPECT_EQ(json_of(counted, "categories"), "[\"15-27\", \"28-40\", \"41-53\", \"54-66\"]");
    // A band one side lacks shows 0 there; the lower stored value is the left side.
    EXPECT_EQ(json_of(counted, "series"),
              "[{\"name\": \"Female\", \"values\": [1.0, 0.0, 0.0, 1.0]}, {\"name\": \"Male\", "
              "\"values\": [1.0, 2.0, 1.0, 0.0]}]");
    EXPECT_EQ(json_of(counted, "title"), "\"count by band, Female and Male\"");
    EXPECT_EQ(json_of(counted, "xTitle"), "\"count\"");
    EXPECT_EQ(json_of(counted, "yTitle"), "\"band\"");
    EXPECT_EQ(table_head(counted), "[\"band\", \"Female\", \"Male\"]");
    EXPECT_EQ(json(table_rows(counted)[1]), "[\"28-40\", 0.0, 2.0]");

    // A variable without a statistic is summed here, unlike in a dot chart, where it is averaged.
    // Male at 28-40 is 7 + 8 = 15.
    const ChartPayload summed = chart.build("graph pyramid pop, over(band) by(sex)");
    EXPECT_EQ(json_of(summed, "title"), "\"sum(pop) by band, Female and Male\"");
    EXPECT_EQ(json_of(summed, "series"),
              "[{\"name\": \"Female\", \"values\": [6.0, 0.0, 0.0, 10.0]}, {\"name\": \"Male\", "
              "\"values\": [5.0, 15.0, 9.0, 0.0]}]");
    EXPECT_EQ(json_of(chart.build("graph pyramid (mean) pop, over(band) by(sex)"), "xTitle"),
              "\"mean(pop)\"");

    // With weights and no variable, each bar is the sum of its weights: Male at 28-40 is 1 + 1 =
    // 2, Female at 54-66 is 4. The one row of 41-53 has a missing weight, so the band stays on the
    // axis with 0 on both sides.
    chart.weights = std::vector<double>{2, 0.5, 1, 1, NA, 4};
    const ChartPayload weighed = chart.build("graph pyramid, over(band) by(sex)");
    EXPECT_EQ(json_of(weighed, "title"), "\"count by band, Female and Male\"");
    EXPECT_EQ(json_of(weighed, "series"),
              "[{\"name\": \"Female\", \"values\": [0.5, 0.0, 0.0, 4.0]}, {\"name\": \"Male\", "
              "\"values\": [2.0, 2.0, 0.0, 0.0]}]");
}

TEST(Pyramid, MissingGroupsCountedButNotWeighed) {
    Chart chart;
    chart.frame.set("band", doubles({1, 1, 2, NA}));
    chart.frame.set("side", doubles({1, 2, 2, 1}));
    // Counting rows, the missing band is a band of its own; summing weights leaves it out.
    EXPECT_EQ(json_of(chart.build("graph pyramid, over(band) by(side)"), "categories"),
              "[\"1\", \"2\", \"missing\"]");
    // Each weight is 1, so the bars that remain have the same length as when counted; what changes
    // is that the row without a band no longer gets one.
    chart.weights = std::vector<double>{1, 1, 1, 1};
    EXPECT_EQ(json_of(chart.build("graph pyramid, over(band) by(side)"), "categories"),
              "[\"1\", \"2\"]");
}

// Pyramid checks its options before its statistic, the reverse of dot and dumbbell: (sd) beside a
// bad over() gives the over() message, and (sd) is refused once the options are right.
TEST(Pyramid, RefusalsInOrder) {
    Chart chart;
    chart.frame.set("band", doubles({1, 1, 2, 2}));
    chart.frame.set("side", doubles({1, 2, 1, 2}));
    chart.frame.set("three", doubles({1, 2, 3, 3}));
    // The -5 is the one row of band 1 on side 2, so the default sum there is negative and refused.
    // The (count) case on the same column passes, because a count of it is 1.
    chart.frame.set("v", doubles({1, -5, 2, 3}));
    chart.expect_refusals({
        {"graph pyramid (sd) v, over(band side) by(side)", "over() takes one variable"},
        {"graph pyramid (sd) v, over(band)",
         "graph pyramid needs over() for the age bands and by() for the two sides"},
        // An unclosed statistic swallows the options, so the options' message comes first.
        {"graph pyramid (mean v, over(band) by(side)",
         "graph pyramid needs over() for the age bands and by() for the two sides"},
        {"graph pyramid (sd) v, over(band) by(side)", "statistic (sd) is not supported"},
        {"graph pyramid v band, over(band) by(side)", "graph pyramid takes one variable"},
        {"graph pyramid, over(band) by(three)",
         "graph pyramid needs by() to have exactly two groups, not 3"},
        {"graph pyramid v, over(band) by(side)", "a pyramid cannot show negative values"},
        {"graph pyramid (count) v, over(band) by(side)", ""},
    });
    // With no rows there are no groups, and the two-group rule gives the message, with 0 as its
    // count.
    Chart empty;
    empty.frame.set("band", doubles(std::vector<double>{}));
    empty.frame.set("side", doubles(std::vector<double>{}));
    EXPECT_EQ(empty.refusal("graph pyramid, over(band) by(side)"),
              "graph pyramid needs by() to have exactly two groups, not 0");
    // A weight works when no variable is given, as the sums of weights above show, but an explicit
    // (count) of a variable with a weight is refused.
    chart.weights = std::vector<double>(4, 1.0);
    EXPECT_EQ(chart.refusal("graph pyramid (count) v, over(band) by(side)"),
              "a weight with statistic (count) is not supported yet -- only mean and sum are");
}

// n categories over two groups, category c with the values c and 2c.
void fill_slope(Chart& chart, int categories) {
    // Rows run category by category, group 2001 before group 2002. The tests rely on this order:
    // cutting the last row takes the second value away from the last category and leaves the
    // others whole.
    std::vector<double> v, over, by;
    for (int c = 0; c < categories; ++c)
        for (int g = 1; g <= 2; ++g) {
            // For category 3 this gives 3 and 6, so each line can be recognised by its numbers.
            v.push_back(c * g);
            over.push_back(c);
            by.push_back(2000 + g);
        }
    chart.frame.set("v", doubles(v));
    chart.frame.set("o", doubles(over));
    chart.frame.set("round", doubles(by));
}

// Tests the limit of twelve lines from both sides, and that it applies to the lines drawn, not to
// the categories in the data.
TEST(Slope, PayloadLimitAndGroups) {
    Chart twelve;
    fill_slope(twelve, 12);
    const ChartPayload payload = twelve.build("graph slope v, over(o) by(round)");
    EXPECT_EQ(keys_of(payload), "kind lines ends title xTitle yTitle table");
    EXPECT_EQ(get(payload, "lines").array().size(), 12u);
    EXPECT_EQ(json(get(payload, "lines").array()[3]), "{\"name\": \"3\", \"a\": 3.0, \"b\": 6.0}");
    // The two group values become the ends of the lines; in each line, "a" belongs to the first
    // and "b" to the second.
    EXPECT_EQ(json_of(payload, "ends"), "[\"2001\", \"2002\"]");
    EXPECT_EQ(json_of(payload, "title"), "\"Mean of v: 2001 to 2002\"");
    EXPECT_EQ(json_of(payload, "xTitle"), "\"\"");
    EXPECT_EQ(json_of(payload, "yTitle"), "\"mean(v)\"");
    EXPECT_EQ(table_head(payload), "[\"o\", \"2001\", \"2002\"]");
    EXPECT_EQ(json(table_rows(payload)[11]), "[\"11\", 11.0, 22.0]");

    Chart thirteen;
    fill_slope(thirteen, 13);
    EXPECT_EQ(thirteen.refusal("graph slope v, over(o) by(round)"),
              "13 lines is more than a slope chart can label legibly (12); filter with `if`");
    // A category in one group only is left out, which brings it back to twelve lines.
    thirteen.frame = rows_of(thirteen.frame, first_rows(25));
    EXPECT_EQ(get(thirteen.build("graph slope v, over(o) by(round)"), "lines").array().size(), 12u);
}

// The order matches the dumbbell's: statistic, number of variables, options, text variable, then
// the groups.
TEST(Slope, RefusalsInOrder) {
    Chart chart;
    fill_small(chart);
    chart.expect_refusals({
        {"graph slope (v", "unclosed ( in the statistic"},
        {"graph slope (iqr) v, over(state)", "statistic (iqr) is not supported"},
        {"graph slope v name, over(state)", "graph slope takes one variable"},
        {"graph slope v, over(state) by(name v)", "by() takes one variable"},
        {"graph slope v, by(sector)",
         "graph slope needs over() for the axis and by() for the series"},
        {"graph slope name, over(state) by(sector)", "name is text; destring it first"},
        {"graph slope v, over(state) by(sector)",
         "graph slope needs by() to have exactly two groups, not 3: one of them is the rows with "
         "no value of sector; leave them out with `if !missing(sector)`"},
        {"graph slope v, over(sector) by(name)",
         "graph slope needs by() to have exactly two groups, not 6; filter with `if`"},
    });
    // The same split as in the dumbbell test: state 2 lies wholly in group 1 and state 1 wholly in
    // group 2, so no line would have two ends.
    chart.frame.set("two", doubles({1, 2, 2, 1, 2, 1, 1}));
    EXPECT_EQ(chart.refusal("graph slope v, over(state) by(two)"),
              "no category appears in both groups");
}

TEST(Bump, RanksTiesAndTable) {
    Chart chart;
    // Four categories over five steps; at step 2 every value is equal.
    std::vector<double> v, over, step;
    // Each inner list is one category, 10 to 13, and its places are the steps 2000 to 2004. The
    // second place is 5 throughout, and the last has a tie at 4 between categories 10 and 12.
    const double values[4][5] = {
        {1, 5, 3, 4, 4}, {2, 5, 1, 3, 1}, {3, 5, 2, 2, 4}, {4, 5, 4, 1, 2}};
    for (int c = 0; c < 4; ++c)
        for (int s = 0; s < 5; ++s) {
            v.push_back(values[c][s]);
            over.push_back(10 + c);
            step.push_back(2000 + s);
        }
    chart.frame.set("v", doubles(v));
    chart.frame.set("o", doubles(over));
    chart.frame.set("step", doubles(step));
    const ChartPayload payload = chart.build("graph bump v, over(o) by(step)");
    EXPECT_EQ(keys_of(payload), "kind steps series title xTitle yTitle table");
    EXPECT_EQ(json_of(payload, "steps"), "[\"2000\", \"2001\", \"2002\", \"2003\", \"2004\"]");
    // Rank 1 is the largest value. Category 10 is lowest in 2000 with 1, so it ranks 4; in 2001
    // all four tie and the ranks follow category order, which puts it first.
    EXPECT_EQ(json(get(payload, "series").array()[0]),
              "{\"name\": \"10\", \"ranks\": [4, 1, 2, 1, 1], \"values\": [1.0, 5.0, 3.0, 4.0, "
              "4.0]}");
    // Category 12 shows both ties: third of four equal values in 2001, and in 2004 it shares 4
    // with category 10 and ranks 2, behind it. Tied values get separate ranks, never a shared one.
    EXPECT_EQ(json(get(payload, "series").array()[2]),
              "{\"name\": \"12\", \"ranks\": [2, 3, 3, 3, 2], \"values\": [3.0, 5.0, 2.0, 2.0, "
              "4.0]}");
    EXPECT_EQ(json_of(payload, "title"), "\"Rank of o by mean(v) across step\"");
    EXPECT_EQ(json_of(payload, "xTitle"), "\"step\"");
    EXPECT_EQ(json_of(payload, "yTitle"), "\"Rank\"");
    EXPECT_EQ(table_head(payload), "[\"o\", \"step\", \"rank\", \"mean(v)\"]");
    // Category after category, step after step; ranks travel as text.
    ASSERT_EQ(table_rows(payload).size(), 20u);
    // With five steps to a category, row 6 is category 11 at its second step (5 + 1). Its rank
    // there is 2, by the tie rule.
    EXPECT_EQ(json(table_rows(payload)[0]), "[\"10\", \"2000\", \"4\", 1.0]");
    EXPECT_EQ(json(table_rows(payload)[6]), "[\"11\", \"2001\", \"2\", 5.0]");

    // A category missing at one step drops out of the whole chart.
    std::vector<int64_t> kept = first_rows(20);
    // Position 18 is 3 * 5 + 3: category 13 at step 2003. One missing step is enough to lose the
    // category's other four values.
    kept.erase(kept.begin() + 18);
    chart.frame = rows_of(chart.frame, kept);
    const ChartPayload three = chart.build("graph bump v, over(o) by(step)");
    EXPECT_EQ(get(three, "series").array().size(), 3u);
    // Ranks are worked out again among the categories that remain. In 2000 category 12 was second
    // to category 13's 4; without it, its 3 is the largest and ranks 1. In 2002 it likewise moves
    // from 3 to 2.
    EXPECT_EQ(json(get(get(three, "series").array()[2].object(), "ranks")), "[1, 3, 2, 3, 2]");
}

TEST(Bump, LimitsAndRefusalsInOrder) {
    Chart chart;
    fill_small(chart);
    // A column with a single value, for the case in which there are steps but nothing to rank
    // across.
    chart.frame.set("one", doubles({1, 1, 1, 1, 1, 1, 1}));
    chart.expect_refusals({
        {"graph bump (v", "unclosed ( in the statistic"},
        {"graph bump (mode) v, over(state)", "statistic (mode) is not supported"},
        {"graph bump v name, over(state)", "graph bump takes one variable"},
        {"graph bump v, over(state sector) by(x)", "over() takes one variable"},
        {"graph bump v, over(state)",
         "graph bump needs over() for the axis and by() for the series"},
        {"graph bump name, over(state) by(sector)", "name is text; destring it first"},
        {"graph bump v, over(state) by(one)",
         "bump needs by() to have at least two values to rank across"},
        // The missing sector counts as a step, and no state has a value at all three.
        {"graph bump v, over(state) by(sector)", "bump needs at least two categories to rank"},
    });
    // by(sector) was refused above for want of categories, so the weight message here shows that
    // weights are checked before categories are dropped.
    chart.weights = std::vector<double>(7, 1.0);
    EXPECT_EQ(chart.refusal("graph bump (count) v, over(state) by(sector)"),
              "a weight with statistic (count) is not supported yet -- only mean and sum are");

    // Nine categories, one above the limit, each with a value at both steps, so none is left out
    // before the count and the colour limit itself is what refuses the chart.
    Chart nine;
    std::vector<double> v, over, step;
    for (int c = 0; c < 9; ++c)
        for (int s = 0; s < 2; ++s) {
            v.push_back(c + s);
            over.push_back(c);
            step.push_back(s);
        }
    nine.frame.set("v", doubles(v));
    nine.frame.set("o", doubles(over));
    nine.frame.set("s", doubles(step));
    EXPECT_EQ(nine.refusal("graph bump v, over(o) by(s)"),
              "9 categories is more than the 8 colours a chart can tell apart; filter with `if`");
    // Two rows per category, so the first 16 rows hold categories 0 to 7: exactly the eight that
    // are allowed.
    nine.frame = rows_of(nine.frame, first_rows(16));
    EXPECT_EQ(get(nine.build("graph bump v, over(o) by(s)"), "series").array().size(), 8u);
}

// An area goes through the checks of a line chart and then adds its own rule of one series, which
// is why some messages below speak of `graph line`.
TEST(Area, OneFilledLineWithTheLineChecks) {
    Chart chart;
    // Rows that share an x are averaged: 2004 gives (1 + 3) / 2 = 2 and 2006 gives (5 + 7) / 2 =
    // 6. The last row has no x, so its 9 appears nowhere.
    chart.frame.set("y", doubles({1, 3, 5, 7, 9}));
    chart.frame.set("x", doubles({2004, 2004, 2006, 2006, NA}));
    chart.frame.set("g", doubles({1, 1, 1, 2, 2}));
    chart.frame.set("t", texts({"a", "b", "c", "d", "e"}));
    const ChartPayload payload = chart.build("graph area y x");
    EXPECT_EQ(keys_of(payload), "kind series title xTitle yTitle table xColumn xYears");
    EXPECT_EQ(json_of(payload, "kind"), "\"area\"");
    EXPECT_EQ(json_of(payload, "series"),
              "[{\"name\": \"y\", \"x\": [2004.0, 2006.0], \"y\": [2.0, 6.0]}]");
    EXPECT_EQ(json_of(payload, "title"), "\"y by x\"");
    // The position of x in a table row, counted from 0: the row holds the series name, then x,
    // then y.
    EXPECT_EQ(json_of(payload, "xColumn"), "1");
    EXPECT_EQ(json(table_rows(payload)[0]), "[\"y\", 2004.0, 2.0]");
    // One group left by if: the series takes its name.
    Chart kept;
    // The first three rows all have g = 1, so by(g) yields one series and is accepted. The label
    // comes from this Chart's own session, since only the frame was taken from the other.
    kept.frame = rows_of(chart.frame, first_rows(3));
    kept.session.value_labels["g"] = {{1.0, "first"}};
    EXPECT_EQ(
        json(get(get(kept.build("graph area y x, by(g)"), "series").array()[0].object(), "name")),
        "\"first\"");
    // over(t) does not split the area: t has five values, yet the chart is built, while by(g) with
    // two groups is refused below.
    EXPECT_EQ(json_of(chart.build("graph area y x, over(t)"), "kind"), "\"area\"");

    chart.expect_refusals({
        {"graph area y", "graph line takes two variables: y first, then x"},
        {"graph area y x, by(g t)", "by() takes one variable"},
        {"graph area t x", "t is text; destring it first"},
        {"graph area y x, by(g)",
         "graph area draws one series; for several groups stacked use graph stackarea"},
    });
    chart.weights = std::vector<double>(5, 1.0);
    EXPECT_EQ(chart.refusal("graph area y x"), "graph line does not take a weight yet");

    Chart nine;
    std::vector<double> y, x, g;
    for (int i = 0; i < 9; ++i) {
        y.push_back(i);
        x.push_back(i % 3);
        g.push_back(i);
    }
    nine.frame.set("y", doubles(y));
    nine.frame.set("x", doubles(x));
    nine.frame.set("g", doubles(g));
    // Nine groups break two rules, the colour limit and the single series. The colour message
    // wins, so the limit is checked first.
    EXPECT_EQ(nine.refusal("graph area y x, by(g)"),
              "9 groups is more than the 8 colours a chart can tell apart; filter with `if`");
}

// Follows rows that do not fill the grid of years and bands: one has no year, and one band has no
// row in 2006.
TEST(StackedAreas, BandsAlongANumber) {
    Chart chart;
    chart.frame.set("v", doubles({1, 2, 3, 4, 5, 6}));
    chart.frame.set("year", doubles({2004, 2004, 2006, 2008, 2008, NA}));
    chart.frame.set("sector", texts({"Rural", "Urban", "Rural", "Rural", "Urban", "Urban"}));
    const ChartPayload payload = chart.build("graph stackarea v, over(year) by(sector)");
    EXPECT_EQ(keys_of(payload),
              "kind x series title xTitle yTitle table xColumn xYears note noteParts");
    // The row without a year has no place on the axis: left out, and the note says so; a year
    // one band lacks shows 0 there.
    EXPECT_EQ(json_of(payload, "x"), "[2004.0, 2006.0, 2008.0]");
    // Rural has 1, 3 and 4 in the three years. Urban has 2 in 2004 and 5 in 2008; its 6 belongs to
    // the row without a year and is not added to any other.
    EXPECT_EQ(json_of(payload, "series"),
              "[{\"name\": \"Rural\", \"y\": [1.0, 3.0, 4.0]}, {\"name\": \"Urban\", \"y\": "
              "[2.0, 0.0, 5.0]}]");
    EXPECT_EQ(json_of(payload, "note"),
              "\"1 row has no value of year, so it is left out. Urban has no value of v at year "
              "2006, so its band is drawn at 0 there.\"");
    EXPECT_EQ(json_of(payload, "title"), "\"Sum of v by year and sector\"");
    EXPECT_EQ(json_of(payload, "xTitle"), "\"year\"");
    EXPECT_EQ(json_of(payload, "yTitle"), "\"sum(v)\"");
    EXPECT_EQ(table_head(payload), "[\"series\", \"year\", \"sum(v)\"]");
    // The table lists band after band, so Rural's three years fill rows 0 to 2 and Urban begins at
    // row 3.
    EXPECT_EQ(json(table_rows(payload)[3]), "[\"Urban\", 2004.0, 2.0]");
    EXPECT_EQ(json_of(payload, "xColumn"), "1");

    // Here the statistic is (count) instead of the default sum: Rural has one value in each of the
    // three years.
    const ChartPayload stream = chart.build("graph stream (count) v, over(year) by(sector)");
    EXPECT_EQ(json_of(stream, "kind"), "\"stream\"");
    EXPECT_EQ(json_of(stream, "title"), "\"Count of v by year and sector\"");
    EXPECT_EQ(json(get(get(stream, "series").array()[0].object(), "y")), "[1.0, 1.0, 1.0]");
}

// The sign check comes last. Band a sums to -3 in 2006 and to -2 over the single year, yet those
// lines are refused for a text axis or for too few years first. Likewise (mean) of a text column
// is refused for the text, not for the mean.
TEST(StackedAreas, RefusalsInOrder) {
    Chart chart;
    // The negative value is refused when summed, but the closing (count) case on the same column
    // is accepted.
    chart.frame.set("v", doubles({1, 2, -3, 4}));
    chart.frame.set("year", doubles({2004, 2004, 2006, 2006}));
    chart.frame.set("single", doubles({2004, 2004, 2004, 2004}));
    chart.frame.set("textyear", texts({"2004", "2004", "2006", "2006"}));
    chart.frame.set("band", texts({"a", "b", "a", "b"}));
    chart.frame.set("t", texts({"a", "b", "c", "d"}));
    chart.expect_refusals({
        {"graph stackarea (sum v", "unclosed ( in the statistic"},
        {"graph stream (sd) v, over(year) by(band)", "statistic (sd) is not supported"},
        {"graph stream v t, over(year) by(band)", "graph stream takes one variable"},
        {"graph stackarea v, over(year band) by(band)", "over() takes one variable"},
        {"graph stackarea v, over(year)",
         "graph stackarea needs over() for the axis and by() for the series"},
        {"graph stream (mean) t, over(year) by(band)", "t is text; destring it first"},
        {"graph stackarea (mean) v, over(year) by(band)",
         "stackarea adds its bands together, so (mean) would give a total that means nothing; "
         "use (sum) or (count)"},
        {"graph stream (median) v, over(year) by(band)",
         "stream adds its bands together, so (median) would give a total that means nothing; "
         "use (sum) or (count)"},
        {"graph stream v, over(textyear) by(band)",
         "over() must be a number (a year, an age) for stream, because the bands run along it"},
        {"graph stackarea v, over(single) by(band)",
         "need at least two values of over() to draw an area"},
        {"graph stream v, over(year) by(band)", "stream cannot show negative values"},
        {"graph stackarea (count) v, over(year) by(band)", ""},
    });
    chart.weights = std::vector<double>(4, 1.0);
    EXPECT_EQ(chart.refusal("graph stackarea (count) v, over(year) by(band)"),
              "a weight with statistic (count) is not supported yet -- only mean and sum are");
}

TEST(StackedAreas, BandLimitAndTableCut) {
    Chart chart;
    std::vector<double> v, year, band;
    // Nine bands of 60 years, written band by band, each value 1. The order lets the first 480
    // rows be exactly eight whole bands.
    for (int b = 0; b < 9; ++b)
        for (int y = 0; y < 60; ++y) {
            v.push_back(1);
            year.push_back(1950 + y);
            band.push_back(b);
        }
    chart.frame.set("v", doubles(v));
    chart.frame.set("year", doubles(year));
    chart.frame.set("band", doubles(band));
    EXPECT_EQ(chart.refusal("graph stackarea v, over(year) by(band)"),
              "9 bands is more than the 8 colours a chart can tell apart; filter with `if`");
    chart.frame = rows_of(chart.frame, first_rows(480));  // bands 0 to 7
    const ChartPayload payload = chart.build("graph stream v, over(year) by(band)");
    // Eight bands by 60 years would be 480 table rows; the table stops at 400.
    ASSERT_EQ(table_rows(payload).size(), 400u);
    // Six bands whole, then the first 40 years of the seventh.
    EXPECT_EQ(json(table_rows(payload)[360]), "[\"6\", 1950.0, 1.0]");
    EXPECT_EQ(json(table_rows(payload)[399]), "[\"6\", 1989.0, 1.0]");
    // The cut touches the table alone: band 7 has no table row, but its series is still in the
    // payload to be drawn.
    EXPECT_EQ(get(payload, "series").array().size(), 8u);
}

}  // namespace
}  // namespace quobel::charts
