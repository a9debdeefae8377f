#include "rlang/arithmetic.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "rlang/logic.h"
#include "rlang/rerror.h"
#include "text/unexpected.h"

namespace quobel::rlang {

namespace {

enum class Op { Add, Subtract, Multiply, Divide, Power };

Op op_of(std::string_view text) {
    if (text == "+") return Op::Add;
    if (text == "-") return Op::Subtract;
    if (text == "*") return Op::Multiply;
    if (text == "/") return Op::Divide;
    if (text == "^") return Op::Power;
    throw RError("the operator " + std::string(text) + " is not in the subset");
}

// One side as numbers: integers when it holds whole numbers and nothing is missing, else
// floating values with NaN for missing elements.
struct Numbers {
    bool integer = false;
    std::vector<int64_t> ints;
    std::vector<double> doubles;
    size_t size() const { return integer ? ints.size() : doubles.size(); }
};

Numbers numbers_of_vector(const Vector& vector) {
    Numbers out;
    const Column& column = vector.column();
    const bool whole = column.kind() == Kind::Bool || is_integer_kind(column.kind());
    const std::vector<uint8_t>* na = vector.na();
    bool any_na = false;
    if (na) {
        for (uint8_t m : *na) any_na = any_na || m;
    }
    if (whole && !any_na) {
        out.integer = true;
        if (column.kind() == Kind::Int64) {
            out.ints = column.values<int64_t>();
        } else {
            const std::vector<double> d = column.to_doubles();
            out.ints.assign(d.begin(), d.end());
        }
        return out;
    }
    if (!column.is_numeric()) {
        throw UnexpectedError("TypeError", "unsupported operand type for arithmetic: '" +
                                               std::string(kind_name(column.kind())) + "'");
    }
    out.doubles = column.to_doubles();
    if (na) {
        for (size_t i = 0; i < out.doubles.size(); ++i) {
            if ((*na)[i]) out.doubles[i] = kNaN;
        }
    }
    return out;
}

void to_doubles(Numbers& n) {
    if (!n.integer) return;
    n.doubles.assign(n.ints.begin(), n.ints.end());
    n.ints.clear();
    n.integer = false;
}

std::optional<int64_t> checked(Op op, int64_t a, int64_t b) {
    int64_t r = 0;
    switch (op) {
        case Op::Add:
            if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
            return r;
        case Op::Subtract:
            if (__builtin_sub_overflow(a, b, &r)) return std::nullopt;
            return r;
        case Op::Multiply:
            if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
            return r;
        case Op::Power: {
            // b is not negative here.
            int64_t result = 1, base = a;
            for (int64_t e = b; e > 0; e >>= 1) {
                if (e & 1) {
                    if (__builtin_mul_overflow(result, base, &result)) return std::nullopt;
                }
                if (e > 1 && __builtin_mul_overflow(base, base, &base)) return std::nullopt;
            }
            return result;
        }
        case Op::Divide:
            break;
    }
    return std::nullopt;
}

double floating(Op op, double a, double b) {
    switch (op) {
        case Op::Add:
            return a + b;
        case Op::Subtract:
            return a - b;
        case Op::Multiply:
            return a * b;
        case Op::Divide:
            return a / b;
        case Op::Power:
            return std::pow(a, b);
    }
    return kNaN;
}

// Element by element over two sides, either of which may have one element.
Value combine(Op op, Numbers a, Numbers b) {
    const size_t n = paired_length(a.size(), b.size());
    const size_t step_a = a.size() == 1 ? 0 : 1, step_b = b.size() == 1 ? 0 : 1;
    if (a.integer && b.integer && op != Op::Divide) {
        bool negative_power = false;
        if (op == Op::Power) {
            for (int64_t e : b.ints) negative_power = negative_power || e < 0;
        }
        if (!negative_power) {
            std::vector<int64_t> out(n);
            bool fits = true;
            for (size_t i = 0; i < n && fits; ++i) {
                const auto r = checked(op, a.ints[i * step_a], b.ints[i * step_b]);
                fits = r.has_value();
                if (fits) out[i] = *r;
            }
            if (fits) return Vector(Column(std::move(out)));
        }
    }
    to_doubles(a);
    to_doubles(b);
    std::vector<double> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = floating(op, a.doubles[i * step_a], b.doubles[i * step_b]);
    return Vector(Column(std::move(out)));
}

std::string operand_word(const Value& value) {
    return type_word(value);
}

UnexpectedError unsupported(Op op, const Value& left, const Value& right) {
    static const char* const words[] = {"+", "-", "*", "/", "** or pow()"};
    return unexpected::unsupported_operands(words[static_cast<int>(op)], operand_word(left),
                                            operand_word(right));
}

// A single value as a number, or none when it is not one (a text, the missing marker).
std::optional<Numbers> single_number(const Scalar& s) {
    Numbers n;
    if (const auto* b = std::get_if<bool>(&s)) {
        n.integer = true;
        n.ints = {*b ? 1 : 0};
    } else if (const auto* i = std::get_if<int64_t>(&s)) {
        n.integer = true;
        n.ints = {*i};
    } else if (const auto* d = std::get_if<double>(&s)) {
        n.doubles = {*d};
    } else {
        return std::nullopt;
    }
    return n;
}

// The numeric form of one side: a vector's numbers, a list's items as a vector, a number.
std::optional<Numbers> side_numbers(const Value& value) {
    if (const List* l = value.list())
        return numbers_of_vector(*numbers(list_as_vector(*l)).vector());
    const Value converted = numbers(value);
    if (const Vector* v = converted.vector()) return numbers_of_vector(*v);
    if (const Scalar* s = converted.scalar()) return single_number(*s);
    return std::nullopt;
}

bool is_single(const Value& value) {
    return value.scalar() != nullptr;
}

}  // namespace

Value arithmetic(std::string_view op_text, const Value& left, const Value& right) {
    const Op op = op_of(op_text);
    const std::optional<Numbers> a = side_numbers(left), b = side_numbers(right);
    if (!a || !b) throw unsupported(op, left, right);
    if (is_single(left) && is_single(right)) {
        const bool whole = a->integer && b->integer;
        if (op == Op::Divide &&
            (whole ? b->ints[0] == 0 : (b->integer ? b->ints[0] == 0 : b->doubles[0] == 0))) {
            throw whole ? UnexpectedError("ZeroDivisionError", "division by zero")
                        : unexpected::zero_division_float();
        }
        if (op == Op::Power) {
            const double base = a->integer ? static_cast<double>(a->ints[0]) : a->doubles[0];
            const double exponent = b->integer ? static_cast<double>(b->ints[0]) : b->doubles[0];
            if (base == 0 && exponent < 0) throw unexpected::zero_to_negative_power();
        }
        const Vector result = *combine(op, *a, *b).vector();
        return result.element(0);
    }
    return combine(op, *a, *b);
}

namespace {

// The prefix operators on the numeric form; `flip` negates.
Value signed_value(const Value& operand, bool flip) {
    std::optional<Numbers> n = side_numbers(operand);
    if (!n) {
        throw unexpected::bad_unary_operand(flip ? "-" : "+",
                                            operand.scalar() ? type_word(operand) : "DataFrame");
    }
    if (n->integer) {
        bool fits = true;
        for (int64_t v : n->ints) fits = fits && v != std::numeric_limits<int64_t>::min();
        if (!fits && flip) to_doubles(*n);
    }
    Value result;
    if (n->integer) {
        if (flip) {
            for (int64_t& v : n->ints) v = -v;
        }
        result = Vector(Column(std::move(n->ints)));
    } else {
        if (flip) {
            for (double& v : n->doubles) v = -v;
        }
        result = Vector(Column(std::move(n->doubles)));
    }
    if (is_single(operand)) return result.vector()->element(0);
    return result;
}

}  // namespace

Value negate(const Value& operand) {
    return signed_value(operand, true);
}

Value unary_plus(const Value& operand) {
    return signed_value(operand, false);
}

}  // namespace quobel::rlang
