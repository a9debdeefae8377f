#pragma once
// The rules of recode: "(1 2 = 3) (4/6 = 7 "mid") (missing = 9) (else = 0)" read into rules,
// applied to one variable's numbers, and written as the pandas conditions of the noted lines.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session/session.h"

namespace quobel::data {

// One bracketed group: the condition words before its "=", the new value after it (NaN for
// "." or nothing) and the label between the first two double quotes after it, if any.
struct RecodeRule {
    std::vector<std::string> specs;
    double new_value;
    std::optional<std::string> label;
};

// Every "(" ... ")" group of the text, in order; text outside the groups is refused. Throws
// StataError "unclosed ( in a recode rule", "recode rule (CONTENT) has no =" and, for a text
// without any group, "recode needs at least one rule"; a new value that Python's float() does
// not read fails as float() fails (an UnexpectedError ValueError).
std::vector<RecodeRule> parse_recode_rules(std::string_view text);

// The recoded numbers and the labels the rules give. Each rule takes the rows that meet any of
// its words and that no earlier rule took: else and * (every row left), missing, nonmissing,
// low/high (a closed range; min and max are the smallest and largest value of all rows) or one
// number. Rows that no rule takes keep their value. A condition number that float() does not
// read fails as float() fails.
struct Recoded {
    std::vector<double> result;
    ValueLabels labels;
};
Recoded apply_recode(const std::vector<double>& values, const std::vector<RecodeRule>& rules);

// The rule as a pandas condition on a series named `values`: "values.between(4, 6)",
// "((values == 1.0) | (values == 2.0))", "values.notna() | values.isna()" for else.
std::string recode_test(const RecodeRule& rule);

}  // namespace quobel::data
