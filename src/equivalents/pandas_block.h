#pragma once
// What the "equivalent pandas" block prints around the pandas lines a command recorded: the
// imports those lines need (and the pandas definition of stata_missing when they call it) in
// front, and a comment for each known pitfall after them.

#include <string>
#include <utility>
#include <vector>

namespace quobel::equivalents {

// (marker, import line): the import a line needs when the marker occurs in it.
extern const std::vector<std::pair<std::string, std::string>> PYTHON_IMPORTS;
// The pandas definition of stata_missing: a missing value counts as larger than any number.
extern const std::vector<std::string> STATA_MISSING_PYTHON;
// The pandas definition of at_period: the value of x at another time of the same panel unit,
// found by its time as the time-series operators find it.
extern const std::vector<std::string> AT_PERIOD_PYTHON;
// (marker, comment line): a warning printed after lines that contain the marker.
extern const std::vector<std::pair<std::string, std::string>> PYTHON_FOOTNOTES;

// The lines to print in front of the recorded lines: the imports they need, sorted, then an
// empty line; with the stata_missing definition and another empty line after the imports when
// the lines call it, and then the at_period definition the same way. Empty when nothing is
// needed.
std::vector<std::string> python_preamble(const std::vector<std::string>& lines);

// The comment lines to print after the recorded lines, in table order; usually none.
std::vector<std::string> python_footnotes(const std::vector<std::string>& lines);

}  // namespace quobel::equivalents
