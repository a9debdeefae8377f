/*
 * Gives R mode its logical values with NA and its comparisons. logical() reads a value as a
 * logical vector with a mask of NA, and the and, or, not and row-keeping functions all work on
 * that form. compare() reads each operand into a Side, chooses a loop by the forms of the two
 * sides, and returns a logical vector with its own mask. In both, a side of length 1 is repeated
 * by a step of 0, and the mask is consulted before a value is believed.
 */
#include "rlang/logic.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "data/numeric_values.h"
#include "rlang/dates.h"
#include "rlang/r_numbers.h"
#include "rlang/rerror.h"

namespace quobel::rlang {

namespace {

RError not_bool_like(const Scalar& value) {
    std::string shown;
    if (const auto* text = std::get_if<std::string>(&value))
        shown = "the text \"" + *text + "\"";
    else if (const auto* i = std::get_if<int64_t>(&value))
        shown = std::to_string(*i);
    else if (const auto* d = std::get_if<double>(&value))
        shown = r_number_text(*d);
    else
        shown = "a data frame or a list";
    return RError("a logical value (TRUE, FALSE or NA) is needed here, not " + shown);
}

// One element read as a logical value: 1 true, 0 false, -1 NA; fails for anything else.
int logical_of(const Scalar& value) {
    if (std::holds_alternative<Missing>(value)) return -1;
    if (const auto* b = std::get_if<bool>(&value)) return *b ? 1 : 0;
    // An integer other than 0 and 1 matches none of the later tests and falls through to the
    // refusal at the end, as a text does.
    if (const auto* i = std::get_if<int64_t>(&value)) {
        if (*i == 0 || *i == 1) return static_cast<int>(*i);
    }
    if (const auto* d = std::get_if<double>(&value)) {
        // NaN equals neither 0 nor 1, so without this test it would be refused when it should read
        // as NA.
        if (std::isnan(*d)) return -1;
        if (*d == 0 || *d == 1) return static_cast<int>(*d);
    }
    throw not_bool_like(value);
}

// Both output vectors must already have the length of the values, filled with 0, since only some
// entries are written. One number other than 0 and 1 refuses the whole vector. The NaN test is
// compiled for floating kinds only.
template <class T>
void logical_numbers(const std::vector<T>& values, std::vector<uint8_t>& out,
                     std::vector<uint8_t>& na) {
    for (size_t i = 0; i < values.size(); ++i) {
        const T v = values[i];
        if constexpr (std::is_floating_point_v<T>) {
            if (std::isnan(v)) {
                na[i] = 1;
                continue;
            }
        }
        if (v == 0) {
            out[i] = 0;
        } else if (v == 1) {
            out[i] = 1;
        } else {
            // The number is made a double whatever its kind, so the message has one way of writing
            // it.
            throw not_bool_like(Scalar(static_cast<double>(v)));
        }
    }
}

// The result carries a mask even when nothing is missing, and kleene and logical_not read that
// mask without testing for it. A vector that is already logical with a mask is returned as it is,
// so the value under an NA need not be 0.
Vector logical_vector(const Vector& vector) {
    const size_t n = vector.size();
    const Column& column = vector.column();
    if (vector.is_logical()) {
        if (vector.is_nullable()) return vector;
        return Vector::nullable(column, std::vector<uint8_t>(n, 0));
    }
    std::vector<uint8_t> out(n, 0), na(n, 0);
    switch (column.kind()) {
        case Kind::Int8:
            logical_numbers(column.values<int8_t>(), out, na);
            break;
        case Kind::Int16:
            logical_numbers(column.values<int16_t>(), out, na);
            break;
        case Kind::Int32:
            logical_numbers(column.values<int32_t>(), out, na);
            break;
        case Kind::Int64:
            logical_numbers(column.values<int64_t>(), out, na);
            break;
        case Kind::Float32:
            logical_numbers(column.values<float>(), out, na);
            break;
        case Kind::Float64:
            logical_numbers(column.values<double>(), out, na);
            break;
        default:
            // Kinds without a numeric buffer, such as object columns, are read cell by cell:
            // logical cells, 0, 1 and missing cells pass, and a text is refused.
            for (size_t i = 0; i < n; ++i) {
                const int v = logical_of(vector.element(i));
                out[i] = v == 1;
                na[i] = v == -1;
            }
    }
    if (const auto* own_na = vector.na()) {
        // The vector's own NA are added to those found as NaN in its values, so neither source of
        // NA is lost.
        for (size_t i = 0; i < n; ++i) na[i] |= (*own_na)[i];
    }
    return Vector::nullable(Column::bools(std::move(out)), std::move(na));
}

// ---- comparison ----

enum class Op { Eq, Ne, Lt, Gt, Le, Ge };

// compare() reads the operator text once through this, so the loops switch on an enum and do not
// compare strings for each element.
Op op_of(std::string_view text) {
    if (text == "==") return Op::Eq;
    if (text == "!=") return Op::Ne;
    if (text == "<") return Op::Lt;
    if (text == ">") return Op::Gt;
    if (text == "<=") return Op::Le;
    if (text == ">=") return Op::Ge;
    throw RError("the operator " + std::string(text) + " is not a comparison");
}

// Texts are ordered as std::string orders them, byte by byte and without regard to locale: "10" <
// "9" and "Z" < "a" are both true. Callers skip missing elements, so a NaN is not meant to arrive
// here.
template <class A, class B>
bool holds(Op op, const A& a, const B& b) {
    switch (op) {
        case Op::Eq:
            return a == b;
        case Op::Ne:
            return a != b;
        case Op::Lt:
            return a < b;
        case Op::Gt:
            return a > b;
        case Op::Le:
            return a <= b;
        case Op::Ge:
            return a >= b;
    }
    return false;
}

// One side of a comparison, read in one of four forms. A single value is a side of length 1.
struct Side {
    // The form says which member holds the elements: ints, doubles or texts through its pointer,
    // or the values vector for a mixed side. The other pointers stay null.
    enum class Form { Ints, Doubles, Texts, Values } form = Form::Doubles;
    size_t size = 0;
    // These point into this side's own buffers, into held, or straight into the column of the
    // operand. The operand must outlive the side, and a side must not be copied once read, because
    // the copy would still point into the first one's buffers.
    const int64_t* ints = nullptr;
    const double* doubles = nullptr;
    const std::string* texts = nullptr;
    std::vector<int64_t> own_ints;
    std::vector<double> own_doubles;
    std::vector<std::string> own_texts;
    std::vector<Scalar> values;
    std::vector<uint8_t> missing;  // one per element
    std::optional<Vector> held;    // a vector made for this side, which the pointers read
};

// Fills one of the own buffers first and then sets the form by which buffer is not empty, so
// exactly one may be filled.
void read_scalar(Side& side, const Scalar& value) {
    side.size = 1;
    side.missing = {static_cast<uint8_t>(is_missing(value))};
    if (const auto* b = std::get_if<bool>(&value)) {
        // A logical value is kept as the integer 0 or 1, so TRUE == 1 is compared as two integers.
        side.own_ints = {*b ? 1 : 0};
    } else if (const auto* i = std::get_if<int64_t>(&value)) {
        side.own_ints = {*i};
    } else if (const auto* d = std::get_if<double>(&value)) {
        side.own_doubles = {*d};
    } else if (const auto* text = std::get_if<std::string>(&value)) {
        side.own_texts = {*text};
    } else {
        // A bare NA takes the form of a number with its missing flag set. Against a text side
        // every pair is then missing, so compare() answers NA and does not refuse.
        side.own_doubles = {kNaN};
    }
    if (!side.own_ints.empty()) {
        side.form = Side::Form::Ints;
        side.ints = side.own_ints.data();
    } else if (!side.own_texts.empty()) {
        side.form = Side::Form::Texts;
        side.texts = side.own_texts.data();
    } else {
        side.form = Side::Form::Doubles;
        side.doubles = side.own_doubles.data();
    }
}

// Widens the values to int64, so every integer and logical kind shares one loop. The pointer is
// set after assign(), which may move the buffer.
template <class T>
void own_ints_of(Side& side, const std::vector<T>& values) {
    side.own_ints.assign(values.begin(), values.end());
    side.form = Side::Form::Ints;
    side.ints = side.own_ints.data();
}

// Columns of Int64, Float64 and text are read in place, while narrower kinds are widened into the
// side's own buffer. The mask is taken for every kind, since the loops rely on it to pass over
// missing elements.
void read_vector(Side& side, const Vector& vector) {
    const Column& column = vector.column();
    side.size = vector.size();
    side.missing = vector.missing_mask();
    switch (column.kind()) {
        case Kind::Bool:
            own_ints_of(side, column.bool_values().values);
            return;
        case Kind::Int8:
            own_ints_of(side, column.values<int8_t>());
            return;
        case Kind::Int16:
            own_ints_of(side, column.values<int16_t>());
            return;
        case Kind::Int32:
            own_ints_of(side, column.values<int32_t>());
            return;
        case Kind::Int64:
            side.form = Side::Form::Ints;
            side.ints = column.values<int64_t>().data();
            return;
        case Kind::Float32: {
            const auto& v = column.values<float>();
            side.own_doubles.assign(v.begin(), v.end());
            side.form = Side::Form::Doubles;
            side.doubles = side.own_doubles.data();
            return;
        }
        case Kind::Float64:
            side.form = Side::Form::Doubles;
            side.doubles = column.values<double>().data();
            return;
        default:
            break;
    }
    // Holds for an object column whose cells are all texts or missing. The missing ones also have
    // a place in the text buffer, and the mask keeps them from being compared.
    if (column.kind() == Kind::Object && column.objects().texts_or_missing()) {
        side.form = Side::Form::Texts;
        side.texts = column.objects().texts().data();
        return;
    }
    // What remains is a column of mixed cells, or of a kind with no buffer used above, so each
    // element is copied out with its own type.
    side.form = Side::Form::Values;
    side.values.reserve(side.size);
    for (size_t i = 0; i < side.size; ++i) side.values.push_back(vector.element(i));
}

void read_side(Side& side, const Value& value) {
    if (const Scalar* s = value.scalar()) return read_scalar(side, *s);
    if (const Vector* v = value.vector()) return read_vector(side, *v);
    if (const List* l = value.list()) {
        // The vector made from the list has to be stored in the side, because the pointers set on
        // the next line would dangle if it were a local.
        side.held = list_as_vector(*l);
        return read_vector(side, *side.held);
    }
    throw RError("comparison is possible only for vectors and single values, not a data frame");
}

// Compares element by element; `i * step` picks the element, so a step of 0 repeats it.
template <class A, class B>
void compare_loop(Op op, const A* a, size_t step_a, const B* b, size_t step_b, size_t n,
                  const std::vector<uint8_t>& skip, std::vector<uint8_t>& out) {
    // A skipped position keeps what out held before, which is why compare() creates it filled with
    // 0.
    for (size_t i = 0; i < n; ++i) {
        if (skip[i]) continue;
        out[i] = holds(op, a[i * step_a], b[i * step_b]);
    }
}

// A single element of a mixed side, as a number when it is one.
std::optional<double> number_of(const Scalar& value) {
    // Logical values count as 1 and 0, so in a mixed column TRUE equals both 1 and 1.0. A text or
    // a missing value gives no number.
    if (const auto* b = std::get_if<bool>(&value)) return *b ? 1.0 : 0.0;
    if (const auto* i = std::get_if<int64_t>(&value)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&value)) return *d;
    return std::nullopt;
}

// The index must already have been multiplied by the side's step.
Scalar element_of(const Side& side, size_t i) {
    switch (side.form) {
        case Side::Form::Ints:
            return side.ints[i];
        case Side::Form::Doubles:
            return side.doubles[i];
        case Side::Form::Texts:
            return side.texts[i];
        case Side::Form::Values:
            break;
    }
    return side.values[i];
}

// The mixed path: element by element, numbers against numbers and texts against texts.
void compare_values(Op op, const Side& a, size_t step_a, const Side& b, size_t step_b, size_t n,
                    const std::vector<uint8_t>& skip, std::vector<uint8_t>& out) {
    for (size_t i = 0; i < n; ++i) {
        if (skip[i]) continue;
        const Scalar x = element_of(a, i * step_a), y = element_of(b, i * step_b);
        const auto nx = number_of(x), ny = number_of(y);
        // The kind is settled pair by pair, so one column can hold number pairs in some rows and
        // text pairs in others.
        if (nx && ny) {
            out[i] = holds(op, *nx, *ny);
            continue;
        }
        const auto* tx = std::get_if<std::string>(&x);
        const auto* ty = std::get_if<std::string>(&y);
        // The first pair of a text and a number ends the whole comparison, and the answers already
        // found are dropped. The flag tells evaluate_binary which side held the text.
        if (!tx || !ty) throw TextNumberComparison(tx != nullptr);
        out[i] = holds(op, *tx, *ty);
    }
}

}  // namespace

