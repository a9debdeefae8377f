#pragma once
// A subscript: name[index], the value of a column at a 1-based row position.

#include <cstdint>
#include <optional>
#include <string>

#include "expr/node.h"

namespace quobel::expr {

class Subscript : public Node {
  public:
    Subscript(std::string name, NodePtr index) : name_(std::move(name)), index_(std::move(index)) {}

    const std::string& name() const { return name_; }
    const Node& index() const { return *index_; }

    std::string_view class_name() const override { return "Subscript"; }
    // The name (also `_n` or `_N`), then the index's variables.
    std::vector<std::string> variables() const override;

    // The offset when the index is the row counter, or the row counter plus or minus a whole
    // number: (k, '-') for _n-k and for _n itself (k = 0), (k, '+') for _n+k. Empty for any
    // other index, a fractional offset included.
    struct Shift {
        int64_t k;
        char sign;
    };
    std::optional<Shift> shift() const;

    // The value at 1-based position floor(index) for an index from 1 to just below N + 1;
    // missing for any other position (a missing one included). One value for a single index,
    // otherwise one per row. Throws ExprError "NAME cannot be subscripted" when the name
    // stands for a single value.
    Value evaluate(const Environment& env) const override;
    using Node::to_python;
    std::string to_python(const RContext& context) const override;
    using Node::to_r;
    std::string to_r(const RContext& context) const override;
    bool needs_r_missing_helper() const override;

  private:
    std::string name_;
    NodePtr index_;
};

}  // namespace quobel::expr
