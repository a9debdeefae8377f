#pragma once
// Pieces of the pandas lines the data commands record. Every name goes through Python's own
// literal rules, so a name read from a file can never change what the shown code does.

#include <string>
#include <string_view>
#include <vector>

#include "lang/command.h"

namespace quobel::data {

// A Python text literal in double quotes: df["x"]. The backslash, the double quote and every
// character Python would not print as it is are escaped as repr escapes them.
std::string double_quoted(std::string_view text);

// A Python list of texts: ['id', 'year'].
std::string name_list(const std::vector<std::string>& names);

// Where a pandas line stores a new or changed column: df.loc[mask, "x"] when the command
// selects rows (the mask row_mask noted), df["x"] when it works on every row.
std::string stored_column(bool selects_rows, std::string_view name);

// The pandas lines that store the values of the expression whose pandas text is `python`
// into the column `name`, as generate and replace do: through the mask when the command
// selects rows, group by group (a function of the group's rows) under a by prefix. A row
// counter (a numpy range) becomes a column first, so that the mask can pick its rows.
// An expression whose text uses a time-series operator (L.x, F2.x, D.x, S.x) gets a line
// saying that the pandas shifts rows where Quobel counts time.
std::vector<std::string> assignment_lines(const Command& command, std::string_view name,
                                          const std::string& python);

// The pandas call that reads a file named on a combining command (`using`), by the file's
// type; a name without an extension reads the .dta file, as the commands do.
std::string pandas_reader(std::string_view file);

// The same lines without the time-series comment.
std::vector<std::string> stored_lines(const Command& command, std::string_view name,
                                      const std::string& python);

// A Python list of truth values: [True, False].
std::string truth_list(const std::vector<bool>& values);

}  // namespace quobel::data
