#pragma once
// replace worked out observation by observation, in row order, for an expression or a
// condition that reads the target variable at another row (x[_n-1], L.x): each row sees the
// values the rows before it were just given, as the command language does, so a forward fill
// carries a value down a run of missing rows and a counter counts. Every other replace is one
// whole-column evaluation.
//
//   if (expr::reads_other_rows(*tree, "x")) values = sequential_values(...);

#include <cstdint>
#include <string>
#include <vector>

#include "expr/node.h"
#include "frame/column.h"

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::data {

struct SequentialResult {
    Column values;                  // the new value in each row that took one
    std::vector<uint8_t> selected;  // the rows that took one
};

// The rows in order (within each by-group under a by prefix, where _n, _N and subscripts count
// within the group): a row in the `in` range whose condition holds takes the expression's
// value, both worked out with the rows before it already replaced. Throws what the expression
// throws, and StataError "type mismatch" when the values would mix text and numbers.
SequentialResult sequential_values(Session& session, const Command& command,
                                   const expr::Node& expression, const expr::Node* condition,
                                   const std::string& target);

// The pandas text of the sequential form: a loop over the rows that works the expression out
// again on the updated data for each row.
// `df` is the dataset the command reads: dates print as their numbers, and a number stored into
// a date target is written back as a date.
std::vector<std::string> sequential_python(const Command& command, const expr::Node& expression,
                                           const expr::Node* condition, const std::string& target,
                                           const Frame& df);

}  // namespace quobel::data
