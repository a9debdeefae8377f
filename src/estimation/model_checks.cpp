#include "estimation/model_checks.h"

#include <cmath>
#include <type_traits>

#include "core/errors.h"

namespace quobel::estimation {

namespace {

// True when the column holds an infinite value in one of the rows (every row when `all`).
bool has_infinity(const Column& column, std::span<const size_t> rows, bool all) {
    return column.visit([&](const auto& data) {
        using T = std::decay_t<decltype(data)>;
        if constexpr (std::is_same_v<T, std::vector<double>> ||
                      std::is_same_v<T, std::vector<float>>) {
            if (all) {
                for (const auto v : data)
                    if (std::isinf(v)) return true;
                return false;
            }
            for (size_t row : rows)
                if (std::isinf(data[row])) return true;
            return false;
        } else {
            return false;  // integers, true/false and text hold no infinity
        }
    });
}

void check(const Frame& frame, const std::vector<std::string>& names, std::span<const size_t> rows,
           bool all) {
    for (const std::string& name : names)
        if (frame.has(name) && has_infinity(frame.column(name), rows, all))
            throw StataError(name + " holds infinite values");
}

}  // namespace

void refuse_infinite(const Frame& frame, const std::vector<std::string>& names,
                     std::span<const size_t> rows) {
    check(frame, names, rows, false);
}

void refuse_infinite(const Frame& frame, const std::vector<std::string>& names) {
    check(frame, names, {}, true);
}

std::vector<std::string> repeated_term_notes(const std::vector<std::string>& repeated) {
    std::vector<std::string> notes;
    for (const std::string& word : repeated)
        notes.push_back("note: " + word + " is already in the model; the repeat is ignored");
    return notes;
}

}  // namespace quobel::estimation
