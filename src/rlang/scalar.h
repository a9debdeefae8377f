#pragma once
// A single R-mode value: the missing marker (what NA and NULL read as), logical true or false,
// an integer, a floating-point number or a text. The five stay apart: a logical is not an
// integer.

#include <cstdint>
#include <string>
#include <variant>

namespace quobel::rlang {

struct Missing {
    bool operator==(const Missing&) const = default;
};

using Scalar = std::variant<Missing, bool, int64_t, double, std::string>;

}  // namespace quobel::rlang
