#pragma once
// assert and isid: checks for do-files that print nothing when they hold and stop with a
// one-line StataError when they do not.

#include <string>

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::data {

// `assert exp [if exp] [in range]`, or `assert if exp`: the expression holds on every tested
// observation.
std::string do_assert(Session& session, const Command& command);

// `isid varlist`: the variables have no missing values and no repeated combination.
std::string do_isid(Session& session, const Command& command);

}  // namespace quobel::data
