#include "expr/glob_match.h"

#include <unicode/uchar.h>

#include "text/utf8.h"

namespace quobel::expr {

namespace {

// Outside the range of code points, so no character of a text can be mistaken for them.
constexpr char32_t kAnyRun = 0x110000;  // *
constexpr char32_t kAnyOne = 0x110001;  // ?

char32_t lowered(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
    if (text::is_escaped_byte(c)) return c;
    return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
}

void code_points(std::string_view text, bool lower, std::vector<char32_t>& out) {
    out.clear();
    text::for_each_code_point(
        text, [&](char32_t c, size_t, size_t) { out.push_back(lower ? lowered(c) : c); });
}

// One line of text against one line of pattern: the two-pointer walk that, on a mismatch,
// lets the last "*" take one more character. Neither holds a line break, unless the wildcards
// take them (then the whole text is one line).
bool line_matches(const char32_t* p, size_t np, const char32_t* t, size_t nt) {
    size_t pi = 0, ti = 0;
    size_t star = np, resume = 0;  // star == np: no "*" seen yet
    while (ti < nt) {
        if (pi < np && (p[pi] == t[ti] || p[pi] == kAnyOne)) {
            ++pi;
            ++ti;
        } else if (pi < np && p[pi] == kAnyRun) {
            star = pi++;
            resume = ti;
        } else if (star < np) {
            pi = star + 1;
            ti = ++resume;
        } else {
            return false;
        }
    }
    while (pi < np && p[pi] == kAnyRun) ++pi;
    return pi == np;
}

}  // namespace

GlobPattern::GlobPattern(std::string_view pattern, Rules rules) : rules_(rules) {
    text::for_each_code_point(pattern, [&](char32_t c, size_t, size_t) {
        if (c == '*')
            pattern_.push_back(kAnyRun);
        else if (c == '?' && rules_.question_mark)
            pattern_.push_back(kAnyOne);
        else
            pattern_.push_back(rules_.ignore_case ? lowered(c) : c);
    });
}

bool GlobPattern::matches(std::string_view text) const {
    code_points(text, rules_.ignore_case, text_);
    const size_t n = text_.size();
    if (rules_.line_breaks) return line_matches(pattern_.data(), pattern_.size(), text_.data(), n);
    if (matches_lines(text_.data(), n)) return true;
    return n > 0 && text_[n - 1] == '\n' && matches_lines(text_.data(), n - 1);
}

bool GlobPattern::matches_lines(const char32_t* text, size_t length) const {
    // The wildcards never take a line break, so each line break of the text meets one of the
    // pattern, in order: the lines match one by one.
    const char32_t* p = pattern_.data();
    const size_t np = pattern_.size();
    size_t pi = 0, ti = 0;
    while (true) {
        size_t pe = pi, te = ti;
        while (pe < np && p[pe] != '\n') ++pe;
        while (te < length && text[te] != '\n') ++te;
        if (!line_matches(p + pi, pe - pi, text + ti, te - ti)) return false;
        const bool pattern_ends = pe == np, text_ends = te == length;
        if (pattern_ends || text_ends) return pattern_ends && text_ends;
        pi = pe + 1;
        ti = te + 1;
    }
}

}  // namespace quobel::expr
