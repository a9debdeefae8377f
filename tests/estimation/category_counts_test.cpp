#include "estimation/category_counts.h"

#include <gtest/gtest.h>

#include <cmath>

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

}  // namespace
}  // namespace quobel::estimation
