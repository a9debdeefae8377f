#pragma once
// A value typed into a cell of the data browser becomes a replace command on the command road,
// never a quiet write into the dataset. This module decides which command, or why none.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quobel {
class Session;
}

namespace quobel::controller {

// The refusals, as the status bar shows them.
inline constexpr std::string_view QUOTE_REFUSED =
    "a value with a \u201c\u201d quote mark in it cannot be written as a replace command, so it "
    "was not applied";
inline constexpr std::string_view MACRO_REFUSED =
    "a value with a $ or ` in it cannot be written as a replace command, so it was not applied";
// Said on a double-click in a read-only view.
inline constexpr std::string_view READ_ONLY_NOTE =
    "browse is read-only \u2014 type `edit` to change values, or use replace, generate or recode "
    "so the do-file records it";

// "<column> holds numbers, and <typed> is not one".
std::string not_a_number(std::string_view column, std::string_view typed);
// "<column> holds dates; type 2020-01-01 or the day number", and for date-times "<column> holds
// date-times; type 2020-01-01 12:30:00 or the millisecond number".
std::string not_a_date(std::string_view column, bool with_time);
// What the status bar says when a typed value's replace command failed: the cell keeps its value.
std::string edit_not_applied(std::string_view reason);
// "<column> is shown by its value label — change it with replace, using the code rather than
// the label".
std::string shown_by_label(std::string_view column);

// True when the whole text is a decimal floating-point number: an optional sign, then digits
// with at most one decimal point (at least one digit in all) and an optional exponent (e or E,
// an optional sign, digits); or inf, infinity or nan in any letter case after the sign.
// No blanks, underscores, hexadecimal or other digits than 0-9.
bool is_decimal_number(std::string_view text);

// A finite decimal number (is_decimal_number, without inf and nan) written as the command
// language's lexer reads numbers, which has no exponent: the text itself when it has none, else
// the exact decimal it stands for ("1e15" gives 1000000000000000, "-3.5E-2" gives -0.035). None
// for anything else, and for a number beyond the range of a double.
std::optional<std::string> lexer_number(std::string_view text);

// What one typed value comes to: the command line to run, or the message to show instead
// (empty when the value is dropped without a word).
struct CellEdit {
    std::optional<std::string> command;
    std::string message;
};

// The edit of the row labelled `label` (its position in the dataset as it is now) in
// `column`, the value being `typed`. Looks the row and the column's type up in the session's
// dataset at this moment. An empty value or a lone "." clears the cell: "" in a text column,
// . in any other. A numeric column takes numbers (nan as the missing value; inf is refused),
// a date column its number of days (milliseconds for a date-time) or a date as the cell shows
// it; no typed value is ever sent where the command could read it as a variable's name.
CellEdit plan_cell_edit(const Session& session, int64_t label, std::string_view column,
                        std::string_view typed);

}  // namespace quobel::controller
