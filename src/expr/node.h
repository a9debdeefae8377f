#pragma once
// The expression tree. A tree is built once by the parser and never changed; it can be
// evaluated against any environment, and printed as pandas and as R code, any number of times.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "expr/environment.h"
#include "expr/value.h"

namespace quobel::expr {

// What the printed pandas and R of an expression know of the data they will run on: which
// variables hold text, which hold dates (printed as the command language's numbers), and the
// time-series settings the dataset carries. Without a dataset every variable counts as a
// number, as the text of a lone expression has always read.
struct RContext {
    const Frame* data = nullptr;
};

class Node {
  public:
    virtual ~Node() = default;

    // The class name of the node ("Num", "Binary", ...), used in messages.
    virtual std::string_view class_name() const = 0;
    // The value against `env`: a column lined up with env.df()'s rows, or a scalar.
    // Evaluation works on whole columns and never changes the environment or the dataset.
    virtual Value evaluate(const Environment& env) const = 0;
    // Pandas code computing the same value over a data frame named `df`; the context says
    // which variables hold dates and how the time-series operators find other periods.
    std::string to_python() const { return to_python(RContext{}); }
    virtual std::string to_python(const RContext& context) const = 0;
    // R code in dplyr style (bare names, backquoted where R would not read them bare) that
    // gives the command's values, missing values included. Throws NoRForm "<class> has no R
    // form" unless the node has one, and NoRForm with the reason where the R would give other
    // values than the command. The context says which variables hold text.
    std::string to_r() const { return to_r(RContext{}); }
    virtual std::string to_r(const RContext& context) const;
    // Every variable name the expression mentions, left to right, repeats kept.
    virtual std::vector<std::string> variables() const { return {}; }
    // True when the R text needs stata_missing() defined in front of it.
    virtual bool needs_r_missing_helper() const { return false; }
    // True for a constant that can never be missing (number and text literals).
    virtual bool is_r_literal() const { return false; }
};

using NodePtr = std::unique_ptr<Node>;

}  // namespace quobel::expr
