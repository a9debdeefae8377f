#include "survival/kaplan_meier.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "frame/column.h"
#include "frame/sort.h"
#include "text/number_text.h"

namespace quobel::survival {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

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
    const Column times(std::vector<double>(time.begin(), time.end()));
    const std::vector<int64_t> order = sort_order({ColumnSortKey{&times, true}});

    SurvivorTable table;
    int64_t at_risk = static_cast<int64_t>(time.size());
    double survivor = 1.0;
    double greenwood = 0.0;
    size_t i = 0;
    while (i < order.size()) {
        const double t = time[order[i]];
        int64_t failures = 0;
        size_t j = i;
        for (; j < order.size() && time[order[j]] == t; ++j) failures += event[order[j]];
        const int64_t here = static_cast<int64_t>(j - i);
        if (failures != 0) {
            const double n = static_cast<double>(at_risk);
            const double d = static_cast<double>(failures);
            survivor *= 1.0 - d / n;
            greenwood = at_risk > failures ? greenwood + d / (n * (n - d)) : kInfinity;
        }
        SurvivorRow row;
        row.time = t;
        row.total = at_risk;
        row.fail = failures;
        row.lost = here - failures;
        row.survivor = survivor;
        const bool finite = std::isfinite(greenwood);
        row.se = finite ? survivor * std::sqrt(greenwood) : kNaN;
        row.low = row.high = kNaN;
        if (survivor > 0.0 && survivor < 1.0 && finite) {
            const double sigma = std::sqrt(greenwood) / std::fabs(std::log(survivor));
            const double f = std::exp(kConfidenceMultiplier * sigma);
            row.low = std::pow(survivor, f);
            row.high = std::pow(survivor, 1.0 / f);
        }
        table.push_back(row);
        at_risk -= here;
        i = j;
    }
    return table;
}

std::string format_row(const SurvivorRow& row) {
    return right(text::printf_g(row.time, 6), 8) + " " + right(text::thousands(row.total), 8) +
           " " + right(text::thousands(row.fail), 6) + " " + right(text::thousands(row.lost), 6) +
           "   " + right(number_rule(row.survivor), 10) + right(number_rule(row.se), 10) + "   " +
           right(number_rule(row.low), 10) + right(number_rule(row.high), 10);
}

}  // namespace quobel::survival
