#include "rlang/nodes.h"

#include "rlang/tokenizer.h"
#include "text/number_text.h"

namespace quobel::rlang {

const Node* Call::argument(std::string_view argument_name) const {
    for (const auto& [name, node] : named) {
        if (name == argument_name) return node.get();
    }
    return nullptr;
}

namespace {

std::string dump_scalar(const Scalar& value) {
    struct Visitor {
        std::string operator()(const Missing&) const { return "NA"; }
        std::string operator()(bool b) const { return b ? "TRUE" : "FALSE"; }
        std::string operator()(int64_t i) const { return text::python_repr(i); }
        std::string operator()(double d) const { return text::python_repr(d); }
        std::string operator()(const std::string& s) const { return quoted(s); }
    };
    return std::visit(Visitor{}, value);
}

}  // namespace

std::string dump(const Node& node) {
    switch (node.type) {
        case Node::Type::Const:
            return dump_scalar(static_cast<const Const&>(node).value);
        case Node::Type::Name:
            return static_cast<const Name&>(node).text;
        case Node::Type::Binary: {
            const auto& b = static_cast<const Binary&>(node);
            return "(" + b.op + " " + dump(*b.left) + " " + dump(*b.right) + ")";
        }
        case Node::Type::Unary: {
            const auto& u = static_cast<const Unary&>(node);
            return "(" + u.op + " " + dump(*u.operand) + ")";
        }
        case Node::Type::Dollar: {
            const auto& d = static_cast<const Dollar&>(node);
            return "($ " + dump(*d.frame) + " " + quoted(d.column) + ")";
        }
        case Node::Type::Assign: {
            const auto& a = static_cast<const Assign&>(node);
            return "(<- " + quoted(a.target) + " " + dump(*a.value) + ")";
        }
        case Node::Type::Call: {
            const auto& c = static_cast<const Call&>(node);
            std::string out = c.name + "(";
            bool first = true;
            const auto separate = [&] {
                if (!first) out += ", ";
                first = false;
            };
            for (const NodePtr& arg : c.args) {
                separate();
                out += dump(*arg);
            }
            for (const auto& [name, value] : c.named) {
                separate();
                out += name + " = " + dump(*value);
            }
            return out + ")";
        }
    }
    return "?";
}

}  // namespace quobel::rlang
