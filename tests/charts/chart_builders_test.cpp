// The payload's table view, the shared chart helpers and the histogram, density and violin
// builders called directly with small frames.
#include <gtest/gtest.h>

#include <cmath>

#include "../data/data_session.h"
#include "charts/builders.h"
#include "charts/data_helpers.h"
#include "io/json/json_text.h"
#include "lang/command.h"
#include "payload_reading.h"

namespace quobel::charts {
namespace {

using testing::doubles;
using testing::ints;
using testing::NA;
using testing::texts;

// The parse result is dereferenced without a check, so a line passed here has to be one that
// parse_command accepts.
Command command_of(const std::string& line) {
    return *parse_command(line);
}

using testing::json;
using testing::json_of;

// The reference points into the payload's own table, so the payload must outlive it; a named
// payload is passed, not a temporary.
const io::json::Value& member_head(const ChartPayload& payload) {
    return get(get(payload, "table").object(), "head");
}

size_t table_rows(const ChartPayload& payload) {
    return get(get(payload, "table").object(), "rows").array().size();
}

// Returns the message of what `run` throws, or an empty text when it returns normally, so
// comparing with "" asserts success. Something not derived from std::exception passes through and
// fails the test.
std::string error_of(const std::function<void()>& run) {
    try {
        run();
    } catch (const std::exception& failure) {
        return failure.what();
    }
    return "";
}

// The integer 1500 comes out as the text "1500" while 0.003 stays a number, so a reader of the
// table can tell counts from measurements by type alone. Booleans and the empty cell become the
// texts True, False and None, and NaN is written as a bare word.
TEST(ChartPayloadTable, CellsAreNumbersOnlyForDoubles) {
    const auto view = _table({"a", "b", "c", "d", "e"},
                             {{int64_t{1500}, 0.003, std::string("Rural"), true, std::monostate{}},
                              {int64_t{-2}, std::nan(""), std::string(""), false, 1e300}});
    EXPECT_EQ(json(view),
              "{\"head\": [\"a\", \"b\", \"c\", \"d\", \"e\"], \"rows\": [[\"1500\", 0.003, "
              "\"Rural\", \"True\", \"None\"], [\"-2\", NaN, \"\", \"False\", 1e+300]]}");
    // A table without rows still carries both keys, so code that reads "rows" needs no special
    // case.
    EXPECT_EQ(json(_table({"x"}, {})), "{\"head\": [\"x\"], \"rows\": []}");
}

// A kind may be shortened and typed in either case: KDE gives kdensity. The shortening has to go
// far enough, as stackb finds stackbar while stack and sta find nothing.
TEST(ChartHelpers, ResolveKind) {
    const std::pair<const char*, const char*> cases[] = {
        {"hist", "histogram"},
        {"KDE", "kdensity"},
        {"stackb", "stackbar"},
        {"sta", ""},
        {"sc", ""},
        {"pie", "pie"},
        {"", ""},
        {"Histogram", "histogram"},
        {"stack", ""},
        {"str", "stream"},
        {"dum", "dumbbell"},
        {"bar", ""},
    };
    // value_or turns "no kind" into an empty text, which is how the table above writes a refused
    // word; the word is printed on failure because the loop shares one line.
    for (const auto& [word, kind] : cases) EXPECT_EQ(resolve_kind(word).value_or(""), kind) << word;
}

// The statistic is read from a leading pair of brackets, trimmed and put in lower case, and is
// mean when there are no brackets. The rest is trimmed at its ends but keeps inner blanks, so "  (
// Mean ) a b  " gives mean and "a b".
TEST(ChartHelpers, SplitStatistic) {
    EXPECT_EQ(_split_statistic("(sum) mpce", {}),
              std::make_pair(std::string("sum"), std::string("mpce")));
    EXPECT_EQ(_split_statistic("mpce", {}),
              std::make_pair(std::string("mean"), std::string("mpce")));
    // The statistic may stand alone, leaving the variable empty; the split itself does not refuse
    // that.
    EXPECT_EQ(_split_statistic("(count)", {}),
              std::make_pair(std::string("count"), std::string("")));
    EXPECT_EQ(_split_statistic("  ( Mean ) a b  ", {}),
              std::make_pair(std::string("mean"), std::string("a b")));
    // An empty pair of brackets is an unknown statistic, not a request for the default mean. The
    // message quotes the name after lower-casing, so (SD) is reported as (sd).
    EXPECT_EQ(error_of([] { _split_statistic("() x", {}); }), "statistic () is not supported");
    EXPECT_EQ(error_of([] { _split_statistic("(SD) x", {}); }), "statistic (sd) is not supported");
    EXPECT_EQ(error_of([] { _split_statistic("(sum x", {}); }), "unclosed ( in the statistic");
}

// The same floats print differently with and without value labels. In g, which has labels, the
// unlabelled 3.0 keeps its decimal; in h, which has none, the whole numbers lose it and become
// "1", "2" and "3". A missing value reads "missing" in both.
TEST(ChartHelpers, LabelsAndPlainTexts) {
    Session session;
    session.value_labels["g"] = {{1.0, "one"}, {2.0, "two"}};
    const Column floats = doubles({1.0, 2.0, 3.0, NA});
    const std::vector<std::string> labelled = _labels(session, "g", floats);
    EXPECT_EQ(labelled, (std::vector<std::string>{"one", "two", "3.0", "missing"}));
    const std::vector<std::string> plain = _labels(session, "h", floats);
    EXPECT_EQ(plain, (std::vector<std::string>{"1", "2", "3", "missing"}));
    EXPECT_EQ(_labels(session, "h", doubles({2.5, -2.0, INFINITY})),
              (std::vector<std::string>{"2.5", "-2", "inf"}));
    // Labels are keyed by doubles, yet the integer 1 finds the label of 1.0. An unlabelled integer
    // prints without a decimal, unlike the unlabelled float above.
    EXPECT_EQ(_labels(session, "g", ints({1, 7})), (std::vector<std::string>{"one", "7"}));
    EXPECT_EQ(_labels(session, "h", texts({"Rural", std::nullopt})),
              (std::vector<std::string>{"Rural", "missing"}));
}

TEST(ChartHelpers, OptionVariableAndWeights) {
    const std::vector<std::string> columns = {"x", "g", "h"};
    // A bare `over` and an empty `over()` both count as the option not being given, so neither is
    // an error here; two names inside the brackets are.
    EXPECT_FALSE(_option_variable(command_of("graph box x, over"), "over", columns));
    EXPECT_FALSE(_option_variable(command_of("graph box x, over()"), "over", columns));
    EXPECT_EQ(*_option_variable(command_of("graph box x, over(g)"), "over", columns), "g");
    EXPECT_EQ(
        error_of([&] { _option_variable(command_of("graph box x, over(g h)"), "over", columns); }),
        "over() takes one variable");
    // Too many variables and none at all share one message, with the chart's name put in by the
    // caller's last argument.
    EXPECT_EQ(error_of([&] { _one_variable("x g", columns, "box"); }),
              "graph box takes one variable");
    EXPECT_EQ(error_of([&] { _one_variable("", columns, "box"); }), "graph box takes one variable");
    // A weight is refused for being there, whatever its values; std::nullopt is the one way to say
    // that no weight was given.
    EXPECT_EQ(error_of([] { _no_weights(std::vector<double>{1.0}, "pie"); }),
              "graph pie does not take a weight yet");
    EXPECT_EQ(error_of([] { _no_weights(std::nullopt, "pie"); }), "");
}

TEST(ChartHelpers, AggregateBy) {
    Frame frame;
    // Six rows in unsorted groups: key 1 holds 1 and 3, key 2 holds 4 and a missing value, the
    // missing key holds 5, and key 3 has nothing but a missing value. The mean of group 1 is
    // therefore 2 and its sum 4.
    frame.set("k", doubles({2, 1, NA, 2, 1, 3}));
    frame.set("v", doubles({4, 1, 5, NA, 3, NA}));
    struct Case {
        const char* statistic;
        Weights weights;
        const char* keys;
        const char* values;
        const char* empty;  // the groups left out for want of a value
    };
    // Group 3 has no value: no statistic draws it, a sum or count of nothing included.
    const Case cases[] = {
        {"mean", std::nullopt, "float64 1.0 2.0 NA", "[2.0, 4.0, 5.0]", "float64 3.0"},
        {"count", std::nullopt, "float64 1.0 2.0 NA", "[2.0, 1.0, 1.0]", "float64 3.0"},
        {"sum", std::nullopt, "float64 1.0 2.0 NA", "[4.0, 4.0, 5.0]", "float64 3.0"},
        {"median", std::nullopt, "float64 1.0 2.0 NA", "[2.0, 4.0, 5.0]", "float64 3.0"},
        {"max", std::nullopt, "float64 1.0 2.0 NA", "[3.0, 4.0, 5.0]", "float64 3.0"},
        // A weight that is missing, zero or negative leaves its row out.
        {"sum", std::vector<double>{2, 1, NA, 1, 0, 1}, "float64 1.0 2.0", "[1.0, 8.0]",
         "float64 3.0 NA"},
        {"mean", std::vector<double>{2, 1, NA, 1, -1, 1}, "float64 1.0 2.0", "[1.0, 4.0]",
         "float64 3.0 NA"},
    };
    // Weighted sums multiply before adding: group 2 gives 2 * 4 = 8, and group 1 gives 1 * 1 = 1
    // because its second row has weight 0. The missing key's one row has a missing weight, so that
    // group moves from the results to the empty groups.
    for (const Case& c : cases) {
        const GroupValues result = aggregate_by(frame, {"k"}, "v", c.statistic, c.weights);
        // The keys come back in ascending order with the missing key last, whatever order the rows
        // had, and the values stand in that same order. The left-out groups are returned too, so a
        // caller can name them.
        EXPECT_EQ(testing::shown(result.keys.column("k")), c.keys) << c.statistic;
        EXPECT_EQ(json(doubles_value(result.values)), c.values) << c.statistic;
        EXPECT_EQ(testing::shown(result.empty.column("k")), c.empty) << c.statistic;
    }
    // Six weights of 1.0 would not change a median, but they are refused all the same: the check
    // looks at whether a weight is present, not at its effect.
    EXPECT_EQ(
        error_of([&] { aggregate_by(frame, {"k"}, "v", "median", std::vector<double>(6, 1.0)); }),
        "a weight with statistic (median) is not supported yet -- only mean and sum are");
}

TEST(Histogram, EdgeCases) {
    Session session;
    struct Case {
        std::vector<double> values;
        Weights weights;
        const char* line;
        const char* bins;
    };
    // A single value 5 has no range, so the axis is widened by 0.5 on both sides and cut into two
    // bins. The value lies on the inner edge and counts in the upper bin, whose density is 1 / 0.5
    // = 2. The last bin also takes its upper edge: with 0 to 3 in three bins, both 2 and 3 fall in
    // the last one. When percent and frequency are both given, frequency wins.
    const Case cases[] = {
        {{5}, std::nullopt, "graph histogram x", "[[4.5, 5.0, 0.0], [5.0, 5.5, 2.0]]"},
        {{5}, std::nullopt, "graph histogram x, frequency", "[[4.5, 5.0, 0.0], [5.0, 5.5, 1.0]]"},
        {{5}, std::nullopt, "graph histogram x, percent", "[[4.5, 5.0, 0.0], [5.0, 5.5, 100.0]]"},
        {{5}, std::nullopt, "graph histogram x, fraction", "[[4.5, 5.0, 0.0], [5.0, 5.5, 1.0]]"},
        {{2, 4, 6}, std::nullopt, "graph histogram x, bin(1)", "[[2.0, 6.0, 0.25]]"},
        {{0, 1, 2, 3},
         std::nullopt,
         "graph histogram x, bin(3) frequency",
         "[[0.0, 1.0, 1.0], [1.0, 2.0, 1.0], [2.0, 3.0, 2.0]]"},
        {{0, 1, 2, 3},
         std::nullopt,
         "graph histogram x, bin( 3 ) percent frequency",
         "[[0.0, 1.0, 1.0], [1.0, 2.0, 1.0], [2.0, 3.0, 2.0]]"},
        {{0, 10},
         std::vector<double>{2, 3},
         "graph histogram x, frequency",
         "[[0.0, 5.0, 2.0], [5.0, 10.0, 3.0]]"},
        {{0, 10, 4},
         std::vector<double>{2, 3, 0},
         "graph histogram x, frequency",
         "[[0.0, 5.0, 2.0], [5.0, 10.0, 3.0]]"},
        {{0, 10, NA},
         std::nullopt,
         "graph histogram x, bin",
         "[[0.0, 5.0, 0.1], [5.0, 10.0, 0.1]]"},
    };
    // A weighted frequency is the sum of the weights in a bin, 2 and 3 here, not a count of rows.
    // The row with weight 0 is left out, and a bare `bin` falls back to the default number of
    // bins: two values over a width of 5 give 1 / 2 / 5 = 0.1.
    for (const Case& c : cases) {
        Frame frame;
        frame.set("x", doubles(c.values));
        const Command command = command_of(c.line);
        const ChartPayload payload = build_histogram(session, command, "x", frame, c.weights);
        EXPECT_EQ(json_of(payload, "bins"), c.bins) << c.line;
    }
    Frame frame;
    frame.set("x", doubles({1, 2, 3}));
    const ChartPayload payload = build_histogram(session, command_of("graph histogram x, percent"),
                                                 "x", frame, std::nullopt);
    // The first 60 characters reach exactly to the end of the first bin's height, which pins the
    // order of the keys as well. Of 1, 2 and 3 just the 1 lies below the edge at 2, hence one
    // third.
    EXPECT_EQ(json(io::json::Value(payload)).substr(0, 60),
              "{\"kind\": \"histogram\", \"bins\": [[1.0, 2.0, 33.333333333333336");
    EXPECT_EQ(json_of(payload, "title"), "\"Distribution of x\"");
    EXPECT_EQ(json_of(payload, "yTitle"), "\"Percent\"");
    // The last column is headed with the y title, so a change of scale has to reach the axis and
    // the table together.
    EXPECT_EQ(json(member_head(payload)), "[\"x from\", \"to\", \"Percent\"]");
}

TEST(Histogram, Refusals) {
    Session session;
    struct Case {
        std::vector<double> values;
        Weights weights;
        const char* line;
        const char* message;
    };
    // One message covers all the bad bin counts: zero, negative, fractional, above the limit and
    // not a number.
    const char* bins = "bin() takes a whole number from 1 to 1,000";
    // Weights of 0 and -1 leave no usable row, which ends in the same message as a column of
    // missing values. An infinite value is refused outright and not dropped, since it would leave
    // no finite width to divide into bins.
    const Case cases[] = {
        {{NA, NA}, std::nullopt, "graph histogram x", "no observations to graph"},
        {{1, 2}, std::vector<double>{0, -1}, "graph histogram x", "no observations to graph"},
        {{1, 2}, std::nullopt, "graph histogram x, bin(0)", bins},
        {{1, 2}, std::nullopt, "graph histogram x, bin(1001)", bins},
        {{1, 2}, std::nullopt, "graph histogram x, bin(2.5)", bins},
        {{1, 2}, std::nullopt, "graph histogram x, bin(-3)", bins},
        {{1, 2}, std::nullopt, "graph histogram x, bin(ten)", bins},
        {{1, INFINITY},
         std::nullopt,
         "graph histogram x",
         "x has infinite values, which a histogram cannot bin"},
    };
    for (const Case& c : cases) {
        Frame frame;
        frame.set("x", doubles(c.values));
        const Command command = command_of(c.line);
        EXPECT_EQ(error_of([&] { build_histogram(session, command, "x", frame, c.weights); }),
                  c.message)
            << c.line;
    }
    // A text column is refused by the builder itself, with advice on how to convert it.
    Frame words;
    words.set("w", texts({"a", "b"}));
    EXPECT_EQ(error_of([&] {
                  build_histogram(session, command_of("graph histogram w"), "w", words,
                                  std::nullopt);
              }),
              "w is text; destring it first");
    // The upper limit of 1,000 is itself allowed. All 5,000 values are equal and share one bin, so
    // 999 bins are empty, and the table must still list them.
    Frame many;
    many.set("x", doubles(std::vector<double>(5000, 1.0)));
    const ChartPayload payload = build_histogram(
        session, command_of("graph histogram x, bin(1000)"), "x", many, std::nullopt);
    EXPECT_EQ(table_rows(payload), 1000u);
}

// Thirty rows fall in turn into groups 3, 1 and 2, ten in each, followed by a row with x = 100 and
// a missing group. Row 1 belongs to group 1, which the violin test relies on when it changes one
// weight.
Frame grouped() {
    Frame frame;
    std::vector<double> x, g;
    for (int i = 0; i < 30; ++i) {
        x.push_back(i * 0.7 + (i % 3));
        g.push_back(i % 3 == 0 ? 3 : (i % 3 == 1 ? 1 : 2));
    }
    x.push_back(100);
    g.push_back(NA);
    frame.set("x", doubles(x));
    frame.set("g", doubles(g));
    return frame;
}

// A curve is drawn from 200 points but shown in the table as 25 rows, so three curves give 75
// rows. Without by(), the single curve bears the variable's name.
TEST(DensityCharts, KdensityPayload) {
    Session session;
    const Frame frame = grouped();
    ChartPayload one =
        build_kdensity(session, command_of("graph kdensity x"), "x", frame, std::nullopt);
    EXPECT_EQ(json_of(one, "kind"), "\"kdensity\"");
    EXPECT_EQ(get(one, "series").array().size(), 1u);
    EXPECT_EQ(json(get(get(one, "series").array()[0].object(), "name")), "\"x\"");
    EXPECT_EQ(get(get(one, "series").array()[0].object(), "x").array().size(), 200u);
    EXPECT_EQ(table_rows(one), 25u);
    EXPECT_EQ(json(member_head(one)), "[\"series\", \"x\", \"density\"]");
    EXPECT_EQ(json_of(one, "title"), "\"Kernel density of x\"");

    session.value_labels["g"] = {{1.0, "low"}, {3.0, "high"}};
    // The curves follow the order of the group values and not of their labels: low is 1, high is
    // 3, and the unlabelled 2 between them keeps its float form. The row whose group is missing
    // gets no curve.
    ChartPayload by = build_kdensity(session, command_of("graph kdensity x, by(g) bwidth(2)"), "x",
                                     frame, std::nullopt);
    const auto& series = get(by, "series").array();
    ASSERT_EQ(series.size(), 3u);
    EXPECT_EQ(json(get(series[0].object(), "name")), "\"low\"");
    EXPECT_EQ(json(get(series[1].object(), "name")), "\"2.0\"");
    EXPECT_EQ(json(get(series[2].object(), "name")), "\"high\"");
    EXPECT_EQ(table_rows(by), 75u);
    EXPECT_EQ(json_of(by, "bandwidth"), "2.0");
    // Zero and a word that is not a number fail alike, before a kernel of no width could be used.
    EXPECT_EQ(error_of([&] {
                  build_kdensity(session, command_of("graph kdensity x, bwidth(0)"), "x", frame,
                                 std::nullopt);
              }),
              "bwidth() takes a positive number");
    EXPECT_EQ(error_of([&] {
                  build_kdensity(session, command_of("graph kdensity x, bwidth(wide)"), "x", frame,
                                 std::nullopt);
              }),
              "bwidth() takes a positive number");
}

TEST(DensityCharts, GroupLimitsAndTooFewValues) {
    Session session;
    // Groups 1 and 2 get one value each and groups 3 to 9 get two. One value has no spread to
    // estimate a density from, so the colour limit of 8 has to be applied after such groups are
    // dropped; counting all nine would refuse this chart.
    Frame nine;
    std::vector<double> x, g;
    for (int group = 1; group <= 9; ++group)
        for (int k = 0; k < (group <= 2 ? 1 : 2); ++k) {
            x.push_back(group + k * 0.5);
            g.push_back(group);
        }
    nine.set("x", doubles(x));
    nine.set("g", doubles(g));
    // Two of the nine groups have a single value: seven curves, no message.
    EXPECT_EQ(
        get(build_kdensity(session, command_of("graph kdensity x, by(g)"), "x", nine, std::nullopt),
            "series")
            .array()
            .size(),
        7u);
    // Here all nine groups have two values, so none drops out and the count is one above the
    // limit.
    Frame full;
    std::vector<double> fx, fg;
    for (int group = 1; group <= 9; ++group)
        for (int k = 0; k < 2; ++k) {
            fx.push_back(group + k);
            fg.push_back(group);
        }
    full.set("x", doubles(fx));
    full.set("g", doubles(fg));
    EXPECT_EQ(error_of([&] {
                  build_kdensity(session, command_of("graph kdensity x, by(g)"), "x", full,
                                 std::nullopt);
              }),
              "9 groups is more than the 8 colours a chart can tell apart; filter with `if`");
    // Violins share one colour: nine stand side by side, and the limit is their width.
    EXPECT_EQ(
        get(build_violin(session, command_of("graph violin x, over(g)"), "x", full, std::nullopt),
            "groups")
            .array()
            .size(),
        9u);
    // One group more than MAX_VIOLINS allows. The data follow the constant, but the expected
    // message spells out 61 and 60, so changing the constant means changing that text too.
    Frame many;
    std::vector<double> mx, mg;
    for (int group = 1; group <= MAX_VIOLINS + 1; ++group)
        for (int k = 0; k < 2; ++k) {
            mx.push_back(group + k);
            mg.push_back(group);
        }
    many.set("x", doubles(mx));
    many.set("g", doubles(mg));
    EXPECT_EQ(error_of([&] {
                  build_violin(session, command_of("graph violin x, over(g)"), "x", many,
                               std::nullopt);
              }),
              "61 groups are more violins than fit side by side (60); filter with `if`");
    // The missing value does not count, which leaves a single observation; without groups that is
    // an error and not a curve quietly left out.
    Frame single;
    single.set("x", doubles({1, NA}));
    EXPECT_EQ(error_of([&] {
                  build_kdensity(session, command_of("graph kdensity x"), "x", single,
                                 std::nullopt);
              }),
              "not enough observations to estimate a density");
}

TEST(DensityCharts, ViolinPayload) {
    Session session;
    const Frame frame = grouped();
    // A violin splits by over() and not by by(): with by(g) the rows stay in one group, the title
    // is the plain variable and the x axis has no title.
    const ChartPayload all =
        build_violin(session, command_of("graph violin x, by(g)"), "x", frame, std::nullopt);
    EXPECT_EQ(get(all, "groups").array().size(), 1u);
    EXPECT_EQ(json_of(all, "title"), "\"x\"");
    EXPECT_EQ(json_of(all, "xTitle"), "\"\"");
    const ChartPayload over =
        build_violin(session, command_of("graph violin x, over(g)"), "x", frame, std::nullopt);
    EXPECT_EQ(json_of(over, "title"), "\"x by g\"");
    EXPECT_EQ(json_of(over, "yTitle"), "\"x\"");
    // The first violin is group 1, the lowest value of g, with its ten rows.
    const auto& first = get(over, "groups").array()[0].object();
    EXPECT_EQ(json(get(first, "n")), "10");
    // In the table the count is text and the median a number.
    const auto& row = get(get(over, "table").object(), "rows").array()[0].array();
    EXPECT_TRUE(row[1].is_string());
    EXPECT_TRUE(row[2].is_float());
    // Weights change the densities, not n or the median.
    std::vector<double> weights(frame.nrows(), 1.0);
    // Row 1 is in group 1, so the heavier weight lands in the first violin, the one compared
    // below; a row of another group would leave its densities unchanged.
    weights[1] = 5.0;
    const ChartPayload weighted =
        build_violin(session, command_of("graph violin x, over(g)"), "x", frame, weights);
    const auto& wfirst = get(weighted, "groups").array()[0].object();
    EXPECT_EQ(json(get(wfirst, "n")), "10");
    EXPECT_EQ(json(get(wfirst, "median")), json(get(first, "median")));
    // The points at which the density is taken do not depend on the weights, so the two curves can
    // be compared point by point and differ in height alone.
    EXPECT_EQ(json(get(wfirst, "x")), json(get(first, "x")));
    EXPECT_NE(json(get(wfirst, "y")), json(get(first, "y")));
}

}  // namespace
}  // namespace quobel::charts
