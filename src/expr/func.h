#pragma once
// A function call: name(arg, ...). The stored-result functions r(), e() and s() read the
// session's stored results; every other name goes to the built-in function table.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "expr/node.h"

namespace quobel::expr {

// The stored-result functions: the classes of stored results they read.
inline constexpr std::array<std::string_view, 3> RESULT_CLASSES = {"r", "e", "s"};

class Func : public Node {
  public:
    Func(std::string name, std::vector<NodePtr> args)
        : name_(std::move(name)), args_(std::move(args)) {}

    const std::string& name() const { return name_; }  // as written
    const std::vector<NodePtr>& args() const { return args_; }
    // r, e or s exactly (case matters): the call names a stored result.
    bool is_stored_result() const;

    std::string_view class_name() const override { return "Func"; }
    std::vector<std::string> variables() const override;

    // A stored result: the value as stored, read without evaluating the argument. Other
    // calls: the arguments evaluated left to right, then the function table (functions.h).
    Value evaluate(const Environment& env) const override;
    // The pandas text (the spreadsheet aggregates write their own), and the R text, which
    // throws NoRForm for functions without one.
    using Node::to_python;
    std::string to_python(const RContext& context) const override;
    using Node::to_r;
    std::string to_r(const RContext& context) const override;
    // True when an argument's R text needs stata_missing().
    bool needs_r_missing_helper() const override;

  private:
    // Throws ExprError "r() takes the name of a stored result" or "r(x) is not set; ...".
    Value stored_result(const Environment& env) const;

    std::string name_;
    std::vector<NodePtr> args_;
};

}  // namespace quobel::expr
