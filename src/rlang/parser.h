#pragma once
// Recursive descent over the tokens of one R line: one method per binding level, a look at
// the current token only (one further for named arguments), no backtracking. The first error
// ends the parse with an RError naming the token at fault.

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "rlang/nodes.h"
#include "rlang/tokenizer.h"

namespace quobel::rlang {

// The binary operator groups, loosest first; the index is the level of Parser::binary.
inline const std::array<std::vector<std::string_view>, 5> LEVELS = {{
    {"|", "||"},
    {"&", "&&"},
    {"==", "!=", "<", ">", "<=", ">="},
    {"+", "-"},
    {"*", "/"},
}};

// How deep a line may nest (parentheses, calls, prefix operators, pipeline steps) before it is
// refused with "this line nests too deeply".
inline constexpr int MAX_NESTING = 200;

class Parser {
  public:
    explicit Parser(std::vector<Token> tokens);

    // Reads the whole line and returns the root node.
    NodePtr parse();

    const Token& look() const;
    Token take();
    // TRUE, T, FALSE, F, NA and NULL as constants; null for any other word.
    static NodePtr word_constant(std::string_view word);
    Token take(std::string_view text);
    // The token after `op` ("->" or "$"), which has to name something: at the end of the line,
    // an RError "the line ends after <op>: <what>".
    Token take_name_after(std::string_view op, std::string_view what);
    bool is_op(std::initializer_list<std::string_view> texts) const;

    NodePtr assignment();
    NodePtr pipeline();
    NodePtr binary(size_t level);
    NodePtr unary();
    NodePtr power();
    NodePtr primary();
    NodePtr after(NodePtr node);
    NodePtr call(std::string name);

    std::vector<Token> tokens;
    size_t at = 0;

  private:
    // Counts one level of nesting for as long as it lives.
    class Nesting {
      public:
        explicit Nesting(Parser& parser);
        ~Nesting() { --parser_.depth_; }

      private:
        Parser& parser_;
    };
    NodePtr checked(NodePtr node) const;
    // Refusals of everyday R the grammar has no rule for, naming it and the form that works:
    // indexing with [ ], and a quoted name before = inside a call.
    void refuse_indexing() const;
    [[noreturn]] void refuse_quoted_name(const std::string& function) const;

    int depth_ = 0;
};

// Tokenizes and parses one line.
NodePtr parse(std::string_view source);

}  // namespace quobel::rlang
