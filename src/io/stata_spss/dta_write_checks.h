#pragma once
// What a .dta file can hold, checked before the writer creates anything: names, variable
// labels and value labels that Stata (and every other reader of the format) accepts, and the
// integers a double keeps exactly.

#include <string>
#include <vector>

#include "io/data_file.h"

namespace quobel::io::stata_spss {

// Refuses (ReadstatError, naming the column) a name that is empty, longer than 32 characters,
// begins with anything but a letter or "_", holds a character other than letters, digits and
// "_", or is one of Stata's reserved words; refuses a variable label longer than 80 characters,
// a value label longer than 32,000 bytes, a NUL character in a name or text (ValueError), and
// (UnicodeEncodeError) names, labels and texts that are not valid UTF-8.
void check_dta_names(const Frame& frame, const VariableLabels& variable_labels,
                     const ValueLabels& value_labels);

// The complaint about one name, empty when Stata takes it.
std::string dta_name_problem(const std::string& name);

// True when an integer column (or an object column of integers) holds a value beyond 2^53,
// which the double of a .dta file would round: such a column is saved as text.
bool holds_inexact_integers(const Column& column);

// Release 119 refers to long texts (strL) in a layout other readers cannot follow, so a file
// that needs both release 119 (more than 32,767 variables) and strLs is refused.
void check_strl_release(size_t variables, bool any_strl);

// A value label code a .dta can hold: a whole number of Stata's long range.
bool whole_int32(const Cell& cell, int32_t& out);

}  // namespace quobel::io::stata_spss
