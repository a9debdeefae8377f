#pragma once
// The blocks `sts` estimates separately: one unlabelled block, or one per value of the by()
// column in ascending order of value, labelled "x = value" (its value label where it has one).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/frame.h"

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::survival {

struct GroupBlock {
    std::optional<std::string> label;
    Frame rows;
};

// The text of one value of a grouping column: its value label where it has one, else the value
// as the column stores it (integers without a point, floats in their shortest form).
std::string group_value_text(const Session& session, const std::string& name, const Column& column,
                             size_t row);

// StataError "variable X not found" when by() names no column of the rows. Rows whose by() value
// is missing belong to no block; when that leaves none, StataError "X has no nonmissing values
// to " + `purpose` (the command's words: "draw curves by", "list by").
std::vector<GroupBlock> survival_groups(const Session& session, const Frame& rows,
                                        const Command& command, std::string_view purpose);

}  // namespace quobel::survival
