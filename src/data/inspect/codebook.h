#pragma once
// codebook: one block of facts per variable, over the selected observations.

#include <string>
#include <vector>

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::data {

// `codebook [varlist] [if exp] [in range]`: the blocks of the named variables (every variable
// for an empty varlist), separated by an empty line.
std::string do_codebook(Session& session, const Command& command);

// The largest power of ten of which every finite value is a whole multiple (1 when there is no
// nonzero value; never below 1e-15).
double units_of(const std::vector<double>& values);

}  // namespace quobel::data
