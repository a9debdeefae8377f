/*
 * Builds the survivor table of censored times and formats its rows as text. A serial pass over the
 * sorted times makes one row per distinct time, and a second pass, which may be split across
 * threads, completes each row without touching the others. For printing, count_widths has to see
 * the rows first, since format_row pads the counts to the widths it is given.
 */
#include "survival/kaplan_meier.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>

#include "frame/column.h"
#include "frame/parallel.h"
#include "frame/sort.h"
#include "text/number_text.h"

namespace quobel::survival {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Text already wider than the width is kept whole, so a long number shifts the rest of the row
// instead of being cut.
std::string right(const std::string& text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string number_rule(double value) {
    return std::isnan(value) ? "." : text::printf_f(value, 4);
}

}  // namespace

SurvivorTable kaplan_meier(std::span<const double> time, std::span<const int64_t> event) {
    if (time.size() != event.size())
        throw std::invalid_argument("kaplan_meier: times and events differ in length");
    const size_t n = time.size();
    const Column times(std::vector<double>(time.begin(), time.end()));
    const std::vector<int64_t> order = sort_order({ColumnSortKey{&times, true}});
    std::vector<double> sorted_time(n);
    std::vector<int64_t> sorted_event(n);
    for (size_t i = 0; i < n; ++i) {
        sorted_time[i] = time[order[i]];
        sorted_event[i] = event[order[i]];
    }

    // The counts, the survivor function and the Greenwood sum run along the times; the
    // standard errors and limits of each row then follow from its own S and G alone.
    SurvivorTable table;
    std::vector<double> greenwood_at;
    table.reserve(n);
    greenwood_at.reserve(n);
    int64_t at_risk = static_cast<int64_t>(n);
    double survivor = 1.0;
    double greenwood = 0.0;
    for (size_t i = 0; i < n;) {
        const double t = sorted_time[i];
        int64_t failures = 0;
        size_t j = i;
        // Tied times share one row. Events are summed, so they must be 0 or 1 for this to count
        // failures.
        for (; j < n && sorted_time[j] == t; ++j) failures += sorted_event[j];
        const int64_t here = static_cast<int64_t>(j - i);
        if (failures != 0) {
            const double at = static_cast<double>(at_risk);
            const double d = static_cast<double>(failures);
            survivor *= 1.0 - d / at;
            // With 5 at risk and 1 failure, S becomes 0.8 and G becomes 1 / (5 * 4) = 0.05. When
            // everyone left fails, at - d is zero, so G is set to infinity, which later leaves the
            // standard error and limits NaN.
            greenwood = at_risk > failures ? greenwood + d / (at * (at - d)) : kInfinity;
        }
        SurvivorRow row;
        row.time = t;
        row.total = at_risk;
        row.fail = failures;
        row.lost = here - failures;
        row.survivor = survivor;
        table.push_back(row);
        greenwood_at.push_back(greenwood);
        // Censored rows leave only after this time's failures are counted, so a row censored at t
        // is still at risk at t.
        at_risk -= here;
        i = j;
    }

    const size_t rows = table.size();
    const size_t chunks =
        rows < 100000 ? 1 : std::min<size_t>(8, std::max(1u, std::thread::hardware_concurrency()));
    parallel_chunks(rows, chunks, [&](size_t, size_t begin, size_t end) {
        for (size_t r = begin; r < end; ++r) {
            SurvivorRow& row = table[r];
            const double g = greenwood_at[r];
            const double s = row.survivor;
            const bool finite = std::isfinite(g);
            row.se = finite ? s * std::sqrt(g) : kNaN;
            row.low = row.high = kNaN;
            // At S = 1 the logarithm below is zero and would be a divisor, and at S = 0 it is
            // infinite, so such rows keep NaN limits, printed as a dot.
            if (s > 0.0 && s < 1.0 && finite) {
                const double sigma = std::sqrt(g) / std::fabs(std::log(s));
                // The limits are symmetric on the log(-log S) scale, which keeps them between 0
                // and 1. As S is below 1, raising it to a power above 1 lowers it, so f gives the
                // low limit and 1 / f the high one.
                const double f = std::exp(kConfidenceMultiplier * sigma);
                row.low = std::pow(s, f);
                row.high = std::pow(s, 1.0 / f);
            }
        }
    });
    return table;
}

CountWidths count_widths(std::span<const SurvivorRow> rows) {
    CountWidths widths;
    for (const SurvivorRow& row : rows) {
        widths.total = std::max(widths.total, text::thousands(row.total).size());
        widths.fail = std::max(widths.fail, text::thousands(row.fail).size());
        widths.lost = std::max(widths.lost, text::thousands(row.lost).size());
    }
    return widths;
}

std::string format_row(const SurvivorRow& row, const CountWidths& widths) {
    return right(text::printf_g(row.time, 6), 8) + " " +
           right(text::thousands(row.total), widths.total) + " " +
           right(text::thousands(row.fail), widths.fail) + " " +
           right(text::thousands(row.lost), widths.lost) + "   " +
           right(number_rule(row.survivor), 10) + right(number_rule(row.se), 10) + "   " +
           right(number_rule(row.low), 10) + right(number_rule(row.high), 10);
}

}  // namespace quobel::survival
