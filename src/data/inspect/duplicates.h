#pragma once
// duplicates: observations that repeat one combination of values on a list of variables.

#include <string>

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::data {

// `duplicates report|list|examples|tag|drop [varlist] [if] [in] [, generate(newvar) force]`.
// report, list and examples look at the selected observations; tag and drop at all of them.
std::string do_duplicates(Session& session, const Command& command);

}  // namespace quobel::data
