#pragma once
// One sheet of an Excel workbook (.xlsx, Office Open XML) into a table, read the way pandas'
// read_excel reads it with openpyxl: formulas give their saved results, dates are recognised
// from the cells' number formats (and the workbook's 1904 date system), trailing empty rows
// and cells are dropped and short rows padded; with a header row its values name the columns
// ("Unnamed: i" for empty ones), without one the columns are named 0, 1, 2 ... Each column's
// type is inferred from its values: numbers (numeric-looking text included) give int64 or,
// with a gap, float64; booleans bool; date-times datetime64; anything else a text column.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/frame.h"

namespace quobel::io::excel {

struct SheetChoice {
    std::optional<std::string> name;  // the first worksheet when absent
    bool header = false;              // the first row names the columns
};

// A column of date-times holding values beyond the range of the date-time kind (before
// 1677-09-22 or after 2262-04-11) is read as the text of its values, and a line saying so is
// added to notes.
Frame read_xlsx(const std::string& path, const SheetChoice& choice = {},
                std::vector<std::string>* notes = nullptr);
// The same on a workbook's bytes in memory.
Frame parse_xlsx(std::string_view bytes, const SheetChoice& choice = {},
                 std::vector<std::string>* notes = nullptr);

}  // namespace quobel::io::excel
