#pragma once
// Numbers written as R writes them: as.character() and paste() give each number on its own
// with up to 15 significant digits, and print() gives a whole vector a common layout with up to
// 7. Either way R takes fixed notation unless the exponent form is shorter (100000 is "1e+05",
// 4000 is "4000"), and a whole number has no decimal point.

#include <string>
#include <vector>

namespace quobel::rlang {

// R tells NaN (0/0, sqrt(-1)) from NA; R mode keeps NA as the data's missing number and marks
// a NaN that arithmetic makes from numbers with a payload of its own, so that it prints as R
// prints it. Both are missing to every test of missing values.
double r_nan();
bool is_r_nan(double value);
// The result of an operation on present numbers: R's NaN where it is not a number.
inline double made_from_numbers(double result) {
    return result == result ? result : r_nan();
}

// One number as as.character() writes it: "4000", "0.333333333333333", "1e+05", "Inf", "-Inf".
// A NaN is "NaN" (callers decide first whether it stands for NA).
std::string r_number_text(double value);

// The cells of a numeric vector as print() lays them out: the same notation, the same number of
// decimals and the same width for every cell, right-justified; R's NaN is "NaN", any other
// not-a-number "NA".
std::vector<std::string> r_printed_numbers(const std::vector<double>& values);

}  // namespace quobel::rlang