// NaN counts as missing just as the missing marker does, which is how a column of doubles can hold
// NA without a mask.
bool is_missing(const Scalar& value) {
    if (std::holds_alternative<Missing>(value)) return true;
    if (const auto* d = std::get_if<double>(&value)) return std::isnan(*d);
    return false;
}

Value is_na(const Value& value) {
    if (const Vector* v = value.vector()) return Vector(Column::bools(v->missing_mask()));
    if (const Scalar* s = value.scalar()) return is_missing(*s);
    // Lists and frames as well as present values get one FALSE, so a caller wanting an answer per
    // element must turn a list into a vector first.
    return false;
}

// `like` supplies a length and nothing else: with a vector of five elements, a single TRUE becomes
// five. A vector argument keeps its own length and ignores it, and without it a single value gives
// length 1.
Vector logical(const Value& values, const Vector* like) {
    if (const Vector* v = values.vector()) return logical_vector(*v);
    if (const Scalar* s = values.scalar()) {
        const int v = logical_of(*s);
        const size_t n = like ? like->size() : 1;
        return Vector::nullable(Column::bools(std::vector<uint8_t>(n, v == 1)),
                                std::vector<uint8_t>(n, v == -1));
    }
    if (const List* l = values.list()) {
        const size_t items = l->items.size();
        // With `like`, the list's length has to pair with it, and a list of one item is repeated
        // over the whole length. Without it, the result has one element per item.
        const size_t n = like ? paired_length(like->size(), items) : items;
        std::vector<uint8_t> out(n), na(n);
        for (size_t i = 0; i < n; ++i) {
            const Scalar* s = l->items[items == 1 ? 0 : i].scalar();
            // An item that is itself a vector, list or frame has no single logical value and is
            // refused.
            if (!s) throw not_bool_like(Missing{});
            const int v = logical_of(*s);
            out[i] = v == 1;
            na[i] = v == -1;
        }
        return Vector::nullable(Column::bools(std::move(out)), std::move(na));
    }
    throw not_bool_like(Missing{});
}

