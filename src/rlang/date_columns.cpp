/*
 * Follows dates through an expression tree without evaluating it, using a map from column name to
 * date unit. date_made tells whether the result is a date, while date_read tells whether a date is
 * used anywhere on the way; the difference of two date columns reads dates but makes none.
 * after_mutate and after_rename keep the map current, so they must be applied in the order of the
 * pipeline's steps.
 */
#include "rlang/date_columns.h"

namespace quobel::rlang {

namespace {

bool is_date_summary(const std::string& name) {
    return name == "min" || name == "max" || name == "median" || name == "mean";
}

}  // namespace

std::optional<DateUnit> date_made(const Node& node, const DateColumns& dates) {
    switch (node.type) {
        case Node::Type::Name: {
            const auto found = dates.find(static_cast<const Name&>(node).text);
            if (found == dates.end()) return std::nullopt;
            return found->second;
        }
        case Node::Type::Binary: {
            const auto& binary = static_cast<const Binary&>(node);
            if (binary.op != "+" && binary.op != "-") return std::nullopt;
            const std::optional<DateUnit> left = date_made(*binary.left, dates);
            const std::optional<DateUnit> right = date_made(*binary.right, dates);
            // A date on the left with a non-date on the right stays a date under both operators. A
            // date on the right counts only under "+", so 5 + d is a date, while 5 - d, d - d and
            // d + d are not.
            if (left && !right) return left;
            if (right && !left && binary.op == "+") return right;
            return std::nullopt;
        }
        case Node::Type::Call: {
            const auto& call = static_cast<const Call&>(node);
            // Named arguments are held apart and not counted, so min(d, na.rm = TRUE) qualifies.
            // The one argument must be a bare column name: min(d + 1) gives none.
            if (!is_date_summary(call.name) || call.args.size() != 1) return std::nullopt;
            if (call.args[0]->type != Node::Type::Name) return std::nullopt;
            return date_made(*call.args[0], dates);
        }
        default:
            return std::nullopt;
    }
}

// Searches depth first from left to right, positional arguments before named ones, and stops at
// the first hit. The name of a called function is not looked up.
std::optional<std::string> date_read(const Node& node, const DateColumns& dates) {
    switch (node.type) {
        case Node::Type::Name: {
            const std::string& name = static_cast<const Name&>(node).text;
            if (dates.count(name)) return name;
            return std::nullopt;
        }
        case Node::Type::Binary: {
            const auto& binary = static_cast<const Binary&>(node);
            if (auto found = date_read(*binary.left, dates)) return found;
            return date_read(*binary.right, dates);
        }
        case Node::Type::Unary:
            return date_read(*static_cast<const Unary&>(node).operand, dates);
        case Node::Type::Call: {
            const auto& call = static_cast<const Call&>(node);
            for (const NodePtr& arg : call.args)
                if (auto found = date_read(*arg, dates)) return found;
            for (const auto& entry : call.named)
                if (auto found = date_read(*entry.second, dates)) return found;
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

void after_mutate(DateColumns& dates, const std::string& name, const Node& expression) {
    // The unit is worked out before the map changes because the expression may read the column it
    // replaces, as in d = d + 1. A column overwritten with something else loses its entry.
    const std::optional<DateUnit> unit = date_made(expression, dates);
    if (unit)
        dates[name] = *unit;
    else
        dates.erase(name);
}

void after_rename(DateColumns& dates, const std::string& from, const std::string& to) {
    const auto found = dates.find(from);
    if (found == dates.end()) return;
    // Copied out first, since erasing the entry invalidates the iterator.
    const DateUnit unit = found->second;
    dates.erase(found);
    dates[to] = unit;
}

}  // namespace quobel::rlang
