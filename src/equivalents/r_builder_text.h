#pragma once
// Small pieces the command builders share beyond the R-text helpers: checked variable names,
// names as R reads them, and the trimming of typed file names.

#include <string>
#include <string_view>
#include <vector>

#include "expr/node.h"

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::equivalents {

// The typed names, each one a plain variable name: a wildcard, a range, `_all` or a bracket
// has no R form as a bare name, so the command is refused (NoRForm) rather than guessed at.
std::vector<std::string> plain_names(const Command& command);
// The same check of one word.
void check_plain_name(std::string_view word);

// A variable name as R reads it inside a verb: bare, or between backticks when R would not
// take it bare (a name beginning with "_", say).
std::string r_name(std::string_view name);

// What the R text of an expression knows of the data: the session's dataset, which says which
// variables hold text.
expr::RContext r_context(const Session& session);

// Blanks removed from both ends, then every double quote at either end.
std::string unquoted(std::string_view text);

// The words of a text split at runs of white space.
std::vector<std::string> words_of(std::string_view text);

}  // namespace quobel::equivalents
