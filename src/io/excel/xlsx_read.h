#pragma once
// One sheet of an Excel workbook (.xlsx, Office Open XML) into a table, read the way pandas'
// read_excel reads it with openpyxl: formulas give their saved results, dates are recognised
// from the cells' number formats (and the workbook's 1904 date system), trailing empty rows
// and cells are dropped and short rows padded; with a header row its values name the columns
// ("Unnamed: i" for empty ones), without one the columns are named 0, 1, 2 ... Each column's
// type is inferred from its values (sheet_cells.h says how).
//
// The sheet is read as a stream of rows, its cells counted against a stated limit as they
// come, so that a workbook needs memory in proportion to the table it makes (a few bytes more
// a cell), however large its XML.

#include <optional>
#include <string>
#include <string_view>

#include "frame/frame.h"

namespace quobel::io::excel {

struct SheetChoice {
    std::optional<std::string> name;  // the first worksheet when absent
    bool header = false;              // the first row names the columns
};

Frame read_xlsx(const std::string& path, const SheetChoice& choice = {});
// The same on a workbook's bytes in memory.
Frame parse_xlsx(std::string_view bytes, const SheetChoice& choice = {});

}  // namespace quobel::io::excel
