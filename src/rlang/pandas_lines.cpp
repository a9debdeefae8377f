// One R line, a dplyr pipeline or an assignment of one, as pandas statements on a frame
// variable.
#include <algorithm>

#include "rlang/date_columns.h"
#include "rlang/rtranslate.h"
#include "rlang/verbs.h"
#include "text/pystring.h"

namespace quobel::rlang {

namespace {

// Row operations number the rows afresh, as R mode's frames have no row labels of their own.
constexpr const char* kRenumbered = ".reset_index(drop=True)";

// An empty list gives empty text, so name_list() of no names is "[]".
std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) text += (i ? ", " : "") + items[i];
    return text;
}

// Writes a Python list literal: the names a and b give ['a', 'b'].
std::string name_list(const std::vector<std::string>& names) {
    std::vector<std::string> quoted;
    for (const std::string& name : names) quoted.push_back(text::python_str_repr(name));
    return "[" + joined(quoted) + "]";
}

// pandas calls R's sd() std(); both divide by n - 1, so only the name changes. Other statistics
// pass through under the name they came with.
std::string method_of(const std::string& statistic) {
    return statistic == "sd" ? "std" : statistic;
}

// The two-sided operators whose answer in R is TRUE, FALSE or NA; pandas_value() has to turn such
// an answer into a number. "!" has one operand and is tested there separately.
bool is_logical_operator(const std::string& op) {
    return op == "&" || op == "&&" || op == "|" || op == "||" || op == "==" || op == "!=" ||
           op == "<" || op == ">" || op == "<=" || op == ">=";
}

// Searches calls, with their positional and named arguments, and both sides of operators, so abs(x
// - mean(x)) counts as holding a summary. Other kinds of node answer false. Grouped filter() and
// mutate() ask this because a summary rendered as plain pandas text covers the whole frame, not
// one group.
bool holds_summary(const Node& node) {
    switch (node.type) {
        case Node::Type::Call: {
            const auto& call = static_cast<const Call&>(node);
            for (const NamePair& pair : SUMMARIES)
                if (pair.r == call.name) return true;
            for (const NodePtr& arg : call.args)
                if (holds_summary(*arg)) return true;
            for (const auto& entry : call.named)
                if (holds_summary(*entry.second)) return true;
            return false;
        }
        case Node::Type::Binary:
            return holds_summary(*static_cast<const Binary&>(node).left) ||
                   holds_summary(*static_cast<const Binary&>(node).right);
        case Node::Type::Unary:
            return holds_summary(*static_cast<const Unary&>(node).operand);
        default:
            return false;
    }
}

// The pandas text of an expression kept in a column: a comparison or logical answer is 1 or 0,
// and missing where R gives NA.
std::string pandas_value(const Node& node, const std::string& frame, const DateColumns* dates) {
    // Only the top operator is tested here. For x > 3, where() keeps the answer on rows that are
    // definitely true or definitely false; where x is missing neither holds, so where() leaves NaN
    // and astype(float) gives a column of 1.0, 0.0 and NaN.
    const bool logical =
        (node.type == Node::Type::Binary &&
         is_logical_operator(static_cast<const Binary&>(node).op)) ||
        (node.type == Node::Type::Unary && static_cast<const Unary&>(node).op == "!");
    // As numbers once a value is NA, as R mode hands a logical column with NA to the dataset.
    if (logical)
        return "(" + pandas_expression(node, frame, dates) + ").where(" +
               pandas_definitely_true(node, frame, dates) + " | " +
               pandas_definitely_false(node, frame, dates) + ").astype(float)";
    if (node.type == Node::Type::Binary) {
        const auto& binary = static_cast<const Binary&>(node);
        // Dates keep pandas' own forms (a Timedelta added, a difference in days).
        if (dates && (date_made(*binary.left, *dates) || date_made(*binary.right, *dates)))
            return pandas_expression(node, frame, dates);
        // The operands are rendered by pandas_value itself, so in (x > 3) + 1 the comparison is
        // already 1, 0 or NaN when 1 is added, and a missing x stays missing instead of counting
        // as False.
        const std::string left = pandas_operand(*binary.left, frame, pandas_value, dates);
        const std::string right = pandas_operand(*binary.right, frame, pandas_value, dates);
        return "(" + left + " " + (binary.op == "^" ? std::string("**") : binary.op) + " " + right +
               ")";
    }
    // "!" has returned above as a logical answer, so a sign is what remains here.
    if (node.type == Node::Type::Unary) {
        const auto& unary = static_cast<const Unary&>(node);
        if (dates && date_made(*unary.operand, *dates))
            throw NoPandasForm("a date after " + unary.op + " has no pandas form here");
        return unary.op + pandas_value(*unary.operand, frame, dates);
    }
    return pandas_expression(node, frame, dates);
}

