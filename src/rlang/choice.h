#pragma once
// ifelse() and if_else(): an element-wise choice between two values.

#include "rlang/functions.h"

namespace quobel::rlang {

// The test as a logical vector; yes where it is TRUE, no where it is FALSE, missing where it
// is NA. A choice that is a vector pairs by position; a single value serves every position.
Value choose(const std::vector<Value>& args, const NamedValues& named, size_t rows);

}  // namespace quobel::rlang
