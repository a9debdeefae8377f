#pragma once
// Breaking a long R statement into printed lines. A break falls only after a comma that stands
// inside parentheses or square brackets and outside double-quoted text, where R lets a
// statement go on to the next line, so the wrapped text is still the same statement.

#include <string>
#include <string_view>
#include <vector>

namespace quobel::equivalents {

// The statement cut after each breakable comma. Every chunk a comma closes ends in that comma
// and one space; every chunk but the first has lost its leading whitespace. No chunks for an
// empty statement. Never fails.
std::vector<std::string> comma_chunks(std::string_view line);

// The lines to print for one statement: the statement itself when it has at most `width`
// characters (code points), else its chunks packed greedily into lines of at most `width`
// characters where a chunk allows, every line after the first starting with four spaces.
// Never fails.
std::vector<std::string> wrap(std::string_view line, size_t width = 72);

}  // namespace quobel::equivalents
