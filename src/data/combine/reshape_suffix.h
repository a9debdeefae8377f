#pragma once
// The suffixes of wide variable names as the j values of the long layout, and back.

#include <optional>
#include <string>
#include <string_view>

#include "frame/column.h"

namespace quobel::data {

// The value of a suffix that reads as a number: Python's float() grammar (blanks around, a
// sign, digits with a point and an exponent, inf, infinity, nan), but without underscores
// between digits, so inc1_5 is the suffix text 1_5 and never j = 15.
std::optional<double> suffix_number(std::string_view suffix);

// The order of suffixes: numbers first in ascending order, then the other texts by code
// point. Equal keys (1 and 01) compare equal.
struct SuffixKey {
    bool is_text = false;
    double number = 0.0;
    std::string_view text;
};
SuffixKey sort_key(std::string_view suffix);
bool operator<(const SuffixKey& a, const SuffixKey& b);

// The j value of a suffix when j holds numbers: a whole number as an integer (1990, 2.0 and
// 1e3 give 1990, 2 and 1000), any other number as itself (2.5), and a text that is no number,
// or is nan, unchanged. Whole numbers beyond the int64 range stay floating point. An infinite
// suffix is a StataError.
Cell as_number(std::string_view suffix);

// The text a j value adds to a stub in a wide name: a whole floating-point value as an integer
// (1990.0 gives 1990), other numbers in Python's repr (2.5), texts unchanged.
std::string suffix_text(const Cell& value);

}  // namespace quobel::data