Vector compare(std::string_view op_name, const Value& left, const Value& right) {
    // A date compares with a date, a number or a text in one unit, R's numbers of it.
    if (is_dates(left) || is_dates(right)) {
        // Both sides come back as plain numbers or their missing values, so the second call does
        // not enter this branch again.
        const auto [a, b] = comparable(left, right);
        return compare(op_name, a, b);
    }
    const Op op = op_of(op_name);
    Side a, b;
    read_side(a, left);
    read_side(b, right);
    // Two single values need no pairing of lengths and give a vector of one element.
    const bool single = left.scalar() && right.scalar();
    const size_t n = single ? 1 : paired_length(a.size, b.size);
    // A side of length 1 gets step 0, so its index stays 0. For the values 1, NA, 3 compared by >
    // with 2, the right side is read at 0 each time, and the answer is FALSE, NA, TRUE.
    const size_t step_a = a.size == 1 ? 0 : 1, step_b = b.size == 1 ? 0 : 1;
    std::vector<uint8_t> na(n), out(n, 0);
    // The mask is settled before any values are compared, so an NA on either side makes the answer
    // NA, whichever loop then runs.
    for (size_t i = 0; i < n; ++i) na[i] = a.missing[i * step_a] | b.missing[i * step_b];
    using F = Side::Form;
    // Two integer sides are compared as int64, which stays exact beyond 2^53, where doubles would
    // begin to round.
    if (a.form == F::Ints && b.form == F::Ints) {
        compare_loop(op, a.ints, step_a, b.ints, step_b, n, na, out);
    } else if ((a.form == F::Ints || a.form == F::Doubles) &&
               (b.form == F::Ints || b.form == F::Doubles)) {
        // Mixed integers and floating values compare as floating values.
        std::vector<double> ad, bd;
        // Null for a side in integer form until its converted copy takes its place below. The
        // copies are declared outside the branches so that they live through the loop.
        const double* pa = a.doubles;
        const double* pb = b.doubles;
        if (a.form == F::Ints) {
            ad.assign(a.ints, a.ints + a.size);
            pa = ad.data();
        }
        if (b.form == F::Ints) {
            bd.assign(b.ints, b.ints + b.size);
            pb = bd.data();
        }
        compare_loop(op, pa, step_a, pb, step_b, n, na, out);
    } else if (a.form == F::Texts && b.form == F::Texts) {
        compare_loop(op, a.texts, step_a, b.texts, step_b, n, na, out);
    } else if (a.form != F::Values && b.form != F::Values) {
        // A text side against a number side is refused rather than answered FALSE on every
        // row (R would compare the number's text); sides with no pair of values pass as NA.
        if (std::find(na.begin(), na.end(), 0) != na.end())
            throw TextNumberComparison(a.form == F::Texts);
    } else {
        // Reached when at least one side is mixed; the other may have any form, and element_of
        // reads both alike.
        compare_values(op, a, step_a, b, step_b, n, na, out);
    }
    // Keeps the rule that an NA in a comparison's result has 0 beneath it, whichever path ran.
    for (size_t i = 0; i < n; ++i) out[i] &= !na[i];
    return Vector::nullable(Column::bools(std::move(out)), std::move(na));
}

