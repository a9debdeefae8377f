/*
 * Picks storage kinds by rules over Kind alone, then moves the values by visiting the column's
 * storage type. Most paths meet in convert_column: with_missing goes through it before the masked
 * overload writes missing markers, and it calls itself for a category once the category values are
 * looked up per row. It accepts or refuses a pair of kinds without reading values, and throws on
 * refusal. in_integer_kind and in_kind_of instead check the values themselves, and answer with no
 * column rather than throw when they do not fit.
 */
#include "frame/promote.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "frame/date_numbers.h"
#include "frame/gather.h"

namespace quobel {

namespace {

// Width in bytes. The default covers Int64 but would also answer 8 for a kind that is not an
// integer, so callers test is_integer_kind first.
int integer_width(Kind kind) {
    switch (kind) {
        case Kind::Int8:
            return 1;
        case Kind::Int16:
            return 2;
        case Kind::Int32:
            return 4;
        default:
            return 8;
    }
}

[[noreturn]] void refuse(Kind from, Kind to) {
    throw std::invalid_argument("cannot convert a " + std::string(kind_name(from)) + " column to " +
                                std::string(kind_name(to)));
}

// The cast checks no range; convert_column must already have refused float to integer and wider to
// narrower integer pairs.
template <class To, class From>
std::vector<To> convert_values(const std::vector<From>& values) {
    std::vector<To> out(values.size());
    for (size_t i = 0; i < values.size(); ++i) out[i] = static_cast<To>(values[i]);
    return out;
}

template <class To>
Column numeric_to(const Column& column) {
    return column.visit([](const auto& d) -> Column {
        using T = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<T, Bools>)
            return Column(convert_values<To>(d.values));
        else if constexpr (std::is_same_v<T, ObjectData> || std::is_same_v<T, Datetimes> ||
                           std::is_same_v<T, CategoryData>)
            return Column();  // not reached: callers pass numeric columns
        else
            return Column(convert_values<To>(d));
    });
}

ObjectData to_objects(const Column& column) {
    return column.visit([&](const auto& d) -> ObjectData {
        using T = std::decay_t<decltype(d)>;
        ObjectData out;
        if constexpr (std::is_same_v<T, ObjectData>) {
            out = d;
        } else if constexpr (std::is_same_v<T, Bools>) {
            out.reserve(d.values.size());
            for (uint8_t v : d.values) out.push_bool(v != 0);
        } else if constexpr (std::is_same_v<T, Datetimes>) {
            out.reserve(d.values.size());
            for (int64_t v : d.values) out.push(moment_cell(v, d.resolution));
        } else if constexpr (std::is_same_v<T, CategoryData>) {
            // The category values become cells once, and each row then picks its cell by code. A
            // code of -1, the missing mark, is passed on to take as position -1.
            const ObjectData categories = to_objects(*d.categories);
            std::vector<int64_t> rows(d.codes.begin(), d.codes.end());
            out = categories.take(rows);
        } else if constexpr (std::is_floating_point_v<typename T::value_type>) {
            out.reserve(d.size());
            for (auto v : d) out.push_float(static_cast<double>(v));
        } else {
            out.reserve(d.size());
            for (auto v : d) out.push_int(static_cast<int64_t>(v));
        }
        return out;
    });
}

}  // namespace

// Even Int8 goes to Float64 here, although common_kind pairs it with Float32 as Float32.
Kind kind_with_missing(Kind kind) {
    if (is_integer_kind(kind)) return Kind::Float64;
    if (kind == Kind::Bool) return Kind::Float64;
    return kind;
}

Column with_missing(const Column& column) {
    const Kind target = kind_with_missing(column.kind());
    if (target == column.kind()) return column;
    return convert_column(column, target);
}

