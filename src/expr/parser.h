#pragma once
// The recursive-descent parser of command-language expressions, lowest precedence first:
// |, &, comparisons (one left-associative level), + -, * /, prefix - + !, ^ (right-
// associative, its exponent read at the prefix level), and the primary forms. Nesting deeper
// than MAX_NESTING (brackets, prefix operators, exponents) is refused with ExprError
// "expression nested too deeply", and so is a tree taller than MAX_HEIGHT: no expression
// can exhaust the stack.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expr/lexer.h"
#include "expr/node.h"

namespace quobel::expr {

inline constexpr size_t MAX_NESTING = 1000;
// Long chains of operators (a sum of many terms) build a tree as tall as the chain is long;
// evaluating and printing it recurse through every level, so the height is bounded too.
inline constexpr size_t MAX_HEIGHT = 10000;

class Parser {
  public:
    explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    // The whole expression; throws ExprError at the first fault.
    NodePtr parse();
    // Expressions written one after another, as `display "x = " x + 1` has them: each ends where
    // the next token cannot go on with it.
    std::vector<NodePtr> parse_sequence();

  private:
    const Token* peek() const;
    const Token* take();
    std::optional<std::string> accept_operator(std::initializer_list<std::string_view> choices);

    NodePtr parse_or();
    NodePtr parse_and();
    NodePtr parse_comparison();
    NodePtr parse_additive();
    NodePtr parse_multiplicative();
    NodePtr parse_unary();
    NodePtr parse_power();
    NodePtr parse_primary();
    NodePtr parse_name(const std::string& name);

    std::vector<Token> tokens_;
    size_t position_ = 0;
    // The height of the tree just built becomes one more than `below`; refused beyond
    // MAX_HEIGHT.
    void grown(size_t below);

    size_t depth_ = 0;   // how many prefix operators, brackets and exponents are open
    size_t height_ = 0;  // the height of the node the last parse step returned
};

// tokenize, then parse. Throws ExprError.
NodePtr parse_expression(std::string_view text);

}  // namespace quobel::expr
