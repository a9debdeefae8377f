// R expressions and conditions as pandas text over a frame variable.
#include <set>

#include "rlang/rtranslate.h"
#include "text/pystring.h"

namespace quobel::rlang {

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

std::optional<std::string_view> numpy_name(std::string_view name) {
    for (const NamePair& pair : PANDAS_FUNCTIONS)
        if (pair.r == name) return pair.other;
    return std::nullopt;
}

std::string pandas_operator(const std::string& op) {
    if (op == "&&") return "&";
    if (op == "||") return "|";
    if (op == "^") return "**";
    return op;
}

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

std::string expression(const Node& node, const std::string& frame) {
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
            const std::string operand = expression(*unary.operand, frame);
            if (unary.op == "!") return "~(" + operand + ")";
            return unary.op + operand;
        }
        case Node::Type::Binary: {
            const auto& binary = static_cast<const Binary&>(node);
            const std::string left = pandas_operand(*binary.left, frame, expression);
            const std::string right = pandas_operand(*binary.right, frame, expression);
            return "(" + left + " " + pandas_operator(binary.op) + " " + right + ")";
        }
        case Node::Type::Call: {
            const auto& call = static_cast<const Call&>(node);
            if (const Node* base = log_base(node))
                return "np.log(" + expression(*call.args[0], frame) + ") / np.log(" +
                       expression(*base, frame) + ")";
            if (const auto numpy = numpy_name(call.name)) {
                std::string joined;
                for (size_t i = 0; i < call.args.size(); ++i)
                    joined += (i ? ", " : "") + expression(*call.args[i], frame);
                return std::string(*numpy) + "(" + joined + ")";
            }
            const std::optional<SummaryCall> summary = _summary_call(node);
            if (!summary) throw NoPandasForm(call.name + "() has no pandas form here");
            if (!summary->column) return "len(" + frame + ")";
            return frame + "[\"" + *summary->column + "\"]." + method_of(summary->statistic) + "()";
        }
        default:
            throw NoPandasForm("this expression has no pandas form");
    }
}

}  // namespace

std::string pandas_operand(const Node& node, const std::string& frame,
                           std::string (*render)(const Node&, const std::string&)) {
    const std::string text = render(node, frame);
    return log_base(node) ? "(" + text + ")" : text;
}

std::string pandas_expression(const Node& node, const std::string& frame) {
    try {
        return expression(node, frame);
    } catch (const NoStataForm& refusal) {
        throw NoPandasForm(refusal.what());
    }
}

std::string _pandas_guards(const Node& node, const std::string& frame) {
    const std::vector<std::string> names = variables(node);
    const std::set<std::string> sorted(names.begin(), names.end());
    std::string guards;
    for (const std::string& name : sorted) guards += " & " + frame + "[\"" + name + "\"].notna()";
    return guards;
}

std::string pandas_definitely_true(const Node& node, const std::string& frame) {
    if (binary_with(node, "&", "&&")) {
        const auto& binary = static_cast<const Binary&>(node);
        return pandas_definitely_true(*binary.left, frame) + " & " +
               pandas_definitely_true(*binary.right, frame);
    }
    if (binary_with(node, "|", "||")) {
        const auto& binary = static_cast<const Binary&>(node);
        return "(" + pandas_definitely_true(*binary.left, frame) + " | " +
               pandas_definitely_true(*binary.right, frame) + ")";
    }
    if (is_not(node))
        return pandas_definitely_false(*static_cast<const Unary&>(node).operand, frame);
    return "(" + pandas_expression(node, frame) + _pandas_guards(node, frame) + ")";
}

std::string pandas_definitely_false(const Node& node, const std::string& frame) {
    if (binary_with(node, "&", "&&")) {
        const auto& binary = static_cast<const Binary&>(node);
        return "(" + pandas_definitely_false(*binary.left, frame) + " | " +
               pandas_definitely_false(*binary.right, frame) + ")";
    }
    if (binary_with(node, "|", "||")) {
        const auto& binary = static_cast<const Binary&>(node);
        return pandas_definitely_false(*binary.left, frame) + " & " +
               pandas_definitely_false(*binary.right, frame);
    }
    if (is_not(node))
        return pandas_definitely_true(*static_cast<const Unary&>(node).operand, frame);
    return "(~(" + pandas_expression(node, frame) + ")" + _pandas_guards(node, frame) + ")";
}

}  // namespace quobel::rlang
