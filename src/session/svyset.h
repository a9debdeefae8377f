#pragma once
// `svyset psu [pw=weight], strata(stratum) singleunit(method)`: declares the survey design
// that every svy: command reads, replacing the one before, and echoes it. The unit and the
// strata must be variables. `svyset` alone shows the design in force and changes nothing.

#include <string>

namespace quobel {

class Session;
struct Command;

std::string do_svyset(Session& session, const Command& command);

}  // namespace quobel
