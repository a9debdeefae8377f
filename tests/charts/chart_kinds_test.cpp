// The scatter, line, box, bar, heat-map, pie and coefficient-plot builders called directly with
// small frames: payload keys in order, the numbers, the caps and every refusal.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "../data/data_session.h"
#include "charts/builders.h"
#include "estimation/coef_table.h"
#include "io/json/json_text.h"
#include "lang/command.h"
#include "payload_reading.h"

namespace quobel::charts {
namespace {

using testing::doubles;
using testing::NA;
using testing::texts;

// The line must parse, because the result is dereferenced without a check. Use it for well-formed
// commands whose refusal is expected from the builder, not from the parser.
Command command_of(const std::string& line) {
    return *parse_command(line);
}

using testing::json;
using testing::json_of;
using testing::keys_of;
using testing::table_head;
using testing::table_rows;

// Turns a thrown message into a value that can sit in a table of cases. An empty result means the
// call went through, which some tests below expect on purpose.
std::string error_of(const std::function<void()>& run) {
    try {
        run();
    } catch (const std::exception& failure) {
        return failure.what();
    }
    return "";
}

// Runs a builder on a frame of the given columns for the command line `line`; the text after
// the chart word (up to the comma) is the builder's `rest`.
struct Chart {
    // Session, frame and weights outlive a build, so a test can swap one column or label and build
    // again. Whatever was set earlier still applies, which is why tests assign a new Frame before
    // changing the number of rows.
    Session session;
    Frame frame;
    // Empty means unweighted. The refusal tests fill it last, since a weight left in place would
    // affect the later builds too.
    Weights weights;

    // For "graph scatter y x, fit" the body is "scatter y x" and the result "y x". For "graph pie,
    // over(g)" the body is the chart word alone, so there is no blank and the rest is empty.
    std::string rest_of(const std::string& line) const {
        const Command command = command_of(line);
        std::string body = command.body;
        const size_t blank = body.find(' ');
        return blank == std::string::npos ? "" : body.substr(blank + 1);
    }
    ChartPayload build(const std::string& line) {
        const Command command = command_of(line);
        const std::string rest = rest_of(line);
        // Without a blank, find gives npos, and substr then takes the whole body as the chart
        // word.
        const std::string word = command.body.substr(0, command.body.find(' '));
        if (word == "scatter") return build_scatter(session, command, rest, frame, weights);
        if (word == "line") return build_line(session, command, rest, frame, weights);
        if (word == "box") return build_box(session, command, rest, frame, weights);
        // Grouped and stacked bars share one builder; the last argument is true for stacking.
        if (word == "groupbar") return build_bars(session, command, rest, frame, weights, false);
        if (word == "stackbar") return build_bars(session, command, rest, frame, weights, true);
        if (word == "heatmap") return build_heatmap(session, command, rest, frame, weights);
        if (word == "pie") return build_pie(session, command, rest, frame, weights);
        // This is a std::exception as well, so a chart word missing from the list above reaches
        // refusal() as its text and fails the comparison with a readable message.
        throw std::logic_error("no builder for " + word);
    }
    std::string refusal(const std::string& line) {
        return error_of([&] { build(line); });
    }
};

TEST(ScatterChart, PointsFitsAndTable) {
    Chart chart;
    // The points (1, 2) and (3, 8) give slope 6 / 2 = 3 and intercept 2 - 3 * 1 = -1, with no
    // residual, hence r2 = 1. x0 and x1 are the smallest and largest x, between which the line
    // runs.
    chart.frame.set("y", doubles({2, 8}));
    chart.frame.set("x", doubles({1, 3}));
    const ChartPayload two = chart.build("graph scatter y x, fit");
    EXPECT_EQ(keys_of(two), "kind points fits note seriesNames title xTitle yTitle table");
    // A point is x, y and the index of its series. The command names y first, so the two change
    // places on the way into the payload.
    EXPECT_EQ(json_of(two, "points"), "[[1.0, 2.0, 0], [3.0, 8.0, 0]]");
    EXPECT_EQ(json_of(two, "fits"),
              "[{\"a\": -1.0, \"b\": 3.0, \"r2\": 1.0, \"x0\": 1.0, \"x1\": 3.0}]");
    EXPECT_EQ(json_of(two, "note"), "\"\"");
    EXPECT_EQ(json_of(two, "seriesNames"), "[]");
    EXPECT_EQ(json_of(two, "title"), "\"y against x\"");
    EXPECT_EQ(table_head(two), "[\"x\", \"y\"]");
    // Without the fit option the value is null itself. With it there is a list holding one entry
    // per series, and a series that has no line puts null inside that list.
    EXPECT_EQ(json_of(chart.build("graph scatter y x"), "fits"), "null");

    // Equal y: slope 0, r2 undefined; equal x: no line at all.
    chart.frame = Frame();
    chart.frame.set("y", doubles({4, 4, 4}));
    chart.frame.set("x", doubles({1, 2, 5}));
    // With y constant the total variation is zero, so r2 would be 0 / 0 and appears as NaN, while
    // the line itself is still drawn at height 4.
    EXPECT_EQ(json_of(chart.build("graph scatter y x, fit"), "fits"),
              "[{\"a\": 4.0, \"b\": 0.0, \"r2\": NaN, \"x0\": 1.0, \"x1\": 5.0}]");
    chart.frame.set("y", doubles({1, 2, 3}));
    chart.frame.set("x", doubles({7, 7, 7}));
    EXPECT_EQ(json_of(chart.build("graph scatter y x, fit"), "fits"), "[null]");
}

TEST(ScatterChart, OverGroups) {
    Chart chart;
    chart.frame.set("y", doubles({1, 2, 3, 4, 5}));
    chart.frame.set("x", doubles({1, 2, 3, 4, 5}));
    chart.frame.set("g", doubles({2, 1, 2, NA, 2}));
    // Code 1 alone has a label, so the other group is named by its number.
    chart.session.value_labels["g"] = {{1.0, "one"}};
    const ChartPayload payload = chart.build("graph scatter y x, over(g) fit");
    // The row without a group value is no point.
    EXPECT_EQ(json_of(payload, "points"),
              "[[1.0, 1.0, 1], [2.0, 2.0, 0], [3.0, 3.0, 1], [5.0, 5.0, 1]]");
    // Series follow the order of the group codes, not of the rows: code 1 comes first and has
    // index 0, although the first row belongs to code 2. That is why the first point above carries
    // index 1.
    EXPECT_EQ(json_of(payload, "seriesNames"), "[\"one\", \"2.0\"]");
    // Group 1 has a single point: null beside the other group's line.
    const std::string fits = json_of(payload, "fits");
    EXPECT_TRUE(fits.starts_with("[null, {\"a\": ")) << fits;
    EXPECT_EQ(json_of(payload, "title"), "\"y against x, by g\"");
    EXPECT_EQ(table_head(payload), "[\"g\", \"x\", \"y\"]");
    // The table keeps the rows in frame order and names the group in words, where the points carry
    // an index.
    EXPECT_EQ(json(table_rows(payload)[0]), "[\"2.0\", 1.0, 1.0]");

    // Three groups are accepted and four refused, so the two calls stand on either side of the
    // limit.
    chart.frame.set("g", doubles({1, 2, 3, 1, 2}));
    EXPECT_EQ(get(chart.build("graph scatter y x, over(g)"), "seriesNames").array().size(), 3u);
    chart.frame.set("g", doubles({1, 2, 3, 4, 2}));
    EXPECT_EQ(chart.refusal("graph scatter y x, over(g)"),
              "over(g) has 4 groups, more than the 3 that stay apart as scattered dots -- narrow "
              "it with `if`, or use graph box y, over(g)");
}

TEST(ScatterChart, CapsAndRefusals) {
    Chart chart;
    // With 250 rows the points are complete, while the table stops after its first 200. The last
    // table row is row 199, with y = 2 * 199 = 398.
    std::vector<double> x(250), y(250);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = static_cast<double>(i);
        y[i] = 2.0 * static_cast<double>(i);
    }
    chart.frame.set("y", doubles(y));
    chart.frame.set("x", doubles(x));
    const ChartPayload payload = chart.build("graph scatter y x");
    EXPECT_EQ(get(payload, "points").array().size(), 250u);
    EXPECT_EQ(table_rows(payload).size(), 200u);
    EXPECT_EQ(json(table_rows(payload)[199]), "[199.0, 398.0]");

