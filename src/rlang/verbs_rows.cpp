// The verbs that reorder, choose, rename, count, deduplicate and join rows and columns.
#include <algorithm>
#include <map>

#include "frame/distinct.h"
#include "frame/gather.h"
#include "frame/group.h"
#include "frame/join.h"
#include "frame/sort.h"
#include "rlang/column_labels.h"
#include "rlang/evaluator.h"
#include "rlang/logic.h"
#include "rlang/rerror.h"
#include "rlang/verbs.h"

namespace quobel::rlang {

namespace {

// A quoted name passes column_names() without a lookup, so the verbs check here before they read
// columns by name. A miss is raised as a KeyError holding the quoted name, not as an RError:
// select("zz") on a frame without zz gives 'zz'.
void require_columns(const Frame& frame, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (!frame.has(name)) throw UnexpectedError("KeyError", "'" + name + "'");
    }
}

// The columns of `frame` named in `names`, in that order, with their labels.
FramePtr columns_of(const Frame& frame, const std::vector<std::string>& names) {
    auto out = std::make_shared<Frame>(frame.nrows());
    for (const std::string& name : names) out->set(name, frame.column(name));
    // The attributes are copied whole, so they may still speak of columns that were not taken. The
    // call that follows is given only the new frame, so both the columns and the attributes must
    // be in place before it.
    out->attrs = frame.attrs;
    keep_labels_of_columns(*out);
    return out;
}

// An ungrouped value gives an empty list, so callers can pass the result on without asking whether
// there is a grouping.
std::vector<std::string> keys_of(const Value& data) {
    if (const Grouped* g = data.grouped()) return g->keys;
    return {};
}

// The first appearance decides the place: b, a, b becomes b, a.
std::vector<std::string> without_repeats(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& name : names) {
        if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
    }
    return out;
}

// The grouping columns a selection leaves out, put back in front of it, as dplyr keeps them
// and says so.
std::vector<std::string> with_grouping(std::vector<std::string> chosen,
                                       const std::vector<std::string>& keys, const Scope& scope) {
    // Missing keys go in front in grouping order, while a key already chosen stays where it was
    // put. With keys g, h and a choice of x, g the result is h, x, g, and the note names only `h`.
    std::vector<std::string> added;
    for (const std::string& key : keys)
        if (std::find(chosen.begin(), chosen.end(), key) == chosen.end()) added.push_back(key);
    if (added.empty()) return chosen;
    std::string named;
    for (size_t i = 0; i < added.size(); ++i) named += (i ? ", `" : "`") + added[i] + "`";
    scope.note("Adding missing grouping variables: " + named);
    added.insert(added.end(), chosen.begin(), chosen.end());
    return added;
}

// The keys are reused by name, so the frame must still hold each grouping column under its old
// name. Verbs that rename columns, rename() and left_join(), build their grouped result themselves
// for that reason.
Value grouped_as(FramePtr frame, const Value& data) {
    if (const Grouped* g = data.grouped()) return Grouped(std::move(frame), g->keys);
    return frame;
}

}  // namespace

// Sort keys are gathered in argument order, each with a flag that is true for ascending. Grouping
// columns are not added to them, so a grouped frame is sorted as one whole and then grouped again
// by the same keys.
Value verb_arrange(const Call& node, const Scope& scope) {
    refuse_named(node, "arrange");
    const Value data = verb_data(node, scope, "arrange");
    const FramePtr frame = frame_of(data, "arrange");
    std::vector<SortKey> keys;
    for (const Node* arg : nodes_after_data(node)) {
        if (arg->type == Node::Type::Call && static_cast<const Call*>(arg)->name == "desc") {
            const auto& desc = static_cast<const Call&>(*arg);
            // desc() is recognised by its name in the call and is not evaluated, so its arguments
            // have to be checked here. The next step reads exactly one of them.
            if (desc.args.size() != 1 || !desc.named.empty())
                throw RError("desc() takes one column name");
            keys.push_back({column_names({desc.args[0].get()}, *frame, "arrange")[0], false});
        } else if (arg->type == Node::Type::Unary && static_cast<const Unary*>(arg)->op == "-") {
            const std::string column = source_text(*static_cast<const Unary*>(arg)->operand);
            throw RError("arrange(-" + column +
                         ") is not in the subset R mode understands: write arrange(desc(" + column +
                         "))");
        } else {
            keys.push_back({column_names({arg}, *frame, "arrange")[0], true});
        }
    }
    // With nothing to sort by, the value goes back as it came, grouping included.
    if (keys.empty()) return data;
    for (const SortKey& key : keys) require_columns(*frame, {key.name});
    const FramePtr sorted = std::make_shared<const Frame>(sort_rows(*frame, keys));
    if (const Grouped* g = data.grouped()) return Grouped(sorted, g->keys);
    return sorted;
}

