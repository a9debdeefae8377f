#pragma once
// svy: regress: survey linear regression on the declared design, with the rows that `if` and
// `in` select (and that have every model value) as the subpopulation.

#include <string>

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::estimation {

std::string do_svy_regress(Session& session, const Command& command);

}  // namespace quobel::estimation
