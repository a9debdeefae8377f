// R expressions and conditions as pandas text over a frame variable.
#include <set>

#include "rlang/date_columns.h"
#include "rlang/rtranslate.h"
#include "text/pystring.h"

namespace quobel::rlang {

// R names and their numpy counterparts, matched on the whole name. "log" stands here for the
// one-argument form; expression() deals with a base before it looks in this table.
const std::array<NamePair, 7> PANDAS_FUNCTIONS = {{
    {"log", "np.log"},
    {"log10", "np.log10"},
    {"exp", "np.exp"},
    {"sqrt", "np.sqrt"},
    {"abs", "np.abs"},
    {"floor", "np.floor"},
    {"ceiling", "np.ceil"},
}};

namespace {

// The view returned points into the constant table, so it outlives the call.
std::optional<std::string_view> numpy_name(std::string_view name) {
    for (const NamePair& pair : PANDAS_FUNCTIONS)
        if (pair.r == name) return pair.other;
    return std::nullopt;
}

// Python's "and" and "or" refuse whole columns, so the double forms become the element-wise & and
// |. Operators not listed are spelled alike and pass through.
std::string pandas_operator(const std::string& op) {
    if (op == "&&") return "&";
    if (op == "||") return "|";
    if (op == "^") return "**";
    return op;
}

// pandas_lines.cpp has its own copy for the statistics it writes itself; the two have to agree, or
// sd() would differ between summarise() and filter().
std::string method_of(const std::string& statistic) {
    return statistic == "sd" ? "std" : statistic;
}

bool binary_with(const Node& node, std::string_view a, std::string_view b) {
    return node.type == Node::Type::Binary &&
           (static_cast<const Binary&>(node).op == a || static_cast<const Binary&>(node).op == b);
}

bool is_not(const Node& node) {
    return node.type == Node::Type::Unary && static_cast<const Unary&>(node).op == "!";
}

// Accepts literals only. The parser reads -5 as a sign applied to 5, so it is not a constant here.
bool is_constant_of(const Node& node, bool (*kind)(const Scalar&)) {
    return node.type == Node::Type::Const && kind(static_cast<const Const&>(node).value);
}

bool is_text_scalar(const Scalar& value) {
    return std::holds_alternative<std::string>(value) || std::holds_alternative<Missing>(value);
}

// TRUE and FALSE do not count as numbers.
bool is_number_scalar(const Scalar& value) {
    return std::holds_alternative<int64_t>(value) || std::holds_alternative<double>(value);
}

bool is_comparison(const std::string& op) {
    return op == "==" || op == "!=" || op == "<" || op == ">" || op == "<=" || op == ">=";
}

std::string expression(const Node& node, const std::string& frame, const DateColumns* dates);

// An operation with a date on one side, in the forms whose answer pandas gives as R mode does:
// a date compared with a date or with a text that reads as one, a date plus or minus a number
// of days (seconds for a date-time), and the difference of two dates in days.
std::string date_operation(const Binary& binary, const std::string& frame, const DateColumns& dates,
                           std::optional<DateUnit> left_date, std::optional<DateUnit> right_date) {
    // Operands go back through expression() with the same date record, so dates nested deeper are
    // checked as well.
    const auto side = [&](const Node& node) {
        return pandas_operand(node, frame, expression, &dates);
    };
    // At least one of the two units has to be set, as the caller makes sure; reading an empty one
    // would be undefined.
    const DateUnit unit = left_date ? *left_date : *right_date;
    if (is_comparison(binary.op)) {
        const Node& other = left_date ? *binary.right : *binary.left;
        // With a date on one side only, the other side has to be a literal text, which pandas
        // reads as a date itself. A column or a calculation there is refused too.
        if (!(left_date && right_date) && !is_constant_of(other, is_text_scalar))
            throw NoPandasForm("R mode compares a date with a number as its " +
                               std::string(unit == DateUnit::Days ? "days" : "seconds") +
                               " since 1970, which pandas does not");
        return "(" + side(*binary.left) + " " + binary.op + " " + side(*binary.right) + ")";
    }
    if (binary.op == "-" && left_date && right_date) {
        if (*left_date != DateUnit::Days || *right_date != DateUnit::Days)
            throw NoPandasForm("the difference of two date-times has no pandas form here");
        // Subtracting dates gives a span of time in pandas; dividing by one day makes it a number,
        // so dates two days apart give 2.0.
        return "((" + side(*binary.left) + " - " + side(*binary.right) +
               ") / pd.Timedelta(days=1))";
    }
    // Lets through date + n, n + date and date - n. Two dates added, or a date taken from a
    // number, fall to the refusal at the end.
    if ((binary.op == "+" || binary.op == "-") && !(left_date && right_date) &&
        (left_date || binary.op == "+")) {
        const Node& date = left_date ? *binary.left : *binary.right;
        const Node& offset = left_date ? *binary.right : *binary.left;
        const std::string word = unit == DateUnit::Days ? "days" : "seconds";
        // A literal gives one fixed shift: d - 3 becomes (df["d"] - pd.Timedelta(days=3)).
        // Anything else, such as a column n, may differ by row and goes through
        // pd.to_timedelta(df["n"], unit="D").
        const std::string shift =
            is_constant_of(offset, is_number_scalar)
                ? "pd.Timedelta(" + word + "=" + expression(offset, frame, &dates) + ")"
                : "pd.to_timedelta(" + expression(offset, frame, &dates) + ", unit=\"" +
                      (unit == DateUnit::Days ? "D" : "s") + "\")";
        return "(" + side(date) + " " + binary.op + " " + shift + ")";
    }
    throw NoPandasForm("a date in " + binary.op + " has no pandas form here");
}

// Renders a node by recursion, taking every bare name as a column of the frame. Pandas' own
// treatment of missing values shows through in comparisons; callers that need R's NA add the
// guards of pandas_definitely_true() and pandas_definitely_false().
std::string expression(const Node& node, const std::string& frame, const DateColumns* dates) {
    switch (node.type) {
        case Node::Type::Const: {
            const Scalar& value = static_cast<const Const&>(node).value;
            if (std::holds_alternative<Missing>(value)) return "np.nan";
            if (const bool* flag = std::get_if<bool>(&value)) return *flag ? "True" : "False";
            if (const std::string* text = std::get_if<std::string>(&value))
                return text::python_str_repr(*text);
            return number_text(value, "pandas");
        }
        case Node::Type::Name:
            return frame + "[\"" + static_cast<const Name&>(node).text + "\"]";
        case Node::Type::Unary: {
            const auto& unary = static_cast<const Unary&>(node);
            if (dates && date_made(*unary.operand, *dates))
                throw NoPandasForm("a date after " + unary.op + " has no pandas form here");
            const std::string operand = expression(*unary.operand, frame, dates);
            if (unary.op == "!") return "~(" + operand + ")";
            return unary.op + operand;
        }
        case Node::Type::Binary: {
            const auto& binary = static_cast<const Binary&>(node);
            // Has to come before the ordinary rendering, which would write date arithmetic with
            // plain numbers that pandas does not accept.
            if (dates) {
                const std::optional<DateUnit> left_date = date_made(*binary.left, *dates);
                const std::optional<DateUnit> right_date = date_made(*binary.right, *dates);
                if (left_date || right_date)
                    return date_operation(binary, frame, *dates, left_date, right_date);
            }
            const std::string left = pandas_operand(*binary.left, frame, expression, dates);
            const std::string right = pandas_operand(*binary.right, frame, expression, dates);
            return "(" + left + " " + pandas_operator(binary.op) + " " + right + ")";
        }
        case Node::Type::Call: {
            const auto& call = static_cast<const Call&>(node);
            // The four statistics named here give a date back, so they may read a date column;
            // other calls may not.
            if (dates && call.name != "min" && call.name != "max" && call.name != "median" &&
                call.name != "mean")
                if (const std::optional<std::string> date = date_read(node, *dates))
                    throw NoPandasForm(call.name + "() of the date " + *date +
                                       " has no pandas form here");
            // np.log takes no base, so log(x, 2) becomes np.log(df["x"]) / np.log(2). Tested
            // before the table, where the base would end up as a second argument of np.log.
            if (const Node* base = log_base(node))
                return "np.log(" + expression(*call.args[0], frame, dates) + ") / np.log(" +
                       expression(*base, frame, dates) + ")";
            if (const auto numpy = numpy_name(call.name)) {
                std::string joined;
                for (size_t i = 0; i < call.args.size(); ++i)
                    joined += (i ? ", " : "") + expression(*call.args[i], frame, dates);
                return std::string(*numpy) + "(" + joined + ")";
            }
            const std::optional<SummaryCall> summary = _summary_call(node);
            if (!summary) throw NoPandasForm(call.name + "() has no pandas form here");
            // A summary without a column is the number of rows.
            if (!summary->column) return "len(" + frame + ")";
            return frame + "[\"" + *summary->column + "\"]." + method_of(summary->statistic) + "()";
        }
        default:
            throw NoPandasForm("this expression has no pandas form");
    }
}

}  // namespace

// A log with a base is a bare quotient and needs brackets as an operand: 1 / log(x, 2) would
// otherwise divide by np.log(x) and then again by np.log(2). The renderer is passed in so that
// expression() and pandas_value() share this rule.
std::string pandas_operand(const Node& node, const std::string& frame, PandasRender render,
                           const DateColumns* dates) {
    const std::string text = render(node, frame, dates);
    return log_base(node) ? "(" + text + ")" : text;
}

std::string pandas_expression(const Node& node, const std::string& frame,
                              const DateColumns* dates) {
    try {
        return expression(node, frame, dates);
    } catch (const NoStataForm& refusal) {
        throw NoPandasForm(refusal.what());
    }
}

// The set removes repeats and sorts the names, so the text does not depend on the order of
// reading: y > x + y gives & df["x"].notna() & df["y"].notna(). With no column the result is
// empty.
std::string _pandas_guards(const Node& node, const std::string& frame) {
    const std::vector<std::string> names = variables(node);
    const std::set<std::string> sorted(names.begin(), names.end());
    std::string guards;
    for (const std::string& name : sorted) guards += " & " + frame + "[\"" + name + "\"].notna()";
    return guards;
}

// Text that holds on the rows where R's answer is TRUE, leaving out both FALSE and NA. It works
// with pandas_definitely_false() by mutual recursion, "!" switching from one to the other.
std::string pandas_definitely_true(const Node& node, const std::string& frame,
                                   const DateColumns* dates) {
    if (binary_with(node, "&", "&&")) {
        const auto& binary = static_cast<const Binary&>(node);
        // Needs no brackets of its own, because & binds tighter than | in Python.
        return pandas_definitely_true(*binary.left, frame, dates) + " & " +
               pandas_definitely_true(*binary.right, frame, dates);
    }
    if (binary_with(node, "|", "||")) {
        const auto& binary = static_cast<const Binary&>(node);
        // One true side is enough even if the other is NA, as TRUE | NA is TRUE in R; so each side
        // carries its own guards.
        return "(" + pandas_definitely_true(*binary.left, frame, dates) + " | " +
               pandas_definitely_true(*binary.right, frame, dates) + ")";
    }
    if (is_not(node))
        return pandas_definitely_false(*static_cast<const Unary&>(node).operand, frame, dates);
    // The guards matter most for !=, which pandas answers with True for a missing value.
    return "(" + pandas_expression(node, frame, dates) + _pandas_guards(node, frame) + ")";
}

// The mirror image: "&" is false once either side is, since FALSE & NA is FALSE, and "|" only when
// both are.
std::string pandas_definitely_false(const Node& node, const std::string& frame,
                                    const DateColumns* dates) {
    if (binary_with(node, "&", "&&")) {
        const auto& binary = static_cast<const Binary&>(node);
        return "(" + pandas_definitely_false(*binary.left, frame, dates) + " | " +
               pandas_definitely_false(*binary.right, frame, dates) + ")";
    }
    if (binary_with(node, "|", "||")) {
        const auto& binary = static_cast<const Binary&>(node);
        return pandas_definitely_false(*binary.left, frame, dates) + " & " +
               pandas_definitely_false(*binary.right, frame, dates);
    }
    if (is_not(node))
        return pandas_definitely_true(*static_cast<const Unary&>(node).operand, frame, dates);
    // For a missing x, x > 3 is False in pandas and ~ makes it True; the guard turns it back to
    // False. Such a row is then neither definitely true nor definitely false, which is how
    // pandas_value() finds NA.
    return "(~(" + pandas_expression(node, frame, dates) + ")" + _pandas_guards(node, frame) + ")";
}

}  // namespace quobel::rlang
