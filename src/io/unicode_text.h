#pragma once
// Strict UTF-8 decoding for the readers, with the complaint of Python's utf-8 codec.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quobel::io {

// Where bytes stop being UTF-8: the bytes [start, end) that cannot be decoded, and why in the
// words of Python's utf-8 codec.
struct Utf8Fault {
    size_t start = 0, end = 0;
    const char* reason = "";
};
std::optional<Utf8Fault> first_utf8_fault(std::string_view bytes);

// Throws UnexpectedError("UnicodeDecodeError", ...) worded as Python's utf-8 codec words it
// when bytes are not valid UTF-8.
void check_utf8(std::string_view bytes);

// Decodes the code point at bytes[pos] (which must be valid UTF-8) and advances pos.
char32_t next_code_point(std::string_view bytes, size_t& pos);
void append_utf8(std::string& out, char32_t code_point);
// Number of code points in valid UTF-8.
size_t code_point_count(std::string_view bytes);

// Bytes of Windows-1252 as UTF-8 (Latin-1 where Windows-1252 leaves a byte undefined), as the
// readers decode texts another program wrote in that encoding.
std::string windows1252_to_utf8(std::string_view bytes);

}  // namespace quobel::io
