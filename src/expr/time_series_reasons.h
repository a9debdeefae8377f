#pragma once
// Why a time-series operator or smoother finds nothing: the sentences that follow "(192 missing
// values generated)" when no observation has a partner the given number of periods away.
//
//   for (const std::string& line : time_operator_reasons(tree, df)) text += "\n" + line;

#include <optional>
#include <string>
#include <vector>

#include "expr/node.h"
#include "expr/time_series_settings.h"
#include "expr/time_shift.h"
#include "frame/frame.h"

namespace quobel::expr {

// A number of the time variable's units: "1 day", "7 days", "1 millisecond", "2 units".
std::string time_amount(const Frame& frame, const timeseries::TimeSeriesSettings& settings,
                        double count);

// "month moves by 1 day and no two observations are 2 days apart" when no observation (of one
// panel unit) lies `periods` periods from another; none when some do.
std::optional<std::string> unreachable_reason(const TimeSeriesIndex& index, const Frame& frame,
                                              const timeseries::TimeSeriesSettings& settings,
                                              int64_t periods);

// One line per time-series operator of the tree that finds no other observation, on a dataset
// that carries its settings: "L.value is missing on every row: " and the reason above. Nothing
// for a tree without operators, data without settings, or times that repeat (as a by-group's
// lookups allow).
std::vector<std::string> time_operator_reasons(const Node& tree, const Frame& frame);

}  // namespace quobel::expr
