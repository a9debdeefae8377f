#pragma once
// mean, total and proportion with linearised standard errors, their svy: forms, and svy: ratio.
// The plain forms estimate on the rows their `if` and `in` select, each row its own sampling
// unit in one stratum; the svy: forms use the declared design and keep the unselected rows in
// it as a subpopulation.

#include <string>

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::estimation {

std::string do_mean(Session& session, const Command& command);
std::string do_total(Session& session, const Command& command);
std::string do_proportion(Session& session, const Command& command);
std::string do_svy_mean(Session& session, const Command& command);
std::string do_svy_total(Session& session, const Command& command);
std::string do_svy_proportion(Session& session, const Command& command);
std::string do_svy_ratio(Session& session, const Command& command);

// The refusal of a weight on a svy: command line: the weights come from svyset.
void refuse_svy_weight(const Command& command);

}  // namespace quobel::estimation
