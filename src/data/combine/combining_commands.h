#pragma once
// The handlers that combine the dataset with other data or keep a copy of it: preserve and
// restore, merge and append. Each makes all of its checks before it changes the session.

#include <string>

namespace quobel {
class Registry;
class Session;
struct Command;
}  // namespace quobel

namespace quobel::data {

// preserve: keeps a copy of the dataset, its variable and value labels, the file name and the
// survey design, replacing any copy kept before.
std::string do_preserve(Session& session, const Command& command);
// restore [, preserve | not]: brings the copy back and forgets it; with preserve the copy is
// kept for a later restore; with not the copy is forgotten and the data stay as they are.
std::string do_restore(Session& session, const Command& command);

// merge 1:1|m:1|1:m keys using file [, keepusing() generate() nogenerate update replace
// keep() assert() diagnose].
std::string do_merge(Session& session, const Command& command);

// append using file [file ...] [, generate() keep()].
std::string do_append(Session& session, const Command& command);

// Puts the handlers above into the registry under their names and shortest abbreviations.
void register_combining_commands(Registry& registry);

}  // namespace quobel::data
