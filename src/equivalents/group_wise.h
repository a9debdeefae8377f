#pragma once
// The pandas of a value worked out group by group under a by prefix: where the expression's
// pandas reads row positions (the row counter, the row count, shifts, positions), it is
// written as a function of one group's rows, applied to each group of the by variables.

#include <string>
#include <vector>

namespace quobel::equivalents {

// Whether the pandas text of an expression reads row positions or the number of rows.
bool reads_row_positions(const std::string& python);

// The lines that store `python` into `target` (such as df["k"] or mask): one line when there
// is no by variable or the value does not depend on the rows' positions, else the group-wise
// form.
std::vector<std::string> group_wise_lines(const std::string& target,
                                          const std::vector<std::string>& by,
                                          const std::string& python);

}  // namespace quobel::equivalents
