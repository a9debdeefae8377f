#include "rlang/tokenizer.h"

#include <cctype>

#include "rlang/rerror.h"
#include "text/pystring.h"
#include "text/utf8.h"

namespace quobel::rlang {

namespace {

bool is_ascii_letter(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_ascii_digit(char32_t c) {
    return c >= '0' && c <= '9';
}
bool is_digit(char32_t c) {
    return is_ascii_digit(c) || (c > 0x7F && text::py_isdecimal(c));
}

// The source as code points, with the byte offset where each one starts (and one past the end).
struct CodePoints {
    std::vector<char32_t> points;
    std::vector<size_t> offsets;
};

CodePoints decode(std::string_view source) {
    CodePoints out;
    text::for_each_code_point(source, [&](char32_t cp, size_t pos, size_t) {
        out.points.push_back(cp);
        out.offsets.push_back(pos);
    });
    out.offsets.push_back(source.size());
    return out;
}

// Digits of any script from `at`; returns the position after them.
size_t digits_from(const std::vector<char32_t>& cps, size_t at) {
    while (at < cps.size() && is_digit(cps[at])) ++at;
    return at;
}

// An exponent that starts at `at`: e or E, an optional sign, at least one digit. Returns the
// position after it, or `at` itself when the exponent is not complete.
size_t exponent_from(const std::vector<char32_t>& cps, size_t at) {
    if (at >= cps.size() || (cps[at] != 'e' && cps[at] != 'E')) return at;
    size_t pos = at + 1;
    if (pos < cps.size() && (cps[pos] == '+' || cps[pos] == '-')) ++pos;
    const size_t end = digits_from(cps, pos);
    return end > pos ? end : at;
}

// The end of a number that starts at `at`, or `at` when none does: digits, an optional point,
// digits, an optional exponent. A point directly followed by a digit (".5") starts a number too.
size_t number_end(const std::vector<char32_t>& cps, size_t at) {
    size_t pos = digits_from(cps, at);
    if (pos == at) {
        if (cps[at] != '.' || at + 1 >= cps.size() || !is_digit(cps[at + 1])) return at;
        return exponent_from(cps, digits_from(cps, at + 1));
    }
    if (pos < cps.size() && cps[pos] == '.') pos = digits_from(cps, pos + 1);
    return exponent_from(cps, pos);
}

// The end of a name that starts at `at`, or `at` when none does.
size_t name_end(const std::vector<char32_t>& cps, size_t at) {
    if (!is_ascii_letter(cps[at]) && cps[at] != '.') return at;
    size_t pos = at + 1;
    while (pos < cps.size() && (is_ascii_letter(cps[pos]) || is_ascii_digit(cps[pos]) ||
                                cps[pos] == '.' || cps[pos] == '_')) {
        ++pos;
    }
    return pos;
}

// The message for everyday R that the subset has no reading for, at the character the
// tokenizer stops at: what it is and the form that works. `rest` is the source from that
// character on; `before` is the token before it, if any.
std::string outside_the_subset(std::string_view rest, const Token* before) {
    const std::string not_here = " is not in the subset R mode understands";
    const std::string are_not_here = " are not in the subset R mode understands";
    if (rest.starts_with("~"))
        return "~ formulas (as in case_when())" + are_not_here +
               ": write nested ifelse(), as in ifelse(x > 1, \"a\", ifelse(x > 0, \"b\", \"c\"))";
    if (rest.starts_with("%in%"))
        return "%in%" + not_here +
               ": compare with each value, as in species == \"A\" | "
               "species == \"B\"";
    if (rest.starts_with("%%"))
        return "%% (the remainder)" + not_here + ": write x - floor(x / y) * y";
    if (rest.starts_with("%/%")) return "%/% (whole division)" + not_here + ": write floor(x / y)";
    if (rest.starts_with("%")) {
        const size_t close = rest.find('%', 1);
        if (close != std::string_view::npos &&
            rest.substr(1, close - 1).find(' ') == std::string_view::npos)
            return std::string(rest.substr(0, close + 1)) + not_here;
    }
    if (rest.starts_with("::")) {
        std::string function;
        size_t at = rest.find_first_not_of(':');
        while (at < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[at])) ||
                                    rest[at] == '.' || rest[at] == '_'))
            function += rest[at++];
        const std::string package = before && before->kind == "NAME" ? before->text : "";
        if (!function.empty())
            return package + "::" + function + "()" + not_here + ": write " + function + "() alone";
    }
    if (rest.starts_with(":"))
        return "a:b ranges" + are_not_here + ": name each one, as in select(a, b, c) or c(1, 2, 3)";
    return "";
}

}  // namespace

std::string quoted(std::string_view text) {
    return text::python_str_repr(text);
}

std::string Token::printed() const {
    return "Token(" + kind + ", " + quoted(text) + ")";
}

std::vector<Token> tokenize(std::string_view source) {
    const CodePoints decoded = decode(source);
    const std::vector<char32_t>& cps = decoded.points;
    const auto slice = [&](size_t from, size_t to) {
        return std::string(
            source.substr(decoded.offsets[from], decoded.offsets[to] - decoded.offsets[from]));
    };
    std::vector<Token> tokens;
    size_t at = 0;
    while (at < cps.size()) {
        const char32_t c = cps[at];
        if (c == ' ' || c == '\t' || c == '\n') {
            ++at;
            continue;
        }
        if (c == '#') break;
        if (c == '\'' || c == '"') {
            size_t close = at + 1;
            while (close < cps.size() && cps[close] != c) ++close;
            if (close >= cps.size()) throw RError("unclosed string");
            tokens.push_back({"STR", slice(at + 1, close)});
            at = close + 1;
            continue;
        }
        if (const size_t end = number_end(cps, at); end > at) {
            tokens.push_back({"NUM", slice(at, end)});
            // R's integer suffix: numbers without a point are whole numbers here already.
            if (end < cps.size() && cps[end] == 'L' && name_end(cps, end) == end + 1)
                throw RError(slice(at, end + 1) +
                             " is not in the subset R mode understands: write " + slice(at, end) +
                             ", as a number without a point is a whole number here already");
            at = end;
            continue;
        }
        if (const size_t end = name_end(cps, at); end > at) {
            tokens.push_back({"NAME", slice(at, end)});
            at = end;
            continue;
        }
        const std::string_view rest = source.substr(decoded.offsets[at]);
        bool matched = false;
        for (const std::string_view op : OPERATORS) {
            if (rest.substr(0, op.size()) == op) {
                tokens.push_back({"OP", std::string(op)});
                at += op.size();  // operators are ASCII: one code point per byte
                matched = true;
                break;
            }
        }
        if (!matched) {
            const std::string message =
                outside_the_subset(rest, tokens.empty() ? nullptr : &tokens.back());
            throw RError(message.empty() ? "cannot read " + quoted(slice(at, at + 1)) : message);
        }
    }
    tokens.push_back({"END", ""});
    return tokens;
}

}  // namespace quobel::rlang