namespace {

// Combines two logical vectors element by element; `settling` (FALSE for and, TRUE for or) decides
// an element that either side holds on its own.
Vector kleene(const Value& left, const Value& right, bool settling) {
    // Each side is read at its own length, with no `like`, so a single value stays at length 1 and
    // is stretched by its step in the loop.
    const Vector a = logical(left), b = logical(right);
    const size_t n = paired_length(a.size(), b.size());
    const size_t step_a = a.size() == 1 ? 0 : 1, step_b = b.size() == 1 ? 0 : 1;
    const auto& va = a.column().bool_values().values;
    const auto& vb = b.column().bool_values().values;
    // Reading through the pointer without a test depends on logical() giving a mask in every case.
    const auto& na = *a.na();
    const auto& nb = *b.na();
    std::vector<uint8_t> out(n), unknown(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t ia = i * step_a, ib = i * step_b;
        // An NA cannot settle anything, so its stored value is not trusted. With settling FALSE,
        // NA and FALSE give FALSE because the right side settles it, while NA and TRUE give NA.
        // With settling TRUE, NA or TRUE gives TRUE and NA or FALSE gives NA.
        const bool settled_a = !na[ia] && (va[ia] != 0) == settling;
        const bool settled_b = !nb[ib] && (vb[ib] != 0) == settling;
        if (settled_a || settled_b) {
            out[i] = settling;
        } else if (na[ia] || nb[ib]) {
            unknown[i] = 1;
        } else {
            // Both sides are known and neither settles, so both hold the opposite value: TRUE and
            // TRUE gives TRUE, FALSE or FALSE gives FALSE.
            out[i] = !settling;
        }
    }
    return Vector::nullable(Column::bools(std::move(out)), std::move(unknown));
}

}  // namespace

