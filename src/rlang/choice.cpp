/*
 * Builds the element-wise choice in two stages: each choice is first read into one uniform form,
 * then one result type is settled for the whole vector and filled in a loop of that type. The test
 * sets the length n of the result, and both choices must have length 1 or n. If either choice
 * holds dates, choose hands over to choose_dates before any of this, since dates keep their own
 * unit and format. Otherwise read_choice gives values and missing flags, holds_of and common
 * settle the type, and one branch of the switch, or the cell-by-cell loop after it, makes the
 * result.
 */
#include "rlang/choice.h"

#include <cmath>

#include "rlang/arguments.h"
#include "rlang/dates.h"
#include "rlang/functions.h"
#include "rlang/logic.h"
#include "rlang/rerror.h"

namespace quobel::rlang {

namespace {

// What a choice holds, for the type of the result.
enum class Holds { Nothing, Logical, Integer, Floating, Text, Mixed };

// Expects a choice that read_choice has accepted: lists are vectors by then and data frames are
// refused, so what is not a single value can be dereferenced as a vector. A single NA gives
// Nothing and leaves the type to the other choice, while a vector is judged by its kind even when
// all its elements are missing.
Holds holds_of(const Value& choice) {
    if (const Scalar* s = choice.scalar()) {
        switch (s->index()) {
            case 0:
                return Holds::Nothing;
            case 1:
                return Holds::Logical;
            case 2:
                return Holds::Integer;
            case 3:
                return Holds::Floating;
            default:
                return Holds::Text;
        }
    }
    const Vector& v = *choice.vector();
    if (v.is_logical()) return Holds::Logical;
    if (is_integer_kind(v.kind())) return Holds::Integer;
    if (is_float_kind(v.kind())) return Holds::Floating;
    if (v.kind() == Kind::Object && v.column().objects().texts_or_missing()) return Holds::Text;
    return Holds::Mixed;
}

// Two different numeric kinds give the wider one, which relies on Logical, Integer and Floating
// standing in that order in the enum: Logical with Integer gives Integer, Integer with Floating
// gives Floating. Nothing gives way to the other side, so Nothing comes out only when both sides
// are Nothing.
Holds common(Holds a, Holds b) {
    if (a == Holds::Nothing) return b;
    if (b == Holds::Nothing || a == b) return a;
    const auto numeric = [](Holds h) {
        return h == Holds::Logical || h == Holds::Integer || h == Holds::Floating;
    };
    if (numeric(a) && numeric(b)) return a > b ? a : b;
    // A text beside a number or a logical value: R's character vector, the numbers as their
    // text (2007 as "2007", TRUE as "TRUE").
    return Holds::Mixed;
}

// One choice read for the result: its length (1 for a single value) and its missing mask.
struct Choice {
    // The choice with a list already turned into a vector, so readers need to handle just a vector
    // or a single value.
    Value value;
    size_t size = 1;
    // Holds one flag per element, or one flag for a single value, so it is indexed by the same
    // rule as the values.
    std::vector<uint8_t> missing;
    std::vector<std::string> single_text;  // a single text choice, as one element
};

// Here n is the length of the test. A vector of length 1 is accepted like a single value; with n =
// 4, lengths 1 and 4 pass and length 2 is reported.
Choice read_choice(const Value& given, size_t n) {
    Choice choice;
    choice.value = given.list() ? Value(list_as_vector(*given.list())) : given;
    if (const Vector* v = choice.value.vector()) {
        choice.size = v->size();
        if (choice.size != 1 && choice.size != n) lengths_differ(n, choice.size);
        choice.missing = v->missing_mask();
    } else if (const Scalar* s = choice.value.scalar()) {
        choice.missing = {static_cast<uint8_t>(is_missing(*s))};
        if (const auto* text = std::get_if<std::string>(s)) choice.single_text = {*text};
    } else {
        throw RError("ifelse() cannot choose a data frame");
    }
    return choice;
}

// Gives one number for a single value and one per element for a vector, so callers index it
// through the choice's size. NA and text become NaN.
std::vector<double> numbers_of_choice(const Choice& choice) {
    if (const Vector* v = choice.value.vector()) return doubles_of(*v);
    const Scalar& s = *choice.value.scalar();
    if (const auto* b = std::get_if<bool>(&s)) return {*b ? 1.0 : 0.0};
    if (const auto* i = std::get_if<int64_t>(&s)) return {static_cast<double>(*i)};
    if (const auto* d = std::get_if<double>(&s)) return {*d};
    return {kNaN};
}

// Int64 values are copied directly because a trip through double would round integers beyond 2^53.
// The 0 for a single NA is a filler: the caller comes here only when no result element is missing,
// so that choice was never taken.
std::vector<int64_t> integers_of_choice(const Choice& choice) {
    if (const Vector* v = choice.value.vector()) {
        if (v->kind() == Kind::Int64) return v->column().values<int64_t>();
        const std::vector<double> d = doubles_of(*v);
        return std::vector<int64_t>(d.begin(), d.end());
    }
    const Scalar& s = *choice.value.scalar();
    if (const auto* b = std::get_if<bool>(&s)) return {*b ? 1 : 0};
    if (const auto* i = std::get_if<int64_t>(&s)) return {*i};
    return {0};
}

// Index i is a position in the result; a vector of length 1 answers every position with its
// element 0.
Scalar element_of_choice(const Choice& choice, size_t i) {
    if (const Vector* v = choice.value.vector()) return v->element(choice.size == 1 ? 0 : i);
    return *choice.value.scalar();
}

// A choice between dates (either may be NA): a date, in the unit and format of the dates.
Value choose_dates(const Vector& test, const Value& yes, const Value& no) {
    // When both choices are dates, yes supplies the unit and format of the result; otherwise the
    // one that holds dates does.
    const Vector& dates = is_dates(yes) ? *yes.vector() : *no.vector();
    const auto nanos = [&](const Value& choice) -> std::vector<int64_t> {
        // A single NA becomes one missing date, which then serves every position like any other
        // choice of length 1.
        if (const Scalar* s = choice.scalar(); s && std::holds_alternative<Missing>(*s))
            return {kNaT};
        // Nanoseconds are copied below without conversion, so both choices must be dates of the
        // same unit: a Date beside a POSIXct fails here, as does a number or a text.
        if (!is_dates(choice) || unit_of(*choice.vector()) != unit_of(dates))
            throw RError("ifelse() of a " + class_of(dates) +
                         " and something else: give both choices as " + class_of(dates) +
                         " values, or NA");
        return choice.vector()->column().datetime_values().values;
    };
    const std::vector<int64_t> a = nanos(yes), b = nanos(no);
    const size_t n = test.size();
    if (a.size() != 1 && a.size() != n) lengths_differ(n, a.size());
    if (b.size() != 1 && b.size() != n) lengths_differ(n, b.size());
    const std::vector<uint8_t>& truth = test.column().bool_values().values;
    const std::vector<uint8_t>& unknown = *test.na();
    // Every position starts out missing, so an NA test needs no more than to be skipped.
    std::vector<int64_t> out(n, kNaT);
    for (size_t i = 0; i < n; ++i) {
        if (unknown[i]) continue;
        out[i] = truth[i] ? a[a.size() == 1 ? 0 : i] : b[b.size() == 1 ? 0 : i];
    }
    return Vector(Column::datetimes(std::move(out), date_format(dates.column().datetime_values())));
}

}  // namespace

Value choose(const std::vector<Value>& args, const NamedValues&, size_t) {
    const Vector test = logical(positional(args, 0));
    if (is_dates(positional(args, 1)) || is_dates(positional(args, 2)))
        return choose_dates(test, args[1], args[2]);
    const Choice yes = read_choice(positional(args, 1), test.size());
    const Choice no = read_choice(positional(args, 2), test.size());
    const size_t n = test.size();
    const std::vector<uint8_t>& truth = test.column().bool_values().values;
    const std::vector<uint8_t>& unknown = *test.na();
    // Where the result is missing: an NA test, or a missing element of the choice taken.
    std::vector<uint8_t> missing(n);
    const auto pick = [&](size_t i) -> const Choice& { return truth[i] ? yes : no; };
    const auto at = [](const Choice& c, size_t i) { return c.size == 1 ? 0 : i; };
    bool any_missing = false;
    for (size_t i = 0; i < n; ++i) {
        const Choice& c = pick(i);
        // Only the choice taken at i counts, so an NA in the other one does no harm: test TRUE,
        // yes 5, no NA gives 5. Where the test is NA, the flag is set without looking at either
        // choice.
        missing[i] = unknown[i] || c.missing[at(c, i)];
        any_missing = any_missing || missing[i];
    }
    // The type comes from both choices, even one that is never taken: an all-TRUE test with yes 1L
    // and no 2.5 still gives floating point.
    const Holds kind = common(holds_of(yes.value), holds_of(no.value));
    switch (kind) {
        case Holds::Nothing:
        // Two single NAs land here as well and give a logical vector with every element missing.
        case Holds::Logical: {
            const std::vector<double> a = numbers_of_choice(yes), b = numbers_of_choice(no);
            std::vector<uint8_t> out(n, 0);
            for (size_t i = 0; i < n; ++i) {
                if (!missing[i]) out[i] = (truth[i] ? a[at(yes, i)] : b[at(no, i)]) != 0;
            }
            return Vector::nullable(Column::bools(std::move(out)), std::move(missing));
        }
        case Holds::Integer:
            // The plain integer column made here carries no missing mask. With a missing element
            // the case falls through to floating point, where NaN marks it: test TRUE, NA with 1L
            // and 2L gives 1.0 and NaN.
            if (!any_missing) {
                const std::vector<int64_t> a = integers_of_choice(yes), b = integers_of_choice(no);
                std::vector<int64_t> out(n);
                for (size_t i = 0; i < n; ++i) out[i] = truth[i] ? a[at(yes, i)] : b[at(no, i)];
                return Vector(Column(std::move(out)));
            }
            [[fallthrough]];
        case Holds::Floating: {
            const std::vector<double> a = numbers_of_choice(yes), b = numbers_of_choice(no);
            std::vector<double> out(n);
            for (size_t i = 0; i < n; ++i) {
                out[i] = missing[i] ? kNaN : (truth[i] ? a[at(yes, i)] : b[at(no, i)]);
            }
            return Vector(Column(std::move(out)));
        }
        case Holds::Text: {
            // Returns references so that a whole text column is not copied; they stay valid
            // because yes and no outlive the loops. A single NA has no text, and the one-element
            // filler keeps index 0 valid for it although its positions are missing and never read.
            const auto texts_of = [](const Choice& c) -> const std::vector<std::string>& {
                static const std::vector<std::string> none = {""};
                if (const Vector* v = c.value.vector()) return v->column().objects().texts();
                return c.single_text.empty() ? none : c.single_text;
            };
            const std::vector<std::string>& a = texts_of(yes);
            const std::vector<std::string>& b = texts_of(no);
            std::vector<std::string> out(n);
            for (size_t i = 0; i < n; ++i) {
                if (!missing[i]) out[i] = truth[i] ? a[at(yes, i)] : b[at(no, i)];
            }
            ObjectData cells(std::move(out));
            // Cells skipped above hold a default string until they are marked here; without this
            // pass they would count as text rather than missing.
            for (size_t i = 0; i < n; ++i) {
                if (missing[i]) cells.set_missing(i);
            }
            return Vector(Column(std::move(cells)));
        }
        case Holds::Mixed:
            break;
    }
    // Text beside numbers or logical values, and object vectors that are not purely text, are
    // built cell by cell. With test TRUE, FALSE, yes 2007L and no "none", the cells are "2007" and
    // "none"; texts go in as they are and the rest through text_form.
    ObjectData cells;
    cells.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        if (missing[i]) {
            cells.push_missing();
            continue;
        }
        const Scalar value = element_of_choice(pick(i), i);
        if (const auto* text = std::get_if<std::string>(&value)) {
            cells.push_text(*text);
        } else if (std::holds_alternative<Missing>(value)) {
            cells.push_missing();
        } else {
            cells.push_text(text_form(Value(value)));
        }
    }
    return Vector(Column(std::move(cells)));
}

}  // namespace quobel::rlang
