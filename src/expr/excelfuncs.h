#pragma once
// The spreadsheet conditional aggregates (sumifs, averageifs, maxifs, minifs, countifs, sumif,
// averageif, countif): the names the function table hands on, their evaluation and their
// pandas text. Their criteria are excel_criteria.h, their argument rules excel_arguments.h.
//
//   run("sumifs", {salary, dept, Scalar::of_text("Sales")})   // one number
//   run("sumifs", {salary, dept, dept})                        // per row: its dept's total

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "expr/node.h"
#include "expr/value.h"

namespace quobel::expr::excelfuncs {

// The eight lower-cased names.
extern const std::set<std::string, std::less<>> NAMES;

// The aggregate `name` (lower-cased, one of NAMES) of evaluated arguments: one float when
// every criterion is fixed (a text or a single value), otherwise a float64 column, each row
// the aggregate over the kept rows whose criteria ranges equal its own criterion keys.
// Throws ExprError with the spreadsheet's wording: the argument counts first, then "SUMIFS: a
// criteria range has to be a variable", then "SUMIFS: the range to aggregate has to be a
// variable".
Value run(std::string_view name, std::vector<Value> values);

// The pandas text of the aggregate `name` (lower-cased) called with these argument nodes,
// calling excel_match and excel_key; with two or more column criteria, excelfuncs.run.
// Throws the ExprError of a wrong argument count, as evaluating would.
std::string to_python(std::string_view name, const std::vector<NodePtr>& args,
                      const RContext& context = {});

}  // namespace quobel::expr::excelfuncs
