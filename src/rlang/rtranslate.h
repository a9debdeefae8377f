#pragma once
// The other direction of R mode: one parsed R line written as the Stata commands or the pandas
// statements that do the same thing. Everything here reads only the parse tree; whatever has
// no rendering that is sure to answer the same question is refused with a one-line reason.
//
// R's missing-value rule is made explicit: filter() drops a row whose condition is NA, so a
// condition is written as the rows where it is definitely TRUE, each leaf guarded against
// missing values in the columns it reads.

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "rlang/date_columns.h"
#include "rlang/nodes.h"

namespace quobel::rlang {

// This R has no Stata form we are sure enough of to print.
class NoStataForm : public Error {
  public:
    explicit NoStataForm(const std::string& message) : Error(message) {}
    const char* type_name() const noexcept override { return "NoStataForm"; }
};

// This R has no pandas form we are sure enough of to print.
class NoPandasForm : public Error {
  public:
    explicit NoPandasForm(const std::string& message) : Error(message) {}
    const char* type_name() const noexcept override { return "NoPandasForm"; }
};

struct NamePair {
    std::string_view r;
    std::string_view other;
};

// R functions written as a call of a Stata function, and the Stata name.
extern const std::array<NamePair, 14> STATA_FUNCTIONS;
// The words Stata's generate reads as a storage type.
inline constexpr std::array<std::string_view, 7> STATA_TYPE_WORDS = {
    "byte", "int", "long", "float", "double", "str", "strl"};
// R summary functions and the statistic word each stands for.
extern const std::array<NamePair, 7> SUMMARIES;
// R functions written as a call of a numpy function.
extern const std::array<NamePair, 7> PANDAS_FUNCTIONS;

// The source under a chain of verb calls, and the calls in the order they apply.
std::pair<const Node*, std::vector<const Call*>> chain(const Node& node);
// Every bare name of the expression, depth first, repeats kept (named arguments not visited).
std::vector<std::string> variables(const Node& node, std::vector<std::string> found = {});

// The Stata text of an R expression.
std::string stata_expression(const Node& node);
// A Stata condition that holds exactly where the R condition is TRUE (or FALSE).
std::string definitely_true(const Node& node);
std::string definitely_false(const Node& node);

// The column names of argument nodes (bare names or texts); `verb` names the refusal.
std::vector<std::string> _names(const std::vector<const Node*>& nodes, std::string_view verb);

struct SummaryCall {
    std::string statistic;
    std::optional<std::string> column;  // none for n()
};
// A call of a summary function on one bare column written with na.rm = TRUE, or n(); none for
// any other expression.
std::optional<SummaryCall> _summary_call(const Node& node);
// Refuses a new column name that Stata reads as a storage type.
void _check_name(const std::string& name);

// The base of log(x, base) or log(x, base = b), or null for a natural logarithm or another call.
const Node* log_base(const Node& node);

// An operand of an operator rendered by `render`: in parentheses when it is a logarithm to a
// base, which renders as a division.
std::string stata_operand(const Node& node, std::string (*render)(const Node&));

// A number constant as printed code; a number that is not finite is refused, naming `form`.
std::string number_text(const Scalar& value, std::string_view form);

// What the renderings know of the dataset a line starts from: its columns in their order,
// which of them hold dates, and which hold texts and which numbers.
struct LineStart {
    std::vector<std::string> columns;
    DateColumns dates = {};
    std::set<std::string> texts = {};
    std::set<std::string> numbers = {};
    // Whether tostring writes every value of the dataset's column as R's as.character() does
    // (not 17.58333 for 17.5833333333333, nor 1 for TRUE); unset when the data are not at hand.
    std::function<bool(const std::string&)> tostring_as_in_r = {};
};

// The Stata commands of one R line; `start`, when given, lets a step that keeps the data's
// column order (distinct) say which columns come first.
std::vector<std::string> stata_lines(const Node& node, const LineStart* start = nullptr);

// The pandas text of an R expression, over the frame variable `frame`; `dates`, when given,
// names the columns that hold dates, which are written in pandas' forms for dates (a
// Timedelta added, a difference in days) or refused.
std::string pandas_expression(const Node& node, const std::string& frame = "df",
                              const DateColumns* dates = nullptr);
using PandasRender = std::string (*)(const Node&, const std::string&, const DateColumns*);
// An operand rendered by `render`, in parentheses when it is a logarithm to a base.
std::string pandas_operand(const Node& node, const std::string& frame, PandasRender render,
                           const DateColumns* dates = nullptr);
std::string _pandas_guards(const Node& node, const std::string& frame);
std::string pandas_definitely_true(const Node& node, const std::string& frame,
                                   const DateColumns* dates = nullptr);
std::string pandas_definitely_false(const Node& node, const std::string& frame,
                                    const DateColumns* dates = nullptr);

// The pandas statements of one R line; `start`, when given, tells which of the dataset's
// columns hold dates.
std::vector<std::string> pandas_lines(const Node& node, const LineStart* start = nullptr);

}  // namespace quobel::rlang