// Arguments are split into columns to keep and columns to drop, and only one of the two lists may
// be filled. Kept columns follow the order of the arguments, whereas dropping leaves the rest in
// the frame's order.
Value verb_select(const Call& node, const Scope& scope) {
    refuse_named(node, "select");
    const Value data = verb_data(node, scope, "select");
    const FramePtr frame = frame_of(data, "select");
    const std::vector<std::string> keys = keys_of(data);
    std::vector<std::string> keep, drop;
    for (const Node* arg : nodes_after_data(node)) {
        if (arg->type == Node::Type::Unary && static_cast<const Unary*>(arg)->op == "-") {
            const auto names =
                column_names({static_cast<const Unary*>(arg)->operand.get()}, *frame, "select");
            drop.insert(drop.end(), names.begin(), names.end());
        } else {
            const auto names = column_names({arg}, *frame, "select");
            keep.insert(keep.end(), names.begin(), names.end());
        }
    }
    if (!keep.empty() && !drop.empty()) {
        throw RError("select(): keep columns or drop them, not both at once");
    }
    if (!drop.empty()) {
        // Dropping a column that does not exist is an error, not a step that is passed over.
        require_columns(*frame, drop);
        std::vector<std::string> rest;
        for (const std::string& name : frame->names()) {
            if (std::find(drop.begin(), drop.end(), name) == drop.end()) rest.push_back(name);
        }
        // A grouping column cannot be dropped, but it can move: with columns x, g, y grouped by g,
        // select(-g) gives g, x, y and the note.
        return grouped_as(columns_of(*frame, with_grouping(rest, keys, scope)), data);
    }
    // A name given twice is kept once, as dplyr keeps it.
    keep = without_repeats(keep);
    require_columns(*frame, keep);
    // With no arguments at all both lists are empty and this line is still reached. The result
    // then has the same number of rows and only the grouping columns, or no columns when there is
    // no grouping.
    return grouped_as(columns_of(*frame, with_grouping(keep, keys, scope)), data);
}

// Each named argument reads new = old. The new names are checked before the data is evaluated, so
// a bad one is refused before the data argument runs.
Value verb_rename(const Call& node, const Scope& scope) {
    refuse_positional_after(node, 1, "rename");
    for (size_t i = 0; i < node.named.size(); ++i) {
        const std::string& new_name = node.named[i].first;
        check_new_name(new_name, "rename");
        // The test for clashing columns further down would not catch every repeat: in rename(a =
        // x, a = x) the second entry merely overwrites the first, leaving one column called a.
        for (size_t j = 0; j < i; ++j) {
            if (node.named[j].first == new_name)
                throw RError("rename(): " + new_name + " is given as a new name twice");
        }
    }
    const Value data = verb_data(node, scope, "rename");
    const FramePtr frame = frame_of(data, "rename");
    std::vector<std::pair<std::string, std::string>> renames;  // old -> new, in order
    for (const auto& [new_name, old_node] : node.named) {
        std::string old_name = column_names({old_node.get()}, *frame, "rename")[0];
        // Bare names were already checked by column_names(); this catches quoted ones.
        if (!frame->has(old_name)) {
            throw RError("rename(): there is no column called " + old_name);
        }
        const auto it = std::find_if(renames.begin(), renames.end(),
                                     [&](const auto& entry) { return entry.first == old_name; });
        if (it != renames.end()) {
            // An old column given twice takes the last new name: rename(a = x, b = x) turns x into
            // b.
            it->second = new_name;
        } else {
            renames.emplace_back(std::move(old_name), new_name);
        }
    }
    std::vector<std::string> names;
    // Every column is looked up by its original name and changed at most once, which lets names be
    // swapped. In rename(a = b, b = a), column b becomes a; without the break the second entry
    // would match that a and turn it back into b.
    for (std::string name : frame->names()) {
        for (const auto& [old_name, new_name] : renames) {
            if (old_name == name) {
                name = new_name;
                break;
            }
        }
        names.push_back(std::move(name));
    }
    // No two columns may share a name afterwards.
    for (size_t i = 0; i < names.size(); ++i) {
        // The final names are compared, so a name may be taken over if its holder is renamed in
        // the same call. On columns a and b, rename(b = a) is refused, but rename(b = a, c = b)
        // passes.
        for (size_t j = i + 1; j < names.size(); ++j) {
            if (names[i] == names[j]) {
                throw RError("rename(): there is already a column called " + names[i]);
            }
        }
    }
    // Each column keeps its labels under its new name.
    auto renamed = std::make_shared<Frame>(frame->nrows());
    // names runs parallel to the frame's columns, so position c ties each new name to its data.
    for (size_t c = 0; c < frame->ncols(); ++c) renamed->set(names[c], frame->column(c));
    renamed->attrs = frame->attrs;
    // The copied attributes carry labels under the old names, so all of these are emptied before
    // any new ones are set. In a single loop, swapping a and b would set labels under b and then
    // wipe them when the old b was emptied. The labels are read from the source frame, which stays
    // untouched.
    for (size_t c = 0; c < frame->ncols(); ++c) set_labels(*renamed, frame->name(c), std::nullopt);
    for (size_t c = 0; c < frame->ncols(); ++c)
        set_labels(*renamed, names[c], labels_of(*frame, frame->name(c)));
    // A renamed grouping column keeps grouping under its new name.
    const Grouped* grouped = data.grouped();
    if (!grouped) return FramePtr(renamed);
    std::vector<std::string> keys = grouped->keys;
    // Keys follow the same rule of one change each, so swapped grouping columns end up right and
    // the order of the keys stays.
    for (std::string& key : keys)
        for (const auto& [old_name, new_name] : renames)
            if (key == old_name) {
                key = new_name;
                break;
            }
    return Grouped(renamed, std::move(keys));
}

