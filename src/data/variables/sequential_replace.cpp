#include "data/variables/sequential_replace.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>

#include "core/errors.h"
#include "data/variables/assignment.h"
#include "expr/date_text.h"
#include "expr/expression.h"
#include "expr/func.h"
#include "expr/nodes.h"
#include "expr/subscript.h"
#include "expr/time_series_operator.h"
#include "expr/time_series_settings.h"
#include "expr/time_shift.h"
#include "frame/group.h"
#include "frame/promote.h"
#include "lang/command.h"
#include "session/session.h"
#include "text/number_parse.h"
#include "text/pystring.h"
#include "text/unexpected.h"

namespace quobel::data {

namespace {

using expr::Node;
using expr::NodePtr;
using expr::Scalar;

// Names no column can have: the row counters and the values worked out for each row.
const std::string kRowNumber = "\x01_n";
const std::string kRowCount = "\x01_N";
std::string placeholder_name(size_t k) {
    return "\x01" + std::to_string(k);
}

// The highest order of difference worked out row by row (its weights fit a double exactly).
constexpr int64_t kLongestDifference = 60;

// A cell as a single value of the engine, as a column would give it.
Scalar scalar_of(const Column& column, size_t row) {
    const Cell cell = column.cell(row);
    switch (cell.tag) {
        case CellTag::Text:
            return Scalar::of_text(cell.text);
        case CellTag::Missing:
            return column.is_numeric() ? Scalar::of_float(kNaN, false) : Scalar::none();
        case CellTag::Int:
            if (column.kind() == Kind::Bool) return Scalar::of_bool(cell.int_value != 0, false);
            return Scalar::of_int(cell.int_value, false);
        case CellTag::Float:
            return Scalar::of_float(cell.float_value, false);
        case CellTag::Bool:
            return Scalar::of_bool(cell.bool_value, false);
    }
    return Scalar::none();
}

Scalar first_of(const expr::Value& value) {
    if (value.is_scalar()) return value.scalar();
    if (value.column().size() == 0) return Scalar::of_float(kNaN, false);
    return scalar_of(value.column(), 0);
}

// ---- the tree rewritten for one row at a time ----------------------------------------------

// A part of the tree that reads another row: worked out before the rest, for each row.
struct OtherRow {
    const expr::Subscript* subscript = nullptr;       // name[index], or
    const expr::TimeSeriesOperator* shift = nullptr;  // L.name and the other operators
    NodePtr index;                                    // the subscript's index, rewritten
    std::string key;                                  // the named value that stands for it
};

// Copies a tree with `_n` and `_N` made named values and every subscript and time-series
// operator replaced by the named value of an OtherRow (inner ones numbered first).
class RowTree {
  public:
    NodePtr rewrite(const Node& node, std::vector<OtherRow>& others) {
        if (const auto* num = dynamic_cast<const expr::Num*>(&node))
            return std::make_unique<expr::Num>(num->value());
        if (const auto* str = dynamic_cast<const expr::Str*>(&node))
            return std::make_unique<expr::Str>(str->value());
        if (dynamic_cast<const expr::Missing*>(&node)) return std::make_unique<expr::Missing>();
        if (const auto* var = dynamic_cast<const expr::Var*>(&node)) {
            if (var->name() == "_n") return std::make_unique<expr::Var>(kRowNumber);
            if (var->name() == "_N") return std::make_unique<expr::Var>(kRowCount);
            return std::make_unique<expr::Var>(var->name());
        }
        if (const auto* unary = dynamic_cast<const expr::Unary*>(&node))
            return std::make_unique<expr::Unary>(unary->op(), rewrite(unary->operand(), others));
        if (const auto* binary = dynamic_cast<const expr::Binary*>(&node)) {
            NodePtr left = rewrite(binary->left(), others);
            NodePtr right = rewrite(binary->right(), others);
            return std::make_unique<expr::Binary>(binary->op(), std::move(left), std::move(right));
        }
        if (const auto* func = dynamic_cast<const expr::Func*>(&node)) {
            std::vector<NodePtr> args;
            // A stored result reads its argument as a name, never as a value.
            for (const NodePtr& arg : func->args())
                args.push_back(func->is_stored_result() ? copy_of_name(*arg)
                                                        : rewrite(*arg, others));
            return std::make_unique<expr::Func>(func->name(), std::move(args));
        }
        OtherRow other;
        if (const auto* subscript = dynamic_cast<const expr::Subscript*>(&node)) {
            other.subscript = subscript;
            other.index = rewrite(subscript->index(), others);
        } else if (const auto* shift = dynamic_cast<const expr::TimeSeriesOperator*>(&node)) {
            other.shift = shift;
        } else {
            throw std::logic_error("a sequential replace met an unknown node");
        }
        other.key = placeholder_name(others.size());
        others.push_back(std::move(other));
        return std::make_unique<expr::Var>(others.back().key);
    }

