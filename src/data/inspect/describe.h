#pragma once
// describe: the variables with their storage type, display format and variable label.

#include <string>

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::data {

// `describe [varlist]`: the listing of the named variables (every variable for an empty
// varlist) under the dataset's size and file name.
std::string do_describe(Session& session, const Command& command);

}  // namespace quobel::data
