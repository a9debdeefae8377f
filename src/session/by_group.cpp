#include "session/by_group.h"

#include <algorithm>

#include "core/break_check.h"
#include "core/errors.h"
#include "expr/expression.h"
#include "frame/concat.h"
#include "frame/gather.h"
#include "frame/group.h"
#include "lang/command.h"
#include "session/session.h"

namespace quobel {

namespace {

// The rows of one group as a frame of their own: the columns the expression names (all of
// them when time-series settings are attached, since the operators read their time and panel
// columns), and the frame's attributes.
Frame block_of(const Frame& frame, const std::vector<int64_t>& rows,
               const std::vector<std::string>& used) {
    Frame block(rows.size());
    block.attrs = frame.attrs;
    const bool every_column = frame.attrs.count("tsset") > 0;
    for (size_t i = 0; i < frame.ncols(); ++i) {
        const std::string& name = frame.name(i);
        if (every_column || std::find(used.begin(), used.end(), name) != used.end())
            block.set(name, take(frame.column(i), rows));
    }
    return block;
}

// The frame's rows by by-group, groups in key order under bysort and in order of first
// appearance under by. A by-variable that is not a column fails as pandas' grouping does.
GroupMembers groups_of(const Command& command, const Frame& frame) {
    std::vector<const Column*> keys;
    for (const std::string& name : command.by_vars) {
        const std::optional<size_t> index = frame.find(name);
        if (!index) throw UnexpectedError("KeyError", "'" + name + "'");
        keys.push_back(&frame.column(*index));
    }
    return group_members(
        group_columns(keys, command.by_sorts ? GroupOrder::Sorted : GroupOrder::FirstAppearance));
}

template <class Visit>
void for_each_group(Session& session, const GroupMembers& members, const expr::Node& expression,
                    const Frame& frame, Visit visit) {
    const std::vector<std::string> used = expression.variables();
    for (size_t g = 0; g + 1 < members.offsets.size(); ++g) {
        check_break();
        const std::vector<int64_t> rows(members.rows.begin() + members.offsets[g],
                                        members.rows.begin() + members.offsets[g + 1]);
        const Frame block = block_of(frame, rows, used);
        const expr::Environment env(block, {}, &session.results);
        visit(rows, expression.evaluate(env));
    }
}

}  // namespace

Column by_group_values(Session& session, const Command& command, std::string_view expression,
                       const Frame& frame) {
    const size_t n = frame.nrows();
    if (n == 0) return Column(std::vector<double>{});
    const GroupMembers members = groups_of(command, frame);
    const expr::NodePtr tree = expr::parse_expression(expression);
    std::vector<Column> pieces;
    for_each_group(session, members, *tree, frame,
                   [&pieces](const std::vector<int64_t>& rows, expr::Value value) {
                       pieces.push_back(value.is_scalar()
                                            ? expr::repeated(value.scalar(), rows.size())
                                            : std::move(value).release_column());
                   });
    std::vector<const Column*> parts;
    for (const Column& piece : pieces) parts.push_back(&piece);
    const Column joined = concat_columns(parts);
    // Row members.rows[j] of the frame holds the joined column's row j.
    std::vector<int64_t> back(n);
    for (size_t j = 0; j < n; ++j)
        back[static_cast<size_t>(members.rows[j])] = static_cast<int64_t>(j);
    return take(joined, back);
}

std::vector<uint8_t> by_group_mask(Session& session, const Command& command, const Frame& frame) {
    const size_t n = frame.nrows();
    std::vector<uint8_t> mask(n, 0);
    if (n == 0 || !command.if_exp) return mask;

    const GroupMembers members = groups_of(command, frame);
    const expr::NodePtr condition = expr::parse_expression(*command.if_exp);
    for_each_group(session, members, *condition, frame,
                   [&mask](const std::vector<int64_t>& rows, const expr::Value& value) {
                       const std::vector<uint8_t> truth = expr::mask_of(value, rows.size());
                       for (size_t i = 0; i < rows.size(); ++i)
                           mask[static_cast<size_t>(rows[i])] = truth[i];
                   });
    return mask;
}

}  // namespace quobel
