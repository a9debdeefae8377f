#pragma once
// A table as a new Excel workbook (.xlsx), laid out as pandas' to_excel(index=False) lays it
// out: one sheet named "Sheet1", a header row of column names (bold, thin borders, centred,
// aligned to the top), then one row per observation. Missing values leave the cell empty,
// infinities are written as the texts "inf" and "-inf", date-times as the serials openpyxl
// writes (one less before 1900-03-01) with the format "YYYY-MM-DD HH:MM:SS". Text is always
// written as a text cell, never as a formula, whatever character it starts with. Texts that
// are not valid UTF-8, hold characters XML cannot hold (IllegalCharacterError) or exceed a
// cell's 32,767 characters are refused naming the column, before anything is written. The
// file is written beside the target (a symbolic link's target) and renamed when complete.

#include <string>

#include "frame/frame.h"

namespace quobel::io::excel {

void write_xlsx(const Frame& frame, const std::string& path);

}  // namespace quobel::io::excel
