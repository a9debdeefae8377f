#pragma once
// The counts of tabulate: observations (and sums of weights) per category of one variable or
// per pair of categories of two, categories in stored-value order, missing values left out.
// Small whole-number categories are counted in one pass over a dense array; other values go
// through hash grouping.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "frame/column.h"
#include "output/frequency_table.h"
#include "output/suppress.h"

namespace quobel::estimation {

// A weight adds itself when it is positive, nothing when it is missing, zero or negative;
// without weights every row adds 1.
struct OnewayCounts {
    std::vector<Cell> categories;
    std::vector<double> sums;
    output::Counts observed;
};
OnewayCounts count_oneway(const Column& column, const std::optional<std::vector<double>>& weights);

// The most cells a two-way table of counts is built with.
inline constexpr int64_t MAX_TABLE_CELLS = 1'000'000;

// StataError "<what> would need N cells (R rows by C columns); it makes at most LIMIT" when
// rows times columns is above the limit, so that no table is allocated that memory cannot hold.
void refuse_large_table(std::string_view what, int64_t rows, int64_t columns, int64_t limit);

// Rows missing on either variable are left out, and so are categories met only there. A table
// of more than MAX_TABLE_CELLS cells is refused, naming `what` (the command as typed).
struct TwowayCounts {
    std::vector<Cell> rows;
    std::vector<Cell> columns;
    output::SumTable sums;
    output::CountTable observed;
};
TwowayCounts count_twoway(const Column& rows, const Column& columns,
                          const std::optional<std::vector<double>>& weights,
                          std::string_view what = "tabulate");

}  // namespace quobel::estimation
