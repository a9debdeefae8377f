#pragma once
// misstable summarize: which variables have missing values, and how many.

#include <string>

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::data {

// `misstable [summarize|patterns] [varlist] [if exp] [in range]`: one row per variable with
// missing values among the selected observations.
std::string do_misstable(Session& session, const Command& command);

}  // namespace quobel::data
