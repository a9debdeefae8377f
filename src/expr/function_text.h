#pragma once
// The pandas and R text of function calls.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quobel::expr {

// Function name -> the numpy function its pandas text calls (abs -> np.abs, int -> np.trunc).
extern const std::map<std::string, std::string, std::less<>> NUMPY_FUNCTIONS;
// Function name -> the R function its R text calls (ceil -> ceiling, missing -> is.na).
extern const std::map<std::string, std::string, std::less<>> R_FUNCTION_NAMES;

// The pandas text of the function `key` (lower-cased) given its arguments' pandas texts.
// Any name has a text (an unfamiliar one is written name(args)); a built-in function given
// the wrong number of arguments throws that ExprError, as evaluating it would.
std::string python_call(std::string_view key, const std::vector<std::string>& args);

// The R text of the function `name` (as typed) given its arguments' R texts. Throws NoRForm
// "NAME() has no R form here" (the name as typed) for a function without an R form.
std::string r_call(std::string_view name, const std::vector<std::string>& args);

// A variable name as R reads it: bare, or between backticks when R would not take it bare (a
// name beginning with "_", a reserved word).
std::string r_symbol(std::string_view name);

}  // namespace quobel::expr