Column with_missing(const Column& column, const std::vector<uint8_t>& mask) {
    if (mask.size() != column.size())
        throw std::invalid_argument("the mask has " + std::to_string(mask.size()) +
                                    " rows; the column has " + std::to_string(column.size()));
    // Promotion comes first because integer and bool storage has no marker for a missing cell.
    // Afterwards the column is floating point, object, date-time or category, and each has a
    // branch below.
    Column out = with_missing(column);
    const size_t n = mask.size();
    out.visit([&](auto& d) {
        using T = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<T, std::vector<double>> ||
                      std::is_same_v<T, std::vector<float>>) {
            using V = typename T::value_type;
            for (size_t i = 0; i < n; ++i)
                if (mask[i]) d[i] = std::numeric_limits<V>::quiet_NaN();
        } else if constexpr (std::is_same_v<T, ObjectData>) {
            for (size_t i = 0; i < n; ++i)
                if (mask[i]) d.set_missing(i);
        } else if constexpr (std::is_same_v<T, Datetimes>) {
            for (size_t i = 0; i < n; ++i)
                if (mask[i]) d.values[i] = kNaT;
        } else if constexpr (std::is_same_v<T, CategoryData>) {
            // Only the row's code changes; the categories stay as they were, even if no row uses
            // one any more.
            for (size_t i = 0; i < n; ++i)
                if (mask[i]) d.codes[i] = -1;
        }
    });
    return out;
}

Kind common_kind(Kind a, Kind b) {
    if (a == b) return a;
    const bool a_int = is_integer_kind(a), b_int = is_integer_kind(b);
    // Int8 with Int32 compares 1 >= 4, which fails, so b, Int32, is taken.
    if (a_int && b_int) return integer_width(a) >= integer_width(b) ? a : b;
    if (is_float_kind(a) && is_float_kind(b)) return Kind::Float64;
    if ((a_int && is_float_kind(b)) || (b_int && is_float_kind(a))) {
        const Kind integer = a_int ? a : b;
        const Kind real = a_int ? b : a;
        // A float32 has 24 significant bits, enough for every 1- or 2-byte integer but not for
        // every 4-byte one.
        if (real == Kind::Float32 && integer_width(integer) <= 2) return Kind::Float32;
        return Kind::Float64;
    }
    // Bool ends here even beside an integer, unlike in kind_with_missing, where it becomes
    // Float64.
    return Kind::Object;
}

Column convert_column(const Column& column, Kind target) {
    const Kind from = column.kind();
    if (from == target) return column;
    // This comes before the category case because to_objects resolves categories itself.
    if (target == Kind::Object) return Column(to_objects(column));
    if (from == Kind::Category) {
        const CategoryData& data = column.category_data();
        std::vector<int64_t> rows(data.codes.begin(), data.codes.end());
        // Looks the values up first, then converts them: categories 10, 20 with codes 1, 0, 1 give
        // 20, 10, 20, which go on to target. A refusal in the inner call therefore names the kind
        // of the categories, not Category.
        return convert_column(take(*data.categories, rows), target);
    }
    if (!is_numeric_kind(from) || !is_numeric_kind(target)) refuse(from, target);
    // Refused by kind, whatever the values: a Float64 column of whole numbers does not become
    // Int64 here. in_integer_kind does that after checking each number.
    if (is_float_kind(from) && !is_float_kind(target)) refuse(from, target);
    if (from == Kind::Float64 && target == Kind::Float32) refuse(from, target);
    if (target == Kind::Bool) refuse(from, target);
    if (is_integer_kind(from) && is_integer_kind(target) &&
        integer_width(target) < integer_width(from))
        refuse(from, target);
    switch (target) {
        case Kind::Int8:
            return numeric_to<int8_t>(column);
        case Kind::Int16:
            return numeric_to<int16_t>(column);
        case Kind::Int32:
            return numeric_to<int32_t>(column);
        case Kind::Int64:
            return numeric_to<int64_t>(column);
        case Kind::Float32:
            return numeric_to<float>(column);
        default:
            return numeric_to<double>(column);
    }
}

