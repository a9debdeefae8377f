#pragma once
// Internal to the operators: how an operand looks to a kernel, and the typed access that lets
// one loop serve a column of any numeric kind or one value repeated on every row.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "expr/value.h"

namespace quobel::expr::detail {

inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

// What kind of thing an operand is, as far as the operators care.
enum class Shape {
    Number,  // a numeric column, or a true/false, integer or float scalar
    Text,    // a column of texts and missing cells, or a text scalar
    Mixed,   // an object column holding numbers or true/false beside texts
    None,    // the absent scalar
    Other,   // a date-time column
};

Shape shape_of(const Value& value);
// The Python type name of the operand's values: 'float', 'int', 'bool', 'str', 'NoneType'.
std::string_view python_type(const Value& value);
// A categorical column becomes the column of its values; every other value is returned as is.
Value without_categories(Value value);
// A column padded to n rows, the rows beyond its end missing (a column whose kind holds no
// missing value is promoted); a scalar or a column of n rows is returned as is.
Value padded(Value value, size_t n);

// A numeric operand: a column of doubles, 64-bit integers or true/false bytes, or one value
// for every row. Narrower kinds are widened into `widened_*`, which the view then reads.
struct Numbers {
    enum class Type : uint8_t { F64, I64, B8 };
    Type type = Type::F64;
    bool scalar = false;
    const double* f = nullptr;
    const int64_t* i = nullptr;
    const uint8_t* b = nullptr;
    double f_value = 0.0;
    int64_t i_value = 0;
    std::vector<double> widened_f;
    std::vector<int64_t> widened_i;

    bool integer_like() const { return type != Type::F64; }
};

// The numeric view of a value: numbers as they are, a None scalar as NaN, date-times as the command
// language's day or millisecond numbers (NaT as NaN), and the number cells of a mixed object column
// (others NaN).
void view_numbers(const Value& value, Numbers& out);

template <class T>
struct ColumnOf {
    const T* p;
    T operator[](size_t i) const { return p[i]; }
};
template <class T>
struct Every {
    T v;
    T operator[](size_t) const { return v; }
};

// Calls f with the typed accessor of a numeric operand.
template <class F>
decltype(auto) with_access(const Numbers& n, F&& f) {
    if (n.scalar) {
        if (n.type == Numbers::Type::F64) return f(Every<double>{n.f_value});
        return f(Every<int64_t>{n.i_value});
    }
    switch (n.type) {
        case Numbers::Type::F64:
            return f(ColumnOf<double>{n.f});
        case Numbers::Type::I64:
            return f(ColumnOf<int64_t>{n.i});
        case Numbers::Type::B8:
            break;
    }
    return f(ColumnOf<uint8_t>{n.b});
}

template <class F>
decltype(auto) with_access(const Numbers& a, const Numbers& b, F&& f) {
    return with_access(a,
                       [&](auto ax) { return with_access(b, [&](auto bx) { return f(ax, bx); }); });
}

// The number of rows of a column value (0 for a scalar).
inline size_t rows_of(const Value& value) {
    return value.is_column() ? value.column().size() : 0;
}

}  // namespace quobel::expr::detail
