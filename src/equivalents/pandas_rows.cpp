/*
 * Builds the pieces of pandas text that depend on a command's row selection and weight. The mask
 * is only named here, so the printed lines must define it before any line that uses "df[mask]".
 */
#include "equivalents/pandas_rows.h"

#include "expr/nodes.h"
#include "expr/parser.h"
#include "lang/command.h"

namespace quobel::equivalents {

namespace {

// An `if` that is present but empty selects nothing, so it counts as no condition.
bool selects_rows(const Command& command) {
    return (command.if_exp && !command.if_exp->empty()) || command.in_range.has_value();
}

}  // namespace

std::string selected_frame(const Command& command) {
    return selects_rows(command) ? "df[mask]" : "df";
}

std::string weight_column(const Command& command) {
    if (!command.weight_exp) return "";
    const expr::NodePtr weight = expr::parse_expression(*command.weight_exp);
    const std::string python = weight->to_python();
    // A bare column is already a Series. Anything else is wrapped with df's index, so that even a
    // constant weight such as 2 has one value per row and can be cut with "[mask]".
    if (dynamic_cast<const expr::Var*>(weight.get()) && python.starts_with("df[")) return python;
    return "pd.Series(" + python + ", index=df.index, dtype=float)";
}

std::string selected_weight(const Command& command) {
    const std::string weight = weight_column(command);
    if (weight.empty() || !selects_rows(command)) return weight;
    return weight + "[mask]";
}

std::string no_pandas_form(std::string_view what) {
    return "# no pandas form for " + std::string(what);
}

}  // namespace quobel::equivalents
