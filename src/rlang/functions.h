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

struct FunctionTableEntry {
    std::string_view name;
    FunctionEntry entry;
};

// The 29 functions, in table order.
const std::vector<FunctionTableEntry>& FUNCTIONS();
// The entry of that name, or null when R mode does not know it.
const FunctionEntry* find_function(std::string_view name);

// The dplyr verbs, in table order.
inline constexpr std::array<std::string_view, 12> VERBS = {
    "filter", "mutate", "group_by", "summarise", "summarize", "arrange",
    "select", "rename", "count",    "distinct",  "left_join", "ungroup",
};
bool is_verb(std::string_view name);

// How many rows of a frame, and values of a vector, the printer shows.
inline constexpr size_t SHOWN_ROWS = 10;

// The text form of a single value or a list: a text itself, an integer's digits, a floating
// number as Python writes it ("2.0", "1e-05", "nan"), True/False, None for the missing marker,
// and a c() list as its Python list form ("[1, 'a', None]").
std::string text_form(const Value& value);
// A vector as texts, element by element in the same forms; missing elements stay missing.
Vector text_vector(const Vector& vector);

// The entry of c(): the elements of each vector argument, and every other argument as it is.
Value combine(const std::vector<Value>& args, const NamedValues& named, size_t rows);

}  // namespace quobel::rlang
