#include "data/inspect/list.h"

#include <algorithm>

#include "data/by_blocks.h"
#include "data/cell_text.h"
#include "data/selection.h"
#include "lang/command.h"
#include "output/text_table.h"
#include "session/session.h"
#include "text/pystring.h"

namespace quobel::data {

namespace {

constexpr size_t kShownWithoutRange = 50;
// The row numbers take at least this many characters, then a point.
constexpr int kNumberWidth = 4;

int width_of(const std::string& text) {
    return static_cast<int>(text::code_point_length(text));
}

// The table of the rows given, numbered by observation.
std::string listed_table(const Frame& frame, const std::vector<int64_t>& rows,
                         const std::vector<std::string>& names) {
    // Every column is as wide as its widest text shown, and the row numbers as wide as the
    // last of them, so that two blanks always stand between neighbours.
    std::vector<std::vector<std::string>> texts(names.size());
    std::vector<int> widths(names.size());
    for (size_t c = 0; c < names.size(); ++c) {
        const Column& column = frame.column(names[c]);
        texts[c].reserve(rows.size());
        int widest = width_of(names[c]);
        for (size_t r = 0; r < rows.size(); ++r) {
            texts[c].push_back(cell_general(column, static_cast<size_t>(rows[r])));
            widest = std::max(widest, width_of(texts[c].back()));
        }
        widths[c] = 2 + widest;
    }
    // Each line is numbered by its observation, the number a later `in` or `replace ... in`
    // addresses; the numbers take the width of the last of them.
    const int number_width =
        std::max(kNumberWidth, rows.empty() ? 0 : width_of(std::to_string(rows.back() + 1)));
    const std::string indent(static_cast<size_t>(number_width) + 1, ' ');

    std::string header = indent;
    for (size_t c = 0; c < names.size(); ++c) header += output::right_align(names[c], widths[c]);
    std::string out =
        header + "\n" + indent + std::string(text::code_point_length(header) - indent.size(), '-');
    for (size_t r = 0; r < rows.size(); ++r) {
        out += "\n" + output::right_align(std::to_string(rows[r] + 1), number_width) + ".";
        for (size_t c = 0; c < names.size(); ++c)
            out += output::right_align(texts[c][r], widths[c]);
    }
    return out;
}

}  // namespace

std::string do_list(Session& session, const Command& command) {
    const Frame& frame = session.require_data();
    std::vector<int64_t> rows = marked_rows(session.row_mask(command));
    const std::vector<std::string> names = listed_names(frame, command.body);

    std::string footer;
    if (!command.in_range && rows.size() > kShownWithoutRange) {
        rows.resize(kShownWithoutRange);
        footer = "\n(only the first 50 observations shown; use `in` for more)";
    }
    std::string out;
    if (command.by_vars.empty()) {
        out = listed_table(frame, rows, names);
    } else {
        // Each group under its heading; a group with no row selected shows its heading alone
        // (unless the rows shown were cut short).
        for (const ByBlock& block : by_blocks(session, command, frame, rows))
            if (footer.empty() || !block.rows.empty())
                out += (out.empty() ? "" : "\n\n") + block.heading +
                       (block.rows.empty() ? "" : "\n\n" + listed_table(frame, block.rows, names));
    }
    // The selected rows, at most the first 50 of them without an `in` range.
    const std::string listed = command.if_exp || command.in_range
                                   ? "df.loc[mask, " + text::python_list_repr(names) + "]"
                                   : "df[" + text::python_list_repr(names) + "]";
    session.note(listed +
                 (command.in_range ? "" : ".head(" + std::to_string(kShownWithoutRange) + ")"));
    return out + footer;
}

}  // namespace quobel::data
