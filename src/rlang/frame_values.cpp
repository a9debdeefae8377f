/*
 * Turns R-mode values into frame columns and cuts out the pieces of a frame that expressions run
 * over. Vectors pass through frame_column, which folds a separate NA mask into the cells;
 * column_for_rows fits a value to a row count, and column_of_values joins one value per group. In
 * the other direction, names_read gathers the names an expression uses, and rows_of copies just
 * those columns for the chosen rows. Lengths or kinds that do not fit raise an error.
 */
#include "rlang/frame_values.h"

#include <algorithm>
#include <span>

#include "frame/gather.h"
#include "rlang/column_labels.h"
#include "rlang/dates.h"
#include "rlang/rerror.h"

namespace quobel::rlang {

Column frame_column(Vector vector) {
    const std::vector<uint8_t>* na = vector.na();
    bool any_na = false;
    if (na) {
        for (uint8_t m : *na) any_na = any_na || m;
    }
    // A mask with no NA set is dropped and the column handed over in its own kind. Only a real NA
    // forces object cells: TRUE, NA, FALSE becomes a logical cell, a missing cell and a logical
    // cell.
    if (!any_na) return std::move(vector).release_column();
    ObjectData cells;
    cells.reserve(vector.size());
    for (size_t i = 0; i < vector.size(); ++i) {
        const Scalar e = vector.element(i);
        if (const auto* b = std::get_if<bool>(&e)) {
            cells.push_bool(*b);
        } else if (const auto* v = std::get_if<int64_t>(&e)) {
            cells.push_int(*v);
        } else {
            // Whatever is neither logical nor integer is written as missing, so this loop relies
            // on masks being carried by those two kinds alone.
            cells.push_missing();
        }
    }
    return Column(std::move(cells));
}

Column column_for_rows(Value value, size_t rows) {
    // An empty placeholder, replaced in the vector and list branches; the other two branches
    // return or throw.
    Vector vector = Vector(Column(std::vector<double>{}));
    if (Vector* v = std::get_if<Vector>(&value.data)) {
        vector = std::move(*v);
    } else if (const List* l = value.list()) {
        vector = list_as_vector(*l);
        if (vector.size() != rows) lengths_differ(rows, vector.size());
    } else if (const Scalar* s = value.scalar()) {
        // A bare NA has no kind to repeat, so the column is made of missing object cells.
        if (std::holds_alternative<Missing>(*s)) {
            ObjectData cells;
            cells.append_missing(rows);
            return Column(std::move(cells));
        }
        return repeated(*s, rows).column();
    } else {
        throw RError("a data frame cannot be stored as a column");
    }
    // Tested before the repeat, so a vector of the right length, including one value for one row,
    // is moved and not gathered.
    if (vector.size() == rows) return frame_column(std::move(vector));
    if (vector.size() != 1) lengths_differ(rows, vector.size());
    // Repeats the value by taking row 0 once per row: three rows take positions 0, 0, 0, and no
    // rows give an empty column. The NA mask is folded in first, so a repeated NA stays missing.
    const std::vector<int64_t> zeros(rows, 0);
    return take(frame_column(vector), zeros);
}

namespace {

// Adds to the set without asking whether a name is a column or a made value; rows_of passes over
// those the frame lacks. The name of a called function is not collected.
void collect_names(const Node& node, std::set<std::string>& out) {
    switch (node.type) {
        case Node::Type::Name:
            out.insert(static_cast<const Name&>(node).text);
            return;
        case Node::Type::Const:
            return;
        case Node::Type::Call: {
            const auto& call = static_cast<const Call&>(node);
            for (const NodePtr& arg : call.args) collect_names(*arg, out);
            for (const auto& entry : call.named) collect_names(*entry.second, out);
            return;
        }
        case Node::Type::Binary: {
            const auto& binary = static_cast<const Binary&>(node);
            collect_names(*binary.left, out);
            collect_names(*binary.right, out);
            return;
        }
        case Node::Type::Unary:
            collect_names(*static_cast<const Unary&>(node).operand, out);
            return;
        case Node::Type::Dollar:
            // Only the expression before $ is searched, because the column after it is taken from
            // that frame and not from the piece: df$x + y gives df and y.
            collect_names(*static_cast<const Dollar&>(node).frame, out);
            return;
        case Node::Type::Assign:
            collect_names(*static_cast<const Assign&>(node).value, out);
            return;
    }
}

}  // namespace

std::set<std::string> names_read(const Node& node) {
    std::set<std::string> out;
    collect_names(node, out);
    return out;
}

FramePtr rows_of(const Frame& frame, const int64_t* rows, size_t count,
                 const std::set<std::string>& names) {
    // The piece is created with its row count, so it does not depend on a column being kept, as
    // when an expression reads no names.
    auto piece = std::make_shared<Frame>(count);
    const std::span<const int64_t> positions(rows, count);
    // Walking the frame's columns, and not the names, keeps the columns in the frame's order.
    for (size_t c = 0; c < frame.ncols(); ++c) {
        if (!names.count(frame.name(c))) continue;
        piece->set(frame.name(c), take(frame.column(c), positions));
    }
    // A piece's values are computed on, so its columns' labels would not reach the result.
    piece->attrs = without_labels(frame.attrs);
    return piece;
}

Column column_of_values(const std::vector<Value>& values) {
    // Dates, one per group, stay dates (a group with none gives NA).
    const auto date = std::find_if(values.begin(), values.end(),
                                   [](const Value& value) { return is_dates(value); });
    // The first date found sets the unit and display format for the whole column. Groups that give
    // a date, NA and a date are stored as a time, kNaT and a time.
    if (date != values.end()) {
        std::vector<int64_t> ns;
        for (const Value& value : values) {
            if (const Scalar* s = value.scalar(); s && std::holds_alternative<Missing>(*s)) {
                ns.push_back(kNaT);
                continue;
            }
            // The order of the tests matters: is_dates() has to pass before the vector is read. A
            // Date in one group and a POSIXct in another are refused, as one column has one unit.
            if (!is_dates(value) || value.vector()->size() != 1 ||
                unit_of(*value.vector()) != unit_of(*date->vector()))
                throw RError("a summary must be a single value of one kind in every group");
            ns.push_back(value.vector()->column().datetime_values().values[0]);
        }
        return Column::datetimes(std::move(ns),
                                 date_format(date->vector()->column().datetime_values()));
    }
    List list;
    list.items.reserve(values.size());
    for (const Value& value : values) {
        if (const Vector* v = value.vector()) {
            if (v->size() != 1) {
                throw RError("a summary must be a single value, not " + std::to_string(v->size()) +
                             " values");
            }
            // Each one-element vector is unwrapped to its element, so vectors and single values
            // join one flat list and get a common kind from list_as_vector.
            list.items.emplace_back(v->element(0));
        } else if (value.scalar()) {
            list.items.push_back(value);
        } else {
            throw RError("a summary must be a single value");
        }
    }
    // With no groups there is no value to take a kind from, so the column is an empty one of
    // doubles.
    if (list.items.empty()) return Column(std::vector<double>{});
    return frame_column(list_as_vector(list));
}

}  // namespace quobel::rlang
