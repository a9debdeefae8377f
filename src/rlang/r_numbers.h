#pragma once
// Numbers written as R writes them: as.character() and paste() give each number on its own
// with up to 15 significant digits, and print() gives a whole vector a common layout with up to
// 7. Either way R takes fixed notation unless the exponent form is shorter (100000 is "1e+05",
// 4000 is "4000"), and a whole number has no decimal point.

#include <string>
#include <vector>

namespace quobel::rlang {

// One number as as.character() writes it: "4000", "0.333333333333333", "1e+05", "Inf", "-Inf".
// A NaN is "NaN" (callers decide first whether it stands for NA).
std::string r_number_text(double value);

// The cells of a numeric vector as print() lays them out: the same notation, the same number of
// decimals and the same width for every cell, right-justified; NaN is "NA".
std::vector<std::string> r_printed_numbers(const std::vector<double>& values);

}  // namespace quobel::rlang
