#pragma once
// A frame as pandas' plain text rendering without the row index shows it
// (DataFrame.to_string(index=False)): a header line of names, then one line per row, each
// column right-aligned to its widest entry and columns separated by one space.

#include <string>
#include <vector>

#include "frame/frame.h"

namespace quobel::data {

// Every row and column of the frame (which must have at least one of each). Floating-point
// columns share six decimals with trailing zeros trimmed alike, or scientific notation when a
// value is tiny or a long value is large; numeric columns' names get one leading space;
// missing values show as NaN, None or NaT by the column's kind.
std::string pandas_frame_text(const Frame& frame);

// A frame as DataFrame.to_string() shows it with its row labels: one or two levels of column
// labels, then (for named row labels) a line of the label names, then one line per row. Row
// labels are left-aligned, one grid column per level, an outer label shown only where it
// changes; numbers are right-aligned, floating-point columns formatted as a whole with a sign
// space. A column of kind object is a masked copy: each cell written by itself (a number with
// trailing zeros trimmed, never scientific; anything else after one space).
struct LabelledFrame {
    std::vector<std::vector<std::string>> column_labels;  // per column: its one or two levels
    std::vector<Column> columns;
    std::vector<Column> row_labels;            // per level: one label per row
    std::vector<std::string> row_label_names;  // the level names, shown when `named_rows`
    bool named_rows = false;
};
std::string pandas_labelled_text(const LabelledFrame& frame);

}  // namespace quobel::data
