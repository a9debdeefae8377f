#pragma once
// The built-in functions of the expression language.
//
//   Value v = call_function("ROUND", {x, Scalar::of_float(5)});   // names ignore case
//
// A function works on whole columns; a scalar argument applies to every row of the column
// arguments, and a function of scalars alone gives a scalar. Names the table does not hold
// go on to the spreadsheet aggregates (excelfuncs.h).

#include <string>
#include <string_view>
#include <vector>

#include "expr/value.h"

namespace quobel::expr {

// The value of the function `name` (any case) of already evaluated arguments. Throws
// ExprError for an unknown name ("function foo() is not implemented yet"), a wrong number of
// arguments ("abs() takes 1 argument (2 given)") and arguments of a kind the function cannot
// take ("abs() needs numbers, not text").
Value call_function(std::string_view name, std::vector<Value> values);

// The name as the table reads it: lower-cased by Python's rules.
std::string function_key(std::string_view name);

// True when the table holds the (lower-cased) name.
bool is_builtin_function(std::string_view key);

// Every name the table holds, in its order.
std::vector<std::string> builtin_function_names();

// Throws the ExprError for a wrong number of arguments when the (lower-cased) name is a
// built-in function that does not take `count` arguments; does nothing for other names.
void check_argument_count(std::string_view key, size_t count);

}  // namespace quobel::expr