Value verb_count(const Call& node, const Scope& scope) {
    refuse_named(node, "count");
    const Value data = verb_data(node, scope, "count");
    const FramePtr frame = frame_of(data, "count");
    // A grouped frame is counted per group, the grouping columns first, and the counts keep
    // its grouping, as dplyr counts.
    const Grouped* grouped = data.grouped();
    const std::vector<std::string> names =
        counted_columns(grouped ? grouped->keys : std::vector<std::string>{},
                        column_names(nodes_after_data(node), *frame, "count"));
    // With nothing to count by, the result is one row holding the number of rows, which is 0 for a
    // frame without rows.
    if (names.empty()) {
        auto result = std::make_shared<Frame>(1);
        result->set("n", Column(std::vector<double>{static_cast<double>(frame->nrows())}));
        return FramePtr(result);
    }
    require_columns(*frame, names);
    const std::string count_name = count_column_name(names);
    if (count_name != "n")
        scope.note("(note: storing counts in " + count_name +
                   ", as n is already one of the columns counted)");
    // Rows in a group agree on every counted column, so the group's first row can supply their
    // values. For g = b, a, b the sorted groups are a and b, taken from the second and first rows,
    // with counts 1 and 2.
    const Groups groups = group_rows(*frame, names, GroupOrder::Sorted);
    // This is a new frame that does not take over the source's attributes, so the labels of the
    // counted columns are carried across one by one.
    auto result = std::make_shared<Frame>(groups.count());
    for (const std::string& name : names) {
        result->set(name, take(frame->column(name), groups.first_row));
        set_labels(*result, name, labels_of(*frame, name));
    }
    result->set(count_name, Column(std::vector<double>(groups.sizes.begin(), groups.sizes.end())));
    // The grouping columns are among those counted, so the old keys are still present in the
    // result.
    if (grouped) return Grouped(result, grouped->keys);
    return FramePtr(result);
}

namespace {

// The columns distinct() keeps, as dplyr keeps them: the ones named and the grouping columns,
// in the frame's own order.
std::vector<std::string> distinct_columns(const Frame& frame, const std::vector<std::string>& named,
                                          const std::vector<std::string>& keys) {
    // Walking the frame's names gives its order and also removes repeats: distinct(y, x, y) on
    // columns x, y, z keeps x, y.
    std::vector<std::string> out;
    for (const std::string& name : frame.names()) {
        const auto among = [&](const std::vector<std::string>& names) {
            return std::find(names.begin(), names.end(), name) != names.end();
        };
        if (among(named) || among(keys)) out.push_back(name);
    }
    return out;
}

}  // namespace

Value verb_distinct(const Call& node, const Scope& scope) {
    refuse_named(node, "distinct");
    const Value data = verb_data(node, scope, "distinct");
    const FramePtr frame = frame_of(data, "distinct");
    const std::vector<std::string> named = column_names(nodes_after_data(node), *frame, "distinct");
    require_columns(*frame, named);
    const bool all_columns = named.empty();
    // Grouping columns take part in the comparison too. Grouped by g, distinct(x) keeps one row
    // for each pair of g and x, so the same x may appear in several groups.
    const std::vector<std::string> names =
        all_columns ? frame->names() : distinct_columns(*frame, named, keys_of(data));
    // This happens only for a frame without columns, since any named column was required to exist.
    if (names.empty()) return data;
    // The first row of each set of equals stays, in the frame's order: x = 2, 1, 2 gives 2, 1.
    const std::vector<int64_t> rows = distinct_rows(*frame, names, GroupOrder::FirstAppearance);
    const FramePtr kept = all_columns ? frame : columns_of(*frame, names);
    // As many distinct rows as rows means there were no duplicates, so the frame is handed on
    // without copying its rows.
    if (rows.size() == frame->nrows()) return grouped_as(kept, data);
    return grouped_as(std::make_shared<const Frame>(take_rows(*kept, rows)), data);
}

