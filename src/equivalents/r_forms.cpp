/*
 * Reduces R statements to the set of constructs they use, each tagged by kind: f: for a called
 * function, a: for a named argument, o: for an operator or index bracket. r_forms joins the lines
 * and collect walks the text once, stepping over strings, comments and numbers. A stack of open
 * brackets tells it which call surrounds a `name =`. The reading is lexical, so unbalanced R is
 * not refused, and repeated constructs count once.
 */
#include "equivalents/r_forms.h"

#include <array>
#include <cctype>
#include <string_view>
#include <vector>

namespace quobel::equivalents {

namespace {

bool starts_name(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '.';
}

bool inside_name(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_';
}

// The operators, longer ones first so that each is read whole.
constexpr std::array<std::string_view, 23> kOperators = {
    "%in%", "%>%", "%%", "<-", "<=", ">=", "==", "!=", "&&", "||", "+", "-",
    "*",    "/",   "^",  "<",  ">",  "!",  "&",  "|",  "~",  "$",  ":"};

// The text of an R string or backquoted name from `at` (its opening quote) to its end.
size_t past_quoted(std::string_view text, size_t at) {
    const char quote = text[at];
    for (size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] == '\\' && quote != '`') {
            ++i;
            continue;
        }
        if (text[i] == quote) return i + 1;
    }
    // A quote that is never closed takes the rest of the text, so the caller's loop still ends.
    return text.size();
}

// The calls whose named arguments are the names of columns they make, not the function's
// own parameters.
bool names_columns(const std::string& function) {
    static const char* const kVerbs[] = {"mutate", "summarise", "summarize",  "rename",   "c",
                                         "list",   "tibble",    "data.frame", "transmute"};
    for (const char* verb : kVerbs)
        if (function == verb) return true;
    return false;
}

// For `mean(x, na.rm = TRUE)` the set gains f:mean and a:na.rm; x and TRUE leave no trace.
void collect(std::string_view text, std::set<std::string>& forms) {
    // The function of each open parenthesis ("" for a bracket or a plain parenthesis).
    std::vector<std::string> calls;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"' || c == '\'' || c == '`') {
            i = past_quoted(text, i);
            continue;
        }
        if (c == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            // The sign after an exponent belongs to the number: `1e-5` is read whole and adds no
            // o:-. The first character is a digit, so text[i - 1] is always inside the number.
            while (i < text.size() &&
                   (inside_name(text[i]) || ((text[i] == '-' || text[i] == '+') &&
                                             (text[i - 1] == 'e' || text[i - 1] == 'E'))))
                ++i;
            continue;
        }
        if (starts_name(c)) {
            size_t end = i;
            while (end < text.size() && inside_name(text[end])) ++end;
            // A package's function: pkg::name.
            if (text.substr(end, 2) == "::") {
                end += 2;
                while (end < text.size() && inside_name(text[end])) ++end;
            }
            // The package prefix stays in the name, so `dplyr::filter(` and `filter(` give two
            // different forms.
            const std::string name(text.substr(i, end - i));
            size_t next = end;
            while (next < text.size() && text[next] == ' ') ++next;
            if (next < text.size() && text[next] == '(') {
                forms.insert("f:" + name);
                calls.push_back(name);
                // Moving past the parenthesis keeps the bracket branch below from pushing a second
                // entry for the same call.
                i = next + 1;
                continue;
            }
            // Inside `[` the stack top is an empty name, which is not a column-making verb, so
            // `drop = FALSE` there is recorded as a:drop.
            if (next < text.size() && text[next] == '=' && text.substr(next, 2) != "==" &&
                !calls.empty() && !names_columns(calls.back()))
                forms.insert("a:" + name);
            i = end;
            continue;
        }
        if (c == '(' || c == '[') {
            if (text.substr(i, 2) == "[[") {
                forms.insert("o:[[");
                ++i;
            } else if (c == '[') {
                forms.insert("o:[");
            }
            calls.emplace_back();
            ++i;
            continue;
        }
        if (c == ')' || c == ']') {
            if (text.substr(i, 2) == "]]") ++i;
            if (!calls.empty()) calls.pop_back();
            ++i;
            continue;
        }
        bool matched = false;
        for (const std::string_view op : kOperators)
            if (text.substr(i, op.size()) == op) {
                forms.insert("o:" + std::string(op));
                i += op.size();
                matched = true;
                break;
            }
        // Spaces, commas, newlines and a single `=` match no operator and add no form; this step
        // keeps the loop moving past them.
        if (!matched) ++i;
    }
}

}  // namespace

std::set<std::string> r_forms(const std::vector<std::string>& lines) {
    // One text, so that a statement wrapped over several lines reads as one.
    std::string text;
    // The newline ends a `#` comment at its own line and keeps the last name of one line apart
    // from the first of the next.
    for (const std::string& line : lines) text += line + "\n";
    std::set<std::string> forms;
    collect(text, forms);
    return forms;
}

}  // namespace quobel::equivalents
