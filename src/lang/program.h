#pragma once
// Do-file programs: the statement tree a do-file parses into, the parser itself, the console's
// brace test, and the number lists of loops. The session's interpreter walks the tree.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"

namespace quobel::program {

class Statement;
class ForEach;
class PythonBlock;
using Statements = std::vector<std::unique_ptr<Statement>>;

// What the statements call back into while they run; the session's interpreter implements it.
class Runner {
  public:
    virtual ~Runner() = default;
    // Runs one command line; throws ProgramError (reported) when the command fails.
    virtual void run_one(const std::string& text, int line_number) = 0;
    virtual std::vector<std::string> items_for(const ForEach& loop) = 0;
    virtual std::vector<double> numbers_for(const std::string& spec) = 0;
    virtual bool condition_holds(const std::string& condition) = 0;
    virtual void set_local(const std::string& name, const std::string& value) = 0;
    virtual void run_python_block(const PythonBlock& block) = 0;
    void run_body(const Statements& statements);
};

// The most rounds one execution of a while loop may run.
inline constexpr long MAX_ITERATIONS = 1000000;

class Statement {
  public:
    explicit Statement(int line_number) : line_number(line_number) {}
    virtual ~Statement() = default;
    virtual void execute(Runner& runner) const = 0;
    // The debugging text form; empty for kinds that have none.
    virtual std::string text_form() const { return {}; }

    int line_number;
};

class Simple : public Statement {
  public:
    Simple(std::string text, int line_number) : Statement(line_number), text(std::move(text)) {}
    void execute(Runner& runner) const override;
    std::string text_form() const override;

    std::string text;
};

class PythonBlock : public Statement {
  public:
    PythonBlock(std::string source, int line_number)
        : Statement(line_number), source(std::move(source)) {}
    void execute(Runner& runner) const override;
    std::string text_form() const override;

    std::string source;
};

class ForEach : public Statement {
  public:
    ForEach(std::string name, std::string kind, std::string source, Statements body,
            int line_number)
        : Statement(line_number),
          name(std::move(name)),
          kind(std::move(kind)),
          source(std::move(source)),
          body(std::move(body)) {}
    void execute(Runner& runner) const override;
    std::string text_form() const override;

    std::string name;
    std::string kind;  // "in", "varlist", "numlist", "local", "global" or "newlist"
    std::string source;
    Statements body;
};

class ForValues : public Statement {
  public:
    ForValues(std::string name, std::string spec, Statements body, int line_number)
        : Statement(line_number),
          name(std::move(name)),
          spec(std::move(spec)),
          body(std::move(body)) {}
    void execute(Runner& runner) const override;
    std::string text_form() const override;

    std::string name;
    std::string spec;
    Statements body;
};

class While : public Statement {
  public:
    While(std::string condition, Statements body, int line_number)
        : Statement(line_number), condition(std::move(condition)), body(std::move(body)) {}
    void execute(Runner& runner) const override;

    std::string condition;
    Statements body;
};

class If : public Statement {
  public:
    If(std::string condition, Statements body, std::optional<Statements> otherwise, int line_number)
        : Statement(line_number),
          condition(std::move(condition)),
          body(std::move(body)),
          otherwise(std::move(otherwise)) {}
    void execute(Runner& runner) const override;

    std::string condition;
    Statements body;
    std::optional<Statements> otherwise;
};

// How deeply blocks may nest; a deeper block is refused with "blocks nested too deeply".
inline constexpr size_t MAX_BLOCK_NESTING = 1000;

// Parses a whole do-file into its top-level statements; throws ProgramError. A UTF-8
// byte-order mark at the start is dropped.
Statements parse(std::string_view script);

// True when the console's pending text still has braces open.
bool needs_more_lines(std::string_view text);

// A line trimmed, empty when it begins with *, otherwise cut at the first // outside quotes.
std::string strip_comment(std::string_view text);

// The numbers of a number list ("1/5", "1(2)9", "2 4 6").
std::vector<double> expand_numlist(std::string_view text);

// The text a loop puts into its macro: whole digits, otherwise %.10g.
std::string number_text(double value);

// A text in single quotes, or in double quotes when it holds a single quote and no double
// quote, with backslash escapes.
std::string quoted(std::string_view text);

}  // namespace quobel::program
