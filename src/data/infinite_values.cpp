/*
 * Looks for infinite values in columns or in weights and turns a find into a StataError that names
 * the variable. The public functions pass their arguments to two shared helpers, with a flag that
 * says whether to scan the whole column or just the given rows. The flag is needed because an
 * empty list of rows means no rows, not all of them.
 */
#include "data/infinite_values.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "core/errors.h"
#include "text/pystring.h"

namespace quobel::data {

namespace {

// Whether an infinite value lies in the column, in every row when `all`, else in `rows`.
bool infinite_in(const Column& column, std::span<const size_t> rows, bool all) {
    return column.visit([&](const auto& data) {
        using T = std::decay_t<decltype(data)>;
        // Decided at compile time, so isinf is compiled for floating-point storage alone. Row
        // numbers index the data without a bounds check and must lie within the column.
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
    // Names that are not in the frame are passed over, and the first offender in the order of
    // `names` is the one reported.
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

void refuse_infinite_weights(std::span<const double> weights, std::string_view weight_exp,
                             const Frame& frame) {
    // NaN is not infinite, so missing weights pass this check, as does an empty list.
    if (std::none_of(weights.begin(), weights.end(), [](double w) { return std::isinf(w); }))
        return;
    const std::string written(text::py_strip(weight_exp));
    throw StataError((frame.has(written) ? written : "the weight " + written) +
                     " holds infinite values");
}

}  // namespace quobel::data
