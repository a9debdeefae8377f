#pragma once
// The summary statistics and counts of R mode: mean, sum, sd, var, median, min, max, n() and
// n_distinct(). Counts and statistics are floating-point numbers.

#include <string>

#include "rlang/functions.h"

namespace quobel::rlang {

// `how` is one of "mean", "sum", "std", "var", "median", "min", "max". Missing values make
// the result NA unless na.rm is exactly TRUE.
FunctionEntry summary_entry(std::string how);
Value row_count(const std::vector<Value>& args, const NamedValues& named, size_t rows);
// Missing values count as one value unless na.rm is exactly TRUE.
Value distinct_count(const std::vector<Value>& args, const NamedValues& named, size_t rows);

}  // namespace quobel::rlang
