#pragma once
// stcox: the Cox proportional hazards regression of stset data on factor-variable terms.

#include <string>

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::survival {

std::string do_stcox(Session& session, const Command& command);

}  // namespace quobel::survival
