#pragma once
// The pieces of R text that many command builders share: the variable names typed after the
// command, the `if` condition, the rows an `if` or `in` selects, a model's weight argument and
// formula, a group_by() call and an R string literal. Each reads only the parsed command:
// names come out exactly as typed, in the bare form that sits inside a dplyr verb.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expr/node.h"

namespace quobel {
struct Command;
}

namespace quobel::equivalents {

// The words of the body in the order typed, commas counting as blanks, words that begin with
// "(" (such as "(mean)") left out. Nothing is expanded: "x*", "a-b" and "i.sector" stay.
std::vector<std::string> variables(const Command& command);

// The R text of the `if` expression, or nothing when the command has none; the context says
// which variables hold text. The expression engine's ExprError and NoRForm pass through.
std::optional<std::string> condition(const Command& command, const expr::RContext& context = {});

// The rows the command's `if` and `in` select, as one R condition: the condition and the
// row bounds joined by " & ", or nothing when the command has neither.
std::optional<std::string> row_selection(const Command& command,
                                         const expr::RContext& context = {});

// `source` with the command's row selection applied: the source alone, or
// source + " %>% filter(" + the condition and the row bounds joined by " & " + ")". A negative
// `in` bound counts from the end, as the command read it ("n() - 4" for -5, "n()" for -1).
std::string filtered(const Command& command, std::string_view source = "df",
                     const expr::RContext& context = {});

// ", weights = " + the weight expression as typed, or "" without a weight.
std::string weight_argument(const Command& command);

// The model formula "y ~ x1 + factor(g)" from the typed names; NoRForm "a model needs a
// dependent variable and at least one term" for fewer than two.
std::string formula(const Command& command);

// One factor-variable word as an R formula term: "i.a##c.b" -> "factor(a)*b",
// "i.a#i.b" -> "factor(a):factor(b)", "c.x" -> "x"; any other word unchanged.
std::string factor_term(std::string_view term);

// "group_by(" + the names joined by ", " + ")".
std::string group_by(const std::vector<std::string>& names);

// An R double-quoted string literal: backslashes doubled, then double quotes escaped; nothing
// else changes.
std::string quoted(std::string_view text);
// Exact matches, so that a call on a std::string never picks std::quoted by argument lookup.
inline std::string quoted(const std::string& text) {
    return quoted(std::string_view(text));
}
inline std::string quoted(const char* text) {
    return quoted(std::string_view(text));
}

// The same names joined by ", ".
std::string joined(const std::vector<std::string>& names, std::string_view separator = ", ");

}  // namespace quobel::equivalents