    chart.frame = Frame();
    chart.frame.set("x", texts({"1", "a"}));
    chart.frame.set("y", doubles({1, 2}));
    chart.frame.set("g", doubles({1, 2}));
    // Paired with y, this column leaves one complete row, which is too few for a scatter plot.
    chart.frame.set("h", doubles({1, NA}));
    const std::pair<const char*, const char*> refusals[] = {
        // Only the texts that look like numbers would be drawn: a text variable is refused.
        {"graph scatter y x", "x is text; destring it first"},
        {"graph scatter y h", "not enough observations to graph"},
        {"graph scatter y", "graph scatter takes two variables: y first, then x"},
        {"graph scatter y x g", "graph scatter takes two variables: y first, then x"},
        {"graph scatter y x, over(g y)", "over() takes one variable"},
    };
    for (const auto& [line, message] : refusals) EXPECT_EQ(chart.refusal(line), message) << line;
    // y and g have two complete rows and would be drawn without a weight, so the weight is the
    // sole reason for this refusal.
    chart.weights = std::vector<double>{1, 1};
    EXPECT_EQ(chart.refusal("graph scatter y g"), "graph scatter does not take a weight yet");
}

TEST(ScatterChart, PastFiveThousandPointsADrawnSampleAndFitsOnAll) {
    const size_t n = 12000;
    Chart chart;
    std::vector<double> x(n), y(n);
    for (size_t i = 0; i < n; ++i) {
        x[i] = static_cast<double>(i);
        // The first half is flat at 1 and the second climbs from 6003, so the points do not lie on
        // one line. A fit through a sample would in general give another slope than a fit through
        // the whole column.
        y[i] = i < 6000 ? 1.0 : 3.0 + static_cast<double>(i);
    }
    chart.frame.set("y", doubles(y));
    chart.frame.set("x", doubles(x));
    const ChartPayload payload = chart.build("graph scatter y x, fit");
    const auto& points = get(payload, "points").array();
    // An assertion that stops the test, since the loop below says little once the count is wrong.
    ASSERT_EQ(points.size(), SCATTER_POINTS_DRAWN);
    // In row order, no row twice, and the same choice on every run.
    double previous = -1.0;
    // x equals the row number, so a strictly rising x proves both the row order and that no row
    // was drawn twice. Starting from -1 lets row 0 pass.
    for (const auto& point : points) {
        const double at = std::get<double>(point.array()[0].data);
        EXPECT_GT(at, previous);
        previous = at;
    }
    // Building a second time and comparing the texts shows that the sample does not depend on a
    // seed that changes between calls.
    EXPECT_EQ(json(io::json::Value(points)),
              json_of(chart.build("graph scatter y x, fit"), "points"));
    EXPECT_EQ(table_rows(payload).size(), 200u);
    EXPECT_EQ(json(table_rows(payload)[0]), "[0.0, 1.0]");
    // The line is fitted through all 12,000 points.
    const std::vector<double> xs(x.begin(), x.end()), ys(y.begin(), y.end());
    // Both slopes are compared as printed JSON, against the helper applied to the full columns
    // rather than to the points in the payload.
    EXPECT_EQ(json(get(get(payload, "fits").array()[0].object(), "b")),
              json(get(*_straight_line(xs, ys), "b")));
    // Three rows under a cap of five: nothing is left out, and the indices come back in order.
    EXPECT_EQ(_scatter_sample(3, 5), (std::vector<size_t>{0, 1, 2}));
}

TEST(LineChart, MeansAtEachX) {
    Chart chart;
    // Two rows share x = 1, so the line has (2 + 4) / 2 = 3 there, and x = 2 keeps its single
    // value 5.
    chart.frame.set("y", doubles({2, 4, 5}));
    chart.frame.set("x", doubles({1, 1, 2}));
    const ChartPayload payload = chart.build("graph line y x");
    EXPECT_EQ(keys_of(payload), "kind series title xTitle yTitle table xColumn");
    EXPECT_EQ(json_of(payload, "series"),
              "[{\"name\": \"y\", \"x\": [1.0, 2.0], \"y\": [3.0, 5.0]}]");
    EXPECT_EQ(json_of(payload, "title"), "\"y by x\"");
    EXPECT_EQ(table_head(payload), "[\"series\", \"x\", \"y\"]");
    EXPECT_EQ(json(io::json::Value(table_rows(payload))), "[[\"y\", 1.0, 3.0], [\"y\", 2.0, 5.0]]");
    // Counts from zero in the table head above, where x stands after the series name.
    EXPECT_EQ(json_of(payload, "xColumn"), "1");

    chart.frame = Frame();
    // Rows arrive out of x order, and the last has no x. Line b is sorted to x = 2, 3 with y moved
    // along to 20, 30, and line a loses its second row.
    chart.frame.set("y", doubles({30, 10, 20, 7}));
    chart.frame.set("x", doubles({3, 1, 2, NA}));
    chart.frame.set("g", texts({"b", "a", "b", "a"}));
    EXPECT_EQ(json_of(chart.build("graph line y x, by(g)"), "series"),
              "[{\"name\": \"a\", \"x\": [1.0], \"y\": [10.0]}, {\"name\": \"b\", \"x\": [2.0, "
              "3.0], \"y\": [20.0, 30.0]}]");
}

TEST(LineChart, GroupLimitTableCapAndRefusals) {
    Chart chart;
    std::vector<double> x, y, g;
    // Nine groups of 200 rows, with y = group * k. An x occurs once within a group, so the mean at
    // each x is the value itself.
    for (int group = 1; group <= 9; ++group)
        for (int k = 0; k < 200; ++k) {
            x.push_back(k);
            y.push_back(group * k);
            g.push_back(group);
        }
    chart.frame.set("y", doubles(y));
    chart.frame.set("x", doubles(x));
    chart.frame.set("g", doubles(g));
    EXPECT_EQ(chart.refusal("graph line y x, by(g)"),
              "9 groups is more than the 8 colours a chart can tell apart; filter with `if`");
    chart.frame.set("g", doubles(std::vector<double>(g.begin(), g.end())));
    std::vector<double> eight = g;
    // Group 9 is merged into group 8, which brings the data to exactly the limit. Both have the
    // same x values, so the last line holds means of 8k and 9k and there are eight lines of 200
    // points.
    for (double& v : eight) v = std::min(v, 8.0);
    chart.frame.set("g", doubles(eight));
    const ChartPayload payload = chart.build("graph line y x, by(g)");
    EXPECT_EQ(get(payload, "series").array().size(), 8u);
    // 1,800 points; the first 400 rows are all of the first two lines.
    EXPECT_EQ(table_rows(payload).size(), 400u);
    // Row 399 is the last point of the second line: k = 199 and y = 2 * 199 = 398.
    EXPECT_EQ(json(table_rows(payload)[399]), "[\"2\", 199.0, 398.0]");

    chart.frame = Frame();
    // Each of the two rows lacks either y or x, so no pair is complete. Column a is complete,
    // which leaves the missing g as the reason in the second refusal.
    chart.frame.set("y", doubles({1, NA}));
    chart.frame.set("x", doubles({NA, 1}));
    chart.frame.set("g", doubles({NA, NA}));
    chart.frame.set("a", doubles({1, 2}));
    const std::pair<const char*, const char*> refusals[] = {
        {"graph line y x", "no observations to graph"},
        // Rows to draw, but none with a by() value.
        {"graph line a x, by(g)", "no observations to graph"},
        {"graph line y", "graph line takes two variables: y first, then x"},
    };
    for (const auto& [line, message] : refusals) EXPECT_EQ(chart.refusal(line), message) << line;
    chart.weights = std::vector<double>{1, 1};
    EXPECT_EQ(chart.refusal("graph line y x"), "graph line does not take a weight yet");
}

TEST(BoxChart, QuartilesWhiskersAndOutliers) {
    struct Case {
        std::vector<double> values;
        const char* box;
    };
    // Quartiles interpolate at position (n - 1) * p of the sorted values: for 1 to 10, q1 lies at
    // 2.25 and gives 3.25. The fences are 1.5 times q3 - q1 beyond the box, and a whisker ends at
    // the furthest value inside them. In the second case the upper fence is 4 + 1.5 * 2 = 7, so
    // the whisker stops at 4 and 100 is an outlier. A missing value is left out of n.
    const Case cases[] = {
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         "{\"name\": \"v\", \"n\": 10, \"q1\": 3.25, \"med\": 5.5, \"q3\": 7.75, \"lo\": 1.0, "
         "\"hi\": 10.0, \"out\": [], \"outTotal\": 0}"},
        {{100, 1, 4, 2, 3},
         "{\"name\": \"v\", \"n\": 5, \"q1\": 2.0, \"med\": 3.0, \"q3\": 4.0, \"lo\": 1.0, \"hi\": "
         "4.0, \"out\": [100.0], \"outTotal\": 1}"},
        {{7.5, NA},
         "{\"name\": \"v\", \"n\": 1, \"q1\": 7.5, \"med\": 7.5, \"q3\": 7.5, \"lo\": 7.5, \"hi\": "
         "7.5, \"out\": [], \"outTotal\": 0}"},
        // A value on a fence is inside: fences -1 and 7 here.
        {{-1, 2, 3, 4, 7, 2, 3, 4},
         "{\"name\": \"v\", \"n\": 8, \"q1\": 2.0, \"med\": 3.0, \"q3\": 4.0, \"lo\": -1.0, "
         "\"hi\": "
         "7.0, \"out\": [], \"outTotal\": 0}"},
    };
    for (const Case& c : cases) {
        Chart chart;
        chart.frame.set("v", doubles(c.values));
        const ChartPayload payload = chart.build("graph box v");
        EXPECT_EQ(json(get(payload, "groups").array()[0]), c.box);
    }
    Chart chart;
    chart.frame.set("v", doubles({1, 2, 3, 4, 100}));
    const ChartPayload payload = chart.build("graph box v");
    EXPECT_EQ(keys_of(payload), "kind groups title xTitle yTitle table");
    EXPECT_EQ(
        table_head(payload),
        "[\"group\", \"n\", \"lower whisker\", \"q1\", \"median\", \"q3\", \"upper whisker\"]");
    // n is written as text, so it shows without decimals beside the numbers. The outlier 100 has
    // no column; the upper whisker reads 4.
    EXPECT_EQ(json(io::json::Value(table_rows(payload))),
              "[[\"v\", \"5\", 1.0, 2.0, 3.0, 4.0, 4.0]]");
    EXPECT_EQ(json_of(payload, "xTitle"), "\"\"");
}

