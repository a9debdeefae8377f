#pragma once
// Cuts one typed R line into quoted strings, numbers, names and operators, followed by an end
// marker. Blanks and a trailing comment are dropped; any other character that starts no token
// is refused by name.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace quobel::rlang {

struct Token {
    std::string kind;  // "STR", "NUM", "NAME", "OP" or "END"
    std::string text;  // as written: a string without its quotes, a number as typed

    bool operator==(const Token&) const = default;
    // Token(NAME, 'df'): the form used in diagnostics.
    std::string printed() const;
};

// The operators, longest first; operators of one length are tried in this order.
inline constexpr std::array<std::string_view, 28> OPERATORS = {
    "%>%", "|>", "<-", "->", "<=", ">=", "==", "!=", "&&", "||", "**", "+", "-", "*",
    "/",   "^",  "<",  ">",  "!",  "&",  "|",  "$",  "=",  "(",  ")",  ",", "[", "]",
};

// The two patterns the tokenizer matches at its position, longest match first: a name is an
// ASCII letter or a point, then ASCII letters, digits, points and underscores; a number is
// decimal digits of any script (Unicode category Nd), an optional point, more digits and an
// exponent taken only when complete. A point directly followed by a digit (".5") also starts
// a number.
inline constexpr std::string_view NAME = "[A-Za-z.][A-Za-z0-9._]*";
inline constexpr std::string_view NUMBER = "\\d+\\.?\\d*(?:[eE][-+]?\\d+)?";

// The quoted form in which messages show a piece of the user's text: between single quotes
// (double quotes when the text holds a single quote and no double quote), with backslashes,
// the quote in use and unprintable characters escaped.
std::string quoted(std::string_view text);

// Throws RError "unclosed string" or "cannot read " + the quoted offending character.
std::vector<Token> tokenize(std::string_view source);

}  // namespace quobel::rlang