  private:
    NodePtr copy_of_name(const Node& node) {
        std::vector<OtherRow> none;
        return rewrite(node, none);
    }
};

// ---- the state the rows are worked out against ---------------------------------------------

struct ShiftRows {
    std::optional<Column> values;         // another variable's operator, worked out once
    std::vector<std::vector<double>> to;  // the target's: per lag j (1..), the partner row
};

class RowState {
  public:
    RowState(Session& session, const Frame& df, const std::string& target)
        : session_(session), df_(df), target_(target) {
        const Column& column = df.column(target);
        current_.reserve(column.size());
        for (size_t i = 0; i < column.size(); ++i) current_.push_back(scalar_of(column, i));
    }

    void set_group(const std::vector<int64_t>* rows, const std::vector<int64_t>* group_of) {
        group_rows_ = rows;
        group_of_ = group_of;
    }

    const Scalar& target_at(size_t row) const { return current_[row]; }
    void set_target(size_t row, Scalar value) { current_[row] = std::move(value); }

    Scalar column_at(const std::string& name, size_t row) const {
        if (name == target_) return current_[row];
        return scalar_of(df_.column(name), row);
    }

    // The time-series operators, prepared once: another variable's over the whole data, the
    // target's as the partner rows its lags reach.
    void prepare(const std::vector<OtherRow>& others) {
        // One environment for every operator: the series order is found once.
        const expr::Environment env(df_, {}, &session_.results);
        for (const OtherRow& other : others) {
            if (!other.shift) continue;
            ShiftRows& rows = shifts_[other.key];
            // Whole-data evaluation first: it reports a missing tsset, a text difference and
            // the other faults as the whole-column replace would.
            expr::Value whole = other.shift->evaluate(env);
            if (other.shift->name() != target_) {
                rows.values = std::move(whole).release_column();
                continue;
            }
            const char letter = other.shift->letter();
            const int64_t order = other.shift->order();
            if (letter == 'D' && order > kLongestDifference)
                throw ExprError(other.shift->written_form() +
                                ": differences of this order are not worked out row by row");
            const auto settings = timeseries::settings_of(df_);
            std::vector<double> positions(df_.nrows());
            for (size_t i = 0; i < positions.size(); ++i) positions[i] = static_cast<double>(i);
            const Column index(std::move(positions));
            const expr::TimeSeriesIndex& series = env.time_index(*settings);
            const auto partners = [&](char direction, int64_t k) {
                return expr::apply_time_operator(series, *settings, index, direction, k)
                    .to_doubles();
            };
            if (letter == 'L' || letter == 'F') {
                rows.to.push_back(partners(letter, order));
            } else if (letter == 'S') {
                rows.to.push_back(partners('L', order));
            } else {
                for (int64_t j = 1; j <= order; ++j) rows.to.push_back(partners('L', j));
            }
        }
    }

    Scalar other_row(const OtherRow& other, size_t row, const expr::Environment& env) const {
        if (other.subscript) return subscripted(other, env);
        const ShiftRows& rows = shifts_.at(other.key);
        if (rows.values) return scalar_of(*rows.values, row);
        return shifted(*other.shift, rows, row);
    }

  private:
    Scalar subscripted(const OtherRow& other, const expr::Environment& env) const {
        const std::string& name = other.subscript->name();
        if (name == "_N") throw ExprError("_N cannot be subscripted");
        if (name != "_n" && !df_.has(name)) throw ExprError("variable " + name + " not found");
        const Scalar wanted = first_of(other.index->evaluate(env));
        double at = wanted.is_text() ? 0 : wanted.number();
        if (wanted.is_text()) {
            const auto number = text::parse_python_float(wanted.text());
            if (!number) throw unexpected::not_a_float(wanted.text());
            at = *number;
        }
        const double p = at - 1;
        const size_t size = group_rows_->size();
        const bool inside = p >= 0 && p < static_cast<double>(size);
        const bool numeric = name == "_n" || df_.column(name).is_numeric();
        if (!inside) return numeric ? Scalar::of_float(kNaN, false) : Scalar::none();
        const size_t k = static_cast<size_t>(p);
        if (name == "_n") return Scalar::of_int(static_cast<int64_t>(k) + 1, false);
        return column_at(name, static_cast<size_t>((*group_rows_)[k]));
    }