TEST(BoxChart, OutlierCap) {
    // 10 far below, 150 far above, 1,000 in the middle.
    std::vector<double> values;
    // The middle values run from 50 to 59, with q1 = 52 and q3 = 58. The fences are then 43 and
    // 67, so the 160 values added below are outliers.
    for (int i = 0; i < 1000; ++i) values.push_back(50.0 + (i % 10));
    for (int i = 0; i < 150; ++i) values.push_back(1000.0 + i);
    for (int i = 0; i < 10; ++i) values.push_back(-1000.0 - i);
    Chart chart;
    chart.frame.set("v", doubles(values));
    const ChartPayload payload = chart.build("graph box v");
    const auto& box = get(payload, "groups").array()[0].object();
    const auto& out = get(box, "out").array();
    // All ten low ones and the 90 highest, so the greatest (1149) is drawn.
    ASSERT_EQ(out.size(), 100u);
    EXPECT_EQ(json(out[0]), "-1009.0");
    EXPECT_EQ(json(out[9]), "-1000.0");
    // The 90 highest run from 1149 down to 1149 - 89 = 1060. The list is sorted upwards, so they
    // follow the ten low values.
    EXPECT_EQ(json(out[10]), "1060.0");
    EXPECT_EQ(json(out[99]), "1149.0");
    // Counts the outliers before the cap, so the chart can tell how many are not drawn.
    EXPECT_EQ(json(get(box, "outTotal")), "160");
    EXPECT_EQ(json(get(box, "outTotal")), "160");
}

