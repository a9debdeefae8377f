#pragma once
// The value of one worksheet cell as openpyxl gives it to pandas: numbers (whole ones as
// integers, as pandas' convert_float makes them), texts, true/false, errors, and serial day
// numbers of a date format as moments, times of day or durations.

#include <cstdint>
#include <string>
#include <string_view>

namespace quobel::io::excel {

struct XCell {
    enum class Type : uint8_t { Empty, Int, Float, Text, Bool, Error, Datetime, Time };
    Type type = Type::Empty;
    int64_t i = 0;     // Int; Bool 0/1; Datetime days since 1970-01-01
    int64_t nod = 0;   // Datetime: nanoseconds within the day
    double d = 0;      // Float
    std::string text;  // Text; Time: its text
};

// "" in pandas' eyes: an empty cell or an empty text.
inline bool is_blank(const XCell& c) {
    return c.type == XCell::Type::Empty || (c.type == XCell::Type::Text && c.text.empty());
}

// How a cell's number format shows a number.
enum class NumberKind : uint8_t { Plain, Date, Duration };

// A <v> of a number cell: openpyxl reads a number with ".", "E" or "e" as a float, any other as
// an integer, and pandas turns a float without a fraction (that an int64 holds) into an
// integer.
XCell number_cell(std::string_view value);
// A serial day number as openpyxl's from_excel turns it into a moment: the fraction of the day
// to the millisecond, a time of day for values in [0, 1), and the 1900 system's missing
// 29 February made up for below day 60.
XCell date_cell(double serial, bool date1904, NumberKind kind);
// An ISO 8601 date or date-time of a t="d" cell.
XCell iso_cell(const std::string& text);
// The number a number cell holds.
inline double value_of(const XCell& c) {
    return c.type == XCell::Type::Int ? static_cast<double>(c.i) : c.d;
}

// "A1" to a 0-based row and column; false when it is not a cell reference of a sheet.
bool parse_reference(std::string_view ref, int64_t& row, int64_t& column);
inline constexpr int64_t kMaxRows = 1'048'576;
inline constexpr int64_t kMaxColumns = 16'384;

// A text of the workbook with the format's escapes decoded: _xHHHH_ is the character of that
// code (so _x005F_ is an escaped underscore and _x000D_ a carriage return), as Excel writes
// characters XML cannot hold and readxl decodes them; an escape of NUL or of half a surrogate
// pair is kept as written.
std::string decoded_escapes(std::string text);

// The text of a cell as Python's str gives it (for names and for mixed columns); a moment at
// midnight is the date alone.
std::string cell_text(const XCell& c);

// The number formats: openpyxl's test of a date format, and the elapsed-time formats ([h]:mm
// and the like) that give durations.
bool is_date_format(const std::string& format);
bool is_duration_format(const std::string& format);
std::string builtin_format(long id);

}  // namespace quobel::io::excel
