#pragma once
// Wildcard patterns of the spreadsheet criteria, matched without regular expressions: "*"
// stands for any run of characters (also none), "?" for exactly one; every other character
// stands for itself, letter case ignored. Neither wildcard matches a line break, and a single
// line break at the very end of the text may be left unmatched. Matching takes time
// proportional to the text's length times the pattern's, whatever the pattern.
//
//   GlobPattern pattern("s*s");
//   pattern.matches("Sales")   // true
//
// Variable-name patterns use the exact form: only "*" is a wildcard, case counts, and "*"
// takes any character, line breaks too, so that a pattern reaches every name a column can have.
//   GlobPattern names("*inc*", GlobPattern::EXACT);
//   names.matches("income")    // true

#include <string_view>
#include <vector>

namespace quobel::expr {

class GlobPattern {
  public:
    struct Rules {
        bool ignore_case;    // letter case ignored
        bool question_mark;  // "?" stands for one character
        bool line_breaks;    // the wildcards take line breaks as any other character
    };
    static constexpr Rules CRITERIA{true, true, false};
    static constexpr Rules EXACT{false, false, true};

    explicit GlobPattern(std::string_view pattern, Rules rules = CRITERIA);

    // True when the whole text matches.
    bool matches(std::string_view text) const;

  private:
    bool matches_lines(const char32_t* text, size_t length) const;

    Rules rules_;
    std::vector<char32_t> pattern_;       // code points (lower-cased unless exact) and wildcards
    mutable std::vector<char32_t> text_;  // scratch: the text being matched, lower-cased
};

}  // namespace quobel::expr
