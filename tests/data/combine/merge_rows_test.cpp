// merge's join rows: the counting path for one numeric key gives exactly the rows of the
// frame's sorted outer join, over narrow and wide key ranges, repeats on both sides, missing
// keys, fractions and mixed kinds.
#include "data/combine/merge_rows.h"

#include <gtest/gtest.h>

#include <random>

#include "../../frame/frame_builders.h"

namespace quobel::testing {
namespace {

JoinRows reference(const Column& master, const Column& other) {
    return join_rows({&master}, {&other}, JoinKind::Outer, JoinOrder::Keys);
}

void expect_same_rows(const Column& master, const Column& other, const std::string& what) {
    const JoinRows fast = data::merge_rows({&master}, {&other});
    const JoinRows slow = reference(master, other);
    EXPECT_EQ(fast.left, slow.left) << what;
    EXPECT_EQ(fast.right, slow.right) << what;
}

TEST(MergeRows, TheWorkedOrder) {
    const Column master = doubles({2, NA, 1, 2, 5});
    const Column other = doubles({2, 9, NA, 1});
    const JoinRows rows = data::merge_rows({&master}, {&other});
    EXPECT_EQ(std::vector<int64_t>(rows.left.begin(), rows.left.end()),
              (std::vector<int64_t>{2, 0, 3, 4, -1, 1}));
    EXPECT_EQ(std::vector<int64_t>(rows.right.begin(), rows.right.end()),
              (std::vector<int64_t>{3, 0, 0, -1, 1, 2}));
}

TEST(MergeRows, AgreesWithTheSortedOuterJoin) {
    std::mt19937_64 random(7);
    struct Shape {
        const char* what;
        int64_t range;   // keys drawn from 0 .. range - 1 (times scale)
        double scale;    // 1 gives whole numbers
        double missing;  // share of missing keys
        size_t master_rows, using_rows;
    };
    const Shape shapes[] = {
        {"narrow whole keys, many to one", 50, 1, 0.0, 400, 40},
        {"narrow keys with repeats on both sides", 20, 1, 0.1, 300, 60},
        {"wide keys", int64_t{1} << 40, 1, 0.05, 500, 300},
        {"fractions", 30, 0.5, 0.1, 200, 50},
        {"negative and huge", int64_t{1} << 62, -1, 0.0, 100, 100},
        {"one side empty", 10, 1, 0.0, 50, 0},
    };
    for (const Shape& s : shapes) {
        std::uniform_int_distribution<int64_t> key(0, s.range - 1);
        std::bernoulli_distribution absent(s.missing);
        auto draw = [&](size_t n, bool as_int) {
            std::vector<double> d;
            std::vector<int64_t> i;
            for (size_t r = 0; r < n; ++r) {
                const int64_t k = key(random);
                i.push_back(static_cast<int64_t>(k * s.scale));
                d.push_back(absent(random) ? NA : static_cast<double>(k) * s.scale);
            }
            return as_int ? ints(i) : doubles(d);
        };
        expect_same_rows(draw(s.master_rows, false), draw(s.using_rows, false), s.what);
        expect_same_rows(draw(s.master_rows, true), draw(s.using_rows, false), s.what);
        expect_same_rows(draw(s.master_rows, true), draw(s.using_rows, true), s.what);
    }
}

TEST(MergeRows, ManyRowsLaidOutInChunksStayInOrder) {
    // Enough master rows to be laid out on several threads, with repeated using keys.
    std::vector<int64_t> master(1'500'000), other(3000);
    for (size_t i = 0; i < master.size(); ++i) master[i] = static_cast<int64_t>(i * 7 % 2500);
    for (size_t j = 0; j < other.size(); ++j) other[j] = static_cast<int64_t>(j * 13 % 2600);
    expect_same_rows(ints(master), ints(other), "chunks");
}

TEST(MergeRows, UniqueUsingKeysOnSeveralThreadsStayInOrder) {
    // The m:1 and 1:1 shape (no key twice in the using data), laid out on several threads:
    // keys on the master side only, on the using side only, missing keys on both sides, and
    // key ranges from a few slots per row to many.
    struct Shape {
        const char* what;
        int64_t master_range, using_range;
        size_t master_rows;
    };
    const Shape shapes[] = {
        {"many rows per key", 900, 1000, 1'300'000},
        {"about a row per key", 1'200'000, 1'300'000, 1'200'000},
        {"keys on one side only", 5000, 2000, 1'100'000},
    };
    for (const Shape& s : shapes) {
        std::vector<double> master(s.master_rows);
        for (size_t i = 0; i < master.size(); ++i)
            master[i] = i % 97 == 0 ? NA : static_cast<double>((i * 7919) % s.master_range);
        std::vector<double> other;
        for (int64_t k = s.using_range - 1; k >= 0; k -= 3) other.push_back(static_cast<double>(k));
        other.push_back(NA);
        expect_same_rows(doubles(master), doubles(other), s.what);
        std::vector<int64_t> whole(master.size());
        for (size_t i = 0; i < master.size(); ++i)
            whole[i] = static_cast<int64_t>((i * 7919) % s.master_range) - 7;
        std::vector<int64_t> whole_other;
        for (int64_t k = s.using_range - 1; k >= 0; k -= 3) whole_other.push_back(k - 7);
        expect_same_rows(ints(whole), ints(whole_other), std::string(s.what) + ", integers");
    }
    // One row each, and none.
    expect_same_rows(ints({4}), ints({4}), "one row each");
    expect_same_rows(doubles({NA}), doubles({NA}), "one missing key each");
    expect_same_rows(ints({}), ints({1, 2}), "no master rows");
    expect_same_rows(ints({}), ints({}), "no rows");
}

TEST(MergeRows, NoKeyTwiceOnEitherSideStaysInOrder) {
    // The 1:1 shape: every key at most once on each side (one missing key at most), about one
    // key per row, on one thread and on several; one repeat on either side takes the counting
    // path instead, with the same rows.
    struct Shape {
        const char* what;
        size_t master_rows, using_rows;
        int64_t using_step;  // the using keys are 0, step, 2 step, ...
        bool master_missing, using_missing;
        int64_t master_repeat, using_repeat;  // a key given twice, or -1
    };
    const Shape shapes[] = {
        {"a permutation against every key", 1'200'000, 1'200'000, 1, false, false, -1, -1},
        {"master keys only partly matched", 1'100'000, 700'000, 2, true, true, -1, -1},
        {"small", 40, 30, 3, true, false, -1, -1},
        {"a master key twice", 1'100'000, 900'000, 1, false, true, 77, -1},
        {"a using key twice", 1'100'000, 900'000, 1, true, false, -1, 5},
    };
    for (const Shape& s : shapes) {
        std::vector<double> master(s.master_rows), other;
        for (size_t i = 0; i < master.size(); ++i)
            master[i] = static_cast<double>((i * 7919) % s.master_rows) + 3;
        if (s.master_missing) master[master.size() / 3] = NA;
        if (s.master_repeat >= 0) master[0] = master[static_cast<size_t>(s.master_repeat)];
        for (size_t j = 0; j < s.using_rows; ++j)
            other.push_back(static_cast<double>(s.using_rows - j) * s.using_step);
        if (s.using_missing) other[other.size() / 2] = NA;
        if (s.using_repeat >= 0) other.push_back(other[static_cast<size_t>(s.using_repeat)]);
        expect_same_rows(doubles(master), doubles(other), s.what);
    }
}

TEST(MergeRows, KindsMeetAsValues) {
    expect_same_rows(bools({1, 0, 1}), ints({1, 2, 0}), "bool with int");
    expect_same_rows(Column(std::vector<int8_t>{3, 1}), doubles({1.0, 3.0, 3.5}),
                     "int8 with float");
    expect_same_rows(Column(std::vector<float>{0.5f, NA}), doubles({0.5, NA}), "float32 with NaN");
    expect_same_rows(doubles({-0.0, 0.0}), ints({0}), "signed zeros");
}

TEST(MergeRows, OtherKeysGoThroughTheFrameJoin) {
    const Column master = texts({"b", "a", std::nullopt});
    const Column other = texts({"a", "c"});
    const JoinRows rows = data::merge_rows({&master}, {&other});
    const JoinRows slow = reference(master, other);
    EXPECT_EQ(rows.left, slow.left);
    EXPECT_EQ(rows.right, slow.right);
}

}  // namespace
}  // namespace quobel::testing
