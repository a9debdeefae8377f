#pragma once
// A compact, exact picture of an R-mode value for table tests: the kind is named and every
// element written so that 1, 1.0, TRUE and '1' all differ.
//   single values: NA, TRUE, FALSE, 5, 5.0, 'a'
//   vectors:       float64[1.5, NA], int64[1, 2], bool[True], boolean[True, NA],
//                  Int64[3, NA], object['a', NA, 1]
//   lists:         list[1, 'a', NA]

#include <string>

#include "frame/column.h"
#include "rlang/values.h"
#include "text/number_text.h"
#include "text/pystring.h"

namespace quobel::rlang::testing {

inline std::string scalar_text(const Scalar& value) {
    struct Visitor {
        std::string operator()(const Missing&) const { return "NA"; }
        std::string operator()(bool b) const { return b ? "TRUE" : "FALSE"; }
        std::string operator()(int64_t i) const { return text::python_repr(i); }
        std::string operator()(double d) const { return text::python_repr(d); }
        std::string operator()(const std::string& s) const { return text::python_str_repr(s); }
    };
    return std::visit(Visitor{}, value);
}

inline std::string element_text(const Vector& v, size_t i) {
    if (v.is_missing(i)) return "NA";
    const Scalar e = v.element(i);
    if (const auto* b = std::get_if<bool>(&e)) return *b ? "True" : "False";
    return scalar_text(e);
}

inline std::string vector_kind(const Vector& v) {
    if (v.is_nullable()) return v.kind() == Kind::Bool ? "boolean" : "Int64";
    return std::string(kind_name(v.kind()));
}

inline std::string value_text(const Value& value) {
    if (const Scalar* s = value.scalar()) return scalar_text(*s);
    if (const Vector* v = value.vector()) {
        std::string out = vector_kind(*v) + "[";
        for (size_t i = 0; i < v->size(); ++i) out += (i ? ", " : "") + element_text(*v, i);
        return out + "]";
    }
    if (const List* l = value.list()) {
        std::string out = "list[";
        for (size_t i = 0; i < l->items.size(); ++i) {
            out += (i ? ", " : "") + value_text(l->items[i]);
        }
        return out + "]";
    }
    const FramePtr frame = value.frame() ? *value.frame() : value.grouped()->frame;
    std::string out = value.grouped() ? "grouped(" : "frame(";
    for (size_t i = 0; i < frame->ncols(); ++i) out += (i ? ", " : "") + frame->name(i);
    return out + ")";
}

}  // namespace quobel::rlang::testing