Vector logical_and(const Value& left, const Value& right) {
    return kleene(left, right, false);
}

Vector logical_or(const Value& left, const Value& right) {
    return kleene(left, right, true);
}

// NA stays NA: the mask is passed on unchanged, and the value beneath it is written as 0 and not
// flipped.
Vector logical_not(const Value& operand) {
    const Vector v = logical(operand);
    std::vector<uint8_t> out = v.column().bool_values().values;
    const std::vector<uint8_t>& na = *v.na();
    for (size_t i = 0; i < out.size(); ++i) out[i] = !na[i] && !out[i];
    return Vector::nullable(Column::bools(std::move(out)), na);
}

// Turns a condition into a plain yes or no per element, with NA as no, so TRUE, NA, FALSE keeps
// only the first. The result has no mask, and a condition of length 1 is not stretched to a row
// count here.
Vector keep_rows(const Value& mask) {
    const Vector answer = logical(mask);
    std::vector<uint8_t> keep = answer.column().bool_values().values;
    if (const auto* na = answer.na()) {
        for (size_t i = 0; i < keep.size(); ++i) keep[i] &= !(*na)[i];
    }
    return Vector(Column::bools(std::move(keep)));
}

// For grouped data this gives the frame beneath, without its groups; a verb that has to keep them
// must read them from the value itself. The verb's name is used only in the message.
FramePtr frame_of(const Value& value, std::string_view verb) {
    if (const Grouped* g = value.grouped()) return g->frame;
    if (const FramePtr* f = value.frame()) return *f;
    throw RError(std::string(verb) + "() needs a data frame as its first argument");
}

// Single values, lists and frames come back untouched, a single text included, so a caller that
// needs numbers still has to check what it got.
Value numbers(const Value& value) {
    const Vector* v = value.vector();
    if (!v || v->column().is_numeric()) return value;
    // Must come before the conversion at the end, which would otherwise be given the column of
    // stored nanoseconds and not R's days or seconds.
    if (is_dates(value)) return Vector(Column(r_numbers(*v)));
    const Column& column = v->column();
    // The test for size matters: with no cells the loop would leave all_logical true, and an empty
    // object column would turn logical and not numeric.
    if (column.kind() == Kind::Object && column.size() > 0) {
        // An object column of logical values alone stays logical, as pandas keeps it.
        const ObjectData& cells = column.objects();
        std::vector<uint8_t> bools(cells.size());
        bool all_logical = true;
        // Stops at the first cell that is not logical, a missing one included. TRUE, FALSE
        // therefore stays logical, while TRUE, NA goes on to the numeric conversion.
        for (size_t i = 0; i < cells.size() && all_logical; ++i) {
            all_logical = cells.tag(i) == CellTag::Bool;
            bools[i] = all_logical && cells.bool_value(i);
        }
        if (all_logical) return Vector(Column::bools(std::move(bools)));
    }
    return Vector(data::coerced_numeric(column));
}

}  // namespace quobel::rlang