TEST(BoxChart, GroupsInStoredOrder) {
    Chart chart;
    chart.frame.set("v", doubles({1, 2, 3, NA, 5, 6}));
    chart.frame.set("g", doubles({2, 1, 2, 3, NA, 1}));
    // The labels sort the other way round than the codes, so the result shows that codes decide
    // the order.
    chart.session.value_labels["g"] = {{1.0, "z"}, {2.0, "a"}};
    const ChartPayload payload = chart.build("graph box v, over(g)");
    // Group 3 has no value and the missing group is none: two boxes, z first.
    const auto& groups = get(payload, "groups").array();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(json(get(groups[0].object(), "name")), "\"z\"");
    // Group 1 holds 2 and 6, whose median is 4.
    EXPECT_EQ(json(get(groups[0].object(), "med")), "4.0");
    EXPECT_EQ(json(get(groups[1].object(), "name")), "\"a\"");
    EXPECT_EQ(json_of(payload, "title"), "\"v by g\"");
    EXPECT_EQ(json_of(payload, "xTitle"), "\"g\"");

    // Thirty groups with two values apiece. Boxes are not held to the eight groups that limit a
    // line chart.
    std::vector<double> many, codes;
    for (int i = 0; i < 60; ++i) {
        many.push_back(i);
        codes.push_back(i % 30);
    }
    chart.frame = Frame();
    chart.frame.set("v", doubles(many));
    chart.frame.set("g", doubles(codes));
    EXPECT_EQ(get(chart.build("graph box v, over(g)"), "groups").array().size(), 30u);

    chart.frame = Frame();
    // No row has both a value and a group, so v alone could be drawn but v over g cannot.
    chart.frame.set("v", doubles({1, NA}));
    chart.frame.set("g", doubles({NA, 1}));
    chart.frame.set("w", texts({"a", "b"}));
    const std::pair<const char*, const char*> refusals[] = {
        {"graph box v, over(g)", "no observations to graph"},
        {"graph box w", "w is text; destring it first"},
        {"graph box v g", "graph box takes one variable"},
    };
    for (const auto& [line, message] : refusals) EXPECT_EQ(chart.refusal(line), message) << line;
    chart.weights = std::vector<double>{1, 1};
    EXPECT_EQ(chart.refusal("graph box v"), "graph box does not take a weight yet");
}

