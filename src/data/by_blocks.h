#pragma once
// The groups of a `by` prefix for the commands that split their output by them (count, list):
// each group's heading and the rows the command selected within it.

#include <cstdint>
#include <string>
#include <vector>

#include "frame/frame.h"

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::data {

// The text of one by-group value: its value label where it has one, "nan" for a missing value,
// else the value as the column stores it (integers without a point).
std::string by_value_text(const Session& session, const std::string& name, const Column& column,
                          size_t row);

struct ByBlock {
    std::string heading;        // "-> g = 1" or "-> g = 1, sex = female"
    std::vector<int64_t> rows;  // the selected rows of the group, in row order
};

// Every group of the command's by-variables over the whole frame (in order of first
// appearance; after bysort that is sorted order), with the rows of `selected` (positions in
// the frame, ascending) that fall in it. A group with no selected row is kept, with none.
std::vector<ByBlock> by_blocks(const Session& session, const Command& command, const Frame& frame,
                               const std::vector<int64_t>& selected);

// The by-variables as pandas grouping keys: [df["g"], df["h"]].
std::string by_keys(const Command& command);

}  // namespace quobel::data
