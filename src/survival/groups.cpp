/*
 * Splits a frame into the blocks named by the by() option and labels each one. The column is
 * grouped with its values sorted, each group's row positions are gathered into a frame of their
 * own, and the label text is read from the group's first row, which stands for the whole group.
 */
#include "survival/groups.h"

#include <variant>

#include "core/errors.h"
#include "data/cell_text.h"
#include "frame/gather.h"
#include "frame/group.h"
#include "lang/command.h"
#include "session/session.h"

namespace quobel::survival {

std::string group_value_text(const Session& session, const std::string& name, const Column& column,
                             size_t row) {
    const Cell cell = column.cell(row);
    LabelValue key;
    if (cell.tag == CellTag::Text)
        key = cell.text;
    else
        key = column.number(row);
    // Value labels are looked up just for text cells and numeric columns; other kinds go straight
    // to the stored form.
    if (cell.tag == CellTag::Text || column.is_numeric()) {
        const LabelValue labelled = session.labelled(name, key);
        // A label is used only when it is text that differs from the key itself.
        if (const std::string* text = std::get_if<std::string>(&labelled); text && labelled != key)
            return *text;
    }
    return data::cell_text_form(column, row);
}

std::vector<GroupBlock> survival_groups(const Session& session, const Frame& rows,
                                        const Command& command, std::string_view purpose) {
    const std::optional<OptionValue> by = command.option("by");
    if (!by || by->is_bare() || by->text().empty()) return {GroupBlock{std::nullopt, rows}};
    const std::string& name = by->text();
    if (!rows.has(name)) throw StataError("variable " + name + " not found");
    const Column& column = rows.column(name);
    const Groups groups = group_columns({&column}, GroupOrder::Sorted);
    const GroupMembers members = group_members(groups);
    std::vector<GroupBlock> blocks;
    for (size_t g = 0; g < groups.count(); ++g) {
        const int64_t first = groups.first_row[g];
        if (column.is_missing(static_cast<size_t>(first))) continue;
        const std::span<const int64_t> positions(members.rows.data() + members.offsets[g],
                                                 members.rows.data() + members.offsets[g + 1]);
        blocks.push_back(GroupBlock{name + " = " + group_value_text(session, name, column, first),
                                    take_rows(rows, positions)});
    }
    // Rows that all lack a value are an error, but a frame with no rows returns an empty list.
    if (blocks.empty() && rows.nrows() > 0)
        throw StataError(name + " has no nonmissing values to " + std::string(purpose));
    return blocks;
}

}  // namespace quobel::survival