    // The partner of `row` through one lag, when it exists and lies in the same by-group.
    std::optional<size_t> partner(const std::vector<double>& to, size_t row) const {
        const double at = to[row];
        if (std::isnan(at)) return std::nullopt;
        const auto other = static_cast<size_t>(at);
        if ((*group_of_)[other] != (*group_of_)[row]) return std::nullopt;
        return other;
    }

    Scalar shifted(const expr::TimeSeriesOperator& op, const ShiftRows& rows, size_t row) const {
        const Scalar missing = Scalar::of_float(kNaN, false);
        if (op.letter() == 'L' || op.letter() == 'F') {
            const std::optional<size_t> other = partner(rows.to.front(), row);
            if (!other) return df_.column(target_).is_numeric() ? missing : Scalar::none();
            return current_[*other];
        }
        // S: x - Lk.x; D of order k: the sum over j of (-1)^j C(k, j) Lj.x.
        const auto number_at = [&](size_t r) { return current_[r].number(); };
        double total = number_at(row);
        if (op.letter() == 'S') {
            const std::optional<size_t> other = partner(rows.to.front(), row);
            if (!other) return missing;
            return Scalar::of_float(total - number_at(*other), false);
        }
        double weight = 1;
        const int64_t k = op.order();
        for (int64_t j = 1; j <= k; ++j) {
            weight = -weight * static_cast<double>(k - j + 1) / static_cast<double>(j);
            const std::optional<size_t> other = partner(rows.to[static_cast<size_t>(j - 1)], row);
            if (!other) return missing;
            total += weight * number_at(*other);
        }
        return Scalar::of_float(total, false);
    }

