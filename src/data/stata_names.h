#pragma once
// Which column names a Stata file can hold, and which names a new variable can take: 1 to 32
// characters, letters (of any script), digits and underscores, not beginning with a digit, and
// not one of Stata's reserved words.
// save checks them before it writes, so that a name brought in from a spreadsheet ("Member No")
// is named with the way to repair it rather than failing inside the writer.

#include <optional>
#include <string>
#include <string_view>

#include "frame/frame.h"

namespace quobel::data {

// Why a Stata file cannot hold `name` ("it holds a blank or a sign", ...), or nothing.
std::optional<std::string> stata_name_fault(std::string_view name);

// StataError naming the first column a Stata file cannot hold and saying to rename it.
void refuse_names_stata_cannot_hold(const Frame& frame);

// Whether a name can be typed between double quotes on a command line: it holds no double
// quote, no control character (line break, NUL) and nothing that would begin a macro
// reference (` or $).
bool typable_in_quotes(std::string_view name);

// How to rename a column, as the end of a refusal: "rename it first: rename "NAME" newname"
// when the name can be typed so, else the Python-mode line that renames it, the name written
// as Python writes it.
std::string rename_advice(std::string_view name);

// Every command that makes a variable under a name the user types takes only a variable name,
// so that no column is made that no command can reach (a-b, x[1], _n, a NUL character):
// StataError "invalid variable name 'a-b' (it holds a character other than letters, digits
// and _)".
void refuse_invalid_new_name(std::string_view name);

}  // namespace quobel::data
