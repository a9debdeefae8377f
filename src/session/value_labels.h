#pragma once
// The value labels the session keeps for a variable.

#include <map>
#include <string>
#include <variant>

namespace quobel {

// A stored value that a value label may name: a number (bool as 0/1) or a text. NaN is never a
// key: nothing labels a missing value.
using LabelValue = std::variant<double, std::string>;
// Stored value -> label text.
using ValueLabels = std::map<LabelValue, std::string>;

}  // namespace quobel
