#pragma once
// ttest: Student's t test of one variable against a number, or between the two groups of a
// by() variable with pooled variance.

#include <string>

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::estimation {

std::string do_ttest(Session& session, const Command& command);

}  // namespace quobel::estimation
