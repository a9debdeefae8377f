#pragma once
// The vocabulary of R that R mode knows: the 29 functions people put inside dplyr verbs, the
// names of the 12 verbs, the number of rows the printer shows, and the text form of values.

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rlang/values.h"

namespace quobel::rlang {

// Evaluated named arguments in the order written.
using NamedValues = std::vector<std::pair<std::string, Value>>;

// Every function is called with its evaluated positional arguments, its named arguments and
// the number of rows of the frame or group it is evaluated over (what n() reports).
using FunctionEntry =
    std::function<Value(const std::vector<Value>& args, const NamedValues& named, size_t rows)>;

// What a function reads of its call: between `fewest` and `most` positional arguments and the
// named arguments of `names`. A call that gives it anything more is refused, never run with
// part of what was typed.
struct Arity {
    size_t fewest = 1;
    size_t most = 1;
    std::vector<std::string_view> names;
};

struct FunctionTableEntry {
    std::string_view name;
    FunctionEntry entry;
    Arity arity;
};

// The 29 functions, in table order.
const std::vector<FunctionTableEntry>& FUNCTIONS();
// The table entry of that name, or null when R mode does not know it.
const FunctionTableEntry* function_named(std::string_view name);
// Its function, or null.
const FunctionEntry* find_function(std::string_view name);

// RError when the call gives the function arguments it does not read, gives a named argument
// twice, or gives too few positional arguments: "sum() with more than one positional argument
// is not in the subset R mode understands", "mean(trim = ) is not in the subset R mode
// understands", "ifelse() needs 3 arguments".
void check_arguments(std::string_view name, const Arity& arity, size_t positional,
                     const std::vector<std::string_view>& named);

// The dplyr verbs, in table order.
inline constexpr std::array<std::string_view, 12> VERBS = {
    "filter", "mutate", "group_by", "summarise", "summarize", "arrange",
    "select", "rename", "count",    "distinct",  "left_join", "ungroup",
};
bool is_verb(std::string_view name);

// How many rows of a frame, and values of a vector, the printer shows.
inline constexpr size_t SHOWN_ROWS = 10;

// The text form of a single value, as R's as.character() writes it: a text itself, an integer's
// digits, a number with up to 15 significant digits and no ".0" on a whole number ("4000",
// "0.5", "1e+05", "Inf"), TRUE/FALSE, and NA for the missing marker and a floating NaN.
std::string text_form(const Value& value);
// A vector as texts, element by element in the same forms; missing elements stay missing.
Vector text_vector(const Vector& vector);

// The entry of c(): the elements of each vector argument, and every other argument as it is.
Value combine(const std::vector<Value>& args, const NamedValues& named, size_t rows);

}  // namespace quobel::rlang
