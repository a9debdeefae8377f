#include "controller/cell_edit.h"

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
        if (!is_decimal_number(text)) return {std::nullopt, not_a_number(column, text)};
        value = std::string(text);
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
