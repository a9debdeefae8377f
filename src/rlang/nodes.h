#pragma once
// The parse tree of one R line. Nodes are plain records built by the parser; every node owns
// its children and nothing is shared.

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rlang/scalar.h"

namespace quobel::rlang {

struct Node {
    enum class Type { Const, Name, Call, Binary, Unary, Dollar, Assign };
    explicit Node(Type type) : type(type) {}
    virtual ~Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    const Type type;
    // The number of levels of the tree below and including this node (a leaf is 1); the
    // parser refuses trees that grow too tall, so walking one never exhausts the stack.
    int height = 1;
};

using NodePtr = std::unique_ptr<Node>;

// A number, a string, TRUE/T, FALSE/F, or NA/NULL (the missing marker). NULL reads as NA
// everywhere but where R gives it a meaning of its own: mutate(x = NULL) drops x.
struct Const : Node {
    explicit Const(Scalar value) : Node(Type::Const), value(std::move(value)) {}
    Scalar value;
    bool is_null = false;
};

struct Name : Node {
    explicit Name(std::string text) : Node(Type::Name), text(std::move(text)) {}
    std::string text;
};

// Named arguments in the order written; a name given twice appears twice.
using NamedNodes = std::vector<std::pair<std::string, NodePtr>>;

struct Call : Node {
    Call(std::string name, std::vector<NodePtr> args, NamedNodes named)
        : Node(Type::Call), name(std::move(name)), args(std::move(args)), named(std::move(named)) {
        for (const NodePtr& arg : this->args) height = std::max(height, arg->height + 1);
        for (const auto& entry : this->named) height = std::max(height, entry.second->height + 1);
    }
    // The named argument of that name (the last one given), or null.
    const Node* argument(std::string_view argument_name) const;

    std::string name;
    std::vector<NodePtr> args;
    NamedNodes named;
};

struct Binary : Node {
    Binary(std::string op, NodePtr left, NodePtr right)
        : Node(Type::Binary), op(std::move(op)), left(std::move(left)), right(std::move(right)) {
        height = std::max(this->left->height, this->right->height) + 1;
    }
    std::string op;  // "|", "||", "&", "&&", a comparison, "+", "-", "*", "/" or "^"
    NodePtr left;
    NodePtr right;
};

struct Unary : Node {
    Unary(std::string op, NodePtr operand)
        : Node(Type::Unary), op(std::move(op)), operand(std::move(operand)) {
        height = this->operand->height + 1;
    }
    std::string op;  // "!", "-" or "+"
    NodePtr operand;
};

// frame$column
struct Dollar : Node {
    Dollar(NodePtr frame, std::string column)
        : Node(Type::Dollar), frame(std::move(frame)), column(std::move(column)) {
        height = this->frame->height + 1;
    }
    NodePtr frame;
    std::string column;
};

// target <- value, target = value, value -> target
struct Assign : Node {
    Assign(std::string target, NodePtr value)
        : Node(Type::Assign), target(std::move(target)), value(std::move(value)) {
        height = this->value->height + 1;
    }
    std::string target;
    NodePtr value;
};

// A one-line picture of a tree, for tests and diagnostics: names bare, texts quoted, numbers
// as Python writes them (1 is an integer, 1.0 a floating value), TRUE, FALSE, NA, operators
// as (op left right) or (op operand), ($ frame column), (<- target value) and calls as
// f(arg, arg, name = value).
std::string dump(const Node& node);

// The node written back as R source, for messages that show the user a repaired line: names
// bare, texts in double quotes, operators with blanks around them and parentheses only where
// the reading needs them.
std::string source_text(const Node& node);

}  // namespace quobel::rlang
