/*
 * Checks how columns of different kinds are joined end to end and how whole frames are stacked.
 * The column tests join either plain columns or pieces, where a null pointer with a row count
 * stands for rows that lack the column. They compare the kind of the result and its cells as text,
 * because a wrong kind can hide behind equal values. The frame test builds on both rules: a column
 * that a frame lacks is filled with missing cells, which can change its kind.
 */
#include "frame/concat.h"

#include <gtest/gtest.h>

#include "frame_builders.h"

namespace quobel {
namespace {

using namespace quobel::testing;

// The result takes a kind that holds both sides: 300 does not fit int8, so int8 with int16 gives
// int16. A true/false column joined to integers becomes object and keeps "true" instead of turning
// into 1.
TEST(ConcatColumns, PromotesToTheCommonKind) {
    struct Case {
        const char* what;
        Column a, b;
        Kind kind;
        std::vector<std::string> expected;
    };
    // Category cells are positions in a list of values: 0, 1 and then 1 over lo, hi read as lo,
    // hi, hi. With different lists, position 0 means something else on each side, so the values
    // themselves are joined.
    const Case cases[] = {
        {"int64 + float64", ints({1}), doubles({2.5}), Kind::Float64, {"1.0", "2.5"}},
        {"int8 + int16",
         Column(std::vector<int8_t>{1}),
         Column(std::vector<int16_t>{300}),
         Kind::Int16,
         {"1", "300"}},
        {"bool + int64", bools({1}), ints({2}), Kind::Object, {"true", "2"}},
        {"float64 + text", doubles({NA, 1.5}), texts({"a"}), Kind::Object, {"NA", "1.5", "'a'"}},
        {"text + text", texts({"a"}), texts({std::nullopt}), Kind::Object, {"'a'", "NA"}},
        {"same categories",
         Column::category({0, 1}, texts({"lo", "hi"})),
         Column::category({1}, texts({"lo", "hi"})),
         Kind::Category,
         {"'lo'", "'hi'", "'hi'"}},
        {"different text categories",
         Column::category({0}, texts({"lo"})),
         Column::category({0}, texts({"hi"})),
         Kind::Object,
         {"'lo'", "'hi'"}},
        {"different int categories (as pandas: int64)",
         Column::category({0}, ints({1})),
         Column::category({0}, ints({2})),
         Kind::Int64,
         {"1", "2"}},
        {"date-times",
         Column::datetimes({1}),
         Column::datetimes({kNaT}),
         Kind::Datetime,
         {"1", "NA"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Column out = concat_columns(std::vector<const Column*>{&c.a, &c.b});
        EXPECT_EQ(out.kind(), c.kind);
        EXPECT_EQ(show(out), c.expected);
    }
}

// A piece without the column brings missing values, promoting kinds that hold none.
TEST(ConcatColumns, AbsentPiecesBringMissingValues) {
    const Column i = ints({1}), b = bools({0}), f = Column(std::vector<float>{0.5f});
    const Column t = texts({"a"});
    struct Case {
        const Column* column;
        Kind kind;
        std::vector<std::string> expected;
    };
    // Integers and true/false values move to float64 to make room for missing cells, while float32
    // and object can already hold them and keep their kind.
    const Case cases[] = {
        {&i, Kind::Float64, {"1.0", "NA", "NA"}},
        {&b, Kind::Float64, {"0.0", "NA", "NA"}},
        {&f, Kind::Float32, {"0.5", "NA", "NA"}},
        {&t, Kind::Object, {"'a'", "NA", "NA"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(kind_name(c.column->kind()));
        // The 0 beside a real column does not cut it: its one row still appears. The count matters
        // for the null piece, which adds two rows.
        const Column out = concat_columns(std::vector<ColumnPiece>{{c.column, 0}, {nullptr, 2}});
        EXPECT_EQ(out.kind(), c.kind);
        EXPECT_EQ(show(out), c.expected);
    }
    // An absent piece without rows brings no missing value, so no promotion.
    EXPECT_EQ(concat_columns(std::vector<ColumnPiece>{{&i, 0}, {nullptr, 0}}).kind(), Kind::Int64);
}

TEST(ConcatRows, UnitesColumnsInOrderOfFirstAppearance) {
    Frame a, b, c;
    a.set("id", ints({1, 2}));
    a.set("flag", bools({1, 0}));
    a.attrs["tsset"] = "id";
    b.set("name", texts({"x"}));
    b.set("id", doubles({3.5}));
    c.set("flag", bools({1}));

    const Frame out = concat_rows({&a, &b, &c});
    // The first frame settles id and flag; the second adds only name, although it lists name
    // before id.
    EXPECT_EQ(out.names(), (std::vector<std::string>{"id", "flag", "name"}));
    EXPECT_EQ(out.nrows(), 4u);
    EXPECT_EQ(out.attrs, a.attrs);
    EXPECT_EQ(out.column("id").kind(), Kind::Float64);
    EXPECT_EQ(show(out.column("id")), (std::vector<std::string>{"1.0", "2.0", "3.5", "NA"}));
    // Only the second frame lacks flag, so its single row is missing, and that is enough to turn
    // true and false into 1.0 and 0.0.
    EXPECT_EQ(out.column("flag").kind(), Kind::Float64);
    EXPECT_EQ(show(out.column("flag")), (std::vector<std::string>{"1.0", "0.0", "NA", "1.0"}));
    EXPECT_EQ(show(out.column("name")), (std::vector<std::string>{"NA", "NA", "'x'", "NA"}));

    EXPECT_EQ(concat_rows({}).ncols(), 0u);
    // A frame without rows brings no missing cells, so id must stay int64.
    Frame empty;
    const Frame same = concat_rows({&a, &empty});
    EXPECT_EQ(same.column("id").kind(), Kind::Int64);
}

}  // namespace
}  // namespace quobel
