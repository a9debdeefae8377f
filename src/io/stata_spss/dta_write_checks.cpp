/*
 * Decides whether a frame and its labels fit a .dta file. check_dta_names puts each column name
 * through dta_name_problem, then checks the frame's text, the variable labels and the value
 * labels, and throws at the first failure, so later problems stay unreported until the earlier one
 * is gone. The remaining functions answer separate questions about number precision, long texts
 * and label codes. No state is kept between calls.
 */
#include "io/stata_spss/dta_write_checks.h"

#include <array>
#include <cmath>
#include <string_view>

#include "core/errors.h"
#include "io/unicode_text.h"
#include "io/write_checks.h"

namespace quobel::io::stata_spss {

namespace {

constexpr size_t kMaxNameCharacters = 32;
constexpr size_t kMaxLabelCharacters = 80;
constexpr size_t kMaxValueLabelBytes = 32000;
// Stata's long holds -2,147,483,647 to 2,147,483,620; the values above are missing codes.
constexpr double kLongMin = -2147483647;
constexpr double kLongMax = 2147483620;

// Plain range tests do not depend on the locale, and a byte of a multi-byte character, negative
// where char is signed, fails them without being passed to a library function.
bool ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

// The comparison is case-sensitive: "_N" and "_n" are listed separately, and "Byte" passes. "str"
// alone also passes, because the number rule needs a fourth character.
bool reserved(const std::string& name) {
    static constexpr std::array<std::string_view, 20> words = {
        "_all", "_b", "byte", "_coef", "_cons", "double", "float", "if",   "in",    "int",
        "long", "_n", "_N",   "_pi",   "_pred", "_rc",    "_skip", "strL", "using", "with"};
    for (std::string_view word : words)
        if (name == word) return true;
    // str1, str2045 and every other str followed by a number.
    return name.size() > 3 && name.compare(0, 3, "str") == 0 &&
           (ascii_digit(name[3]) ||
            ((name[3] == '-' || name[3] == '+') && name.size() > 4 && ascii_digit(name[4])));
}

}  // namespace

std::string dta_name_problem(const std::string& name) {
    if (name.empty()) return "A provided name is blank or empty";
    // This precedes the length test, whose count of code points means something only for
    // well-formed text. The empty case has gone before, so name[0] below is a real character.
    if (!is_valid_utf8(name)) return "A provided name is not valid UTF-8";
    if (code_point_count(name) > kMaxNameCharacters)
        return "A provided name is too long for the file format (at most 32 characters)";
    // Letters beyond ASCII are Stata's own business; ASCII punctuation and blanks are not
    // allowed anywhere, and a name does not begin with a digit.
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x80 && c != '_' && !ascii_letter(c) && !ascii_digit(c))
            return "A provided name contains an illegal character";
    if (ascii_digit(name[0])) return "A provided name begins with an illegal character";
    if (reserved(name)) return "A provided name is a reserved word";
    return "";
}

void check_dta_names(const Frame& frame, const VariableLabels& variable_labels,
                     const ValueLabels& value_labels) {
    for (size_t c = 0; c < frame.ncols(); ++c) {
        const std::string& name = frame.name(c);
        // An empty name cannot identify its column, so the message gives the position counted from
        // 1: c = 0 is reported as column 1.
        if (const std::string problem = dta_name_problem(name); !problem.empty())
            throw UnexpectedError("ReadstatError",
                                  problem + ": " +
                                      (name.empty() ? "the name of column " + std::to_string(c + 1)
                                                    : printable_name(name)));
    }
    check_frame_text(frame);
    check_no_nul(frame, "a Stata file");
    for (const auto& [name, label] : variable_labels) {
        if (!is_valid_utf8(label))
            throw UnexpectedError("UnicodeEncodeError",
                                  "the variable label of " + name + " is not valid UTF-8");
        if (code_point_count(label) > kMaxLabelCharacters)
            throw UnexpectedError(
                "ReadstatError", "the variable label of " + name + " is longer than 80 characters");
    }
    for (const auto& [name, entries] : value_labels)
        for (const ValueLabel& entry : entries) {
            // This limit is in bytes while the one for variable labels is in characters: 80
            // two-byte letters take 160 bytes and still pass as a variable label.
            if (entry.label.size() > kMaxValueLabelBytes)
                throw UnexpectedError("ReadstatError",
                                      "a value label of " + name + " is longer than 32,000 bytes");
            if (!is_valid_utf8(entry.label) ||
                (entry.value.tag == CellTag::Text && !is_valid_utf8(entry.value.text)))
                throw UnexpectedError("UnicodeEncodeError",
                                      "a value label of " + name + " is not valid UTF-8");
        }
}

bool holds_inexact_integers(const Column& column) {
    // 2^53 is 9,007,199,254,740,992. The limit itself passes, being exact as a double; one more
    // would round back to it.
    constexpr int64_t limit = int64_t{1} << 53;
    auto beyond = [](int64_t v) { return v > limit || v < -limit; };
    if (column.kind() == Kind::Int64) {
        for (int64_t v : column.values<int64_t>())
            if (beyond(v)) return true;
        return false;
    }
    if (column.kind() != Kind::Object) return false;
    const ObjectData& cells = column.objects();
    if (cells.all_text()) return false;
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells.tag(i) == CellTag::Int && beyond(cells.int_value(i))) return true;
    return false;
}

void check_strl_release(size_t variables, bool any_strl) {
    if (any_strl && variables > 32767)
        throw UnexpectedError(
            "ReadstatError",
            "more than 32,767 variables together with texts longer than 2,045 bytes cannot be held "
            "in a Stata file");
}

bool whole_int32(const Cell& cell, int32_t& out) {
    double v;
    if (cell.tag == CellTag::Int)
        v = static_cast<double>(cell.int_value);
    else if (cell.tag == CellTag::Float)
        v = cell.float_value;
    else if (cell.tag == CellTag::Bool)
        v = cell.bool_value ? 1 : 0;
    else
        return false;
    // NaN fails the equality with its floor; infinities pass it but fail the range. So 7.0 gives
    // 7, 2.5 is refused, and 2147483621 is refused as a missing code. The range test keeps the
    // cast below defined, and out is left untouched on refusal.
    if (!(v == std::floor(v)) || v < kLongMin || v > kLongMax) return false;
    out = static_cast<int32_t>(v);
    return true;
}

}  // namespace quobel::io::stata_spss
