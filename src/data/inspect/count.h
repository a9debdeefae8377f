#pragma once
// count: the number of observations that meet a condition.

#include <string>

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::data {

// `count [if exp] [in range]`: "  " and the count with thousands separators; leaves r(N).
std::string do_count(Session& session, const Command& command);

}  // namespace quobel::data
