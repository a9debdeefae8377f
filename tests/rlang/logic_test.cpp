// R's missing-value rules on R-mode values: logical conversion, three-valued logic,
// comparisons with NA, the missing test, the row filter, frames and numbers.
#include "rlang/logic.h"

#include <gtest/gtest.h>

#include <sstream>

#include "../text/fixture_table.h"
#include "core/errors.h"
#include "fixture_cells.h"
#include "rlang/rerror.h"
#include "value_text.h"

namespace quobel::rlang {
namespace {

using testing::floats;
using testing::ints;
using testing::texts;
using testing::unescaped;
using testing::value_text;

// A logical vector from "T", "F" and "N" (NA).
Vector truth(std::string_view pattern) {
    // Values and missing flags grow in step, one byte per character. "T" stores 1, while "F" and
    // "N" both store 0, so "N" is told from "F" by its flag alone: "TN" gives values {1, 0} and
    // flags {0, 1}.
    std::vector<uint8_t> values, na;
    for (char c : pattern) {
        values.push_back(c == 'T');
        na.push_back(c == 'N');
    }
    return Vector::nullable(Column::bools(std::move(values)), std::move(na));
}

// The value, or the failure as its kind and message.
template <class F>
std::string outcome(F f) {
    // An RError is matched first and gets a fixed prefix; the second handler takes its prefix from
    // type_name(). Turning failures into text lets one EXPECT_EQ cover results and refusals alike.
    // An exception of another type passes through and fails the test.
    try {
        return value_text(f());
    } catch (const RError& e) {
        return std::string("RError: ") + e.what();
    } catch (const Error& e) {
        return std::string(e.type_name()) + ": " + e.what();
    }
}

// NA stands for an unknown TRUE or FALSE, so the answer is known when the other side settles it:
// FALSE settles an "and", TRUE settles an "or". In the remaining pairs with NA the result stays
// NA.
TEST(RLogic, KleeneTables) {
    // Every pair of TRUE, FALSE and NA, as two vectors of nine elements.
    const Vector left = truth("TTTFFFNNN"), right = truth("TFNTFNTFN");
    // The strings pair by position. The third pair is TRUE with NA, which stays NA; the sixth is
    // FALSE with NA, which is FALSE whatever the NA hides.
    EXPECT_EQ(value_text(logical_and(left, right)),
              "boolean[True, False, NA, False, False, False, NA, False, NA]");
    // The same pairs turn round here: the third, TRUE with NA, is TRUE, and the sixth, FALSE with
    // NA, is NA.
    EXPECT_EQ(value_text(logical_or(left, right)),
              "boolean[True, True, True, True, False, NA, True, NA, NA]");
    EXPECT_EQ(value_text(logical_not(truth("TFN"))), "boolean[False, True, NA]");
    // Single values and the missing marker are one-element vectors and pair with anything.
    EXPECT_EQ(value_text(logical_and(Missing{}, false)), "boolean[False]");
    EXPECT_EQ(value_text(logical_or(Missing{}, true)), "boolean[True]");
    EXPECT_EQ(value_text(logical_not(Missing{})), "boolean[NA]");
    EXPECT_EQ(value_text(logical_and(truth("TFN"), true)), "boolean[True, False, NA]");
    // The one-element side is stretched whichever side it is on; here the left TRUE is paired with
    // three FALSE values.
    EXPECT_EQ(value_text(logical_or(truth("T"), truth("FFF"))), "boolean[True, True, True]");
    // Stretching stops at length one, so 2 against 3 is an error, and the message gives the left
    // length first.
    EXPECT_EQ(outcome([] { return logical_and(truth("TF"), truth("TFT")); }),
              "RError: cannot pair a vector of length 2 with one of length 3");
    // Numbers 0 and 1 are logical values; other numbers and texts are not.
    EXPECT_EQ(value_text(logical_and(ints({1, 0}), floats({1, kNaN}))), "boolean[True, False]");
    EXPECT_EQ(outcome([] { return logical_not(int64_t{2}); }),
              "RError: a logical value (TRUE, FALSE or NA) is needed here, not 2");
}

// The optional second argument is a vector that sets the length of the result. Results have the
// kind "boolean", which can hold NA, even where no element is missing.
TEST(RLogic, LogicalConversion) {
    EXPECT_EQ(value_text(logical(floats({0, 1, kNaN}))), "boolean[False, True, NA]");
    EXPECT_EQ(value_text(logical(Vector(Column::bools({1, 0})))), "boolean[True, False]");
    EXPECT_EQ(value_text(logical(Missing{})), "boolean[NA]");
    EXPECT_EQ(value_text(logical(true)), "boolean[True]");
    EXPECT_EQ(value_text(logical(kNaN)), "boolean[NA]");
    const Vector three = ints({5, 6, 7});
    // A single value is repeated to the length of the second argument, so one FALSE becomes three.
    EXPECT_EQ(value_text(logical(false, &three)), "boolean[False, False, False]");
    // List elements are converted one by one, so a logical, a number and a missing marker can
    // stand side by side.
    EXPECT_EQ(value_text(logical(List{{true, int64_t{0}, Missing{}}})), "boolean[True, False, NA]");
    EXPECT_EQ(value_text(logical(List{{true, false, true}}, &three)), "boolean[True, False, True]");
    // A list of two is not repeated to fill three places. The length asked for comes first in the
    // message, then the length of the list.
    EXPECT_EQ(outcome([&] {
                  return logical(List{{true, false}}, &three);
              }),
              "RError: cannot pair a vector of length 3 with one of length 2");
    // Each entry holds a value and the words the message uses for it. A one-element vector is
    // named by its element, so texts({"TRUE"}) and "TRUE" read alike, and text is refused even
    // when it spells a logical value.
    const std::pair<Value, std::string> refused[] = {
        {floats({2}), "2"},
        {texts({"TRUE"}), "the text \"TRUE\""},
        {"TRUE", "the text \"TRUE\""},
        {int64_t{-1}, "-1"},
        {std::make_shared<const Frame>(), "a data frame or a list"},
    };
    for (const auto& [bad, shown] : refused) {
        EXPECT_EQ(outcome([&] { return logical(bad); }),
                  "RError: a logical value (TRUE, FALSE or NA) is needed here, not " + shown);
    }
}

TEST(RLogic, ComparisonsAreNAWhereASideIsMissing) {
    // The field expected holds either the printed result or the text of the RError, because
    // outcome() turns both into a string.
    struct Case {
        std::string op;
        Value left, right;
        std::string expected;
    };
    const Vector x = floats({1, kNaN, 5});
    const Vector names = texts({"a", std::nullopt, "b"});
    // The large integers are 2^53 + 1 and 2^53. As doubles they would round to the same number, so
    // the False row needs integers compared as integers. NaN against NaN gives NA, not the False
    // of plain floating point. An empty vector against a single value gives an empty result, since
    // the single value follows the vector's length, and a one-element vector is stretched from
    // either side.
    const std::vector<Case> cases = {
        {">", x, int64_t{3}, "boolean[False, NA, True]"},
        {"<=", int64_t{3}, x, "boolean[False, NA, True]"},
        {"==", x, Missing{}, "boolean[NA, NA, NA]"},
        {"!=", x, Missing{}, "boolean[NA, NA, NA]"},
        {">", int64_t{3}, Missing{}, "boolean[NA]"},
        {"<", Missing{}, "a", "boolean[NA]"},
        {"==", Missing{}, Missing{}, "boolean[NA]"},
        {"<", int64_t{1}, int64_t{2}, "boolean[True]"},
        {">=", 2.5, int64_t{2}, "boolean[True]"},
        {"==", kNaN, kNaN, "boolean[NA]"},
        {"!=", kNaN, 1.0, "boolean[NA]"},
        {"==", true, int64_t{1}, "boolean[True]"},
        {"==", x, x, "boolean[True, NA, True]"},
        {"<", ints({1, 2, 3}), floats({1.5, 1.5, kNaN}), "boolean[True, False, NA]"},
        {"==", ints({9007199254740993}), int64_t{9007199254740992}, "boolean[False]"},
        {"==", names, "a", "boolean[True, NA, False]"},
        {"<", names, "b", "boolean[True, NA, False]"},
        {"==", Vector(Column::bools({1, 0})), true, "boolean[True, False]"},
        {"==", truth("TN"), truth("TT"), "boolean[True, NA]"},
        {"==", List{{int64_t{1}, int64_t{2}, Missing{}}}, ints({1, 3, 3}),
         "boolean[True, False, NA]"},
        {"==", ints({1}), ints({1, 2, 1}), "boolean[True, False, True]"},
        {"==", ints({}), int64_t{1}, "boolean[]"},
        // Text against number is refused, equal or ordered (the evaluator words it from the
        // line), unless no pair holds two values; unequal lengths do not pair.
        {"==", names, int64_t{5}, "RError: comparing text with a number"},
        {"!=", int64_t{5}, names, "RError: comparing text with a number"},
        {"==", "a", int64_t{1}, "RError: comparing text with a number"},
        {"<", names, int64_t{5}, "RError: comparing text with a number"},
        {">", "a", 1.5, "RError: comparing text with a number"},
        {"==", texts({std::nullopt}), floats({kNaN}), "boolean[NA]"},
        {"==", ints({1, 2}), ints({1, 2, 3}),
         "RError: cannot pair a vector of length 2 with one of length 3"},
    };
    // The streamed operands and operator identify the failing row, which the expected text alone
    // would not, as several rows share the same one.
    for (const Case& c : cases) {
        EXPECT_EQ(outcome([&] { return compare(c.op, c.left, c.right); }), c.expected)
            << value_text(c.left) << " " << c.op << " " << value_text(c.right);
    }
}

TEST(RLogic, MixedObjectColumnsCompareCellByCell) {
    // The cells are a text, an integer, a missing cell and a float, so neither a number nor a text
    // can be compared with the whole column.
    ObjectData cells;
    cells.push_text("a");
    cells.push_int(2);
    cells.push_missing();
    cells.push_float(2.0);
    const Vector mixed{Column(std::move(cells))};
    // One text cell makes the whole comparison fail; there is no partial result with NA in its
    // place.
    EXPECT_EQ(outcome([&] { return compare("==", mixed, int64_t{2}); }),
              "RError: comparing text with a number");
    // Here the first cell would match, and the number cells cause the refusal instead.
    EXPECT_EQ(outcome([&] { return compare("==", mixed, "a"); }),
              "RError: comparing text with a number");
    EXPECT_EQ(outcome([&] { return compare(">", mixed, int64_t{1}); }),
              "RError: comparing text with a number");
    // Integer and float cells count alike as numbers, so 2 < 3 and 2.5 < 3 are TRUE, and the
    // missing cell between them gives NA.
    ObjectData numbers;
    numbers.push_int(2);
    numbers.push_missing();
    numbers.push_float(2.5);
    EXPECT_EQ(value_text(compare("<", Vector(Column(std::move(numbers))), int64_t{3})),
              "boolean[True, NA, True]");
}

// The missing test never answers NA: a single value gives a single TRUE or FALSE, a vector gives a
// "bool" column with one answer for each element.
TEST(RLogic, MissingTestAndRowFilter) {
    EXPECT_EQ(value_text(is_na(Missing{})), "TRUE");
    EXPECT_EQ(value_text(is_na(kNaN)), "TRUE");
    EXPECT_EQ(value_text(is_na(0.0)), "FALSE");
    EXPECT_EQ(value_text(is_na("")), "FALSE");
    EXPECT_EQ(value_text(is_na(false)), "FALSE");
    // A list is judged as one value, so the missing element inside it does not make the answer
    // TRUE.
    EXPECT_EQ(value_text(is_na(List{{Missing{}}})), "FALSE");
    EXPECT_EQ(value_text(is_na(floats({1, kNaN}))), "bool[False, True]");
    // The empty string is a value that is present; the nullopt cell is the missing one.
    EXPECT_EQ(value_text(is_na(texts({"", std::nullopt}))), "bool[False, True]");
    EXPECT_EQ(value_text(is_na(truth("TN"))), "bool[False, True]");

    // A row filter has to be plain "bool", with no third state, so NA becomes False and the row is
    // dropped.
    EXPECT_EQ(value_text(keep_rows(truth("TNF"))), "bool[True, False, False]");
    EXPECT_EQ(value_text(keep_rows(true)), "bool[True]");
    EXPECT_EQ(value_text(keep_rows(Missing{})), "bool[False]");
    // filter(age > 60) keeps the rows where age is there and above 60.
    EXPECT_EQ(value_text(keep_rows(compare(">", floats({70, kNaN, 50, 61}), int64_t{60}))),
              "bool[True, False, False, True]");
}

TEST(RLogic, FramesScopesAndGroups) {
    auto frame = std::make_shared<Frame>();
    // Seven rows, so that the row counts checked below can be told from the 0 and the 2.
    frame->set("g", Column(std::vector<int64_t>{1, 1, 2, 2, 3, 3, 4}));
    const FramePtr df = frame;
    // Comparing the pointers shows that the same frame comes back, not a copy with equal contents.
    EXPECT_EQ(frame_of(df, "filter"), df);
    std::vector<std::string> keys = {"g"};
    const Grouped grouped(df, keys);
    // Changing the caller's list after the Grouped is built must not reach it, so grouped.keys
    // still holds "g" alone.
    keys.push_back("h");
    EXPECT_EQ(grouped.keys, std::vector<std::string>{"g"});
    EXPECT_EQ(frame_of(grouped, "ungroup"), df);
    // The second argument is the verb's name, used in the message.
    EXPECT_EQ(outcome([] { return frame_of(int64_t{5}, "mutate"); }),
              "RError: mutate() needs a data frame as its first argument");
    EXPECT_EQ(outcome([] { return frame_of(floats({1}), "filter"); }),
              "RError: filter() needs a data frame as its first argument");

    const Environment environment = {{"df", df}};
    // Without a frame the row count is 0; with one it is the frame's 7. A third argument overrides
    // the frame, giving 2, and also sets the count when the frame is null.
    EXPECT_EQ(Scope(environment).rows, 0u);
    EXPECT_EQ(Scope(environment, df).rows, 7u);
    EXPECT_EQ(Scope(environment, df, 2).rows, 2u);
    EXPECT_EQ(Scope(environment, nullptr, 7).rows, 7u);
    // Equal addresses show that the scope refers to the caller's environment, which therefore has
    // to outlive the scope.
    EXPECT_EQ(&Scope(environment).environment, &environment);
}

TEST(RLogic, FrameColumnsAreSharedNotCopied) {
    auto frame = std::make_shared<Frame>();
    frame->set("x", Column(std::vector<double>{1.5, kNaN}));
    const FramePtr df = frame;
    const Vector x = Vector::of_frame_column(df, 0);
    // Equal addresses prove that the vector reads the frame's own column; equal contents would
    // not.
    EXPECT_EQ(&x.column(), &df->column(0));
    EXPECT_EQ(value_text(x), "float64[1.5, NA]");
}

// pandas' to_numeric(errors="coerce") on object columns (make_to_numeric.py).
Vector column_of_cells(const std::string& spec) {
    // The spec joins cells with " | ". A cell is "na", or a kind letter, one separator character
    // and the body, so "i:3 | na" is the integer 3 and then a missing cell.
    ObjectData cells;
    std::string rest = spec;
    while (true) {
        const size_t bar = rest.find(" | ");
        const std::string cell = rest.substr(0, bar);
        // The body starts at index 2. A cell with nothing after its prefix gives an empty text.
        const std::string body = cell.size() > 2 ? cell.substr(2) : "";
        // This has to come before the letter tests, or "na" would fall through to the last branch
        // and become a False cell.
        if (cell == "na") {
            cells.push_missing();
        } else if (cell[0] == 's') {
            cells.push_text(body);
        } else if (cell[0] == 'i') {
            cells.push_int(std::stoll(body));
        } else if (cell[0] == 'f') {
            cells.push_float(std::stod(body));
        } else {
            cells.push_bool(body == "True");
        }
        // The loop must end before the next line runs: npos + 3 wraps round to 2, which would cut
        // into the last cell and go on.
        if (bar == std::string::npos) break;
        rest = rest.substr(bar + 3);
    }
    return Vector(Column(std::move(cells)));
}

TEST(RLogic, NumbersReadTextsAsPandasToNumeric) {
    const auto table = quobel::testing::read_fixture(std::string(QUOBEL_TEST_DATA) +
                                                     "/rlang/fixtures/to_numeric.tsv");
    // ASSERT stops the test here, so a nearly empty table cannot pass by giving the loop nothing
    // to check.
    ASSERT_GT(table.rows.size(), 10u);
    for (const auto& row : table.rows) {
        const std::string cells = unescaped(row.at("cells"));
        const Value converted = numbers(column_of_cells(cells));
        // The fixture row is rewritten in the form value_text() prints: the kind, then the values
        // in brackets, with ", " between them and NA for nan.
        std::string expected = row.at("kind") + "[" + row.at("values") + "]";
        // The search restarts from the front after each replacement. It ends because the new text
        // does not contain the text searched for, which also holds for the loop below.
        for (size_t at; (at = expected.find(" | ")) != std::string::npos;) {
            expected.replace(at, 3, ", ");
        }
        for (size_t at; (at = expected.find("nan")) != std::string::npos;) {
            expected.replace(at, 3, "NA");
        }
        EXPECT_EQ(value_text(converted), expected) << cells;
    }
    // Numbers and logical vectors keep their values and kind; single values are not read.
    EXPECT_EQ(value_text(numbers(Vector(Column::bools({1, 0})))), "bool[True, False]");
    EXPECT_EQ(value_text(numbers(ints({3}))), "int64[3]");
    EXPECT_EQ(value_text(numbers("3")), "'3'");
    // Text that is not a number becomes NA like a missing cell, and the NA values make the column
    // float64, so "3" prints as 3.0.
    EXPECT_EQ(value_text(numbers(texts({"3", "x", std::nullopt}))), "float64[3.0, NA, NA]");
}

}  // namespace
}  // namespace quobel::rlang
