#include "data/infinite_values.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "core/errors.h"

namespace quobel::data {

namespace {

// Whether an infinite value lies in the column, in every row when `all`, else in `rows`.
bool infinite_in(const Column& column, std::span<const size_t> rows, bool all) {
    return column.visit([&](const auto& data) {
        using T = std::decay_t<decltype(data)>;
        if constexpr (std::is_same_v<T, std::vector<double>> ||
                      std::is_same_v<T, std::vector<float>>) {
            if (all)
                return std::any_of(data.begin(), data.end(), [](auto v) { return std::isinf(v); });
            return std::any_of(rows.begin(), rows.end(),
                               [&](size_t row) { return std::isinf(data[row]); });
        } else {
            return false;  // integers, true/false and text hold no infinity
        }
    });
}

void check(const Frame& frame, const std::vector<std::string>& names, std::span<const size_t> rows,
           bool all) {
    for (const std::string& name : names)
        if (frame.has(name) && infinite_in(frame.column(name), rows, all))
            throw StataError(name + " holds infinite values");
}

}  // namespace

bool has_infinity(const Column& column) {
    return infinite_in(column, {}, true);
}

bool has_infinity(const Column& column, std::span<const size_t> rows) {
    return infinite_in(column, rows, false);
}

void refuse_infinite(const Frame& frame, const std::vector<std::string>& names,
                     std::span<const size_t> rows) {
    check(frame, names, rows, false);
}

void refuse_infinite(const Frame& frame, const std::vector<std::string>& names) {
    check(frame, names, {}, true);
}

}  // namespace quobel::data
