#pragma once
// The handlers of the variable commands. Each takes the session and the parsed command, makes
// all of its checks before it changes the dataset, records its pandas lines with
// Session::note and returns the text to print ("" for nothing).

#include <string>

namespace quobel {
class Registry;
class Session;
struct Command;
}  // namespace quobel

namespace quobel::data {

// generate [type] newvar = exp [if] [in]; replace [type] var = exp [if] [in].
std::string do_generate(Session& session, const Command& command);
std::string do_replace(Session& session, const Command& command);

// rename old new.
std::string do_rename(Session& session, const Command& command);
// drop/keep varlist, or drop/keep if/in (never both).
std::string do_drop(Session& session, const Command& command);
std::string do_keep(Session& session, const Command& command);
// sort varlist; gsort [+|-]name ...
std::string do_sort(Session& session, const Command& command);
std::string do_gsort(Session& session, const Command& command);
// order varlist [, last | before(name) | after(name) | alphabetic].
std::string do_order(Session& session, const Command& command);

// label variable / define / values / list / dir / drop.
std::string do_label(Session& session, const Command& command);

// Puts the handlers above into the registry under their names and shortest abbreviations.
void register_variable_commands(Registry& registry);

}  // namespace quobel::data