// A statistic of a date column other than one that gives a date has no pandas form: pandas
// answers with a span of time where R mode answers with a number.
void check_date_statistic(const SummaryCall& summary, const DateColumns& dates) {
    // A summary that names no column, and a column not recorded as a date, pass unchecked.
    if (!summary.column || !dates.count(*summary.column)) return;
    const std::string& statistic = summary.statistic;
    if (statistic != "min" && statistic != "max" && statistic != "median" && statistic != "mean")
        throw NoPandasForm(statistic + "() of the date " + *summary.column +
                           " has no pandas form here");
}

// The parser inserts the left side of a pipe as the first argument, so args[0] is the incoming
// frame and the step's own arguments start at 1. The pointers borrow from the step, which has to
// outlive them.
std::vector<const Node*> own_arguments(const Call& step) {
    std::vector<const Node*> nodes;
    for (size_t i = 1; i < step.args.size(); ++i) nodes.push_back(step.args[i].get());
    return nodes;
}

// Appends the statements of one verb to lines. Two things carry over from step to step: grouped
// lists the grouping columns in order and leaves no trace in the pandas text until a verb needs
// it, and dates records which columns hold dates. A form that cannot be written throws, so
// pipeline_lines() never returns half a pipeline.
void render_step(const Call& step, const std::string& frame, std::vector<std::string>& grouped,
                 DateColumns& dates, std::vector<std::string>& lines) {
    const std::string& verb = step.name;
    const std::string rebind = frame + " = " + frame;
    if (verb == "filter") {
        for (const Node* condition : own_arguments(step)) {
            // A summary renders as frame["x"].mean() over all rows, while dplyr compares each row
            // with the value of its own group.
            if (!grouped.empty() && holds_summary(*condition))
                throw NoPandasForm(
                    "filter() with a summary after group_by() works within each group; that "
                    "has no pandas form here");
            // A row whose condition is NA is dropped, as in R. For x > 3 the text is df =
            // df[((df["x"] > 3) & df["x"].notna())], then the renumbering.
            lines.push_back(rebind + "[" + pandas_definitely_true(*condition, frame, &dates) + "]" +
                            kRenumbered);
        }
    } else if (verb == "mutate") {
        // Each assignment is a statement of its own, in the order written, so b can use the new a
        // in mutate(a = x + 1, b = a * 2).
        for (const auto& [name, expression] : step.named) {
            // Only a literal NULL removes the column. NA is a missing constant too, but its
            // is_null is not set, so it goes on to be assigned as np.nan.
            if (expression->type == Node::Type::Const &&
                static_cast<const Const&>(*expression).is_null) {
                lines.push_back(rebind + ".drop(columns=" + name_list({name}) + ")");
                dates.erase(name);
                continue;
            }
            const std::optional<SummaryCall> summary = _summary_call(*expression);
            if (summary) check_date_statistic(*summary, dates);
            const std::string target = frame + "[" + "\"" + name + "\"] = ";
            // A new column needs one value per row, which transform() gives: after group_by(g), m
            // = mean(x) becomes df["m"] = df.groupby(['g'], dropna=False)["x"].transform("mean").
            // dropna=False keeps the rows with a missing key as a group of their own, as dplyr
            // does; pandas leaves them out by default.
            if (summary && summary->column && !grouped.empty()) {
                lines.push_back(target + frame + ".groupby(" + name_list(grouped) +
                                ", dropna=False)[\"" + *summary->column + "\"].transform(\"" +
                                method_of(summary->statistic) + "\")");
            } else if (grouped.empty() || !holds_summary(*expression)) {
                lines.push_back(target + pandas_value(*expression, frame, &dates));
            } else {
                throw NoPandasForm(
                    "a summary inside a larger expression after group_by() has no pandas form "
                    "here");
            }
            // Comes after the statement is written, so that d = d + 1 is rendered with what was
            // known of the old d.
            after_mutate(dates, name, *expression);
        }
    } else if (verb == "group_by") {
        // Replaces any earlier grouping, as dplyr does, and writes no statement; later verbs put
        // the keys into their own groupby().
        grouped = _names(own_arguments(step), "group_by");
    } else if (verb == "ungroup") {
        grouped.clear();
    } else if (verb == "summarise" || verb == "summarize") {
        std::vector<std::string> pieces;
        // The result holds just the keys and the new statistics, so its date record is built
        // afresh. It takes the place of dates only after the loop, because the expressions still
        // read the old columns.
        DateColumns kept;
        for (const std::string& key : grouped)
            if (dates.count(key)) kept[key] = dates.at(key);
        for (const auto& [name, expression] : step.named) {
            const std::optional<SummaryCall> summary = _summary_call(*expression);
            // agg() below takes a column and a method name, not a formula, so each expression has
            // to be a single statistic.
            if (!summary) throw NoPandasForm("summarise() of more than one statistic");
            check_date_statistic(*summary, dates);
            if (const std::optional<DateUnit> unit = date_made(*expression, dates))
                kept[name] = *unit;
            // Without groups the answer is a frame of one row: summarise(m = mean(x)) gives df =
            // pd.DataFrame({'m': [df["x"].mean()]}). The value sits in a list because pandas
            // refuses a dictionary of bare scalars without an index.
            if (grouped.empty()) {
                const std::string value = summary->column
                                              ? frame + "[\"" + *summary->column + "\"]." +
                                                    method_of(summary->statistic) + "()"
                                              : "len(" + frame + ")";
                pieces.push_back(text::python_str_repr(name) + ": [" + value + "]");
            } else if (summary->column) {
                // Named aggregation, as in m=("x", "mean"), sets the name of the result column in
                // the same call.
                pieces.push_back(name + "=(\"" + *summary->column + "\", \"" +
                                 method_of(summary->statistic) + "\")");
            } else {
                // "size" counts rows, missing values included, so the choice of column does not
                // change the count; the first key is at hand because grouped is not empty here.
                pieces.push_back(name + "=(\"" + grouped.front() + "\", \"size\")");
            }
        }
        if (grouped.empty())
            lines.push_back(frame + " = pd.DataFrame({" + joined(pieces) + "})");
        else
            lines.push_back(rebind + ".groupby(" + name_list(grouped) + ", dropna=False).agg(" +
                            joined(pieces) + ").reset_index()");
        // The last grouping key is used up; the others stay.
        if (!grouped.empty()) grouped.pop_back();
        dates = std::move(kept);
    } else if (verb == "arrange") {
        // The two lists run in parallel: arrange(desc(a), b) gives ['a', 'b'] with
        // ascending=[False, True].
        std::vector<std::string> names;
        std::vector<std::string> flags;
        for (const Node* argument : own_arguments(step)) {
            if (argument->type == Node::Type::Call &&
                static_cast<const Call*>(argument)->name == "desc") {
                std::vector<const Node*> inside;
                for (const NodePtr& arg : static_cast<const Call*>(argument)->args)
                    inside.push_back(arg.get());
                const std::vector<std::string> found = _names(inside, "arrange");
                if (found.empty()) throw NoPandasForm("desc() with no column has no pandas form");
                names.push_back(found.front());
                flags.push_back("False");
            } else {
                names.push_back(_names({argument}, "arrange").front());
                flags.push_back("True");
            }
        }
        // Missing values go last in both directions, as arrange() puts them even under desc(), and
        // the stable sort keeps tied rows in their earlier order.
        lines.push_back(rebind + ".sort_values(" + name_list(names) + ", ascending=[" +
                        joined(flags) + "], na_position='last', kind=\"stable\")" + kRenumbered);
    } else if (verb == "select") {
        std::vector<std::string> kept;
        std::vector<std::string> dropped;
        for (const Node* argument : own_arguments(step)) {
            if (argument->type == Node::Type::Unary &&
                static_cast<const Unary*>(argument)->op == "-") {
                for (std::string& name :
                     _names({static_cast<const Unary*>(argument)->operand.get()}, "select"))
                    dropped.push_back(std::move(name));
            } else {
                for (std::string& name : _names({argument}, "select"))
                    kept.push_back(std::move(name));
            }
        }
        if (dropped.empty()) {
            // The grouping columns the selection leaves out come first, as dplyr adds them.
            std::vector<std::string> names;
            // Grouped by g, select(x) gives df[['g', 'x']]. A key that the selection names itself
            // is not added here and keeps the place it was given.
            for (const std::string& key : grouped)
                if (std::find(kept.begin(), kept.end(), key) == kept.end()) names.push_back(key);
            // A repeated name is taken once; pandas would return the column twice for [['x',
            // 'x']].
            for (const std::string& name : kept)
                if (std::find(names.begin(), names.end(), name) == names.end())
                    names.push_back(name);
            lines.push_back(rebind + "[" + name_list(names) + "]");
        } else {
            // A grouping column is not dropped but moved to the front.
            std::vector<std::string> gone, moved;
            for (const std::string& name : dropped) {
                if (std::find(grouped.begin(), grouped.end(), name) == grouped.end())
                    gone.push_back(name);
                else if (std::find(moved.begin(), moved.end(), name) == moved.end())
                    moved.push_back(name);
            }
            if (!gone.empty()) lines.push_back(rebind + ".drop(columns=" + name_list(gone) + ")");
            if (!moved.empty()) {
                // The keys follow the grouping order, not the order written: grouped by g and h,
                // select(-h, -g) puts ['g', 'h'] first. The full column list is not known here, so
                // the text reads the rest from the frame when it runs.
                std::vector<std::string> in_order;
                for (const std::string& key : grouped)
                    if (std::find(moved.begin(), moved.end(), key) != moved.end())
                        in_order.push_back(key);
                lines.push_back(rebind + "[" + name_list(in_order) + " + [c for c in " + frame +
                                ".columns if c not in " + name_list(in_order) + "]]");
            }
        }
    } else if (verb == "rename") {
        std::vector<std::string> pairs;
        // R writes new = old while pandas maps old to new, so rename(b = a) gives {'a': 'b'}. The
        // grouping keys have to be renamed along, or a later groupby() would ask for a column that
        // is gone.
        for (const auto& [name, old] : step.named) {
            const std::string from = _names({old.get()}, "rename").front();
            pairs.push_back(text::python_str_repr(from) + ": " + text::python_str_repr(name));
            std::replace(grouped.begin(), grouped.end(), from, name);
            after_rename(dates, from, name);
        }
        lines.push_back(rebind + ".rename(columns={" + joined(pairs) + "})");
    } else if (verb == "count") {
        // A grouped pipeline counts by its grouping columns too, and stays grouped; with no
        // column at all the count is the number of rows.
        const std::vector<std::string> counted =
            counted_columns(grouped, _names(own_arguments(step), "count"));
        // Columns that are not counted by vanish from the result, and their dates with them.
        DateColumns kept;
        for (const std::string& name : counted)
            if (dates.count(name)) kept[name] = dates.at(name);
        dates = std::move(kept);
        if (counted.empty())
            lines.push_back(frame + " = pd.DataFrame({'n': [len(" + frame + ")]})");
        else
            lines.push_back(rebind + ".groupby(" + name_list(counted) +
                            ", dropna=False).size().reset_index(name=" +
                            text::python_str_repr(count_column_name(counted)) + ")");
    } else if (verb == "distinct") {
        // The columns named and the grouping columns, in the data's order, as dplyr keeps them.
        std::vector<std::string> names = _names(own_arguments(step), "distinct");
        // Plain distinct() compares whole rows, which hold the keys already, so the keys are added
        // only when columns are named.
        if (!names.empty())
            for (const std::string& key : grouped)
                if (std::find(names.begin(), names.end(), key) == names.end()) names.push_back(key);
        if (names.empty())
            lines.push_back(rebind + ".drop_duplicates()" + kRenumbered);
        else if (names.size() == 1)
            lines.push_back(rebind + "[" + name_list(names) + "].drop_duplicates()" + kRenumbered);
        else
            lines.push_back(rebind + ".loc[:, " + frame + ".columns.isin(" + name_list(names) +
                            ")].drop_duplicates()" + kRenumbered);
    } else if (verb == "left_join") {
        // args[0] is the incoming frame, so the frame to join is args[1]. It has to be a bare
        // name, as it is written into the text as a Python variable. dplyr can fall back on the
        // shared columns when by is left out; they are not known here.
        const Node* other = step.args.size() > 1 ? step.args[1].get() : nullptr;
        const Node* by = step.argument("by");
        if (!other || other->type != Node::Type::Name || !by)
            throw NoPandasForm("left_join() needs a frame and by = \"key\"");
        const Scalar* key =
            by->type == Node::Type::Const ? &static_cast<const Const*>(by)->value : nullptr;
        if (!key || std::holds_alternative<Missing>(*key))
            throw NoPandasForm("left_join() needs by as a plain string");
        std::string key_text;
        if (const std::string* text = std::get_if<std::string>(key))
            key_text = *text;
        else if (const bool* flag = std::get_if<bool>(key))
            key_text = *flag ? "True" : "False";
        else
            key_text = number_text(*key, "pandas");
        lines.push_back(rebind + ".merge(" + static_cast<const Name*>(other)->text + ", on=[\"" +
                        key_text + "\"], how=\"left\")" + kRenumbered);
    } else {
        throw NoPandasForm(verb + "() has no pandas form here");
    }
}

