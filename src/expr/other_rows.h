#pragma once
// Which trees read a variable at another row than their own: through a subscript (x[_n-1]) or
// a time-series operator (L.x). replace works such trees out row by row.

#include <string>

#include "expr/node.h"

namespace quobel::expr {

// True when `tree` reads `target` through a subscript or a time-series operator.
bool reads_other_rows(const Node& tree, const std::string& target);

}  // namespace quobel::expr