// Shared data for the two-way charts. By state and sector, the cells are (1, Urban): 2; (1,
// Rural): 3, 5; (2, Urban): 1, 4; (2, missing): 7; (3, Urban): a missing value. There is no row
// for (2, Rural). Only sector has labels, so states show their codes.
void fill_two_way(Chart& chart) {
    chart.frame.set("v", doubles({1, 2, 3, 4, 5, NA, 7}));
    chart.frame.set("state", doubles({2, 1, 1, 2, 1, 3, 2}));
    chart.frame.set("sector", doubles({1, 1, 2, 1, 2, 1, NA}));
    chart.session.value_labels["sector"] = {{1.0, "Urban"}, {2.0, "Rural"}};
}

TEST(BarCharts, GroupedAndStacked) {
    Chart chart;
    fill_two_way(chart);
    const ChartPayload grouped = chart.build("graph groupbar v, over(state) by(sector)");
    EXPECT_EQ(keys_of(grouped), "kind categories series title xTitle yTitle table note noteParts");
    // State 3 has no number at all, which the note says; the missing sector is a group of its
    // own, last.
    EXPECT_EQ(json_of(grouped, "note"), "\"3 / Urban has no values of v, so it is left out.\"");
    EXPECT_EQ(json_of(grouped, "categories"), "[\"1\", \"2\"]");
    // The means are (1 + 4) / 2 = 2.5 for state 2, Urban and (3 + 5) / 2 = 4 for state 1, Rural.
    // An empty cell is null, which keeps each list in step with the categories.
    EXPECT_EQ(json_of(grouped, "series"),
              "[{\"name\": \"Urban\", \"values\": [2.0, 2.5]}, {\"name\": \"Rural\", \"values\": "
              "[4.0, null]}, {\"name\": \"missing\", \"values\": [null, 7.0]}]");
    EXPECT_EQ(json_of(grouped, "title"), "\"Mean of v by state and sector\"");
    EXPECT_EQ(json_of(grouped, "xTitle"), "\"state\"");
    EXPECT_EQ(json_of(grouped, "yTitle"), "\"mean(v)\"");
    EXPECT_EQ(table_head(grouped), "[\"state\", \"Urban\", \"Rural\", \"missing\"]");
    // An empty cell is a blank text here, where the series have null.
    EXPECT_EQ(json(io::json::Value(table_rows(grouped))),
              "[[\"1\", 2.0, 4.0, \"\"], [\"2\", 2.5, \"\", 7.0]]");

    const ChartPayload stacked = chart.build("graph stackbar v, over(state) by(sector)");
    EXPECT_EQ(json_of(stacked, "kind"), "\"stackbar\"");
    // Without a statistic, stacked bars use the sum and grouped bars the mean, since segments are
    // added on top of each other.
    EXPECT_EQ(json_of(stacked, "title"), "\"Sum of v by state and sector\"");
    EXPECT_EQ(json_of(stacked, "yTitle"), "\"sum(v)\"");
    // Nor is there a count of nothing: state 3 is left out of a count chart too.
    const ChartPayload counted = chart.build("graph stackbar (count) v, over(state) by(sector)");
    EXPECT_EQ(json_of(counted, "categories"), "[\"1\", \"2\"]");
    EXPECT_EQ(json_of(counted, "title"), "\"Count of v by state and sector\"");

    // The weight 3 falls on the single value in its cell, whose mean stays 2. The other Urban cell
    // has equal weights, so the expected numbers match the unweighted ones.
    chart.weights = std::vector<double>{1, 3, 1, 1, 1, 1, 1};
    EXPECT_EQ(json(get(get(chart.build("graph groupbar v, over(state) by(sector)"), "series")
                           .array()[0]
                           .object(),
                       "values")),
              "[2.0, 2.5]");
    EXPECT_EQ(chart.refusal("graph groupbar (median) v, over(state) by(sector)"),
              "a weight with statistic (median) is not supported yet -- only mean and sum are");
}

TEST(BarCharts, Refusals) {
    Chart chart;
    fill_two_way(chart);
    // The third line has over without parentheses, which counts as not given. Giving over()
    // without by() gets the same kind of message.
    const std::pair<const char*, const char*> refusals[] = {
        {"graph stackbar (mean) v, over(state) by(sector)",
         "stackbar adds its segments together, so (mean) would give a total that means nothing; "
         "use (sum) or (count), or groupbar to compare averages side by side"},
        {"graph groupbar v, over(state)",
         "graph groupbar needs over() for the axis and by() for the series"},
        {"graph stackbar v, by(sector) over",
         "graph stackbar needs over() for the axis and by() "
         "for the series"},
        {"graph heatmap v, over(state v) by(sector)", "over() takes one variable"},
        {"graph groupbar (sd) v, over(state) by(sector)", "statistic (sd) is not supported"},
        {"graph groupbar v state, over(state) by(sector)", "graph groupbar takes one variable"},
    };
    for (const auto& [line, message] : refusals) EXPECT_EQ(chart.refusal(line), message) << line;

    // The cell for state 1, Urban now sums to -2. The same data is fine side by side, which the
    // empty refusal for groupbar confirms.
    chart.frame.set("v", doubles({1, -2, 3, 4, 5, NA, 7}));
    EXPECT_EQ(chart.refusal("graph stackbar v, over(state) by(sector)"),
              "a stacked bar cannot show negative values; use groupbar");
    EXPECT_EQ(chart.refusal("graph groupbar v, over(state) by(sector)"), "");

    chart.frame.set("v", doubles({NA, NA, NA, NA, NA, NA, NA}));
    EXPECT_EQ(chart.refusal("graph groupbar v, over(state) by(sector)"),
              "no data to graph after applying if/in");

    Chart wide;
    std::vector<double> v, over, by;
    // Nine rows with nine different by values, so there are nine series although the axis has two
    // categories.
    for (int g = 0; g < 9; ++g) {
        v.push_back(g);
        over.push_back(g % 2);
        by.push_back(g);
    }
    wide.frame.set("v", doubles(v));
    wide.frame.set("o", doubles(over));
    wide.frame.set("b", doubles(by));
    EXPECT_EQ(wide.refusal("graph groupbar v, over(o) by(b)"),
              "9 series is more than the 8 colours a chart can tell apart; filter with `if`");
    // The eight-colour limit belongs to the bar charts; a heat map takes nine columns.
    EXPECT_EQ(get(wide.build("graph heatmap v, over(o) by(b)"), "cols").array().size(), 9u);
    by.back() = 7;
    // Changing the last value from 8 to 7 leaves eight series, the largest number that is
    // accepted.
    wide.frame.set("b", doubles(by));
    EXPECT_EQ(get(wide.build("graph stackbar v, over(o) by(b)"), "series").array().size(), 8u);
}

