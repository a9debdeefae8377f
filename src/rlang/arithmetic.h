#pragma once
// Arithmetic on R-mode values: "+", "-", "*", "/" and "^" on the numeric forms of both sides,
// and the prefix "-" and "+".
//
// TRUE counts 1 and FALSE 0. Integers stay integers under "+", "-", "*" and "^" with a
// non-negative exponent; a result that would overflow 64 bits makes the whole result floating
// point, as does "/" and an integer raised to a negative power. Vectors pair element by
// element. Between single values, division by zero, the missing marker and texts fail as the
// data library fails.

#include <string_view>

#include "rlang/values.h"

namespace quobel::rlang {

Value arithmetic(std::string_view op, const Value& left, const Value& right);
Value negate(const Value& operand);
// The prefix "+": the numeric form, TRUE and FALSE as 1 and 0.
Value unary_plus(const Value& operand);

}  // namespace quobel::rlang
