#pragma once
// The text functions of R mode: paste, paste0, toupper, tolower, nchar and as.character.

#include <string>

#include "rlang/functions.h"

namespace quobel::rlang {

// paste (separator " ") and paste0 (separator ""): pieces joined element by element, NA written
// "NA" as R writes it; a text vector when any piece is a vector, else a single text.
FunctionEntry paste_entry(std::string separator);
Value upper_case(const std::vector<Value>& args, const NamedValues& named, size_t rows);
Value lower_case(const std::vector<Value>& args, const NamedValues& named, size_t rows);
Value character_count(const std::vector<Value>& args, const NamedValues& named, size_t rows);
Value as_character(const std::vector<Value>& args, const NamedValues& named, size_t rows);

}  // namespace quobel::rlang