TEST(HeatMap, CellsRowByRowWithoutMissing) {
    Chart chart;
    fill_two_way(chart);
    // Takes the largest value per cell, so Rural in state 1 is 5 and Urban in state 2 is 4.
    const ChartPayload payload = chart.build("graph heatmap (max) v, over(state) by(sector)");
    EXPECT_EQ(keys_of(payload),
              "kind rows cols cells title xTitle yTitle valueTitle table note noteParts");
    EXPECT_EQ(json_of(payload, "rows"), "[\"1\", \"2\"]");
    EXPECT_EQ(json_of(payload, "cols"), "[\"Urban\", \"Rural\", \"missing\"]");
    // A cell is row index, column index and value. The pair [1, 1], state 2 and Rural, has no data
    // and is simply absent, unlike the null it gets in a bar series.
    EXPECT_EQ(json_of(payload, "cells"), "[[0, 0, 2.0], [0, 1, 5.0], [1, 0, 4.0], [1, 2, 7.0]]");
    EXPECT_EQ(json_of(payload, "title"), "\"Max of v by state and sector\"");
    // The by() variable runs along the bottom and over() up the side, whereas a bar chart has
    // over() along the bottom.
    EXPECT_EQ(json_of(payload, "xTitle"), "\"sector\"");
    EXPECT_EQ(json_of(payload, "yTitle"), "\"state\"");
    EXPECT_EQ(json_of(payload, "valueTitle"), "\"max(v)\"");
    EXPECT_EQ(table_head(payload), "[\"state\", \"sector\", \"max(v)\"]");
    // The table has one line per cell, in the same order as the cells.
    EXPECT_EQ(json(table_rows(payload)[3]), "[\"2\", \"missing\", 7.0]");
    EXPECT_EQ(json_of(chart.build("graph heatmap v, over(state) by(sector)"), "valueTitle"),
              "\"mean(v)\"");
}

TEST(PieChart, SlicesAndTheFold) {
    Chart chart;
    std::vector<double> codes;
    // Code c occurs 8 - c times, so the counts run from 7 down to 1 and add up to 28.
    for (int code = 1; code <= 7; ++code)
        for (int k = 0; k < 8 - code; ++k) codes.push_back(code);
    chart.frame.set("g", doubles(codes));
    chart.frame.set("v", doubles(std::vector<double>(codes.size(), 1.0)));
    const ChartPayload payload = chart.build("graph pie, over(g) donut");
    EXPECT_EQ(keys_of(payload), "kind slices total donut title xTitle yTitle table");
    // Seven categories are more than six slices, so the five largest stay and the remaining counts
    // 2 + 1 become one slice of 3. Its "other" flag tells it from a category of that name.
    EXPECT_EQ(json_of(payload, "slices"),
              "[{\"name\": \"1\", \"value\": 7.0}, {\"name\": \"2\", \"value\": 6.0}, {\"name\": "
              "\"3\", \"value\": 5.0}, {\"name\": \"4\", \"value\": 4.0}, {\"name\": \"5\", "
              "\"value\": 3.0}, {\"name\": \"Other\", \"value\": 3.0, \"other\": true}]");
    EXPECT_EQ(json_of(payload, "total"), "28.0");
    EXPECT_EQ(json_of(payload, "donut"), "true");
    EXPECT_EQ(json_of(payload, "title"), "\"count by g\"");
    EXPECT_EQ(json_of(payload, "xTitle"), "\"\"");
    EXPECT_EQ(json_of(payload, "yTitle"), "\"count\"");
    EXPECT_EQ(table_head(payload), "[\"g\", \"count\", \"share\"]");
    // The share is 7 / 28.
    EXPECT_EQ(json(table_rows(payload)[0]), "[\"1\", 7.0, \"25.0%\"]");
    // Given a variable but no statistic, a pie sums it; with no variable it counts rows.
    EXPECT_EQ(json_of(chart.build("graph pie v, over(g)"), "title"), "\"sum(v) by g\"");
    EXPECT_EQ(json_of(chart.build("graph pie (mean) v, over(g)"), "yTitle"), "\"mean(v)\"");
    EXPECT_EQ(json_of(chart.build("graph pie, over(g)"), "donut"), "false");

    // Six categories stay six; a category labelled Other is an ordinary slice.
    chart.frame = Frame();
    chart.frame.set("g", doubles({1, 2, 3, 4, 5, 6}));
    chart.frame.set("v", doubles({1, 1, 1, 1, 1, 1}));
    chart.session.value_labels["g"] = {{6.0, "Other"}};
    // The search for "true" looks for the flag of a folded slice. The text holds the slices alone,
    // so the donut setting cannot interfere.
    const std::string six = json_of(chart.build("graph pie v, over(g)"), "slices");
    EXPECT_EQ(six.find("true"), std::string::npos) << six;
    EXPECT_NE(six.find("\"Other\""), std::string::npos) << six;
}

