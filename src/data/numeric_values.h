#pragma once
// A column read as numbers, as pandas' to_numeric(values, errors="coerce") reads it: the row
// statistics of egen, recode and the checks of destring all see a variable this way.

#include <vector>

#include "frame/column.h"

namespace quobel::data {

// The column pandas' to_numeric(errors="coerce") gives: a numeric column comes back as it is;
// any other becomes int64 when every cell is a whole number (an integer cell, or a text that
// reads as an integer without point or exponent) and float64 otherwise, a cell that does not
// read as a number being missing. True and false cells count as 1 and 0, date-times as the
// command language's day or millisecond numbers (date_numbers.h), categories as their values.
Column coerced_numeric(const Column& column);

// The same values as doubles (true as 1, missing as NaN).
std::vector<double> coerced_numbers(const Column& column);

}  // namespace quobel::data
