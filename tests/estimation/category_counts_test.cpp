#include "estimation/category_counts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>

#include "core/errors.h"

namespace quobel::estimation {
namespace {

std::vector<std::string> texts(const std::vector<Cell>& cells) {
    std::vector<std::string> out;
    for (const Cell& cell : cells) {
        switch (cell.tag) {
            case CellTag::Int:
                out.push_back(std::to_string(cell.int_value));
                break;
            case CellTag::Float:
                out.push_back(std::to_string(cell.float_value));
                break;
            case CellTag::Text:
                out.push_back("'" + cell.text + "'");
                break;
            default:
                out.push_back("?");
        }
    }
    return out;
}

TEST(CategoryCounts, WholeNumbersFractionsAndTextAgree) {
    const std::optional<std::vector<double>> weights = std::vector<double>{2, -1, 0.5, NAN, 1, 3};
    // Dense path (whole numbers), hash path (a fraction, text): the same counts.
    const Column whole(std::vector<int64_t>{3, -2, 3, 7, -2, 3});
    const OnewayCounts dense = count_oneway(whole, weights);
    EXPECT_EQ(texts(dense.categories), (std::vector<std::string>{"-2", "3", "7"}));
    EXPECT_EQ(dense.observed, (output::Counts{2, 3, 1}));
    // A negative or missing weight adds nothing.
    EXPECT_EQ(dense.sums, (std::vector<double>{1, 5.5, 0}));

    const Column fractions(std::vector<double>{3, -2, 3, 7.5, -2, NAN});
    const OnewayCounts hashed = count_oneway(fractions, std::nullopt);
    EXPECT_EQ(hashed.observed, (output::Counts{2, 2, 1}));
    EXPECT_EQ(hashed.sums, (std::vector<double>{2, 2, 1}));

    const Column text(std::vector<std::string>{"b", "", "b", "a", "", "b"});
    const OnewayCounts words = count_oneway(text, std::nullopt);
    EXPECT_EQ(texts(words.categories), (std::vector<std::string>{"''", "'a'", "'b'"}));
    EXPECT_EQ(words.observed, (output::Counts{2, 1, 3}));
}

TEST(CategoryCounts, TwoWayLeavesOutRowsAndCategoriesMissingOnEitherSide) {
    const Column rows(std::vector<double>{1, 1, 2, NAN, 2, 9});
    const Column columns(std::vector<double>{10, 20, 20, 30, 10, NAN});
    for (const bool dense : {true, false}) {
        // The float rows take the hash path when they hold a fraction.
        const Column row_values =
            dense ? rows : Column(std::vector<double>{1.5, 1.5, 2, NAN, 2, 9});
        const TwowayCounts counts = count_twoway(row_values, columns, std::nullopt);
        EXPECT_EQ(counts.rows.size(), 2u) << dense;     // 9 occurs only beside a missing value
        EXPECT_EQ(counts.columns.size(), 2u) << dense;  // so does 30
        EXPECT_EQ(counts.observed, (output::CountTable{{1, 1}, {1, 1}})) << dense;
    }
}

// Above a million rows the counts are taken in chunks on several threads, a table each, and
// added up: the counts of a plain reference, for each kind of whole-number storage, with
// missing values, one way and two way.
TEST(CategoryCounts, ManyRowsCountedInChunksAgreeWithAReference) {
    const size_t n = 1300000;
    std::vector<int8_t> small(n);
    std::vector<int32_t> medium(n);
    std::vector<double> floats(n);
    for (size_t i = 0; i < n; ++i) {
        small[i] = static_cast<int8_t>(static_cast<int64_t>((i * 7919) % 200) - 100);
        medium[i] = static_cast<int32_t>((i * 104729) % 3001) - 1500;
        floats[i] = i % 17 == 0 ? NAN : static_cast<double>((i * 31) % 97);
    }
    const Column columns[] = {Column(small), Column(medium), Column(floats)};
    auto value = [&](size_t which, size_t i) -> std::optional<int64_t> {
        if (which == 0) return small[i];
        if (which == 1) return medium[i];
        if (std::isnan(floats[i])) return std::nullopt;
        return static_cast<int64_t>(floats[i]);
    };
    for (size_t which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        std::map<int64_t, int64_t> reference;
        for (size_t i = 0; i < n; ++i)
            if (const auto v = value(which, i)) ++reference[*v];
        const OnewayCounts counts = count_oneway(columns[which], std::nullopt);
        ASSERT_EQ(counts.observed.size(), reference.size());
        size_t at = 0;
        for (const auto& [v, count] : reference) {
            EXPECT_EQ(*counts.categories[at].number(), static_cast<double>(v));
            EXPECT_EQ(counts.observed[at], count);
            EXPECT_EQ(counts.sums[at], static_cast<double>(count));
            ++at;
        }
    }
    std::map<std::pair<int64_t, int64_t>, int64_t> pairs;
    for (size_t i = 0; i < n; ++i)
        if (const auto c = value(2, i)) ++pairs[{small[i], *c}];
    const TwowayCounts table = count_twoway(columns[0], columns[2], std::nullopt);
    int64_t cells = 0;
    for (size_t r = 0; r < table.rows.size(); ++r)
        for (size_t c = 0; c < table.columns.size(); ++c) {
            const auto key = std::make_pair(static_cast<int64_t>(*table.rows[r].number()),
                                            static_cast<int64_t>(*table.columns[c].number()));
            const auto found = pairs.find(key);
            EXPECT_EQ(table.observed[r][c], found == pairs.end() ? 0 : found->second);
            cells += table.observed[r][c] > 0;
        }
    EXPECT_EQ(cells, static_cast<int64_t>(pairs.size()));
}

TEST(CategoryCounts, TablesPastTheCellLimitAreRefusedBeforeTheyAreBuilt) {
    // 1,001 rows: a takes 1,001 values and b 1,000, so the table would have 1,001,000 cells,
    // past the limit of 1,000,000, on the dense path (whole numbers) and the hash path (texts)
    // alike. Without the last row it has exactly 1,000,000 cells and is built.
    std::vector<int64_t> a(1001), b(1001);
    std::vector<std::string> a_text(1001);
    for (int64_t i = 0; i < 1001; ++i) {
        a[size_t(i)] = i;
        b[size_t(i)] = i % 1000;
        a_text[size_t(i)] = "r" + std::to_string(i);
    }
    const Column columns(b);
    for (const Column& rows : {Column(a), Column(a_text)}) {
        try {
            count_twoway(rows, columns, std::nullopt, "tabulate a b");
            ADD_FAILURE() << "a table of 1,001,000 cells must be refused";
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(),
                         "tabulate a b would need 1,001,000 cells (1,001 rows by 1,000 columns); "
                         "it makes at most 1,000,000");
        }
    }
    std::vector<int64_t> thousand(a.begin(), a.end() - 1);
    std::vector<int64_t> cycle(b.begin(), b.end() - 1);
    const TwowayCounts square = count_twoway(Column(thousand), Column(cycle), std::nullopt);
    EXPECT_EQ(square.rows.size() * square.columns.size(), 1'000'000u);
    // The product of two huge counts does not overflow the test.
    EXPECT_THROW(refuse_large_table("t", int64_t{1} << 40, int64_t{1} << 40, MAX_TABLE_CELLS),
                 Error);
    EXPECT_NO_THROW(refuse_large_table("t", 0, int64_t{1} << 62, MAX_TABLE_CELLS));
}

}  // namespace
}  // namespace quobel::estimation
