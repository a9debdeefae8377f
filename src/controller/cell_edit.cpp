#include "controller/cell_edit.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>

#include "frame/date_numbers.h"
#include "session/session.h"
#include "text/pystring.h"

namespace quobel::controller {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The number of digits 0-9 from `at` on.
size_t digits_from(std::string_view text, size_t at) {
    size_t end = at;
    while (end < text.size() && is_digit(text[end])) ++end;
    return end - at;
}

bool same_letters(std::string_view text, std::string_view lower_word) {
    if (text.size() != lower_word.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c =
            text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != lower_word[i]) return false;
    }
    return true;
}

}  // namespace

std::string not_a_number(std::string_view column, std::string_view typed) {
    return std::string(column) + " holds numbers, and " + std::string(typed) + " is not one";
}

std::string not_a_date(std::string_view column, bool with_time) {
    return std::string(column) + (with_time ? " holds date-times; type 2020-01-01 12:30:00 or the "
                                              "millisecond number"
                                            : " holds dates; type 2020-01-01 or the day number");
}

std::string edit_not_applied(std::string_view reason) {
    return "the cell is unchanged: " + std::string(reason);
}

std::string shown_by_label(std::string_view column) {
    return std::string(column) +
           " is shown by its value label \u2014 change it with replace, using the code rather "
           "than the label";
}

bool is_decimal_number(std::string_view text) {
    size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const std::string_view rest = text.substr(at);
    if (same_letters(rest, "inf") || same_letters(rest, "infinity") || same_letters(rest, "nan"))
        return true;
    const size_t whole = digits_from(text, at);
    at += whole;
    size_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        fraction = digits_from(text, at);
        at += fraction;
    }
    if (whole + fraction == 0) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        const size_t exponent = digits_from(text, at);
        if (exponent == 0) return false;
        at += exponent;
    }
    return at == text.size();
}

std::optional<std::string> lexer_number(std::string_view text) {
    if (!is_decimal_number(text)) return std::nullopt;
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    if (!text.empty() &&
        (text.front() == 'i' || text.front() == 'I' || text.front() == 'n' || text.front() == 'N'))
        return std::nullopt;  // inf, infinity, nan
    // A number too large for a double would be read as infinite; one too small, as 0.
    const double value = std::strtod(std::string(text).c_str(), nullptr);
    if (!std::isfinite(value)) return std::nullopt;
    if (value == 0) return std::string("0");
    const size_t e = text.find_first_of("eE");
    const std::string_view mantissa = text.substr(0, e);
    if (e == std::string_view::npos) return std::string(negative ? "-" : "") + std::string(text);
    const std::string_view exponent_text = text.substr(e + 1);
    // Far beyond the range of a double, the exponent alone decides.
    const bool exponent_negative = exponent_text.front() == '-';
    const std::string_view exponent_digits =
        exponent_text.substr(exponent_text.front() == '-' || exponent_text.front() == '+' ? 1 : 0);
    const size_t first_digit = exponent_digits.find_first_not_of('0');
    const std::string_view significant = first_digit == std::string_view::npos
                                             ? std::string_view("0")
                                             : exponent_digits.substr(first_digit);
    std::string digits;
    size_t point = mantissa.size();
    for (size_t at = 0; at < mantissa.size(); ++at) {
        if (mantissa[at] == '.')
            point = digits.size();
        else
            digits += mantissa[at];
    }
    if (mantissa.find('.') == std::string_view::npos) point = digits.size();
    // Only a mantissa of billions of digits could bring such an exponent back into range.
    if (significant.size() > 9) return std::nullopt;
    const long exponent = (exponent_negative ? -1 : 1) * std::stol(std::string(significant));
    const long shifted = static_cast<long>(point) + exponent;
    std::string whole;
    std::string fraction;
    if (shifted <= 0) {
        fraction = std::string(static_cast<size_t>(-shifted), '0') + digits;
    } else if (static_cast<size_t>(shifted) >= digits.size()) {
        whole = digits + std::string(static_cast<size_t>(shifted) - digits.size(), '0');
    } else {
        whole = digits.substr(0, static_cast<size_t>(shifted));
        fraction = digits.substr(static_cast<size_t>(shifted));
    }
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    if (whole.empty()) whole = "0";
    fraction.erase(fraction.find_last_not_of('0') + 1);
    return std::string(negative ? "-" : "") + whole + (fraction.empty() ? "" : "." + fraction);
}

namespace {

// A date's number as the lexer reads it: whole numbers without a point, others in the
// shortest decimal that reads back as the same double.
std::string number_text(double value) {
    if (value == std::floor(value) && std::fabs(value) < 9.0e15)
        return std::to_string(static_cast<int64_t>(value));
    const std::string shortest = fmt::format("{}", value);
    return lexer_number(shortest).value_or(shortest);
}

// The value a typed text gives a date column, or the message saying why it gives none.
CellEdit date_value(const Column& column, std::string_view name, std::string_view text,
                    std::string& value) {
    const DateUnit unit = date_unit(column.datetime_values());
    std::optional<double> number;
    std::optional<std::string> written = lexer_number(text);
    if (written) {
        number = std::strtod(written->c_str(), nullptr);
    } else if ((number = iso_date_number(text, unit))) {
        written = number_text(*number);
    }
    // A number the column cannot hold as a date would turn the whole column into numbers.
    if (!number || !date_nanos(*number, unit))
        return {std::nullopt, not_a_date(name, unit == DateUnit::Milliseconds)};
    value = *written;
    return {};
}

bool is_nan_word(std::string_view text) {
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    return same_letters(text, "nan");
}

}  // namespace

CellEdit plan_cell_edit(const Session& session, int64_t label, std::string_view column,
                        std::string_view typed) {
    if (!session.df) return {};
    const Frame& frame = *session.df;
    if (label < 0 || static_cast<uint64_t>(label) >= frame.nrows()) return {};
    const int64_t observation = label + 1;
    const std::string_view text = text::py_strip(typed);

    const bool cleared = text.empty() || text == ".";
    const bool holds_text = frame.has(column) && (frame.column(column).kind() == Kind::Object ||
                                                  frame.column(column).kind() == Kind::Category);
    std::string value;
    if (cleared) {
        // The missing value of the column's kind: "" for text, . for everything else.
        value = holds_text ? "\"\"" : ".";
    } else if (!frame.has(column)) {
        // The view is older than the data: there is no type to read the value by.
        return {};
    } else if (frame.column(column).is_numeric()) {
        // nan is the missing value; inf, which no number column of the command language holds,
        // is refused like any text that is not a number.
        if (is_nan_word(text)) {
            value = ".";
        } else if (const auto number = lexer_number(text)) {
            value = *number;
        } else {
            return {std::nullopt, not_a_number(column, text)};
        }
    } else if (frame.column(column).kind() == Kind::Datetime) {
        CellEdit refused = date_value(frame.column(column), column, text, value);
        if (!refused.message.empty()) return refused;
    } else if (text.find('"') != std::string_view::npos) {
        return {std::nullopt, std::string(QUOTE_REFUSED)};
    } else if (text.find_first_of("$`") != std::string_view::npos) {
        // The command language would expand these as macro references inside the quotes.
        return {std::nullopt, std::string(MACRO_REFUSED)};
    } else {
        value = "\"" + std::string(text) + "\"";
    }
    return {"replace " + std::string(column) + " = " + value + " in " + std::to_string(observation),
            {}};
}

}  // namespace quobel::controller
