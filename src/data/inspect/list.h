#pragma once
// list: the values of chosen variables and observations as a fixed-width listing.

#include <string>

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::data {

// `list [varlist] [if exp] [in range]`: a header of names, a rule, and one line per
// observation shown, numbered by the observation. Without an `in` range at most 50 observations are
// shown.
std::string do_list(Session& session, const Command& command);

}  // namespace quobel::data
