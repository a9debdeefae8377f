#pragma once
// Checks every writer makes before it creates a file, so that what it is asked to write either
// reaches the file whole or is refused naming the column, and nothing is written.

#include <optional>
#include <string>
#include <string_view>

#include "frame/frame.h"

namespace quobel::io {

bool is_valid_utf8(std::string_view bytes);

// The first row of a column whose text is not valid UTF-8, if any.
std::optional<size_t> first_invalid_text(const Column& column);

// Refuses (ValueError) a frame whose column names or texts hold a NUL character, for writers
// whose format or library ends a text there: "column NAME holds a text with a NUL character,
// which FORMAT cannot hold (observation N)".
void check_no_nul(const Frame& frame, const std::string& format);

// Refuses (UnicodeEncodeError) a frame whose column names or texts are not valid UTF-8,
// naming the first such column: "column NAME holds text that is not valid UTF-8 (observation N)".
void check_frame_text(const Frame& frame);

// A column's name as messages show it: valid UTF-8 as it is, other bytes as \xNN.
std::string printable_name(std::string_view name);

}  // namespace quobel::io
