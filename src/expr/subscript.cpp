#include "expr/subscript.h"

#include "expr/date_text.h"

#include <cmath>
#include <type_traits>

#include "core/errors.h"
#include "expr/buffers.h"
#include "expr/date_text.h"
#include "expr/function_text.h"
#include "expr/nodes.h"
#include "expr/operand.h"
#include "frame/gather.h"
#include "frame/promote.h"
#include "text/number_parse.h"
#include "text/unexpected.h"

namespace quobel::expr {

std::vector<std::string> Subscript::variables() const {
    std::vector<std::string> names{name_};
    auto more = index_->variables();
    names.insert(names.end(), more.begin(), more.end());
    return names;
}

namespace {

// Offsets and positions the printed code writes as whole numbers: up to 2^53.
constexpr double kWholeLimit = 9007199254740992.0;

bool is_row_counter(const Node& node) {
    const auto* var = dynamic_cast<const Var*>(&node);
    return var != nullptr && var->name() == "_n";
}

// A text index reads as Python's float() reads it.
double position_of_text(std::string_view text) {
    auto number = text::parse_python_float(text);
    if (!number) throw unexpected::not_a_float(text);
    return *number;
}

double position_of(const Scalar& s) {
    if (s.is_text()) return position_of_text(s.text());
    return s.number();  // NaN for None
}

// The index values as numbers, one per row.
std::vector<double> positions_of(const Column& index) {
    if (index.kind() == Kind::Object) {
        const ObjectData& cells = index.objects();
        std::vector<double> out(cells.size());
        for (size_t i = 0; i < cells.size(); ++i) {
            if (cells.tag(i) == CellTag::Text)
                out[i] = position_of_text(cells.text(i));
            else
                out[i] = cells.is_missing(i) ? kNaN : cells.float_value(i);
        }
        return out;
    }
    detail::Numbers view;
    detail::view_numbers(Value::borrowed(index), view);
    std::vector<double> out(index.size());
    detail::with_access(view, [&](auto x) {
        for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<double>(x[i]);
    });
    return out;
}

// The zero-based row of a 1-based position, or -1 outside 1 <= position < rows + 1.
inline int64_t row_of(double position, size_t rows) {
    const double p = position - 1;
    if (!(p >= 0) || !(p < static_cast<double>(rows))) return -1;  // NaN fails both
    return static_cast<int64_t>(p);
}

bool numeric_column(const Column& column) {
    return column.is_numeric();
}

// The value at one row (-1: none) as a single value: missing outside the column (a number for
// a numeric column, None for any other).
Scalar value_at(const Column& column, int64_t row) {
    if (row < 0) return numeric_column(column) ? Scalar::of_float(kNaN, false) : Scalar::none();
    Cell cell = column.cell(static_cast<size_t>(row));
    switch (cell.tag) {
        case CellTag::Text:
            return Scalar::of_text(std::move(cell.text));
        case CellTag::Int:
            if (column.kind() == Kind::Bool) return Scalar::of_bool(cell.int_value != 0, false);
            return Scalar::of_int(cell.int_value, false);
        case CellTag::Float:
            return Scalar::of_float(cell.float_value, false);
        case CellTag::Bool:
            return Scalar::of_bool(cell.bool_value, false);
        case CellTag::Missing:
            break;
    }
    return Scalar::none();
}

// The gather of the rows i - k (missing where that row does not exist), as the positions
// _n - k would give it.
Column shifted(const Column& column, int64_t k) {
    const int64_t n = static_cast<int64_t>(column.size());
    if (column.kind() == Kind::Float64) {
        const std::vector<double>& in = column.values<double>();
        std::vector<double> out = detail::new_buffer<double>(column.size());
        for (int64_t i = 0; i < n; ++i) {
            const int64_t from = i - k;
            out[i] = from >= 0 && from < n ? in[from] : kNaN;
        }
        return Column(std::move(out));
    }
    std::vector<int64_t> picked(column.size());
    for (int64_t i = 0; i < n; ++i) {
        const int64_t from = i - k;
        picked[i] = from >= 0 && from < n ? from : -1;
    }
    const bool outside = k != 0 && n > 0;
    if (outside && column.kind() == Kind::Bool)
        return take(convert_column(column, Kind::Float64), picked);
    return take(column, picked);
}

}  // namespace

std::optional<Subscript::Shift> Subscript::shift() const {
    if (is_row_counter(*index_)) return Shift{0, '-'};
    const auto* binary = dynamic_cast<const Binary*>(index_.get());
    if (binary == nullptr || (binary->op() != "-" && binary->op() != "+")) return std::nullopt;
    const auto* offset = dynamic_cast<const Num*>(&binary->right());
    if (!is_row_counter(binary->left()) || offset == nullptr) return std::nullopt;
    // The index reaches the row floor(_n -+ offset). Ahead, that is the whole part of the
    // offset; behind, a fractional offset reaches one row further than its whole part, which
    // the general form handles.
    const double k = offset->value();
    if (!(k < kWholeLimit) || (binary->op() == "-" && k != std::trunc(k))) return std::nullopt;
    return Shift{static_cast<int64_t>(std::trunc(k)), binary->op()[0]};
}

Value Subscript::evaluate(const Environment& env) const {
    const Value named = env.series(name_);
    if (named.is_scalar()) throw ExprError(name_ + " cannot be subscripted");
    const Column& column = named.column();
    const size_t rows = column.size();
    if (auto s = shift()) {
        // A row lag or lead: the column moved by k rows, without evaluating the positions.
        if (s->k == 0) return named;
        return Value(shifted(column, s->sign == '-' ? s->k : -s->k));
    }
    const Value wanted = index_->evaluate(env);
    if (wanted.is_scalar()) return value_at(column, row_of(position_of(wanted.scalar()), rows));

    // All positions at once: one gather.
    const std::vector<double> positions = positions_of(detail::without_categories(wanted).column());
    std::vector<int64_t> picked(positions.size());
    bool outside = false;
    for (size_t i = 0; i < positions.size(); ++i) {
        picked[i] = row_of(positions[i], rows);
        outside |= picked[i] < 0;
    }
    // Positions outside give missing: a number for true/false columns too.
    if (outside && column.kind() == Kind::Bool)
        return Value(take(convert_column(column, Kind::Float64), picked));
    return Value(take(column, picked));
}

namespace {

// The index as a whole-number position from 1 up, when it is a number constant.
std::optional<int64_t> constant_position(const Node& index) {
    const auto* num = dynamic_cast<const Num*>(&index);
    if (num == nullptr || !(num->value() >= 1) || !(num->value() < kWholeLimit))
        return std::nullopt;
    return static_cast<int64_t>(std::trunc(num->value()));
}

bool is_row_count(const Node& index) {
    const auto* var = dynamic_cast<const Var*>(&index);
    return var != nullptr && var->name() == "_N";
}

}  // namespace

std::string Subscript::to_python(const RContext& context) const {
    std::string column = "df[\"" + name_ + "\"]";
    // A date's rows are its numbers of days (or milliseconds), as the command reads them.
    if (const std::optional<DateUnit> unit = date_column_unit(context, name_))
        column = python_date_number(column, *unit);
    if (auto s = shift()) {
        if (s->k == 0) return column;
        return column + ".shift(" + std::to_string(s->sign == '-' ? s->k : -s->k) + ")";
    }
    if (auto position = constant_position(*index_))
        return column + ".iloc[" + std::to_string(*position - 1) + "]";
    if (is_row_count(*index_)) return column + ".iloc[-1]";
    // Any other position: the row at floor(position), missing outside the data.
    return column + ".reindex(np.floor(pd.Series(" + index_->to_python(context) +
           ", index=df.index)) - 1).set_axis(df.index)";
}

std::string Subscript::to_r(const RContext& context) const {
    std::string name = name_ == "_n" ? "row_number()" : name_ == "_N" ? "n()" : r_symbol(name_);
    if (const std::optional<DateUnit> unit = date_column_unit(context, name_))
        name = r_date_number(name, *unit);
    if (auto s = shift()) {
        if (s->k == 0) return name;
        return std::string(s->sign == '-' ? "lag(" : "lead(") + name + ", " + std::to_string(s->k) +
               ")";
    }
    if (auto position = constant_position(*index_))
        return name + "[" + std::to_string(*position) + "]";
    if (is_row_count(*index_)) return name + "[n()]";
    const std::string index = index_->to_r(context);
    return "ifelse(" + index + " >= 1, " + name + "[pmax(" + index + ", 1)], NA_real_)";
}

bool Subscript::needs_r_missing_helper() const {
    return index_->needs_r_missing_helper();
}

}  // namespace quobel::expr
