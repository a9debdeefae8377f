#pragma once
// The body of a collapse command: statistics in parentheses, each followed by the variables
// it applies to, a variable optionally given a new name: (mean) avg=wage (sum) workers.

#include <string>
#include <string_view>
#include <vector>

namespace quobel::data {

struct CollapsePair {
    std::string statistic;  // a key of COLLAPSE_STATISTICS, lower case
    std::string name;       // the new variable
    std::string source;     // the variable it is worked out from
};

// The pairs in the order written; the statistic is mean until one is named. Throws StataError
// "collapse statistic (WORD) is not supported", "collapse what? name the variables" and, for
// a statistic whose parenthesis is never closed, "collapse statistic (TEXT needs a closing
// parenthesis"; a name that is not a variable fails in expand_varlist.
std::vector<CollapsePair> parse_collapse_body(std::string_view body,
                                              const std::vector<std::string>& columns);

}  // namespace quobel::data
