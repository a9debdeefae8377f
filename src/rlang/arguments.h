#pragma once
// Reading the arguments of an R-mode function entry.

#include <string_view>
#include <vector>

#include "rlang/functions.h"

namespace quobel::rlang {

// The positional argument at `index`; the evaluator has checked that it is there.
const Value& positional(const std::vector<Value>& args, size_t index);
// The named argument of that name, or null.
const Value* named_argument(const NamedValues& named, std::string_view name);
// True when the named argument is there and is exactly logical true (false).
bool is_exactly(const NamedValues& named, std::string_view name, bool truth);

// A value read as a vector for element-wise work: a vector as it is, a c() list as the vector
// of its items, a single value as a one-element vector.
Vector as_vector(const Value& value);

// The elements of a numeric vector as doubles (TRUE as 1, missing as NaN).
std::vector<double> doubles_of(const Vector& vector);

}  // namespace quobel::rlang
