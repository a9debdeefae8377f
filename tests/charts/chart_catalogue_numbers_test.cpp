// The numbers of the dot, lollipop, dumbbell, pyramid, slope, bump, stacked-area and stream
// charts against pandas 1.5 (fixtures/make_catalogue_reference.py): groupby statistics with and
// without weights, missing categories as groups of their own, pivoted two-way tables and ranks,
// each command run through the catalogue's own builder table.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "../data/data_session.h"
#include "charts/rendering.h"
#include "io/json/json_parse.h"
#include "io/json/json_text.h"
#include "lang/command.h"

namespace quobel::charts {
namespace {

using io::json::Value;

// Searches the members in order and returns a reference into `object`, which must therefore
// outlive it. A key that is absent throws with its own name, so a payload lacking an expected key
// fails the test.
const Value& member(const Value& object, std::string_view key) {
    for (const auto& m : object.object())
        if (m.key == key) return m.value;
    throw std::out_of_range(std::string(key));
}

// JSON writes 3 and 3.0 as different types; both are read as a double here. A value of another
// type makes std::get throw.
double number_of(const Value& value) {
    return value.is_float() ? std::get<double>(value.data)
                            : static_cast<double>(std::get<int64_t>(value.data));
}

// Every key, item and number of `expected` is in `actual`: numbers within a relative 1e-12,
// whole numbers as whole numbers, texts equal.
void expect_within(const Value& expected, const Value& actual, const std::string& where) {
    // Walks both values together and builds `where` as a path such as .rows[0][2] for the failure
    // text. The walk follows the expected side, so extra keys in the actual object pass. An ASSERT
    // leaves just the current call, so siblings are still compared.
    if (expected.is_object()) {
        ASSERT_TRUE(actual.is_object()) << where;
        for (const auto& m : expected.object())
            expect_within(m.value, member(actual, m.key), where + "." + m.key);
    } else if (expected.is_array()) {
        ASSERT_TRUE(actual.is_array()) << where;
        // Arrays must match in length, unlike objects; the check also keeps the loop below from
        // reading past the shorter one.
        ASSERT_EQ(expected.array().size(), actual.array().size()) << where;
        for (size_t i = 0; i < expected.array().size(); ++i)
            expect_within(expected.array()[i], actual.array()[i],
                          where + "[" + std::to_string(i) + "]");
    } else if (expected.is_string()) {
        EXPECT_EQ(actual.string(), expected.string()) << where;
    } else if (expected.is_int()) {
        ASSERT_TRUE(actual.is_int()) << where;
        EXPECT_EQ(std::get<int64_t>(actual.data), std::get<int64_t>(expected.data)) << where;
    } else {
        ASSERT_TRUE(actual.is_float()) << where;
        const double want = number_of(expected);
        // The tolerance grows with the expected number but not below 1e-12: for 2500 it is 2.5e-9,
        // and for 0.001 it stays 1e-12, so values near zero are not held to an impossible
        // precision.
        EXPECT_NEAR(std::get<double>(actual.data), want, 1e-12 * std::max(1.0, std::fabs(want)))
            << where;
    }
}

// A null in the reference stands for a missing value and becomes NA in the column.
Column numbers_column(const Value& values) {
    std::vector<double> out;
    for (const Value& item : values.array())
        out.push_back(item.is_null() ? testing::NA : number_of(item));
    return testing::doubles(out);
}

TEST(CatalogueNumbers, BuildersAgreeWithPandas) {
    std::ifstream in(std::string(QUOBEL_TEST_DATA) + "/charts/fixtures/catalogue_reference.json");
    std::stringstream text;
    text << in.rdbuf();
    const Value all = io::json::parse(text.str());
    const Value& columns = member(all, "columns");

    Session session;
    Frame frame;
    frame.set("v", numbers_column(member(columns, "v")));
    frame.set("o", numbers_column(member(columns, "o")));
    std::vector<std::optional<std::string>> sides;
    for (const Value& side : member(columns, "b").array()) sides.push_back(side.string());
    frame.set("b", testing::texts(sides));
    // Kept as integers instead of going through number_of, because the column type affects how a
    // value is written as a label.
    std::vector<int64_t> steps;
    for (const Value& step : member(columns, "step").array())
        steps.push_back(std::get<int64_t>(step.data));
    frame.set("step", testing::ints(steps));
    std::vector<double> weights;
    for (const Value& weight : member(columns, "w").array()) weights.push_back(number_of(weight));

    const auto& cases = member(all, "cases").array();
    // With an empty list the loop would run zero times and the test would pass without checking a
    // thing.
    ASSERT_FALSE(cases.empty());
    for (const Value& c : cases) {
        const std::string line = member(c, "line").string();
        const Command command = *parse_command(line);
        const size_t blank = command.body.find(' ');
        const std::string kind = command.body.substr(0, blank);
        // A body with no blank is all kind and has no rest. The test for npos is needed because
        // npos + 1 wraps round to 0, and substr would then hand back the kind as the rest.
        const std::string rest = blank == std::string::npos ? "" : command.body.substr(blank + 1);
        const Weights chosen =
            std::get<bool>(member(c, "weighted").data) ? Weights(weights) : std::nullopt;
        const Builder* builder = builder_of(kind);
        ASSERT_NE(builder, nullptr) << line;
        // The builder gets the frame and the weights directly, without the row selection or title
        // overrides of the full command.
        const ChartPayload payload = (*builder)(session, command, rest, frame, chosen);
        expect_within(member(c, "expect"), Value(payload), line + (chosen ? " [weighted]" : ""));
    }
}

}  // namespace
}  // namespace quobel::charts
