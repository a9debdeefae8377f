#pragma once
// What import and export share: the kind of file, the first word of the body.

#include <string>

namespace quobel {
struct Command;
}

namespace quobel::data {

// The first word of the command's body, lower-cased ("" for an empty body).
std::string file_kind(const Command& command);
// The words of the body after the kind, joined by single blanks.
std::string words_after_kind(const Command& command);

}  // namespace quobel::data
