#pragma once
// The "[type] newvar = exp" body of an assignment command (generate, replace, egen), and the
// storage of true/false results as the numbers 1 and 0.

#include <string>
#include <string_view>

#include "expr/value.h"

namespace quobel::data {

struct Assignment {
    std::string name;
    std::string expression;
    std::string storage;  // the storage word in front of the name, or ""
};

// Cuts the body at its first "=" outside quotes and brackets. A storage word in front of the
// name (TYPE_WORDS, exact case) is accepted and kept in `storage`. Throws CommandError
// "expected something like: generate newvar = expression" when there is no such "=", and
// "cannot read the new variable name from " + the left part in Python's quoted form when the
// left part is not one word.
Assignment split_assignment(std::string_view body);

// A true/false column becomes an int8 column of 1 and 0, a single true/false value the whole
// number 1 or 0; every other value comes back unchanged.
expr::Value as_stata_values(expr::Value values);

using expr::repeated;

}  // namespace quobel::data
