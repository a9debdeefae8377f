/*
 * Builds and reads the vectors that R-mode evaluation passes around, and turns single values and
 * c() lists into them. A vector shares a read-only column and may add an NA mask, so whether an
 * element is missing depends on the two together. Single values come out through element(), which
 * translates the column's storage kinds into the few kinds a Scalar has. In the other direction,
 * list_as_vector chooses one kind that fits all items and repeated spreads one value over n
 * elements. paired_length settles the length of two operands, and keeping_label is applied to a
 * finished result to pass on a variable label.
 */
#include "rlang/values.h"

#include <cmath>

#include "frame/date_numbers.h"
#include "rlang/column_labels.h"
#include "rlang/rerror.h"

namespace quobel::rlang {

Vector::Vector(Column column) : column_(std::make_shared<const Column>(std::move(column))) {}

Vector Vector::nullable(Column column, std::vector<uint8_t> na) {
    // The mask length is not checked here: is_missing() and element() index it by position, so it
    // must have one entry per element of the column.
    Vector vector(std::move(column));
    vector.na_ = std::make_shared<const std::vector<uint8_t>>(std::move(na));
    return vector;
}

Vector Vector::of_frame_column(const FramePtr& frame, size_t index) {
    // The empty column only satisfies the constructor; the next line replaces it.
    Vector vector{Column(std::vector<double>{})};
    // This pointer refers to one column but shares ownership of the whole frame, so the frame
    // stays alive as long as the vector does.
    vector.column_ = std::shared_ptr<const Column>(frame, &frame->column(index));
    if (const std::optional<ColumnLabels> labels = labels_of(*frame, frame->name(index))) {
        std::shared_ptr<const std::string> label;
        if (labels->variable) label = std::make_shared<const std::string>(*labels->variable);
        vector.carry(std::move(label), labels->values.has_value());
    }
    return vector;
}

Column Vector::release_column() && {
    // For a vector from of_frame_column the count is that of the frame's holders, so a frame that
    // is still held elsewhere is copied from and keeps its column. After a move column_ is null
    // and the vector must not be read again. The NA mask is not part of what is returned, so a
    // caller that needs it has to take it first.
    if (column_.use_count() == 1) {
        Column out = std::move(const_cast<Column&>(*column_));
        column_.reset();
        return out;
    }
    return *column_;
}

bool Vector::is_missing(size_t i) const {
    if (na_ && (*na_)[i]) return true;
    return column_->is_missing(i);
}

std::vector<uint8_t> Vector::missing_mask() const {
    if (!na_) return column_->missing_mask();
    std::vector<uint8_t> mask = *na_;
    // Only floating and object columns have their own missing marks merged in, so a NaN under a 0
    // in the mask still counts as missing. For bool and int64 the mask is the full answer.
    if (!is_float_kind(kind()) && kind() != Kind::Object) return mask;
    const std::vector<uint8_t> own = column_->missing_mask();
    for (size_t i = 0; i < mask.size(); ++i) mask[i] |= own[i];
    return mask;
}

Scalar Vector::element(size_t i) const {
    // The mask comes first, because the column still holds some value under an NA element:
    // list_as_vector stores false there.
    if (na_ && (*na_)[i]) return Missing{};
    const Column& c = *column_;
    switch (c.kind()) {
        case Kind::Bool:
            return c.bool_values().values[i] != 0;
        case Kind::Int8:
            return static_cast<int64_t>(c.values<int8_t>()[i]);
        case Kind::Int16:
            return static_cast<int64_t>(c.values<int16_t>()[i]);
        case Kind::Int32:
            return static_cast<int64_t>(c.values<int32_t>()[i]);
        case Kind::Int64:
            return c.values<int64_t>()[i];
        case Kind::Float32:
        case Kind::Float64:
            return c.number(i);
        default:
            break;
    }
    // Kinds without a direct case above, such as text, dates and object columns, are read through
    // the generic cell, whose tag tells which field holds the value.
    const Cell cell = c.cell(i);
    switch (cell.tag) {
        case CellTag::Text:
            return cell.text;
        case CellTag::Int:
            if (c.kind() == Kind::Datetime) {
                // A date as R's number of it, never the nanoseconds it is kept as.
                const double number =
                    r_date_number(c.datetime_values().values[i], date_unit(c.datetime_values()),
                                  c.datetime_values().resolution);
                if (std::isnan(number)) return Missing{};
                return number;
            }
            return cell.int_value;
        case CellTag::Float:
            return cell.float_value;
        case CellTag::Bool:
            return cell.bool_value;
        case CellTag::Missing:
            break;
    }
    return Missing{};
}

// The row count reads this->frame because the parameter of the same name has already been moved
// from. This relies on Scope declaring frame before rows, since members are initialised in
// declaration order.
Scope::Scope(const Environment& environment, FramePtr frame, std::optional<size_t> rows,
             Notes* notes)
    : environment(environment),
      frame(std::move(frame)),
      rows(rows ? *rows : (this->frame ? this->frame->nrows() : 0)),
      notes(notes) {}

// Lengths 5 and 1 pair to 5, and 0 and 1 pair to 0, so a single element repeated over an empty
// side gives an empty result. Lengths 2 and 4 are refused: a shorter side is not recycled even
// when it divides the longer one.
size_t paired_length(size_t left, size_t right) {
    if (left == right || right == 1) return left;
    if (left == 1) return right;
    lengths_differ(left, right);
}

void lengths_differ(size_t left, size_t right) {
    throw RError("cannot pair a vector of length " + std::to_string(left) + " with one of length " +
                 std::to_string(right));
}

namespace {

const Scalar& list_item(const Value& item) {
    const Scalar* scalar = item.scalar();
    if (!scalar) throw RError("c() of a list or a data frame cannot be used as a vector here");
    return *scalar;
}

}  // namespace

// One pass finds which kinds fit all items, then the first fitting kind is built, from int64
// through float64 and logical to object. list_item throws in that first pass, so the later loops
// can dereference scalar() without a check.
Vector list_as_vector(const List& list) {
    const size_t n = list.items.size();
    bool all_int = true, all_number = true, all_logical = true;
    for (const Value& item : list.items) {
        const Scalar& s = list_item(item);
        // A missing item fits numbers and logical values but not int64, which has no value for it:
        // 1 and 2 as integers with an NA become the doubles 1.0, 2.0 and NaN.
        const bool missing = std::holds_alternative<Missing>(s);
        all_int = all_int && std::holds_alternative<int64_t>(s);
        all_number = all_number && (missing || std::holds_alternative<int64_t>(s) ||
                                    std::holds_alternative<double>(s));
        all_logical = all_logical && (missing || std::holds_alternative<bool>(s));
    }
    // Without the n > 0 test an empty list would become int64, since no item has cleared the flag;
    // it falls through to an empty float64 vector instead. A list of only missing items also ends
    // there, as NaN.
    if (n > 0 && all_int) {
        std::vector<int64_t> values;
        for (const Value& item : list.items) values.push_back(std::get<int64_t>(*item.scalar()));
        return Vector(Column(std::move(values)));
    }
    if (all_number) {
        std::vector<double> values;
        for (const Value& item : list.items) {
            const Scalar& s = *item.scalar();
            if (const auto* i = std::get_if<int64_t>(&s)) {
                values.push_back(static_cast<double>(*i));
            } else if (const auto* d = std::get_if<double>(&s)) {
                values.push_back(*d);
            } else {
                values.push_back(kNaN);
            }
        }
        return Vector(Column(std::move(values)));
    }
    if (all_logical) {
        std::vector<uint8_t> values, na;
        for (const Value& item : list.items) {
            const auto* b = std::get_if<bool>(item.scalar());
            values.push_back(b && *b);
            na.push_back(b == nullptr);
        }
        return Vector::nullable(Column::bools(std::move(values)), std::move(na));
    }
    // Mixed items keep their own kinds side by side: an integer, a text and a logical value stay
    // three different cells, with no conversion to text.
    ObjectData cells;
    for (const Value& item : list.items) {
        const Scalar& s = *item.scalar();
        if (const auto* text = std::get_if<std::string>(&s)) {
            cells.push_text(*text);
        } else if (const auto* i = std::get_if<int64_t>(&s)) {
            cells.push_int(*i);
        } else if (const auto* d = std::get_if<double>(&s)) {
            cells.push_float(*d);
        } else if (const auto* b = std::get_if<bool>(&s)) {
            cells.push_bool(*b);
        } else {
            cells.push_missing();
        }
    }
    return Vector(Column(std::move(cells)));
}

Value keeping_label(Value result, const Value& first, const Value* second) {
    Vector* out = std::get_if<Vector>(&result.data);
    if (!out) return result;
    const Vector* a = first.vector();
    const Vector* b = second ? second->vector() : nullptr;
    // Value labels on either operand stop the label, even when the other operand has a plain
    // variable label.
    if ((a && a->value_labelled()) || (b && b->value_labelled())) return result;
    const Vector* from = a && a->label() ? a : b && b->label() ? b : nullptr;
    if (from) out->carry(std::make_shared<const std::string>(*from->label()), false);
    return result;
}

Vector repeated(const Scalar& value, size_t n) {
    if (const auto* b = std::get_if<bool>(&value)) {
        return Vector(Column::bools(std::vector<uint8_t>(n, *b ? 1 : 0)));
    }
    if (const auto* i = std::get_if<int64_t>(&value)) {
        return Vector(Column(std::vector<int64_t>(n, *i)));
    }
    if (const auto* d = std::get_if<double>(&value)) {
        return Vector(Column(std::vector<double>(n, *d)));
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        return Vector(Column(std::vector<std::string>(n, *text)));
    }
    return Vector(Column(std::vector<double>(n, kNaN)));
}

}  // namespace quobel::rlang
