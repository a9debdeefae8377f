#pragma once
// The product-limit survivor function with Greenwood standard errors and log-log 95% limits,
// one row per distinct analysis time; and the line `sts list` prints for one row.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quobel::survival {

struct SurvivorRow {
    double time = 0.0;
    int64_t total = 0;  // at risk at the start of the time
    int64_t fail = 0;
    int64_t lost = 0;       // censored at the time
    double survivor = 1.0;  // just after the time
    double se = 0.0;        // NaN where not defined
    double low = 0.0;       // NaN where not defined
    double high = 0.0;      // NaN where not defined
};

using SurvivorTable = std::vector<SurvivorRow>;

// The 97.5% point of the standard normal distribution.
inline constexpr double kConfidenceMultiplier = 1.959963984540054;

// time: one group's analysis times; event: its failure indicators (1 failure, 0 censored).
SurvivorTable kaplan_meier(std::span<const double> time, std::span<const int64_t> event);

// The widths of the three count columns: 8, 6 and 6, or as wide as the largest figure of the
// rows listed together, so that counts of a million never run into each other.
struct CountWidths {
    size_t total = 8;
    size_t fail = 6;
    size_t lost = 6;
};
CountWidths count_widths(std::span<const SurvivorRow> rows);

// One listed line: time, total, fail, lost, survivor, se and the limits in fixed fields.
std::string format_row(const SurvivorRow& row, const CountWidths& widths = {});

}  // namespace quobel::survival