// The join works out pairs of row positions first, then builds each result column by taking those
// rows from its own side. Key columns appear once, from the left; other names found on both sides
// get _x and _y.
Value verb_left_join(const Call& node, const Scope& scope) {
    if (node.args.size() < 2) throw RError("left_join(x, y, by = \"key\")");
    refuse_positional_after(node, 2, "left_join");
    for (const auto& [name, value] : node.named) {
        if (name != "by")
            throw RError("left_join(" + name + " = ) is not in the subset R mode understands");
    }
    const Value data = evaluate(*node.args[0], scope);
    const FramePtr left = frame_of(data, "left_join");
    const Value right_value = evaluate(*node.args[1], scope);
    const FramePtr* right_frame = right_value.frame();
    if (!right_frame) throw RError("left_join() needs a second data frame");
    const Frame& right = **right_frame;
    std::vector<std::string> keys;
    if (const Node* by = node.argument("by")) {
        // Unlike the column arguments of other verbs, by is evaluated, so it must come to a text
        // or a list of texts. One item of another kind refuses the whole list.
        const Value given = evaluate(*by, scope.over(nullptr));
        if (const List* list = given.list()) {
            for (const Value& item : list->items) {
                const Scalar* s = item.scalar();
                const auto* text = s ? std::get_if<std::string>(s) : nullptr;
                if (!text) throw RError("left_join(): by names the key columns, as texts");
                keys.push_back(*text);
            }
        } else {
            const Scalar* s = given.scalar();
            const auto* text = s ? std::get_if<std::string>(s) : nullptr;
            if (!text) throw RError("left_join(): by names the key columns, as texts");
            keys.push_back(*text);
        }
    } else {
        // Without by, every name the frames share is a key, in the left frame's order: id, year, x
        // against year, id, z joins on id and year.
        for (const std::string& name : left->names()) {
            if (right.has(name)) keys.push_back(name);
        }
        if (keys.empty()) throw RError("left_join(): no columns in common; say by = \"key\"");
    }
    keys = without_repeats(keys);
    require_columns(*left, keys);
    require_columns(right, keys);
    const JoinRows rows = join_rows(*left, right, keys, keys, JoinKind::Left, JoinOrder::Left);
    std::map<std::string, std::optional<ColumnLabels>> labels;
    // rows.left and rows.right run in parallel, one entry for each result row. A left row with two
    // matches is listed twice, so the result can be longer than the left frame.
    auto result = std::make_shared<Frame>(rows.left.size());
    const auto is_key = [&](const std::string& name) {
        return std::find(keys.begin(), keys.end(), name) != keys.end();
    };
    for (size_t c = 0; c < left->ncols(); ++c) {
        const std::string& name = left->name(c);
        const bool clash = !is_key(name) && right.has(name);
        const std::string target = clash ? name + "_x" : name;
        // A suffixed name can meet a real one: if the left frame has v and v_x and the right has
        // v, a non-key, both left columns would be called v_x.
        if (result->has(target)) {
            throw RError("left_join(): there is already a column called " + target);
        }
        result->set(target, take(left->column(c), rows.left));
        labels[target] = labels_of(*left, name);
    }
    for (size_t c = 0; c < right.ncols(); ++c) {
        const std::string& name = right.name(c);
        if (is_key(name)) continue;
        // Keys were skipped above, so a name found on the left is the same clash the left loop
        // saw, and both sides get their suffix.
        const bool clash = left->has(name);
        const std::string target = clash ? name + "_y" : name;
        if (result->has(target))
            throw RError("left_join(): there is already a column called " + target);
        result->set(target, take(right.column(c), rows.right));
        labels[target] = labels_of(right, name);
    }
    // Each column keeps the labels it had on its own side.
    result->attrs = left->attrs;
    // The left attributes bring labels under the left frame's names. These are emptied first and
    // the collected ones set after; the other way round would erase the labels of columns whose
    // names did not change.
    for (const std::string& name : left->names()) set_labels(*result, name, std::nullopt);
    for (const auto& [name, carried] : labels) set_labels(*result, name, carried);
    // The left frame's grouping goes on, under the names its columns have in the result.
    const Grouped* grouped = data.grouped();
    if (!grouped) return FramePtr(result);
    std::vector<std::string> grouping = grouped->keys;
    // This test must agree with the clash test of the left loop, or a key would name a column the
    // result lacks. Grouped by v and joined by id, with v on both sides, the result is grouped by
    // v_x.
    for (std::string& key : grouping)
        if (!is_key(key) && right.has(key)) key += "_x";
    return Grouped(result, std::move(grouping));
}

}  // namespace quobel::rlang
