#pragma once
// browse and edit: at the prompt of a session without the data window they print what `list`
// prints; the data window asks browse_frame for the table it shows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frame/frame.h"

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::data {

std::string do_browse(Session& session, const Command& command);
std::string do_edit(Session& session, const Command& command);

// The table the data window shows for `browse` or `edit`: every row the command selects (no
// cap), restricted to its varlist in varlist order (every column when it names none).
struct BrowseTable {
    Frame frame;
    // Each shown row's position in the dataset, from 0: the row labels the window shows.
    std::vector<int64_t> rows;
};
BrowseTable browse_frame(Session& session, const Command& command);

// The same choice without a copy of any value, as the data window holds it: the chosen columns
// in varlist order, shared with the dataset, and the positions of the chosen rows, from 0 (none
// when the command has no `if` or `in`: every row, in order).
struct BrowseView {
    Frame columns;
    std::optional<std::vector<int64_t>> rows;
};
BrowseView browse_view(Session& session, const Command& command);

}  // namespace quobel::data
