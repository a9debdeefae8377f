#pragma once
// The constant, variable and operator nodes that make up most expression trees.

#include <optional>
#include <string>
#include <vector>

#include "expr/node.h"

namespace quobel::expr {

// A number literal, converted to the nearest double when built (too large: +infinity).
class Num : public Node {
  public:
    explicit Num(double value) : value_(value) {}
    // From the literal's text as the scanner gives it ("12", "2.5", ".5", "5.").
    static std::unique_ptr<Num> from_text(std::string_view text);

    double value() const { return value_; }
    std::string_view class_name() const override { return "Num"; }
    Value evaluate(const Environment& env) const override;
    using Node::to_python;
    std::string to_python(const RContext& context) const override;
    using Node::to_r;
    std::string to_r(const RContext& context) const override;
    bool is_r_literal() const override { return true; }

  private:
    double value_;
};

// A text literal: the characters between the double quotes, exactly as typed.
class Str : public Node {
  public:
    explicit Str(std::string value) : value_(std::move(value)) {}

    const std::string& value() const { return value_; }
    std::string_view class_name() const override { return "Str"; }
    Value evaluate(const Environment& env) const override;
    using Node::to_python;
    std::string to_python(const RContext& context) const override;
    using Node::to_r;
    std::string to_r(const RContext& context) const override;
    bool is_r_literal() const override { return true; }

  private:
    std::string value_;
};

// The missing value: `.` and `.a` to `.z` alike.
class Missing : public Node {
  public:
    std::string_view class_name() const override { return "Missing"; }
    Value evaluate(const Environment& env) const override;
    using Node::to_python;
    std::string to_python(const RContext& context) const override;
    using Node::to_r;
    std::string to_r(const RContext& context) const override;
};

// A bare name: a column, `_n`, `_N` or a named scalar.
class Var : public Node {
  public:
    explicit Var(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    std::string_view class_name() const override { return "Var"; }
    Value evaluate(const Environment& env) const override;
    using Node::to_python;
    std::string to_python(const RContext& context) const override;
    using Node::to_r;
    std::string to_r(const RContext& context) const override;
    std::vector<std::string> variables() const override;

  private:
    std::string name_;
};

// A prefix operator: "-", "+" or "!".
class Unary : public Node {
  public:
    Unary(std::string op, NodePtr operand) : op_(std::move(op)), operand_(std::move(operand)) {}

    const std::string& op() const { return op_; }
    const Node& operand() const { return *operand_; }
    std::string_view class_name() const override { return "Unary"; }
    Value evaluate(const Environment& env) const override;
    using Node::to_python;
    std::string to_python(const RContext& context) const override;
    using Node::to_r;
    std::string to_r(const RContext& context) const override;
    std::vector<std::string> variables() const override { return operand_->variables(); }
    bool needs_r_missing_helper() const override;

  private:
    std::string op_;
    NodePtr operand_;
};

// An infix operator: | & == != > >= < <= + - * / ^
class Binary : public Node {
  public:
    Binary(std::string op, NodePtr left, NodePtr right)
        : op_(std::move(op)), left_(std::move(left)), right_(std::move(right)) {}

    const std::string& op() const { return op_; }
    const Node& left() const { return *left_; }
    const Node& right() const { return *right_; }
    std::string_view class_name() const override { return "Binary"; }
    Value evaluate(const Environment& env) const override;
    using Node::to_python;
    std::string to_python(const RContext& context) const override;
    using Node::to_r;
    std::string to_r(const RContext& context) const override;
    std::vector<std::string> variables() const override;
    bool needs_r_missing_helper() const override;

  private:
    std::string op_;
    NodePtr left_;
    NodePtr right_;
};

bool is_comparison(std::string_view op);  // == != > >= < <=
bool is_logical(std::string_view op);     // & |

// Whether a node's value is text, as its R text must know ("+" joins texts with paste0): true
// for a text literal, a text variable (from the context's dataset) and the text functions;
// nothing when it cannot tell (a name that is no variable, a function it does not know).
// Without a dataset in the context every variable counts as a number.
std::optional<bool> holds_text(const Node& node, const RContext& context);

// The R text of a node read as true or false: its own text when that is TRUE or FALSE on every
// row (comparisons, missing(), inlist(), inrange(), and !, & and | over them), otherwise a
// test that it is not zero, a missing value counting as true as the command language reads it.
std::string r_truth(const Node& node, const RContext& context);

// Whether a node's pandas text is already true/false values: a comparison, a logical
// operator, or a function that answers true or false (missing, inlist, inrange).
bool gives_truth_values(const Node& node);

}  // namespace quobel::expr