TEST(PieChart, TiesZerosMissingAndWeights) {
    Chart chart;
    // Values per category 1..7: 9, 8, 7, 6, 5, 5, 1: categories 5 and 6 tie at the fifth place.
    chart.frame.set("g", doubles({1, 2, 3, 4, 5, 6, 7, 8}));
    // Category 5 wins the tie for the last separate place because it comes first. The fold then
    // takes 5 + 1 + 0 = 6 from categories 6, 7 and 8.
    chart.frame.set("v", doubles({9, 8, 7, 6, 5, 5, 1, 0}));
    const ChartPayload tie = chart.build("graph pie v, over(g)");
    const auto& slices = get(tie, "slices").array();
    ASSERT_EQ(slices.size(), 6u);
    EXPECT_EQ(json(get(slices[4].object(), "name")), "\"5\"");
    EXPECT_EQ(json(slices[5]), "{\"name\": \"Other\", \"value\": 6.0, \"other\": true}");

    chart.frame = Frame();
    chart.frame.set("g", doubles({1, 2, 3, NA}));
    chart.frame.set("v", doubles({1, 1, 1, 1}));
    // Rows without a category value make a slice of their own.
    const ChartPayload equal = chart.build("graph pie v, over(g)");
    EXPECT_EQ(get(equal, "slices").array().size(), 4u);
    EXPECT_EQ(json(table_rows(equal)[3]), "[\"missing\", 1.0, \"25.0%\"]");
    chart.frame.set("g", doubles({1, 2, 3, 3}));
    chart.frame.set("v", doubles({1, 1, 1, 0}));
    const ChartPayload thirds = chart.build("graph pie v, over(g)");
    // Category 3 sums to 1 + 0, so the share is one third, rounded to one decimal.
    EXPECT_EQ(json(table_rows(thirds)[2]), "[\"3\", 1.0, \"33.3%\"]");

    // Weighted counts: only present, positive weights count.
    chart.weights = std::vector<double>{2.5, NA, -1, 4};
    const ChartPayload weighted = chart.build("graph pie, over(g)");
    // Row weights are 2.5, missing, -1 and 4. Category 3 counts 4 and not 4 - 1 = 3, category 2
    // has nothing left and disappears, and the slices are ordered by size instead of code.
    EXPECT_EQ(json_of(weighted, "slices"),
              "[{\"name\": \"3\", \"value\": 4.0}, {\"name\": \"1\", \"value\": 2.5}]");
    EXPECT_EQ(chart.refusal("graph pie (median) v, over(g)"),
              "a weight with statistic (median) is not supported yet -- only mean and sum are");
    // The cases below are about the data and options, so they must run unweighted.
    chart.weights.reset();

    chart.frame.set("v", doubles({3, -1, 0, 2}));
    const std::pair<const char*, const char*> refusals[] = {
        {"graph pie v, over(g)", "a pie cannot show negative values"},
        {"graph pie v", "graph pie needs over(catvar)"},
        {"graph pie v, over", "graph pie needs over(catvar)"},
        {"graph pie v, over(g v)", "over() takes one variable"},
        {"graph pie v g, over(g)", "graph pie takes one variable"},
        {"graph pie (avg) v, over(g)", "statistic (avg) is not supported"},
    };
    for (const auto& [line, message] : refusals) EXPECT_EQ(chart.refusal(line), message) << line;
    // Zeros and missing values leave no slice with a size, and a share of a zero total could not
    // be computed.
    chart.frame.set("v", doubles({0, NA, 0, NA}));
    EXPECT_EQ(chart.refusal("graph pie v, over(g)"),
              "nothing to show: every category is zero or missing");
}

// The coefficient plot reads its numbers from the session's stored estimates, so it needs neither
// a frame nor weights. Used as it stands, with no estimates stored, it gives the refusal for a
// missing regression.
struct Plot {
    Session session;
    ChartPayload build(const std::string& line) {
        return build_coefplot(session, command_of(line));
    }
    std::string refusal(const std::string& line) {
        return error_of([&] { build(line); });
    }
};

struct PlotOf : Plot {
    explicit PlotOf(std::vector<CoefTerm> terms) {
        // The command name stored here comes back in the chart title, as in "Coefficients from
        // regress".
        session.coef_table = std::make_shared<CoefTable>(CoefTable{"regress", std::move(terms)});
    }
};

