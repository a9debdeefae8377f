#pragma once
// The texts of a .dta file as UTF-8. Releases 118 and later store UTF-8; a text that is not
// valid UTF-8 there (written by other software) is read as Latin-1, as pandas reads it.
// Earlier releases store Windows-1252 (Latin-1 where Windows-1252 leaves a byte undefined).

#include <cstddef>
#include <string>
#include <string_view>

namespace quobel::io::stata_spss {

bool is_valid_utf8(std::string_view bytes);
std::string latin1_to_utf8(std::string_view bytes);
std::string windows1252_to_utf8(std::string_view bytes);

// The bytes up to the first NUL of a fixed-width field.
std::string_view until_nul(std::string_view field);

enum class DtaEncoding { Utf8, Windows1252 };

// One text of the file as UTF-8. fell_back is set when UTF-8 text had to be read as Latin-1.
std::string decode_dta_text(std::string_view bytes, DtaEncoding encoding, bool& fell_back);

}  // namespace quobel::io::stata_spss