// A null target means the line is not an assignment, and the source variable itself is then
// rebound by each step.
std::vector<std::string> pipeline_lines(const Node& node, const std::string* target,
                                        const LineStart* start) {
    const auto [source, steps] = chain(node);
    if (source->type != Node::Type::Name)
        throw NoPandasForm("the pipeline has to start from a data frame");
    const std::string& source_name = static_cast<const Name*>(source)->text;
    std::vector<std::string> lines;
    // A bare frame name gives no statements, with or without a target.
    if (steps.empty()) return lines;
    // A result kept under another name is built on a copy, so the source stays as it was.
    std::string frame = source_name;
    // For top <- df %>% filter(x > 3) the first line is top = df.copy(), and the steps then read
    // and rebind top.
    if (target && *target != source_name) {
        lines.push_back(*target + " = " + source_name + ".copy()");
        frame = *target;
    }
    // Each pipeline starts ungrouped; no grouping is carried over from an earlier line.
    std::vector<std::string> grouped;
    // The dataset's dates are known when the pipeline starts from it.
    DateColumns dates;
    if (start && source_name == "df") dates = start->dates;
    for (const Call* step : steps) render_step(*step, frame, grouped, dates, lines);
    return lines;
}

}  // namespace

// Splits off the target of an assignment, which stays owned by the node, and renders the rest. A
// NoStataForm raised on the way is rethrown as NoPandasForm with its message kept, so the caller
// meets one type for both.
std::vector<std::string> pandas_lines(const Node& node, const LineStart* start) {
    try {
        if (node.type == Node::Type::Assign) {
            const auto& assign = static_cast<const Assign&>(node);
            return pipeline_lines(*assign.value, &assign.target, start);
        }
        return pipeline_lines(node, nullptr, start);
    } catch (const NoStataForm& refusal) {
        throw NoPandasForm(refusal.what());
    }
}

}  // namespace quobel::rlang
