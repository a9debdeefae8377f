#pragma once
// What the pandas of a statistic shares: the rows it reads (the command's `if` and `in`
// applied through the mask that the row selection noted), the weight column, and the comment
// that stands where a form has no pandas.

#include <string>
#include <string_view>

namespace quobel {
struct Command;
}

namespace quobel::equivalents {

// "df[mask]" when the command's `if` or `in` selected rows, else "df".
std::string selected_frame(const Command& command);

// The command's weight expression as pandas: df["w"] for a variable, otherwise the expression
// as a float Series over df's rows; "" without a weight.
std::string weight_column(const Command& command);

// The same cut to the selected rows: weight_column(), with "[mask]" when rows are selected.
std::string selected_weight(const Command& command);

// "# no pandas form for " + what.
std::string no_pandas_form(std::string_view what);

}  // namespace quobel::equivalents
