#pragma once
// One command line cut along the shape every command shares:
//   [by varlist:] name [varlist] [= exp] [if exp] [in range] [weight] [using file] [, options]
// The parser evaluates nothing, expands no varlist and resolves no abbreviation: fields hold
// the text as typed (trimmed, and lower-cased where said), except the weight word, which is
// brought to its full form, and the in range, which is read as numbers.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/errors.h"

namespace quobel {

// The value of one option: true for a bare option (`detail`), otherwise the text given in
// parentheses (`by(a b)`) or after `=` (`opt=val`).
class OptionValue {
  public:
    OptionValue() = default;  // a bare option
    explicit OptionValue(std::string text) : text_(std::move(text)) {}

    bool is_bare() const { return !text_.has_value(); }
    // The option's text; empty for a bare option.
    const std::string& text() const;

    friend bool operator==(const OptionValue&, const OptionValue&) = default;

  private:
    std::optional<std::string> text_;
};

// Option names in the order they first appear; a name given again keeps its place and takes
// the later value.
class Options {
  public:
    using Entry = std::pair<std::string, OptionValue>;

    void set(std::string name, OptionValue value);
    const OptionValue* find(std::string_view name) const;
    bool contains(std::string_view name) const { return find(name) != nullptr; }
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }

    friend bool operator==(const Options&, const Options&) = default;

  private:
    std::vector<Entry> entries_;
};

// The rows of an `in` range, counted from 1. A negative position counts from the end (-1 is
// the last row); an absent last means through the last row. Zero never occurs.
struct InRange {
    long long first = 1;
    std::optional<long long> last;

    // The range over a frame of `rows` rows as plain positions from 1: negatives counted from
    // the end, an absent last made the row count. The result may still lie outside 1..rows.
    // Throws StataError "observation numbers out of range" when a written last comes before
    // the first (`in 5/3`): that range is a slip, never a wish to select nothing.
    std::pair<long long, long long> resolved(long long rows) const;

    friend bool operator==(const InRange&, const InRange&) = default;
};

// One parsed command line: the intermediate form the dispatcher and every handler read.
struct Command {
    std::string name;                   // the command word, lower-cased, maybe abbreviated
    std::optional<std::string> prefix;  // "svy" after a `svy:` prefix
    std::vector<std::string> by_vars;   // the words between by/bysort and the colon, as typed
    bool by_sorts = false;              // the prefix word was a form of bysort
    std::string body;                   // varlist, `= exp` and the rest, joined by single blanks
    std::optional<std::string> if_exp;  // the condition after `if`; never empty
    std::optional<InRange> in_range;
    std::optional<std::string> weight_kind;  // "pweight", "aweight", "fweight" or "iweight"
    std::optional<std::string> weight_exp;   // the expression after the `=` in the brackets
    std::optional<std::string> using_file;   // the first file name after `using`
    std::vector<std::string> using_files;    // every file name after `using`
    Options options;                         // lower-cased names
    std::string source;                      // the line exactly as handed to the parser

    // The value given for an option (a lower-case name), or nothing / the fallback.
    std::optional<OptionValue> option(std::string_view name) const;
    OptionValue option(std::string_view name, OptionValue fallback) const;
    bool has(std::string_view name) const { return options.contains(name); }

    // "Command(name='su', body='x', if=None, weight=None, options={'detail': True})".
    std::string to_string() const;
};

// Each of the eight weight words to its full form ("pw" and "pweight" to "pweight", ...).
extern const std::map<std::string, std::string, std::less<>> WEIGHT_FULL_NAME;

// Parses one line; nothing for a line that holds nothing to run (empty, a `*` comment, or only
// a // comment). Throws CommandError with the parser's messages, StataError for an `in` range
// with an empty bound or position 0, and UnexpectedError ("ValueError") for an `in` bound that
// is not a whole number.
std::optional<Command> parse_command(std::string_view line);

// The options map of the text after the first top-level comma. Throws CommandError.
Options parse_options(std::string_view text);

// Whether the `[` at code-point position `bracket_at` opens a weight `[kind=exp]` (true) or a
// subscript such as `x[_n-1]` (false). Throws CommandError "unclosed [" and
// "unknown weight type [kind=...]".
bool looks_like_a_weight(std::string_view text, long bracket_at);

// "by", "bysort" (for bys, byso, bysor, bysort) or nothing, from the first word of a prefix.
std::optional<std::string> by_prefix(std::string_view head);

// The range of the text after `in`: "1/10", "f/20", "5/l", "-5/l" or a single number.
InRange parse_in_range(std::string_view text);

}  // namespace quobel
