#pragma once
// A column read as numbers, cell by cell, the way pandas' to_numeric(errors="coerce") reads it:
// numeric cells as they are (true/false as 1 and 0), a text cell that reads as a number as that
// number, date-times as the command language's day or millisecond numbers, categories as their
// values, and every other cell, a missing one included, as NaN. Reading never fails.

#include <vector>

#include "frame/column.h"

namespace quobel::expr {

std::vector<double> numbers_of(const Column& column);

}  // namespace quobel::expr