namespace {

template <class To>
std::optional<Column> exact_in(const Column& values, const std::vector<uint8_t>* mask) {
    // The range is closed below and open above. For int8 it is -128 up to but not including 128.
    // For int64 the maximum rounds up to 2^63 as a double and adding 1.0 leaves it there, so 2^63
    // is still excluded.
    constexpr double low = static_cast<double>(std::numeric_limits<To>::min());
    // 2^63 itself is outside int64; every smaller kind's maximum is exact in a double.
    constexpr double high_excluded = static_cast<double>(std::numeric_limits<To>::max()) + 1.0;
    // Rows the mask skips are never written, so this fill supplies their 0.
    std::vector<To> out(values.size(), 0);
    const bool fits = values.visit([&](const auto& d) -> bool {
        using T = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<T, ObjectData> || std::is_same_v<T, Datetimes> ||
                      std::is_same_v<T, CategoryData>) {
            return false;
        } else {
            // Binds a reference to the plain vector, whether it is the storage itself or sits
            // inside Bools, so one loop serves both without a copy.
            const auto& numbers = [&]() -> const auto& {
                if constexpr (std::is_same_v<T, Bools>)
                    return d.values;
                else
                    return d;
            }
            ();
            using V = typename std::decay_t<decltype(numbers)>::value_type;
            for (size_t i = 0; i < numbers.size(); ++i) {
                // Without a mask every row counts. A skipped row may hold NaN or a number out of
                // range without spoiling the result.
                if (mask && !(*mask)[i]) continue;
                const V v = numbers[i];
                // The bytes of Bools are unsigned, match neither branch and are cast unchecked.
                if constexpr (std::is_floating_point_v<V>) {
                    const double x = static_cast<double>(v);
                    // NaN fails both comparisons, so the negated form rejects it, and infinities
                    // fall outside the range. 2.5 is rejected because trunc gives 2.
                    if (!(x >= low && x < high_excluded) || x != std::trunc(x)) return false;
                } else if constexpr (std::is_signed_v<V>) {
                    if (static_cast<int64_t>(v) <
                            static_cast<int64_t>(std::numeric_limits<To>::min()) ||
                        static_cast<int64_t>(v) >
                            static_cast<int64_t>(std::numeric_limits<To>::max()))
                        return false;
                }
                out[i] = static_cast<To>(v);
            }
            return true;
        }
    });
    // One value that does not fit drops the whole result, partly filled or not. An empty numeric
    // column fits and gives an empty column.
    if (!fits) return std::nullopt;
    return Column(std::move(out));
}

}  // namespace

std::optional<Column> in_integer_kind(const Column& values, Kind kind,
                                      const std::vector<uint8_t>* mask) {
    switch (kind) {
        case Kind::Int8:
            return exact_in<int8_t>(values, mask);
        case Kind::Int16:
            return exact_in<int16_t>(values, mask);
        case Kind::Int32:
            return exact_in<int32_t>(values, mask);
        case Kind::Int64:
            return exact_in<int64_t>(values, mask);
        default:
            return std::nullopt;
    }
}

std::optional<Column> in_kind_of(const Column& old, const Column& values, bool other_integers) {
    const bool other_integer =
        other_integers && is_integer_kind(values.kind()) && values.kind() != old.kind();
    // No mask is passed, so a single NaN among the floats leaves the whole column as it came.
    if (is_integer_kind(old.kind()) && (is_float_kind(values.kind()) || other_integer))
        return in_integer_kind(values, old.kind());
    // Only the format comes from the old column; the resolution stays that of the new values,
    // whose counts are measured in it.
    if (old.kind() == Kind::Datetime && values.kind() == Kind::Datetime &&
        values.datetime_values().format.empty() && !old.datetime_values().format.empty())
        return Column::datetimes(values.datetime_values().values, old.datetime_values().format,
                                 values.datetime_values().resolution);
    return std::nullopt;
}

}  // namespace quobel
