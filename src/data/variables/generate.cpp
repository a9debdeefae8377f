// generate and replace: an expression worked out over every row of the dataset (or within each
// by-group), then stored in the rows that `if` and `in` select.
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "data/pandas_text.h"
#include "data/qualifiers.h"
#include "data/stata_names.h"
#include "data/variables/assignment.h"
#include "data/variables/sequential_replace.h"
#include "data/variables/variable_commands.h"
#include "equivalents/spreadsheet_helpers.h"
#include "expr/blocks.h"
#include "expr/date_text.h"
#include "expr/expression.h"
#include "expr/nodes.h"
#include "expr/other_rows.h"
#include "expr/time_series_reasons.h"
#include "frame/date_numbers.h"
#include "frame/parallel.h"
#include "frame/promote.h"
#include "lang/command.h"
#include "session/by_group.h"
#include "session/data_tables.h"
#include "session/session.h"
#include "text/number_text.h"

namespace quobel::data {

namespace {

// `_N` on its own: a whole number, stored as int64 whatever form the engine hands it in.
bool is_row_count(const expr::Node& tree) {
    const auto* var = dynamic_cast<const expr::Var*>(&tree);
    return var != nullptr && var->name() == "_N";
}

Column as_whole_numbers(const Column& column) {
    const std::vector<double>& values = column.values<double>();
    return Column(std::vector<int64_t>(values.begin(), values.end()));
}

// The expression's value on every row of the dataset: over the whole dataset, or within each
// by-group under a by prefix; true/false stored as 1 and 0, a single value on every row.
Column assigned_values(Session& session, const Command& command, const Assignment& assignment,
                       const expr::Node& tree, const Frame& df) {
    expr::Value value =
        command.by_vars.empty()
            ? expr::evaluate_tree(tree, expr::Environment(df, {}, &session.results))
            : expr::Value(by_group_values(session, command, assignment.expression, df));
    value = as_stata_values(std::move(value));
    Column column = value.is_scalar() ? repeated(value.scalar(), df.nrows())
                                      : std::move(value).release_column();
    if (is_row_count(tree) && column.kind() == Kind::Float64) return as_whole_numbers(column);
    return column;
}

bool every_row(const std::vector<uint8_t>& mask) {
    for (uint8_t selected : mask)
        if (!selected) return false;
    return true;
}

// generate's new column: the values where the row is selected and missing elsewhere; numbers
// then become float64, and text stays text with missing (not empty) entries.
struct Filled {
    Column column;
    int64_t missing = 0;  // the missing values of the column
};

int64_t count_missing(const Column& column) {
    int64_t count = 0;
    for (uint8_t missing : column.missing_mask()) count += missing;
    return count;
}

// Numbers: the rows left out (none without a mask) made missing and the missing values counted
// in one pass, on several threads.
Filled filled_numbers(std::vector<double> numbers, const std::vector<uint8_t>* mask) {
    const size_t chunks = chunk_count(numbers.size());
    std::vector<int64_t> counts(chunks, 0);
    parallel_chunks(numbers.size(), chunks, [&](size_t chunk, size_t begin, size_t end) {
        int64_t found = 0;
        for (size_t i = begin; i < end; ++i) {
            if (mask && !(*mask)[i]) numbers[i] = kNaN;
            found += std::isnan(numbers[i]) ? 1 : 0;
        }
        counts[chunk] = found;
    });
    Filled out{Column(std::move(numbers)), 0};
    for (int64_t found : counts) out.missing += found;
    return out;
}

Filled filled(Column values, const std::vector<uint8_t>& mask) {
    if (every_row(mask)) {
        if (values.kind() == Kind::Float64)
            return filled_numbers(std::move(values.values<double>()), nullptr);
        const int64_t missing = count_missing(values);
        return {std::move(values), missing};
    }
    if (values.is_numeric())
        return filled_numbers(values.kind() == Kind::Float64 ? std::move(values.values<double>())
                                                             : values.to_doubles(),
                              &mask);
    std::vector<uint8_t> left_out(mask.size());
    for (size_t i = 0; i < mask.size(); ++i) left_out[i] = mask[i] ? 0 : 1;
    Column column = with_missing(values, left_out);
    const int64_t missing = count_missing(column);
    return {std::move(column), missing};
}

std::optional<Kind> requested_integer_kind(const std::string& storage) {
    for (const StorageRange& range : STORAGE_RANGES)
        if (range.word == storage) return range.kind;
    return std::nullopt;
}

// The pandas text of the expression; ExprError when it cannot be read. A truth value is
// stored as the numbers 1 and 0, as the command stores it: pandas would keep True and False,
// which its model formulas read as two categories.
std::string python_text(const expr::Node& tree, const Frame& df) {
    const std::string text = tree.to_python(expr::RContext{&df});
    if (!expr::gives_truth_values(tree)) return text;
    const bool per_row =
        text.find("df") != std::string::npos || text.find("np.arange(") != std::string::npos;
    return per_row ? text + ".astype(\"int8\")" : "np.int8(" + text + ")";
}

bool uses_spreadsheet_helpers(const std::string& python) {
    return python.find("excel_key(") != std::string::npos ||
           python.find("excel_match(") != std::string::npos;
}

// ---- replace: the new value in the selected rows, the old one elsewhere ---------------------

bool same_number(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

int64_t merge_objects(ObjectData& kept, ObjectData& fresh, const std::vector<uint8_t>& mask) {
    int64_t changes = 0;
    if (kept.all_text() && fresh.all_text()) {
        std::vector<std::string>& old_texts = kept.texts();
        std::vector<std::string>& new_texts = fresh.texts();
        for (size_t i = 0; i < mask.size(); ++i) {
            if (!mask[i]) continue;
            if (old_texts[i] != new_texts[i]) {
                ++changes;
                old_texts[i] = std::move(new_texts[i]);
            }
        }
        return changes;
    }
    for (size_t i = 0; i < mask.size(); ++i) {
        if (!mask[i]) continue;
        const Cell was = kept.cell(i);
        const Cell now = fresh.cell(i);
        if (!same_value(was, now)) ++changes;
        kept.set(i, now);
    }
    return changes;
}

template <class T, class Same>
int64_t merge_vectors(std::vector<T>& kept, const std::vector<T>& fresh,
                      const std::vector<uint8_t>& mask, Same same) {
    int64_t changes = 0;
    for (size_t i = 0; i < mask.size(); ++i) {
        if (!mask[i]) continue;
        changes += same(kept[i], fresh[i]) ? 0 : 1;
        kept[i] = fresh[i];
    }
    return changes;
}

struct Merged {
    Column column;
    int64_t changes = 0;
};

Merged merge_selected(const Column& old, Column values, const std::vector<uint8_t>& mask);

// Numbers into a date-time column: the old dates as their day or millisecond numbers, the new
// numbers taken where mask is set, and the result dates again in the old display format (or
// the numbers, when one lies beyond the range of dates).
Merged merge_into_dates(const Column& old, Column values, const std::vector<uint8_t>& mask) {
    const Datetimes& dates = old.datetime_values();
    Merged merged = merge_selected(Column(date_numbers(dates)), std::move(values), mask);
    std::optional<Column> back =
        dates_from_numbers(merged.column.to_doubles(), date_unit(dates), date_format(dates));
    if (back) merged.column = std::move(*back);
    return merged;
}

// pandas' where: both columns in their common kind, the new values taken where mask is set;
// an integer column keeps its kind when every new value is a whole number it holds exactly.
// A change is a selected row whose old and new values differ (missing equals missing, and a
// whole number equals the same number in floating point).
Merged merge_selected(const Column& old, Column values, const std::vector<uint8_t>& mask) {
    if (old.kind() == Kind::Datetime && values.is_numeric())
        return merge_into_dates(old, std::move(values), mask);
    if (is_integer_kind(old.kind()) && values.is_numeric() && values.kind() != old.kind())
        if (std::optional<Column> kept = in_integer_kind(values, old.kind(), &mask))
            values = std::move(*kept);
    // A true/false column that takes numbers holds them as numbers (true as 1), never as a
    // mix of truth values and numbers in a column of objects.
    const Kind old_kind =
        old.kind() == Kind::Bool && values.is_numeric() && values.kind() != Kind::Bool ? Kind::Int8
                                                                                       : old.kind();
    Kind kind = common_kind(old_kind, values.kind());
    if (kind == Kind::Category) kind = Kind::Object;
    Merged merged{old.kind() == kind ? old : convert_column(old, kind), 0};
    Column fresh = values.kind() == kind ? std::move(values) : convert_column(values, kind);
    merged.changes = merged.column.visit([&](auto& kept) -> int64_t {
        using Storage = std::decay_t<decltype(kept)>;
        auto& incoming = std::get<Storage>(fresh.storage());
        if constexpr (std::is_same_v<Storage, ObjectData>) {
            return merge_objects(kept, incoming, mask);
        } else if constexpr (std::is_same_v<Storage, Bools> || std::is_same_v<Storage, Datetimes>) {
            return merge_vectors(kept.values, incoming.values, mask,
                                 [](auto a, auto b) { return a == b; });
        } else if constexpr (std::is_same_v<Storage, CategoryData>) {
            throw std::logic_error("replace: categories are merged as objects");
        } else {
            using T = typename Storage::value_type;
            if constexpr (std::is_floating_point_v<T>)
                return merge_vectors(kept, incoming, mask,
                                     [](T a, T b) { return same_number(a, b); });
            else
                return merge_vectors(kept, incoming, mask, [](T a, T b) { return a == b; });
        }
    });
    return merged;
}

bool holds_text(const Column& column) {
    return column.kind() == Kind::Object;
}

// The command's message, then why each time-series operator of the expression that finds no
// other observation is missing on every row.
std::string with_time_reasons(std::string text, const expr::Node& tree, const Frame& df) {
    for (const std::string& line : expr::time_operator_reasons(tree, df)) text += "\n" + line;
    return text;
}

// replace whose expression or condition reads the target at another row: row by row, each row
// seeing the rows before it already replaced.
std::string replace_row_by_row(Session& session, const Command& command, const std::string& name,
                               const expr::Node& tree, const expr::Node* condition) {
    const std::vector<std::string> python =
        sequential_python(command, tree, condition, name, *session.df);
    SequentialResult result = sequential_values(session, command, tree, condition, name);
    const Column& old = session.df->column(name);
    if (holds_text(old) != holds_text(result.values) &&
        (reads_as_numbers(old) || reads_as_numbers(result.values)))
        throw StataError("type mismatch");
    Merged merged = merge_selected(old, std::move(result.values), result.selected);
    session.df->set(name, std::move(merged.column));
    for (const std::string& line : python) session.note(line);
    return with_time_reasons("(" + text::thousands(merged.changes) + " real changes made)", tree,
                             *session.df);
}

}  // namespace

std::string do_generate(Session& session, const Command& command) {
    refuse_unused(command, "generate", {.if_in = true});
    Frame& df = session.require_data();
    const Assignment assignment = split_assignment(command.body);
    refuse_invalid_new_name(assignment.name);
    if (df.has(assignment.name))
        throw StataError("variable " + assignment.name + " already defined");

    const expr::NodePtr tree = expr::parse_expression(assignment.expression);
    Column values = assigned_values(session, command, assignment, *tree, df);
    const std::vector<uint8_t> mask = session.row_mask(command);
    const std::string python = python_text(*tree, df);

    Filled column = filled(std::move(values), mask);
    // byte, int and long ask for that whole-number kind: given when every value is a whole
    // number it holds exactly, as replace keeps a column's kind.
    if (const std::optional<Kind> asked = requested_integer_kind(assignment.storage))
        if (std::optional<Column> kept = in_integer_kind(column.column, *asked))
            column.column = std::move(*kept);
    const int64_t missing = column.missing;
    session.df->set(assignment.name, std::move(column.column));

    // The criterion test and the comparison key are defined in front of the lines that call
    // them, so that the printed code runs on its own.
    if (uses_spreadsheet_helpers(python))
        for (const std::string& line : equivalents::SPREADSHEET_HELPERS_PYTHON) session.note(line);
    for (std::string& line : assignment_lines(command, assignment.name, python))
        session.note(std::move(line));
    if (missing == 0) return "";
    return with_time_reasons("(" + text::thousands(missing) + " missing values generated)", *tree,
                             *session.df);
}

std::string do_replace(Session& session, const Command& command) {
    refuse_unused(command, "replace", {.if_in = true});
    Frame& df = session.require_data();
    const Assignment assignment = split_assignment(command.body);
    if (!df.has(assignment.name)) throw StataError("variable " + assignment.name + " not found");

    const expr::NodePtr tree = expr::parse_expression(assignment.expression);
    const expr::NodePtr condition =
        command.if_exp ? expr::parse_expression(*command.if_exp) : nullptr;
    if (expr::reads_other_rows(*tree, assignment.name) ||
        (condition && expr::reads_other_rows(*condition, assignment.name)))
        return replace_row_by_row(session, command, assignment.name, *tree, condition.get());

    Column values = assigned_values(session, command, assignment, *tree, df);
    const std::vector<uint8_t> mask = session.row_mask(command);
    std::string python = python_text(*tree, df);
    // A number stored into a date is a date again, as the command keeps it.
    if (const std::optional<DateUnit> unit =
            expr::date_column_unit(expr::RContext{&df}, assignment.name))
        python = expr::python_number_as_date(python, *unit);

    const Column& old = std::as_const(*session.df).column(assignment.name);
    if (holds_text(old) != holds_text(values) &&
        (reads_as_numbers(old) || reads_as_numbers(values)))
        throw StataError("type mismatch");
    Merged merged = merge_selected(old, std::move(values), mask);
    session.df->set(assignment.name, std::move(merged.column));

    if (uses_spreadsheet_helpers(python))
        for (const std::string& line : equivalents::SPREADSHEET_HELPERS_PYTHON) session.note(line);
    for (std::string& line : assignment_lines(command, assignment.name, python))
        session.note(std::move(line));
    return with_time_reasons("(" + text::thousands(merged.changes) + " real changes made)", *tree,
                             *session.df);
}

}  // namespace quobel::data
