#pragma once
// The handlers of the variable commands that compute values from the data: egen, destring,
// tostring, encode, decode and recode. Each takes the session and the parsed command, records
// its pandas lines with Session::note and returns the text to print ("" for nothing).

#include <string>

namespace quobel {
class Registry;
class Session;
struct Command;
}  // namespace quobel

namespace quobel::data {

// egen [type] newvar = function(arguments) [if] [in] [, by(varlist)].
std::string do_egen(Session& session, const Command& command);

// destring varlist, {generate(newvars) | replace} [ignore("chars") percent dpcomma force float].
std::string do_destring(Session& session, const Command& command);
// tostring varlist, {generate(newvars) | replace} [format(pattern)].
std::string do_tostring(Session& session, const Command& command);

// encode textvar, generate(newvar); decode numvar, generate(newvar).
std::string do_encode(Session& session, const Command& command);
std::string do_decode(Session& session, const Command& command);

// recode varlist (rule) [(rule) ...] [if] [in] [, generate(newvars)].
std::string do_recode(Session& session, const Command& command);

// Puts the handlers above into the registry under their names and shortest abbreviations.
void register_value_commands(Registry& registry);

}  // namespace quobel::data
