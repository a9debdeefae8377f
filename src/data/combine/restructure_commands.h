#pragma once
// The handlers that replace the dataset by a new table built from it: collapse, reshape,
// contract, joinby and cross. Each makes all of its checks before it changes the session,
// records its pandas lines with Session::note and returns the text to print.

#include <string>

namespace quobel {
class Registry;
class Session;
struct Command;
}  // namespace quobel

namespace quobel::data {

// collapse (stat) [new=]varlist [(stat) ...] [if] [in] [weight] [, by(varlist)]: one row of
// statistics per group of by(), or one row for all selected rows.
std::string do_collapse(Session& session, const Command& command);

// reshape long|wide stubs, i(varlist) j(name) [string]: panel data from one observation per
// unit to one per unit and occasion, and back.
std::string do_reshape(Session& session, const Command& command);

// contract varlist [if] [in] [, freq(name) percent(name)]: one row per combination with its
// count.
std::string do_contract(Session& session, const Command& command);

// joinby keys using file [, unmatched(none|both|master|using)]: every pair of observations
// with equal keys.
std::string do_joinby(Session& session, const Command& command);

// cross using file: every pair of observations.
std::string do_cross(Session& session, const Command& command);

// Puts the handlers above into the registry under their names and shortest abbreviations.
void register_restructure_commands(Registry& registry);

}  // namespace quobel::data
