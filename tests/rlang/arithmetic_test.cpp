// Arithmetic on R-mode values: kinds of results, overflow, powers, pairing and failures.
#include "rlang/arithmetic.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/errors.h"
#include "rlang/rerror.h"
#include "value_text.h"

namespace quobel::rlang {
namespace {

using testing::value_text;

Vector floats(std::vector<double> v) {
    return Vector(Column(std::move(v)));
}
Vector ints(std::vector<int64_t> v) {
    return Vector(Column(std::move(v)));
}

// Takes a callable rather than a finished value, so that an exception from the operation is raised
// inside the try block and becomes text. A table row can then expect a value or a failure in the
// same string field.
template <class F>
std::string outcome(F f) {
    try {
        return value_text(f());
    } catch (const RError& e) {
        return std::string("RError: ") + e.what();
    } catch (const Error& e) {
        return std::string(e.type_name()) + ": " + e.what();
    }
}

// The expected text checks the kind of the result as well as its size: 2 + 3 gives "5", an
// integer, while 6 / 3 gives "2.0", because division yields floating values even when it comes out
// even.
TEST(RArithmetic, KindsPairingAndFailures) {
    // The largest int64, so adding 1 cannot stay an integer and the sum is expected as
    // 9.223372036854776e+18. Powers follow the same limit: 10^18 fits and stays whole, 10^19 does
    // not and becomes 1e+19.
    constexpr int64_t max = std::numeric_limits<int64_t>::max();
    // One text that reads as a number, one that doesn't, and one missing cell: adding 1 gives
    // 13.0, NA, NA. A text column is thus converted cell by cell, whereas the single text "a" is
    // refused outright.
    ObjectData cells;
    cells.push_text("12");
    cells.push_text("x");
    cells.push_missing();
    const Vector text_numbers{Column(std::move(cells))};
    struct Case {
        std::string op;
        Value left, right;
        std::string expected;
    };
    // A vector has one kind for all its elements. In ints({1, max}) + 1 only the second sum
    // overflows, yet the first is also expected as floating 2.0. Likewise the exponent -1 in the
    // second place turns 2^2 into 4.0.
    const std::vector<Case> cases = {
        {"+", int64_t{2}, int64_t{3}, "5"},
        {"-", int64_t{2}, 0.5, "1.5"},
        {"*", true, true, "1"},
        {"+", true, true, "2"},
        {"/", int64_t{6}, int64_t{3}, "2.0"},
        {"^", int64_t{2}, int64_t{3}, "8"},
        {"^", int64_t{2}, int64_t{-1}, "0.5"},
        {"^", 2.0, int64_t{3}, "8.0"},
        {"^", int64_t{-8}, 0.5, "nan"},
        {"+", int64_t{max}, int64_t{1}, "9.223372036854776e+18"},
        {"*", int64_t{max}, int64_t{2}, "1.8446744073709552e+19"},
        {"^", int64_t{10}, int64_t{19}, "1e+19"},
        {"^", int64_t{10}, int64_t{18}, "1000000000000000000"},
        {"+", ints({1, 2}), int64_t{1}, "int64[2, 3]"},
        {"+", ints({1, max}), int64_t{1}, "float64[2.0, 9.223372036854776e+18]"},
        {"^", ints({2, 3}), ints({2, -1}), "float64[4.0, 0.3333333333333333]"},
        {"-", floats({1, kNaN}), ints({1, 1}), "float64[0.0, NA]"},
        {"/", floats({1, 0, -1}), int64_t{0}, "float64[inf, NA, -inf]"},
        {"*", Vector(Column::bools({1, 0})), int64_t{5}, "int64[5, 0]"},
        {"+", Vector::nullable(Column::bools({1, 0}), {0, 1}), int64_t{1}, "float64[2.0, NA]"},
        {"+", text_numbers, int64_t{1}, "float64[13.0, NA, NA]"},
        {"+", ints({1}), ints({1, 2, 3}), "int64[2, 3, 4]"},
        {"+", List{{int64_t{1}, int64_t{2}}}, int64_t{1}, "int64[2, 3]"},
        {"+", ints({1, 2}), ints({1, 2, 3}),
         "RError: cannot pair a vector of length 2 with one of length 3"},
        // As in R: division by zero is infinite, NA gives NA, a text is no number.
        {"/", int64_t{1}, int64_t{0}, "inf"},
        {"/", -1.0, 0.0, "-inf"},
        {"/", int64_t{0}, int64_t{0}, "nan"},
        {"^", 0.0, int64_t{-1}, "inf"},
        {"+", floats({1, 2}), Missing{}, "float64[NA, NA]"},
        {"*", Missing{}, int64_t{2}, "nan"},
        {"+", int64_t{1}, "a", "RError: non-numeric argument to binary operator"},
        {"-", "a", floats({1}), "RError: non-numeric argument to binary operator"},
        {"%", int64_t{1}, int64_t{2}, "RError: the operator % is not in the subset"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(outcome([&] { return arithmetic(c.op, c.left, c.right); }), c.expected)
            << value_text(c.left) << " " << c.op << " " << value_text(c.right);
    }
}

TEST(RArithmetic, PrefixOperators) {
    // The smallest int64 has no positive counterpart in the type, so negating it moves the whole
    // vector to float64, while unary plus leaves it an integer.
    constexpr int64_t min = std::numeric_limits<int64_t>::min();
    EXPECT_EQ(value_text(negate(int64_t{5})), "-5");
    // The sign of zero has to survive: computing 0.0 - 0.0 instead of flipping the sign would
    // print "0.0".
    EXPECT_EQ(value_text(negate(0.0)), "-0.0");
    EXPECT_EQ(value_text(negate(true)), "-1");
    EXPECT_EQ(value_text(negate(ints({1, min}))), "float64[-1.0, 9.223372036854776e+18]");
    EXPECT_EQ(value_text(negate(floats({1.5, kNaN}))), "float64[-1.5, NA]");
    EXPECT_EQ(value_text(unary_plus(true)), "1");
    EXPECT_EQ(value_text(unary_plus(ints({min}))), "int64[-9223372036854775808]");
    EXPECT_EQ(value_text(negate(Missing{})), "nan");
    EXPECT_EQ(outcome([] { return unary_plus("a"); }),
              "RError: invalid argument to unary operator");
}

}  // namespace
}  // namespace quobel::rlang
