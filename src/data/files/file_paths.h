#pragma once
// The file-name rules of the data-file commands: a leading "~" expanded once (before every
// existence test, read and write), what exists at a path, and the parts of a path the
// commands print or test.

#include <string>
#include <string_view>

namespace quobel::data {

// "~" or "~/..." with the home directory, "~user/..." with that user's; any other path, and a
// "~user" that names nobody, unchanged.
std::string expand_home(const std::string& path);
// Something (a file, a folder, what a link points to) exists at the path, "~" expanded.
bool exists_at(const std::string& path);
// The last component of the path: the text after its last "/".
std::string base_name(std::string_view path);
// The path in lower case (ASCII letters), for tests of its ending.
std::string lower_ascii(std::string_view path);
bool ends_with(std::string_view text, std::string_view suffix);

}  // namespace quobel::data
