/*
 * Looks up the data-frame verbs by name and runs filter, mutate, group_by, summarise and ungroup.
 * These first refuse arguments they do not read, then evaluate the data, then evaluate their
 * expressions with the frame's columns in scope. Grouping travels inside the value as Grouped:
 * keys_of reads the keys and regrouped puts them back on a result. For grouped data, members_of
 * lists the row numbers group after group, with group g running from offsets[g] up to offsets[g +
 * 1]. Filter and mutate use those numbers to write results back in the original row order, while
 * summarise builds one row per group in sorted order.
 */
#include "rlang/verbs.h"

#include <algorithm>
#include <numeric>

#include "frame/concat.h"
#include "frame/gather.h"
#include "frame/group.h"
#include "rlang/column_labels.h"
#include "rlang/dates.h"
#include "rlang/evaluator.h"
#include "rlang/frame_values.h"
#include "rlang/logic.h"
#include "rlang/rerror.h"

namespace quobel::rlang {

namespace {

// Pairs the name as typed with the function that runs it. Two names may share one function, as
// both spellings of summarise do.
struct VerbEntry {
    std::string_view name;
    VerbFunction function;
};

constexpr VerbEntry VERB_TABLE[] = {
    {"filter", verb_filter},       {"mutate", verb_mutate},       {"group_by", verb_group_by},
    {"summarise", verb_summarise}, {"summarize", verb_summarise}, {"arrange", verb_arrange},
    {"select", verb_select},       {"rename", verb_rename},       {"count", verb_count},
    {"distinct", verb_distinct},   {"left_join", verb_left_join}, {"ungroup", verb_ungroup},
};

// An empty result means ungrouped data, which the verbs below test with keys.empty().
std::vector<std::string> keys_of(const Value& data) {
    if (const Grouped* g = data.grouped()) return g->keys;
    return {};
}

// Wraps the frame only when the input was grouped, so a verb gives back the same sort of value it
// was given.
Value regrouped(FramePtr frame, const std::vector<std::string>& keys, const Value& data) {
    if (data.grouped()) return Grouped(std::move(frame), keys);
    return frame;
}

// The rows of each group, in first-appearance or sorted order.
GroupMembers members_of(const Frame& frame, const std::vector<std::string>& keys, GroupOrder order,
                        Groups* groups_out = nullptr) {
    // Keys are checked before grouping because they may come from column_names, which takes a
    // quoted name without looking it up in the frame.
    for (const std::string& key : keys) {
        if (!frame.has(key)) throw UnexpectedError("KeyError", "'" + key + "'");
    }
    Groups groups = group_rows(frame, keys, order);
    // The members are derived before groups is moved out on the next line; the other order would
    // read a moved-from object.
    GroupMembers members = group_members(groups);
    if (groups_out) *groups_out = std::move(groups);
    return members;
}

// The pieces of a grouped mutate put back in row order: group g's value covers the rows
// of members g. Plain numbers are written straight into place; anything else goes through
// the frame's concatenation.
Column grouped_column(std::vector<Value> results, const GroupMembers& members, size_t n) {
    // A group whose value is NA beside groups of dates has NA dates.
    const auto date = std::find_if(results.begin(), results.end(),
                                   [](const Value& value) { return is_dates(value); });
    // This has to run before the number test: it swaps each plain NA for a one-element date vector
    // in the format of the first date group found, so the pieces can be joined as dates.
    if (date != results.end()) {
        const std::string format = date_format(date->vector()->column().datetime_values());
        for (Value& value : results)
            if (const Scalar* s = value.scalar(); s && std::holds_alternative<Missing>(*s))
                value = Vector(Column::datetimes({kNaT}, format));
    }
    // Decides whether the direct route applies. Every result must be a number, and integers stays
    // true only while each one is an int64. A plain NA is neither int64 nor double, so it sends
    // everything to the concatenation below.
    bool numbers = true, integers = true;
    for (size_t g = 0; g < results.size() && numbers; ++g) {
        const size_t count = members.offsets[g + 1] - members.offsets[g];
        if (const Scalar* s = results[g].scalar()) {
            integers = integers && std::holds_alternative<int64_t>(*s);
            numbers = std::holds_alternative<int64_t>(*s) || std::holds_alternative<double>(*s);
        } else if (const Vector* v = results[g].vector()) {
            integers = integers && v->kind() == Kind::Int64;
            // A nullable vector is excluded because the direct route copies values without the NA
            // mask. A vector must have one value per row of its group, or a single one to repeat;
            // other lengths are left to column_for_rows.
            numbers = !v->is_nullable() &&
                      (v->kind() == Kind::Int64 || v->kind() == Kind::Float64) &&
                      (v->size() == count || v->size() == 1);
        } else {
            numbers = false;
        }
    }
    if (numbers) {
        // With rows 0, 3, 1, 2 and offsets 0, 2, 4, group 0 writes to rows 0 and 3 and group 1 to
        // rows 1 and 2. The groups cover each row once, so no element of out keeps its initial
        // zero.
        const auto scatter = [&](auto& out, auto read) {
            for (size_t g = 0; g < results.size(); ++g) {
                const int64_t* rows = members.rows.data() + members.offsets[g];
                const size_t count = members.offsets[g + 1] - members.offsets[g];
                for (size_t r = 0; r < count; ++r) out[rows[r]] = read(results[g], r);
            }
        };
        const auto element = [](const Value& value, size_t r) -> Scalar {
            if (const Scalar* s = value.scalar()) return *s;
            const Vector& v = *value.vector();
            // A one-element vector gives its only value to each row of the group.
            return v.element(v.size() == 1 ? 0 : r);
        };
        // The column is int64 only when all groups gave integers; one double turns the whole
        // column into doubles, so groups giving 1 and 2.5 yield 1.0 and 2.5.
        if (integers) {
            std::vector<int64_t> out(n);
            scatter(out, [&](const Value& value, size_t r) {
                // Longer vectors are read straight from the column, which spares building a Scalar
                // per row. Single values and one-element vectors go through element().
                if (const Vector* v = value.vector(); v && v->size() > 1) {
                    return v->column().values<int64_t>()[r];
                }
                return std::get<int64_t>(element(value, r));
            });
            return Column(std::move(out));
        }
        std::vector<double> out(n);
        scatter(out, [&](const Value& value, size_t r) {
            if (const Vector* v = value.vector(); v && v->size() > 1) return v->column().number(r);
            const Scalar e = element(value, r);
            if (const auto* i = std::get_if<int64_t>(&e)) return static_cast<double>(*i);
            return std::get<double>(e);
        });
        return Column(std::move(out));
    }
    std::vector<Column> pieces;
    pieces.reserve(results.size());
    for (size_t g = 0; g < results.size(); ++g) {
        pieces.push_back(
            column_for_rows(std::move(results[g]), members.offsets[g + 1] - members.offsets[g]));
    }
    // Pointers are taken only once pieces is complete, because growing it could move the columns
    // they refer to.
    std::vector<const Column*> parts;
    for (const Column& piece : pieces) parts.push_back(&piece);
    const Column joined = concat_columns(parts);
    // The joined rows are the groups' rows one group after another.
    std::vector<int64_t> position(n);
    // Inverts the row list: rows 0, 3, 1, 2 give positions 0, 2, 3, 1, so row 3 is fetched from
    // place 1 of the joined column.
    for (size_t i = 0; i < members.rows.size(); ++i) position[members.rows[i]] = i;
    return take(joined, position);
}

// The labels a column made by mutate() carries: a bare column's own, as R copies a column
// with its attributes; otherwise the variable label its value kept through arithmetic.
std::optional<ColumnLabels> made_labels(const Node& expression, const Frame& frame,
                                        const Value& value) {
    // A bare name that is not a column of the frame falls through, so a vector from the
    // environment can still pass on its own variable label.
    if (expression.type == Node::Type::Name) {
        const std::string& source = static_cast<const Name&>(expression).text;
        if (frame.has(source)) return labels_of(frame, source);
    }
    const Vector* vector = value.vector();
    if (!vector || !vector->label()) return std::nullopt;
    return ColumnLabels{*vector->label(), std::nullopt, std::nullopt};
}

// True only for the constant NULL as written; an expression that has to be evaluated is not
// recognised.
bool is_null(const Node& expression) {
    return expression.type == Node::Type::Const && static_cast<const Const&>(expression).is_null;
}

}  // namespace

// Gives nullptr for a name that is no verb, so the caller must test the result before calling it.
VerbFunction find_verb(std::string_view name) {
    for (const VerbEntry& entry : VERB_TABLE) {
        if (entry.name == name) return entry.function;
    }
    return nullptr;
}

// Accepts bare names and quoted texts and keeps their order and any repeats. A bare name must be a
// column of the frame, while a quoted one is passed on as written.
std::vector<std::string> column_names(const std::vector<const Node*>& nodes, const Frame& frame,
                                      std::string_view verb) {
    std::vector<std::string> names;
    for (const Node* node : nodes) {
        if (node->type == Node::Type::Name) {
            const std::string& name = static_cast<const Name&>(*node).text;
            if (!frame.has(name)) {
                throw RError(std::string(verb) + "(): there is no column called " + name);
            }
            names.push_back(name);
            continue;
        }
        if (node->type == Node::Type::Const) {
            if (const auto* text =
                    std::get_if<std::string>(&static_cast<const Const&>(*node).value)) {
                names.push_back(*text);
                continue;
            }
        }
        throw RError(std::string(verb) + "() takes column names");
    }
    return names;
}

Value verb_filter(const Call& node, const Scope& scope) {
    refuse_named(node, "filter");
    const Value data = verb_data(node, scope, "filter");
    const FramePtr frame = frame_of(data, "filter");
    const std::vector<std::string> keys = keys_of(data);
    const size_t n = frame->nrows();
    // All rows start as kept and each condition can only clear them, so several conditions combine
    // as "and" and a call without conditions keeps everything.
    std::vector<uint8_t> keep(n, 1);
    for (size_t i = 1; i < node.args.size(); ++i) {
        const Node& condition = *node.args[i];
        if (keys.empty()) {
            // Conditions are evaluated over the unfiltered frame, so a mean in the second one
            // still counts rows that the first one removed.
            const Vector mask = keep_rows(evaluate(condition, scope.over(frame)));
            const auto& values = mask.column().bool_values().values;
            if (values.size() != n && values.size() != 1) lengths_differ(n, values.size());
            for (size_t r = 0; r < n; ++r) keep[r] &= values[values.size() == 1 ? 0 : r];
            continue;
        }
        // Group by group, as dplyr filters a grouped frame.
        const GroupMembers members = members_of(*frame, keys, GroupOrder::FirstAppearance);
        const std::set<std::string> names = names_read(condition);
        for (size_t g = 0; g + 1 < members.offsets.size(); ++g) {
            const int64_t* rows = members.rows.data() + members.offsets[g];
            const size_t count = members.offsets[g + 1] - members.offsets[g];
            const Vector mask =
                keep_rows(evaluate(condition, scope.over(rows_of(*frame, rows, count, names))));
            const auto& values = mask.column().bool_values().values;
            if (values.size() != count && values.size() != 1) lengths_differ(count, values.size());
            // The mask is indexed within the group but keep by row of the whole frame: for a group
            // of rows 1 and 4, a mask of 1, 0 clears keep[4].
            for (size_t r = 0; r < count; ++r) keep[rows[r]] &= values[values.size() == 1 ? 0 : r];
        }
    }
    // When nothing is removed the input frame itself is shared instead of copied. An empty frame
    // takes this way too.
    if (std::all_of(keep.begin(), keep.end(), [](uint8_t k) { return k != 0; })) {
        return regrouped(frame, keys, data);
    }
    return regrouped(std::make_shared<const Frame>(filter_rows(*frame, keep)), keys, data);
}

// Each argument in the order written, each seeing the columns the ones before it made; a
// name given twice is assigned twice, and name = NULL drops the column.
Value verb_mutate(const Call& node, const Scope& scope) {
    refuse_positional_after(node, 1, "mutate");
    for (const auto& entry : node.named) check_new_name(entry.first, "mutate");
    const Value data = verb_data(node, scope, "mutate");
    // Works on a copy, because the input frame may still be held under a name in the environment
    // and must not change.
    auto frame = std::make_shared<Frame>(*frame_of(data, "mutate"));
    const std::vector<std::string> keys = keys_of(data);
    const size_t n = frame->nrows();
    for (const auto& [name, expression] : node.named) {
        // Dropping a name the frame does not have is accepted and changes nothing. A grouping
        // column is refused, since the result is regrouped by the same keys.
        if (is_null(*expression)) {
            if (std::find(keys.begin(), keys.end(), name) != keys.end())
                throw RError("mutate(): " + name +
                             " is a grouping column, so it cannot be dropped");
            if (frame->has(name)) frame->drop(name);
            set_labels(*frame, name, std::nullopt);
            continue;
        }
        // A grouped frame without rows has no groups, so the loop below would produce no value to
        // take a kind from. Evaluating once over the empty frame still gives the new column one.
        if (keys.empty() || n == 0) {
            Value value = evaluate(*expression, scope.over(frame));
            // Labels are read before the value is moved away and before set() replaces a column of
            // the same name, whose labels may be the ones wanted.
            const std::optional<ColumnLabels> labels = made_labels(*expression, *frame, value);
            frame->set(name, column_for_rows(std::move(value), n));
            set_labels(*frame, name, labels);
            continue;
        }
        // Pieces joined group by group keep no label, as dplyr joins them; a bare column is
        // the column itself.
        const std::optional<ColumnLabels> labels = made_labels(*expression, *frame, Value());
        // Groups are worked out again for each argument, because an earlier one may have assigned
        // new values to a grouping column.
        const GroupMembers members = members_of(*frame, keys, GroupOrder::FirstAppearance);
        const std::set<std::string> names = names_read(*expression);
        std::vector<Value> results;
        results.reserve(members.offsets.size());
        for (size_t g = 0; g + 1 < members.offsets.size(); ++g) {
            const int64_t* rows = members.rows.data() + members.offsets[g];
            const size_t count = members.offsets[g + 1] - members.offsets[g];
            results.push_back(
                evaluate(*expression, scope.over(rows_of(*frame, rows, count, names))));
        }
        frame->set(name, grouped_column(std::move(results), members, n));
        set_labels(*frame, name, labels);
    }
    const FramePtr result = frame;
    return regrouped(result, keys, data);
}

Value verb_group_by(const Call& node, const Scope& scope) {
    refuse_named(node, "group_by");
    const Value data = verb_data(node, scope, "group_by");
    const FramePtr frame = frame_of(data, "group_by");
    // Only the frame is taken from the data, so keys given here replace an earlier grouping and do
    // not add to it.
    std::vector<std::string> keys = column_names(nodes_after_data(node), *frame, "group_by");
    // group_by() with no column groups nothing, as in dplyr.
    if (keys.empty()) return frame;
    return Grouped(frame, std::move(keys));
}

Value verb_summarise(const Call& node, const Scope& scope) {
    refuse_positional_after(node, 1, "summarise");
    for (const auto& entry : node.named) check_new_name(entry.first, "summarise");
    const Value data = verb_data(node, scope, "summarise");
    const FramePtr frame = frame_of(data, "summarise");
    const std::vector<std::string> keys = keys_of(data);
    if (keys.empty()) {
        // Without groups the result has exactly one row, whatever the number of input rows, zero
        // included.
        auto result = std::make_shared<Frame>(1);
        for (const auto& [name, expression] : node.named) {
            // Each expression sees the input frame and not the result being built, so a summary
            // cannot refer to one made earlier in the same call.
            const Value value = evaluate(*expression, scope.over(frame));
            result->set(name, column_of_values({value}));
        }
        return FramePtr(result);
    }
    Groups groups;
    // Takes both the groups and their row lists from one grouping, so group g of members is also
    // row g of the result, where its key values and summaries meet.
    const GroupMembers members = members_of(*frame, keys, GroupOrder::Sorted, &groups);
    auto result = std::make_shared<Frame>(groups.count());
    // The grouping columns keep their labels; a summary is a new column and has none.
    for (const std::string& key : keys) {
        // All rows of a group share the key's value, so the group's first row is enough to supply
        // it.
        result->set(key, take(frame->column(key), groups.first_row));
        set_labels(*result, key, labels_of(*frame, key));
    }
    for (const auto& [name, expression] : node.named) {
        const std::set<std::string> names = names_read(*expression);
        std::vector<Value> values;
        values.reserve(groups.count());
        for (size_t g = 0; g < groups.count(); ++g) {
            const int64_t* rows = members.rows.data() + members.offsets[g];
            const size_t count = members.offsets[g + 1] - members.offsets[g];
            values.push_back(
                evaluate(*expression, scope.over(rows_of(*frame, rows, count, names))));
        }
        result->set(name, column_of_values(values));
        // Clearing matters when a summary takes the name of a grouping column: the labels set for
        // the key above would otherwise stay on the new values.
        set_labels(*result, name, std::nullopt);
    }
    // As dplyr: the last grouping key is used up, the others stay, and it says which.
    if (keys.size() == 1) return FramePtr(result);
    std::vector<std::string> kept(keys.begin(), keys.end() - 1);
    std::string quoted;
    // For keys a, b and c this quotes the two that stay, as 'a', 'b'.
    for (size_t i = 0; i < kept.size(); ++i) quoted += (i ? ", '" : "'") + kept[i] + "'";
    scope.note("`summarise()` has grouped output by " + quoted +
               ". You can override using `ungroup()`.");
    return Grouped(result, std::move(kept));
}

// Dropping the keys is all it does: frame_of hands back the frame from inside the grouping, and
// ungrouped data is returned as it was. Naming columns to ungroup by is refused.
Value verb_ungroup(const Call& node, const Scope& scope) {
    refuse_named(node, "ungroup");
    refuse_positional_after(node, 1, "ungroup");
    return frame_of(verb_data(node, scope, "ungroup"), "ungroup");
}

}  // namespace quobel::rlang
