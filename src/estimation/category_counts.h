#pragma once
// The counts of tabulate: observations (and sums of weights) per category of one variable or
// per pair of categories of two, categories in stored-value order, missing values left out.
// Small whole-number categories are counted in one pass over a dense array; other values go
// through hash grouping.

#include <optional>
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

// Rows missing on either variable are left out, and so are categories met only there.
struct TwowayCounts {
    std::vector<Cell> rows;
    std::vector<Cell> columns;
    output::SumTable sums;
    output::CountTable observed;
};
TwowayCounts count_twoway(const Column& rows, const Column& columns,
                          const std::optional<std::vector<double>>& weights);

}  // namespace quobel::estimation