TEST(CoefficientPlot, TermsAndTheirSelection) {
    // A term is its name, coefficient, lower limit and upper limit. The constant is left out of
    // the plot unless the constant option asks for it.
    PlotOf plot({{"education", 0.5, 0.25, 0.75},
                 {"age", 0.6, 0.5, 0.7},
                 {"2.sector", -1.5, -2, -1},
                 {"_cons", 20, 18, 22}});
    const ChartPayload payload = plot.build("coefplot");
    EXPECT_EQ(keys_of(payload), "kind terms note title xTitle yTitle table");
    EXPECT_EQ(json_of(payload, "terms"),
              "[{\"name\": \"education\", \"b\": 0.5, \"lo\": 0.25, \"hi\": 0.75}, {\"name\": "
              "\"age\", \"b\": 0.6, \"lo\": 0.5, \"hi\": 0.7}, {\"name\": \"2.sector\", \"b\": "
              "-1.5, \"lo\": -2.0, \"hi\": -1.0}]");
    EXPECT_EQ(json_of(payload, "note"), "\"\"");
    EXPECT_EQ(json_of(payload, "title"), "\"Coefficients from regress, 95% confidence intervals\"");
    EXPECT_EQ(json_of(payload, "xTitle"), "\"Coefficient\"");
    EXPECT_EQ(json_of(payload, "yTitle"), "\"\"");
    EXPECT_EQ(table_head(payload), "[\"term\", \"coefficient\", \"lower\", \"upper\"]");
    EXPECT_EQ(json(table_rows(payload)[2]), "[\"2.sector\", -1.5, -2.0, -1.0]");

    // The order comes from the estimates, not from keep(), and a name given twice is shown once.
    // An unknown name in drop() is ignored, while empty parentheses or a bare drop filter nothing.
    // With both options, drop() removes terms from what keep() selected.
    const std::pair<const char*, const char*> selections[] = {
        {"coefplot, constant", "education age 2.sector _cons"},
        {"coefplot, keep(age education)", "education age"},
        {"coefplot, keep(age age)", "age"},
        {"coefplot, drop(age nosuch)", "education 2.sector"},
        {"coefplot, keep() drop", "education age 2.sector"},
        {"coefplot, constant keep(_cons age) drop(age)", "_cons"},
    };
    for (const auto& [line, names] : selections) {
        std::string shown;
        const ChartPayload payload = plot.build(line);
        for (const auto& term : get(payload, "terms").array())
            shown += (shown.empty() ? "" : " ") + get(term.object(), "name").string();
        EXPECT_EQ(shown, names) << line;
    }
    // Without the constant option _cons is not among the terms to choose from, so keep() reports
    // it as unknown. Age fails because names are matched by case.
    const std::pair<const char*, const char*> refusals[] = {
        {"coefplot, keep(_cons Age)",
         "keep(): no such term _cons, Age; the terms are education, age, 2.sector"},
        {"coefplot, drop(education age 2.sector)",
         "nothing left to plot; add `constant`, or loosen keep()/drop()"},
    };
    for (const auto& [line, message] : refusals) EXPECT_EQ(plot.refusal(line), message) << line;
    // The constant is the one term and is hidden by default, so there are estimates but nothing to
    // draw.
    EXPECT_EQ(PlotOf({{"_cons", 1, 0, 2}}).refusal("coefplot"),
              "nothing left to plot; add `constant`, or loosen keep()/drop()");
    EXPECT_EQ(Plot().refusal("coefplot"),
              "no estimates to plot; run regress, logit or a similar command first");
    // An empty table of terms is treated like no table at all.
    EXPECT_EQ(PlotOf({}).refusal("coefplot"),
              "no estimates to plot; run regress, logit or a similar command first");
}

// A term whose coefficient or limit is infinite or missing is refused by name, and only when
// it is among the terms plotted: drop() leaves it out.
TEST(CoefficientPlot, NonFiniteTermsAreRefused) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        CoefTerm term;
        const char* line;
        const char* message;  // empty: plotted
    };
    // One unusable limit is enough for a refusal. The coefficient is looked at before the limits,
    // so a term with nothing but missing values is reported for its coefficient. The last two
    // cases leave the term out, once by drop() and once by hiding the constant, and are therefore
    // plotted.
    const Case cases[] = {
        {{"x", 0.5, -inf, inf},
         "coefplot",
         "x has an infinite or missing confidence limit, which a chart cannot draw; drop(x) "
         "leaves it out"},
        {{"x", 0.5, 0.1, NA},
         "coefplot",
         "x has an infinite or missing confidence limit, which a chart cannot draw; drop(x) "
         "leaves it out"},
        {{"x", NA, NA, NA},
         "coefplot",
         "x has an infinite or missing coefficient, which a chart cannot draw; drop(x) leaves it "
         "out"},
        {{"_cons", 1, 0, inf},
         "coefplot, constant",
         "_cons has an infinite or missing confidence limit, which a chart cannot draw; "
         "drop(_cons) leaves it out"},
        {{"x", -inf, -inf, -inf}, "coefplot, drop(x)", ""},
        {{"_cons", 1, 0, inf}, "coefplot", ""},
    };
    for (const Case& c : cases) {
        // The finite age keeps the plot from being empty when x is dropped; without it, that case
        // would end in the refusal for nothing left to plot.
        PlotOf plot({{"age", 0.6, 0.5, 0.7}, c.term});
        EXPECT_EQ(plot.refusal(c.line), c.message) << c.line;
    }
}

TEST(CoefficientPlot, ScaleNote) {
    // Compared with printed JSON, so the quotes around the text are part of the expected value.
    const std::string note =
        "\"These coefficients are on very different scales, so the small ones are hard to read "
        "on one axis. Use keep() or drop() to plot a subset.\"";
    struct Case {
        std::vector<double> sizes;
        bool noted;
    };
    // The note depends on the largest absolute coefficient divided by the smallest that is not
    // zero. 20 / 0.5 = 40 gives a note, 30 / 1 does not, and 30.5 / 1 does, so a ratio of 30 is
    // still accepted. Zeros are skipped: 0, 0, 100 leaves one size to compare, while 2, 0, 100
    // gives 50.
    const Case cases[] = {
        {{0.5, 20}, true}, {{1, 30}, false},     {{-1, 30.5}, true},
        {{40}, false},     {{0, 0, 100}, false}, {{2, 0, 100}, true},
    };
    for (const Case& c : cases) {
        std::vector<CoefTerm> terms;
        // Terms get the distinct names t0, t1 and so on, and both limits equal the coefficient, so
        // they stay finite and add no other size to the comparison.
        for (double b : c.sizes) terms.push_back({"t" + std::to_string(terms.size()), b, b, b});
        EXPECT_EQ(json_of(PlotOf(terms).build("coefplot"), "note"), c.noted ? note : "\"\"")
            << c.sizes.size();
    }
}

}  // namespace
}  // namespace quobel::charts
