#pragma once
// Quote- and bracket-aware reading of command text. Only the double quote opens and closes a
// quoted stretch (there is no escape); ( and [ open and ) and ] close brackets on one shared
// depth, which starts at 0 and may go below it. Positions are counted in code points from 0;
// each result also says where its bytes start, for cutting the UTF-8 text itself.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quobel {

// What the scan reports for one character of a text.
struct ScanRecord {
    long position;               // code points before it
    std::size_t byte_offset;     // where its bytes start in the text
    std::string_view character;  // its bytes
    long depth;                  // the bracket depth: an opener is reported before the rise,
                                 // a closer after the drop
    bool inside_quotes;          // true for an opening quote and what follows up to the closing
                                 // quote, which is reported outside
};

// Reports every character of the text in order; the scan stops early when visit returns false.
void scan(std::string_view text, const std::function<bool(const ScanRecord&)>& visit);

// The position of the first `target` (one character) outside quotes at depth exactly 0, or -1.
// A target of more than one character, and a double quote, are never found.
long find_top_level(std::string_view text, std::string_view target);

// The byte offset of the code point at `position` (the text's size when it lies beyond).
std::size_t byte_offset(std::string_view text, long position);

// A word of a text and where it starts: the text's characters from `start` on are the word.
struct Word {
    std::string word;
    long start;              // in code points
    std::size_t byte_start;  // in bytes
};

// The words of a text, split at blanks (space or tab) outside quotes at depth 0. Quotes stay
// part of their word; a quoted or bracketed stretch with blanks in it is one word together with
// whatever touches it.
std::vector<Word> split_words(std::string_view text);

// The index of the first word exactly equal to `target` (case-sensitive), or -1.
long find_bare_word(const std::vector<Word>& words, std::string_view target);

// The file names of the text after `using`: with no double quote at all, the whole stripped
// text is one name; otherwise names are quoted or run to the next blank. Throws CommandError
// "unclosed quote in: " + the stripped text when a name's opening quote is never closed.
std::vector<std::string> split_filenames(std::string_view text);

// The byte offset of the first `//` that stands outside double quotes, or npos. A `//` inside
// a quoted stretch (an address such as "http://host") is text, not the start of a comment.
std::size_t find_comment(std::string_view text);

// The text stripped of white space, then without one pair of surrounding double quotes.
std::string strip_quotes(std::string_view text);

}  // namespace quobel
