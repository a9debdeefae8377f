#pragma once
// Local and global macros and their expansion. A macro is text substituted into a line before
// the line is parsed; an undefined macro expands to nothing, silently.
//   `name'     a local          `=exp'   an expression worked out by the evaluator
//   $name      a global         ${name}  a global whose name is taken exactly as written
// Locals are expanded first, innermost first, at most MAX_PASSES replacements per line; then
// globals in one pass that never rescans what it put in. Double quotes protect nothing.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace quobel {

// The most local references replaced in one expansion of a line.
inline constexpr int MAX_PASSES = 50;

// The longest text a macro holds, in bytes (16 MiB): a definition past it is refused, naming the
// macro, so that a loop that doubles a macro stops there instead of taking every byte of memory.
inline constexpr size_t MAX_MACRO_BYTES = size_t{1} << 24;

// A value an expression gave: absent, a truth value, a number (NaN is missing) or a text.
using ComputedValue = std::variant<std::monostate, bool, double, std::string>;

// Works out the expression of an `=exp' reference; may throw, which makes the reference empty.
using Evaluator = std::function<ComputedValue(const std::string& expression)>;

// The macro stores of one session. The maps are read directly by the macro commands and the
// loops; names are the exact keys they were stored under (case-sensitive, never checked here).
class Macros {
  public:
    using Store = std::map<std::string, std::string, std::less<>>;

    Store locals;
    Store globals;

    // Both refuse (StataError) a value longer than MAX_MACRO_BYTES: "local a would hold
    // 33,554,432 bytes; a macro holds at most 16,777,216".
    void set_local(const std::string& name, const std::string& value);
    void set_global(const std::string& name, const std::string& value);
    void drop_local(std::string_view name);
    void clear_locals() { locals.clear(); }

    // The text with every macro reference substituted. A text without a backquote or a dollar
    // sign comes back unchanged. `=exp' references are empty when no evaluator is given or
    // when it fails.
    std::string expand(std::string_view text, const Evaluator& evaluate = {}) const;
};

// The macro text of a computed value: "." for absent or missing, a text unchanged, 1 or 0 for
// a truth value, the integer digits of a whole number below 1e15 in magnitude, otherwise %.10g
// ("inf" and "-inf" for the infinities).
std::string as_text(const ComputedValue& value);

// The text stripped of white space, then without one pair of surrounding double quotes.
std::string strip_outer_quotes(std::string_view text);

}  // namespace quobel
