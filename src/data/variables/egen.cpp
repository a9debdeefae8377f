// egen: a new variable from a function of the data rather than a row-by-row expression:
// statistics of an expression over groups, statistics across variables of each row, group
// numbers, first-of-group tags and running numbers. Rows outside the `if`/`in` sample get a
// missing value, whatever the function.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "data/combine/group_statistics.h"
#include "data/numeric_values.h"
#include "data/pandas_text.h"
#include "data/qualifiers.h"
#include "data/stata_names.h"
#include "data/variables/assignment.h"
#include "data/variables/value_commands.h"
#include "expr/expression.h"
#include "frame/factorize.h"
#include "frame/group.h"
#include "frame/promote.h"
#include "lang/command.h"
#include "lang/varlist.h"
#include "session/data_tables.h"
#include "session/session.h"
#include "text/pystring.h"

namespace quobel::data {

namespace {

const char* const kNeedsFunction = "egen needs a function, e.g. egen m = mean(wage)";

// "mean(x)" read as its function word (lower-cased) and the text between the brackets.
struct EgenCall {
    std::string function;
    std::string argument;
};

EgenCall read_call(std::string_view formula) {
    const std::string_view trimmed = text::py_rstrip(formula);
    const size_t open = trimmed.find('(');
    if (open == std::string_view::npos || trimmed.back() != ')') throw StataError(kNeedsFunction);
    const size_t close = trimmed.size() - 1;
    return {text::py_lower(text::py_strip(trimmed.substr(0, open))),
            std::string(text::py_strip(trimmed.substr(open + 1, close - open - 1)))};
}

// The variables the statistics and seq() group by: a by prefix wins over the by() option,
// whose names are taken as typed. Every one must be a variable.
std::vector<std::string> by_list(const Command& command, const Frame& df) {
    std::vector<std::string> names = command.by_vars;
    if (names.empty()) {
        if (const auto by = command.option("by")) {
            for (std::string_view word : text::py_split(by->text())) names.emplace_back(word);
            if (names.empty()) throw StataError("by() needs variable names");
        }
    }
    for (const std::string& name : names)
        if (!df.has(name)) throw StataError("variable " + name + " not found");
    return names;
}

// The rows `if` and `in` select, and whether that is every row.
struct Sample {
    std::vector<uint8_t> rows;
    bool every_row = true;
};

Sample sample_of(Session& session, const Command& command) {
    Sample sample{session.row_mask(command), true};
    for (uint8_t selected : sample.rows)
        if (!selected) sample.every_row = false;
    return sample;
}

// Each row's group number among the by-variables' combinations (one group without them), -1
// for a row outside the sample.
struct RowIds {
    std::vector<int64_t> ids;
    size_t count = 0;
    RowGroups groups() const { return {ids, count}; }
};

RowIds row_ids(const Frame& df, const std::vector<std::string>& by, const Sample& sample) {
    RowIds out;
    if (by.empty()) {
        out.ids.assign(df.nrows(), 0);
        out.count = 1;
    } else {
        Codes codes = factorize(key_columns(df, by), GroupOrder::FirstAppearance);
        out.ids = std::move(codes.codes);
        out.count = static_cast<size_t>(codes.count);
    }
    for (size_t i = 0; i < out.ids.size(); ++i)
        if (!sample.rows[i]) out.ids[i] = -1;
    return out;
}

// ---- building the new column -----------------------------------------------------------------

// One value per group spread onto the rows of that group; NaN on rows in no group.
Column spread(const std::vector<double>& per_group, const RowIds& rows) {
    std::vector<double> out(rows.ids.size(), kNaN);
    for (size_t i = 0; i < out.size(); ++i)
        if (rows.ids[i] >= 0) out[i] = per_group[static_cast<size_t>(rows.ids[i])];
    return Column(std::move(out));
}

template <class T>
Column narrowed(const std::vector<int64_t>& values) {
    return Column(std::vector<T>(values.begin(), values.end()));
}

// Whole numbers stored in the integer kind given (the values fit it).
Column whole_column(std::vector<int64_t> values, Kind kind) {
    switch (kind) {
        case Kind::Int8:
            return narrowed<int8_t>(values);
        case Kind::Int16:
            return narrowed<int16_t>(values);
        case Kind::Int32:
            return narrowed<int32_t>(values);
        default:
            return Column(std::move(values));
    }
}

// Whole numbers per group on every row (every row is in a group), in the integer kind given.
Column spread_whole(const std::vector<int64_t>& per_group, const RowIds& rows, Kind kind) {
    std::vector<int64_t> out(rows.ids.size());
    for (size_t i = 0; i < out.size(); ++i) out[i] = per_group[static_cast<size_t>(rows.ids[i])];
    return whole_column(std::move(out), kind);
}

// Whole numbers on every row as int64; with rows outside the sample, float64 with those rows
// missing.
Column whole_or_masked(std::vector<int64_t> values, const Sample& sample) {
    if (sample.every_row) return Column(std::move(values));
    std::vector<double> out(values.size(), kNaN);
    for (size_t i = 0; i < out.size(); ++i)
        if (sample.rows[i]) out[i] = static_cast<double>(values[i]);
    return Column(std::move(out));
}

// A numeric column left as it is when every row is in the sample; otherwise float64 with the
// rows outside missing.
Column masked(Column values, const Sample& sample) {
    if (sample.every_row) return values;
    std::vector<double> out = values.to_doubles();
    for (size_t i = 0; i < out.size(); ++i)
        if (!sample.rows[i]) out[i] = kNaN;
    return Column(std::move(out));
}

std::vector<int64_t> as_int64(const Column& column) {
    return column.visit([](const auto& data) -> std::vector<int64_t> {
        using Storage = std::decay_t<decltype(data)>;
        if constexpr (std::is_same_v<Storage, std::vector<int8_t>> ||
                      std::is_same_v<Storage, std::vector<int16_t>> ||
                      std::is_same_v<Storage, std::vector<int32_t>> ||
                      std::is_same_v<Storage, std::vector<int64_t>>)
            return std::vector<int64_t>(data.begin(), data.end());
        else
            throw std::logic_error("egen: whole numbers expected");
    });
}

// ---- statistics of an expression ------------------------------------------------------------

Column argument_values(Session& session, const Frame& df, const std::string& argument) {
    expr::Value value = as_stata_values(expr::evaluate(argument, df, &session.results));
    if (value.is_scalar()) return repeated(value.scalar(), df.nrows());
    return std::move(value).release_column();
}

Column counts(const Column& values, const RowIds& rows, const Sample& sample) {
    const std::vector<uint8_t> missing = values.missing_mask();
    std::vector<int64_t> per_group(rows.count, 0);
    for (size_t i = 0; i < missing.size(); ++i)
        if (rows.ids[i] >= 0 && !missing[i]) ++per_group[static_cast<size_t>(rows.ids[i])];
    if (!sample.every_row) {
        std::vector<double> as_doubles(per_group.begin(), per_group.end());
        return spread(as_doubles, rows);
    }
    return spread_whole(per_group, rows, Kind::Int64);
}

// Sums stay whole numbers (int64) and the largest and smallest values keep their integer kind
// when the values are whole and every row is in the sample; anything else is float64.
Column statistic_column(Statistic statistic, const Column& values, const RowIds& rows,
                        const Sample& sample) {
    if (statistic == Statistic::Count) return counts(values, rows, sample);
    const bool whole = is_integer_kind(values.kind()) && sample.every_row;
    if (whole && statistic == Statistic::Sum) {
        if (auto sums = group_whole_sums(as_int64(values), rows.groups()))
            return spread_whole(*sums, rows, Kind::Int64);
    }
    if (whole && (statistic == Statistic::Max || statistic == Statistic::Min)) {
        const std::vector<int64_t> extremes =
            group_whole_extremes(as_int64(values), rows.groups(), statistic == Statistic::Max);
        return spread_whole(extremes, rows, values.kind());
    }
    const std::vector<double> numbers = values.to_doubles();
    return spread(group_statistic(statistic, numbers, rows.groups()), rows);
}

// ---- statistics across the variables of each row --------------------------------------------

struct RowInputs {
    std::vector<std::vector<double>> numbers;
    std::vector<std::vector<int64_t>> wholes;  // the same values, exactly, when all_whole
    bool all_whole = true;
    Kind widest = Kind::Int8;
};

RowInputs row_inputs(const Frame& df, const std::vector<std::string>& names) {
    RowInputs inputs;
    for (const std::string& name : names) {
        const Column converted = coerced_numeric(df.column(name));
        if (is_integer_kind(converted.kind()))
            inputs.widest = common_kind(inputs.widest, converted.kind());
        else
            inputs.all_whole = false;
        inputs.numbers.push_back(converted.to_doubles());
        if (inputs.all_whole) inputs.wholes.push_back(as_int64(converted));
    }
    if (!inputs.all_whole) inputs.wholes.clear();
    return inputs;
}

Column row_totals(const RowInputs& inputs, size_t n) {
    if (inputs.all_whole) {
        std::vector<int64_t> totals(n, 0);
        bool fits = true;
        for (const std::vector<int64_t>& column : inputs.wholes)
            for (size_t i = 0; i < n && fits; ++i)
                fits = !__builtin_add_overflow(totals[i], column[i], &totals[i]);
        if (fits) return Column(std::move(totals));
    }
    std::vector<double> totals(n, 0.0);
    for (const std::vector<double>& column : inputs.numbers)
        for (size_t i = 0; i < n; ++i)
            if (!std::isnan(column[i])) totals[i] += column[i];
    return Column(std::move(totals));
}

Column row_means(const RowInputs& inputs, size_t n) {
    std::vector<double> sums(n, 0.0);
    std::vector<int64_t> counted(n, 0);
    for (const std::vector<double>& column : inputs.numbers)
        for (size_t i = 0; i < n; ++i)
            if (!std::isnan(column[i])) {
                sums[i] += column[i];
                ++counted[i];
            }
    for (size_t i = 0; i < n; ++i)
        sums[i] = counted[i] ? sums[i] / static_cast<double>(counted[i]) : kNaN;
    return Column(std::move(sums));
}

Column row_extremes(const RowInputs& inputs, size_t n, bool largest) {
    if (inputs.all_whole) {
        std::vector<int64_t> best = inputs.wholes.front();
        for (const std::vector<int64_t>& column : inputs.wholes)
            for (size_t i = 0; i < n; ++i)
                best[i] = largest ? std::max(best[i], column[i]) : std::min(best[i], column[i]);
        return whole_column(std::move(best), inputs.widest);
    }
    std::vector<double> best(n, kNaN);
    for (const std::vector<double>& column : inputs.numbers)
        for (size_t i = 0; i < n; ++i) {
            const double v = column[i];
            if (!std::isnan(v) && (std::isnan(best[i]) || (largest ? v > best[i] : v < best[i])))
                best[i] = v;
        }
    return Column(std::move(best));
}

Column row_missing(const RowInputs& inputs, size_t n, bool count_missing) {
    std::vector<int64_t> counted(n, 0);
    for (const std::vector<double>& column : inputs.numbers)
        for (size_t i = 0; i < n; ++i) counted[i] += std::isnan(column[i]) == count_missing;
    return Column(std::move(counted));
}

struct RowFunction {
    const char* name;
    const char* pandas;  // the method the noted line calls
};

const RowFunction kRowFunctions[] = {
    {"rowtotal", "sum"}, {"rowmean", "mean"},       {"rowmax", "max"},
    {"rowmin", "min"},   {"rowmiss", "isna().sum"}, {"rownonmiss", "notna().sum"},
};

const RowFunction* row_function(std::string_view name) {
    for (const RowFunction& function : kRowFunctions)
        if (name == function.name) return &function;
    return nullptr;
}

Column row_statistic(std::string_view function, const RowInputs& inputs, size_t n) {
    if (function == "rowtotal") return row_totals(inputs, n);
    if (function == "rowmean") return row_means(inputs, n);
    if (function == "rowmax") return row_extremes(inputs, n, true);
    if (function == "rowmin") return row_extremes(inputs, n, false);
    return row_missing(inputs, n, function == "rowmiss");
}

std::string python_of(const std::string& expression, const Frame& df) {
    return expr::parse_expression(expression)->to_python(expr::RContext{&df});
}

// ---- group(), tag(), seq() ------------------------------------------------------------------

std::vector<std::string> varlist_argument(const EgenCall& call, const Frame& df) {
    std::vector<std::string> names = expand_varlist(call.argument, df.names());
    if (names.empty()) throw StataError("egen " + call.function + "() needs a varlist");
    return names;
}

// Groups numbered 1, 2, ... in sorted key order over every row.
Column group_numbers(const Frame& df, const std::vector<std::string>& names, const Sample& sample) {
    Codes codes = factorize(key_columns(df, names), GroupOrder::Sorted);
    for (int64_t& code : codes.codes) ++code;
    return whole_or_masked(std::move(codes.codes), sample);
}

// 1 on the first row of each combination among the rows of the sample, 0 on later ones.
Column first_tags(const Frame& df, const std::vector<std::string>& names, const Sample& sample) {
    const Codes codes = factorize(key_columns(df, names), GroupOrder::FirstAppearance);
    std::vector<uint8_t> seen(static_cast<size_t>(codes.count), 0);
    std::vector<int64_t> tags(codes.codes.size(), 0);
    for (size_t i = 0; i < tags.size(); ++i) {
        if (!sample.rows[i]) continue;
        uint8_t& was_seen = seen[static_cast<size_t>(codes.codes[i])];
        tags[i] = was_seen ? 0 : 1;
        was_seen = 1;
    }
    return whole_or_masked(std::move(tags), sample);
}

// 1, 2, 3 ... over the sample's rows of each by-group, in row order.
Column running_numbers(const RowIds& rows, const Sample& sample) {
    std::vector<int64_t> next(rows.count, 0);
    std::vector<int64_t> numbers(rows.ids.size(), 0);
    for (size_t i = 0; i < numbers.size(); ++i)
        if (rows.ids[i] >= 0) numbers[i] = ++next[static_cast<size_t>(rows.ids[i])];
    return whole_or_masked(std::move(numbers), sample);
}

// The pandas of a statistic of the argument: over the sample's rows (the mask), within the
// by groups when there are any (missing by values forming groups of their own).
std::string statistic_text(const Frame& df, const std::string& argument,
                           const std::vector<std::string>& by, bool selects,
                           const std::string& aggregation) {
    // A date reads as its number of days, as the command reads it.
    std::string values = df.has(argument) && df.column(argument).kind() != Kind::Datetime
                             ? "df[" + double_quoted(argument) + "]"
                             : "pd.Series(" + python_of(argument, df) + ", index=df.index)";
    if (by.empty()) return values + (selects ? "[mask]." : ".") + aggregation + "()";
    if (selects) values += ".where(mask)";
    std::string groups;
    for (const std::string& name : by)
        groups += (groups.empty() ? "" : ", ") + std::string("df[") + double_quoted(name) + "]";
    return values + ".groupby([" + groups + "], dropna=False).transform(" +
           double_quoted(aggregation) + ")";
}

}  // namespace

std::string do_egen(Session& session, const Command& command) {
    refuse_unused(command, "egen", {.if_in = true});
    const Frame& df = session.require_data();
    const Assignment assignment = split_assignment(command.body);
    refuse_invalid_new_name(assignment.name);
    if (df.has(assignment.name))
        throw StataError("variable " + assignment.name + " already defined");
    const EgenCall call = read_call(assignment.expression);
    const std::vector<std::string> by = by_list(command, df);
    const Sample sample = sample_of(session, command);

    // The noted line stores through the mask, and reads the sample's rows only, when the
    // command selects rows.
    const bool selects = command.if_exp || command.in_range;
    const std::string target = stored_column(selects, assignment.name) + " = ";
    const std::string source = selects ? "df[mask]" : "df";

    Column result;
    std::string line;
    if (auto aggregation = EGEN_GROUP_FUNCTIONS.find(call.function);
        aggregation != EGEN_GROUP_FUNCTIONS.end()) {
        const Statistic statistic = *statistic_named(aggregation->second);
        const Column values = argument_values(session, df, call.argument);
        if (!values.is_numeric() && statistic != Statistic::Count)
            throw StataError("egen " + call.function + "() needs a numeric expression");
        result = statistic_column(statistic, values, row_ids(df, by, sample), sample);
        line = target + statistic_text(df, call.argument, by, selects, aggregation->second);
    } else if (const RowFunction* function = row_function(call.function)) {
        const std::vector<std::string> names = varlist_argument(call, df);
        result = masked(row_statistic(call.function, row_inputs(df, names), df.nrows()), sample);
        line = target + "df[" + name_list(names) + "].apply(pd.to_numeric, errors=\"coerce\")." +
               function->pandas + "(axis=1)";
    } else if (call.function == "group") {
        const std::vector<std::string> names = varlist_argument(call, df);
        result = group_numbers(df, names, sample);
        line = target + "df.groupby(" + name_list(names) + ", dropna=False).ngroup() + 1";
    } else if (call.function == "tag") {
        const std::vector<std::string> names = varlist_argument(call, df);
        result = first_tags(df, names, sample);
        line = target + "(~" + source + ".duplicated(" + name_list(names) + ")).astype(int)";
    } else if (call.function == "seq") {
        result = running_numbers(row_ids(df, by, sample), sample);
        if (!by.empty())
            line = target + source + ".groupby(" + name_list(by) + ", dropna=False).cumcount() + 1";
        else
            line =
                target + (selects ? "np.arange(1, mask.sum() + 1)" : "np.arange(1, len(df) + 1)");
    } else {
        throw StataError("egen function " + call.function + "() is not implemented yet");
    }

    session.df->set(assignment.name, std::move(result));
    session.note(line);
    return "";
}

}  // namespace quobel::data