    Session& session_;
    const Frame& df_;
    const std::string& target_;
    std::vector<Scalar> current_;
    std::map<std::string, ShiftRows> shifts_;
    const std::vector<int64_t>* group_rows_ = nullptr;
    const std::vector<int64_t>* group_of_ = nullptr;
};

// A tree ready to be worked out one row at a time, with the names of the columns it reads.
struct PreparedTree {
    NodePtr tree;
    std::vector<OtherRow> others;
    std::vector<std::string> columns;
};

PreparedTree prepared(const Node& node, const Frame& df) {
    PreparedTree out;
    out.tree = RowTree().rewrite(node, out.others);
    for (const std::string& name : out.tree->variables())
        if (df.has(name) &&
            std::find(out.columns.begin(), out.columns.end(), name) == out.columns.end())
            out.columns.push_back(name);
    return out;
}

// The tree's value at one row: the columns it reads at that row, the row counters within the
// group, and the other rows' values, worked out in order.
Scalar value_at(const PreparedTree& prepared, const RowState& state, const Frame& one_row,
                const StoredResults& results, size_t row, size_t position, size_t group_size) {
    expr::Scalars scalars;
    scalars.emplace(kRowNumber, Scalar::of_int(static_cast<int64_t>(position) + 1, false));
    scalars.emplace(kRowCount, Scalar::of_float(static_cast<double>(group_size)));
    for (const std::string& name : prepared.columns)
        scalars.emplace(name, state.column_at(name, row));
    for (const OtherRow& other : prepared.others) {
        const expr::Environment env(one_row, scalars, &results);
        scalars.insert_or_assign(other.key, state.other_row(other, row, env));
    }
    const expr::Environment env(one_row, std::move(scalars), &results);
    return first_of(as_stata_values(prepared.tree->evaluate(env)));
}

bool holds(const Scalar& condition) {
    return expr::mask_of(expr::Value(condition), 1).front() != 0;
}

// The new values as one column: text when every value is text or absent, whole numbers when
// every value is one, floating point otherwise (and the target's own kind of text or number
// when no value tells); rows that took no value hold a missing.
Column column_of(const std::vector<Scalar>& values, const std::vector<uint8_t>& selected,
                 bool text_target) {
    bool any_text = false, any_number = false, all_whole = true;
    for (size_t i = 0; i < values.size(); ++i) {
        if (!selected[i]) continue;
        const Scalar& v = values[i];
        if (v.is_text()) any_text = true;
        if (v.is_number()) {
            any_number = true;
            all_whole = all_whole && v.type() != expr::ScalarType::Float;
        }
    }
    if (any_text && any_number) throw StataError("type mismatch");
    if (any_text || (!any_number && text_target)) {
        std::vector<std::string> texts(values.size());
        std::vector<uint8_t> missing(values.size(), 1);
        for (size_t i = 0; i < values.size(); ++i) {
            if (!selected[i] || !values[i].is_text()) continue;
            texts[i] = values[i].text();
            missing[i] = 0;
        }
        return with_missing(Column(std::move(texts)), missing);
    }
    if (any_number && all_whole) {
        bool missing = false;
        std::vector<int64_t> whole(values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            if (!selected[i]) continue;
            if (values[i].is_none()) missing = true;
            whole[i] = values[i].integer();
        }
        if (!missing) return Column(std::move(whole));
    }
    std::vector<double> numbers(values.size(), kNaN);
    for (size_t i = 0; i < values.size(); ++i)
        if (selected[i]) numbers[i] = values[i].number();
    return Column(std::move(numbers));
}

}  // namespace

SequentialResult sequential_values(Session& session, const Command& command,
                                   const expr::Node& expression, const expr::Node* condition,
                                   const std::string& target) {
    const Frame& df = session.require_data();
    const size_t n = df.nrows();
    const PreparedTree value_tree = prepared(expression, df);
    const std::optional<PreparedTree> condition_tree =
        condition ? std::optional<PreparedTree>(prepared(*condition, df)) : std::nullopt;

    RowState state(session, df, target);
    state.prepare(value_tree.others);
    if (condition_tree) state.prepare(condition_tree->others);

    // The groups: the whole data, or each by-group in order of first appearance.
    std::vector<int64_t> group_of(n, 0);
    std::vector<std::vector<int64_t>> groups;
    if (command.by_vars.empty()) {
        groups.emplace_back(n);
        for (size_t i = 0; i < n; ++i) groups[0][i] = static_cast<int64_t>(i);
    } else {
        const Groups found = group_rows(df, command.by_vars, GroupOrder::FirstAppearance);
        const GroupMembers members = group_members(found);
        group_of = found.ids;
        for (size_t g = 0; g + 1 < members.offsets.size(); ++g)
            groups.emplace_back(members.rows.begin() + members.offsets[g],
                                members.rows.begin() + members.offsets[g + 1]);
    }

    long long first = 1, last = static_cast<long long>(n);
    if (command.in_range) std::tie(first, last) = command.in_range->resolved(last);

    const Frame one_row(1);
    std::vector<Scalar> values(n, Scalar::none());
    std::vector<uint8_t> selected(n, 0);
    // Row order across groups: each row sees every earlier row already replaced.
    std::vector<size_t> position_in_group(n, 0);
    for (const std::vector<int64_t>& rows : groups)
        for (size_t j = 0; j < rows.size(); ++j) position_in_group[rows[j]] = j;
    for (size_t i = 0; i < n; ++i) {
        const long long at = static_cast<long long>(i) + 1;
        if (at < first || at > last) continue;
        const std::vector<int64_t>& rows = groups[static_cast<size_t>(group_of[i])];
        state.set_group(&rows, &group_of);
        const size_t position = position_in_group[i];
        if (condition_tree && !holds(value_at(*condition_tree, state, one_row, session.results, i,
                                              position, rows.size())))
            continue;
        Scalar value =
            value_at(value_tree, state, one_row, session.results, i, position, rows.size());
        values[i] = value;
        selected[i] = 1;
        state.set_target(i, std::move(value));
    }
    const bool text_target = df.column(target).kind() == Kind::Object;
    return {column_of(values, selected, text_target), std::move(selected)};
}

std::vector<std::string> sequential_python(const Command& command, const expr::Node& expression,
                                           const expr::Node* condition, const std::string& target,
                                           const Frame& df) {
    const expr::RContext context{&df};
    std::string test;
    if (condition)
        test = "pd.Series(" + condition->to_python(context) + ", index=df.index).iloc[i]";
    if (command.in_range) {
        const long long first = command.in_range->first;
        std::string range = first < 0 ? "i >= len(df) - " + std::to_string(-first)
                                      : "i >= " + std::to_string(first - 1);
        if (command.in_range->last) {
            const long long last = *command.in_range->last;
            range += last < 0 ? " and i < len(df) - " + std::to_string(-last - 1)
                              : " and i < " + std::to_string(last);
        }
        test = test.empty() ? range : "(" + range + ") and " + test;
    }
    const std::string column = "\"" + target + "\"";
    std::string value = expression.to_python(context);
    if (const std::optional<DateUnit> unit = expr::date_column_unit(context, target))
        value = expr::python_number_as_date(value, *unit);
    const std::string store =
        "df.loc[i, " + column + "] = pd.Series(" + value + ", index=df.index).iloc[i]";
    std::vector<std::string> lines = {
        "for i in range(len(df)):  # row by row: each row sees the rows before it replaced"};
    if (test.empty()) {
        lines.push_back("    " + store);
    } else {
        lines.push_back("    if " + test + ":");
        lines.push_back("        " + store);
    }
    return lines;
}

}  // namespace quobel::data
