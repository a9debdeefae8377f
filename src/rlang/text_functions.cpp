#include "rlang/text_functions.h"

#include <cmath>

#include "rlang/arguments.h"
#include "rlang/dates.h"
#include "rlang/logic.h"
#include "rlang/r_numbers.h"
#include "rlang/rerror.h"
#include "text/number_text.h"
#include "text/pystring.h"
#include "text/utf8.h"

namespace quobel::rlang {

namespace {

// Texts with a missing mask: the working form of a text vector.
struct Texts {
    std::vector<std::string> texts;
    std::vector<uint8_t> missing;
};

Texts texts_of(const Vector& vector) {
    const Vector as_text = text_vector(vector);
    const ObjectData& cells = as_text.column().objects();
    Texts out{cells.texts(), std::vector<uint8_t>(cells.size(), 0)};
    for (size_t i = 0; i < cells.size(); ++i) out.missing[i] = cells.is_missing(i);
    return out;
}

Vector vector_of(Texts texts) {
    ObjectData cells(std::move(texts.texts));
    for (size_t i = 0; i < texts.missing.size(); ++i) {
        if (texts.missing[i]) cells.set_missing(i);
    }
    return Vector(Column(std::move(cells)));
}

// R's NaN, which as.character() writes "NaN" where it writes NA as NA.
bool is_nan_value(const Scalar& value) {
    const auto* d = std::get_if<double>(&value);
    return d && is_r_nan(*d);
}

// Applies `change` to each text of a vector, or to the text form of a single value; a missing
// value stays missing. A c() list is the vector of its items.
template <class F>
Value map_texts(const Value& argument, F change) {
    if (argument.vector() || argument.list()) {
        Texts texts = texts_of(as_vector(argument));
        for (size_t i = 0; i < texts.texts.size(); ++i) {
            if (!texts.missing[i]) texts.texts[i] = change(texts.texts[i]);
        }
        return vector_of(std::move(texts));
    }
    if (const Scalar* s = argument.scalar(); s && is_missing(*s) && !is_nan_value(*s))
        return Missing{};
    return change(text_form(argument));
}

// One piece of paste(): every element as its text, NA written "NA" as R writes it.
std::vector<std::string> paste_piece(const Value& argument) {
    if (!argument.vector() && !argument.list()) return {text_form(argument)};
    Texts texts = texts_of(as_vector(argument));
    for (size_t i = 0; i < texts.texts.size(); ++i) {
        if (texts.missing[i]) texts.texts[i] = "NA";
    }
    return std::move(texts.texts);
}

}  // namespace

std::string text_form(const Value& value) {
    const Scalar* s = value.scalar();
    if (!s) throw RError("a vector or a data frame has no single text form here");
    struct Visitor {
        std::string operator()(const Missing&) const { return "NA"; }
        std::string operator()(bool b) const { return b ? "TRUE" : "FALSE"; }
        std::string operator()(int64_t i) const { return text::python_repr(i); }
        std::string operator()(double d) const {
            return std::isnan(d) && !is_r_nan(d) ? "NA" : r_number_text(d);
        }
        std::string operator()(const std::string& text) const { return text; }
    };
    return std::visit(Visitor{}, *s);
}

Vector text_vector(const Vector& vector) {
    if (vector.kind() == Kind::Datetime) return date_texts(vector);
    const Column& column = vector.column();
    const size_t n = vector.size();
    if (column.kind() == Kind::Object && column.objects().texts_or_missing()) return vector;
    std::vector<uint8_t> missing = vector.missing_mask();
    // R's NaN is a value of its own, written "NaN".
    if (is_float_kind(column.kind()))
        for (size_t i = 0; i < n; ++i)
            if (missing[i] && !vector.na() && is_r_nan(column.number(i))) missing[i] = 0;
    std::vector<std::string> out(n);
    for (size_t i = 0; i < n; ++i) {
        if (!missing[i]) out[i] = text_form(vector.element(i));
    }
    ObjectData cells(std::move(out));
    for (size_t i = 0; i < n; ++i) {
        if (missing[i]) cells.set_missing(i);
    }
    return Vector(Column(std::move(cells)));
}

FunctionEntry paste_entry(std::string separator) {
    return [separator](const std::vector<Value>& args, const NamedValues& named, size_t) -> Value {
        positional(args, 0);
        std::string sep = separator;
        if (const Value* given = named_argument(named, "sep")) sep = text_form(*given);
        // The joined pieces so far; a single text until a vector piece arrives.
        std::vector<std::string> joined;
        bool any_vector = false;
        for (size_t p = 0; p < args.size(); ++p) {
            const std::vector<std::string> piece = paste_piece(args[p]);
            any_vector = any_vector || args[p].vector() || args[p].list();
            if (p == 0) {
                joined = piece;
                continue;
            }
            // A piece of no elements counts as one empty text, as in R.
            const std::vector<std::string> right =
                piece.empty() ? std::vector<std::string>{""} : piece;
            if (joined.empty()) joined = {""};
            const size_t n = paired_length(joined.size(), right.size());
            std::vector<std::string> out(n);
            for (size_t i = 0; i < n; ++i)
                out[i] =
                    joined[joined.size() == 1 ? 0 : i] + sep + right[right.size() == 1 ? 0 : i];
            joined = std::move(out);
        }
        if (!any_vector) return joined.front();
        return Vector(Column(std::move(joined)));
    };
}

Value upper_case(const std::vector<Value>& args, const NamedValues&, size_t) {
    return map_texts(positional(args, 0), [](const std::string& s) { return text::py_upper(s); });
}

Value lower_case(const std::vector<Value>& args, const NamedValues&, size_t) {
    return map_texts(positional(args, 0), [](const std::string& s) { return text::py_lower(s); });
}

Value character_count(const std::vector<Value>& args, const NamedValues&, size_t) {
    const Value& argument = positional(args, 0);
    // R counts the characters of a date's number, not of its text.
    if (is_dates(argument)) return character_count({numbers(argument)}, {}, 0);
    if (const Vector* v = argument.vector()) {
        const Texts texts = texts_of(*v);
        std::vector<int64_t> counts(texts.texts.size(), 0);
        for (size_t i = 0; i < counts.size(); ++i) {
            if (!texts.missing[i]) {
                counts[i] = static_cast<int64_t>(text::code_point_length(texts.texts[i]));
            }
        }
        return Vector::nullable(Column(std::move(counts)), texts.missing);
    }
    if (const Scalar* s = argument.scalar(); s && is_missing(*s)) return Missing{};
    if (argument.list()) return character_count({Value(as_vector(argument))}, {}, 0);
    return static_cast<int64_t>(text::code_point_length(text_form(argument)));
}

Value as_character(const std::vector<Value>& args, const NamedValues&, size_t) {
    return map_texts(positional(args, 0), [](const std::string& s) { return s; });
}

}  // namespace quobel::rlang
