#pragma once
// The pieces an R text is made of, as the comparison with a real R counts them: a block's note
// says its R was run in a real R only when the comparison cases ran every piece of it.

#include <set>
#include <string>
#include <vector>

namespace quobel::equivalents {

// Every function the lines call ("f:" + the name as written, "pkg::" included), every named
// argument ("a:" + the name) and every operator ("o:" + the operator) outside strings and
// comments.
std::set<std::string> r_forms(const std::vector<std::string>& lines);

}  // namespace quobel::equivalents
