#include "rlang/text_functions.h"

#include "rlang/arguments.h"
#include "rlang/logic.h"
#include "rlang/rerror.h"
#include "text/number_text.h"
#include "text/pystring.h"
#include "text/utf8.h"

namespace quobel::rlang {

namespace {

std::string scalar_text(const Scalar& value) {
    struct Visitor {
        std::string operator()(const Missing&) const { return "None"; }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        std::string operator()(int64_t i) const { return text::python_repr(i); }
        std::string operator()(double d) const { return text::python_repr(d); }
        std::string operator()(const std::string& s) const { return s; }
    };
    return std::visit(Visitor{}, value);
}

// An item inside a Python list: texts in their quoted form, the rest as text_form.
std::string list_item_text(const Value& item) {
    if (const Scalar* s = item.scalar()) {
        if (const auto* text = std::get_if<std::string>(s)) return text::python_str_repr(*text);
    }
    return text_form(item);
}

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

// Applies `change` to each text of a vector, or to the text form of a single value; a missing
// single value stays missing.
template <class F>
Value map_texts(const Value& argument, F change) {
    if (const Vector* v = argument.vector()) {
        Texts texts = texts_of(*v);
        for (size_t i = 0; i < texts.texts.size(); ++i) {
            if (!texts.missing[i]) texts.texts[i] = change(texts.texts[i]);
        }
        return vector_of(std::move(texts));
    }
    if (const Scalar* s = argument.scalar(); s && is_missing(*s)) return Missing{};
    return change(text_form(argument));
}

}  // namespace

std::string text_form(const Value& value) {
    if (const Scalar* s = value.scalar()) return scalar_text(*s);
    if (const List* l = value.list()) {
        std::string out = "[";
        for (size_t i = 0; i < l->items.size(); ++i) {
            if (i > 0) out += ", ";
            out += list_item_text(l->items[i]);
        }
        return out + "]";
    }
    if (value.vector()) throw RError("a vector has no single text form");
    throw RError("a data frame has no text form here");
}

Vector text_vector(const Vector& vector) {
    const Column& column = vector.column();
    const size_t n = vector.size();
    if (column.kind() == Kind::Object && column.objects().texts_or_missing()) return vector;
    const std::vector<uint8_t> missing = vector.missing_mask();
    std::vector<std::string> out(n);
    switch (column.kind()) {
        case Kind::Float64: {
            const auto& values = column.values<double>();
            for (size_t i = 0; i < n; ++i) {
                if (!missing[i]) out[i] = text::python_repr(values[i]);
            }
            break;
        }
        case Kind::Int64: {
            const auto& values = column.values<int64_t>();
            for (size_t i = 0; i < n; ++i) {
                if (!missing[i]) out[i] = text::python_repr(values[i]);
            }
            break;
        }
        case Kind::Bool: {
            const auto& values = column.bool_values().values;
            for (size_t i = 0; i < n; ++i) out[i] = values[i] ? "True" : "False";
            break;
        }
        default:
            for (size_t i = 0; i < n; ++i) {
                if (!missing[i]) out[i] = scalar_text(vector.element(i));
            }
    }
    ObjectData cells(std::move(out));
    for (size_t i = 0; i < n; ++i) {
        if (missing[i]) cells.set_missing(i);
    }
    return Vector(Column(std::move(cells)));
}

FunctionEntry paste_entry(std::string name, std::string separator) {
    return [name, separator](const std::vector<Value>& args, const NamedValues& named,
                             size_t) -> Value {
        if (named_argument(named, "collapse")) {
            throw RError(name + "(collapse = ) is not in the subset R mode understands");
        }
        std::string sep = separator;
        if (const Value* given = named_argument(named, "sep")) sep = text_form(*given);
        positional(args, 0);
        // The joined pieces so far: a single text until a vector piece arrives.
        std::optional<Texts> joined;
        std::string single;
        for (size_t p = 0; p < args.size(); ++p) {
            if (const Vector* v = args[p].vector()) {
                Texts piece = texts_of(*v);
                if (p == 0) {
                    joined = std::move(piece);
                    continue;
                }
                if (!joined) joined = Texts{{single}, {0}};
                const size_t left = joined->texts.size(), right = piece.texts.size();
                const size_t n = paired_length(left, right);
                Texts out{std::vector<std::string>(n), std::vector<uint8_t>(n, 0)};
                for (size_t i = 0; i < n; ++i) {
                    const size_t a = left == 1 ? 0 : i, b = right == 1 ? 0 : i;
                    out.missing[i] = joined->missing[a] | piece.missing[b];
                    if (!out.missing[i]) out.texts[i] = joined->texts[a] + sep + piece.texts[b];
                }
                joined = std::move(out);
                continue;
            }
            const std::string piece = text_form(args[p]);
            if (joined) {
                for (size_t i = 0; i < joined->texts.size(); ++i) {
                    if (!joined->missing[i]) joined->texts[i] += sep + piece;
                }
            } else {
                single = p == 0 ? piece : single + sep + piece;
            }
        }
        if (joined) return vector_of(std::move(*joined));
        return single;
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
    return static_cast<int64_t>(text::code_point_length(text_form(argument)));
}

Value as_character(const std::vector<Value>& args, const NamedValues&, size_t) {
    return map_texts(positional(args, 0), [](const std::string& s) { return s; });
}

}  // namespace quobel::rlang
