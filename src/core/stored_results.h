#pragma once
// What the last commands left for r() and e(): two maps from result name to a number or text.

#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace quobel {

// One stored value: a number (NaN for missing) or a text.
using ResultValue = std::variant<double, std::string>;
using ResultMap = std::map<std::string, ResultValue, std::less<>>;

struct StoredResults {
    ResultMap r;
    ResultMap e;

    // The member named by kind ("r" or "e"); nullptr for any other kind, which holds nothing.
    const ResultMap* member(std::string_view kind) const {
        return kind == "r" ? &r : kind == "e" ? &e : nullptr;
    }
    ResultMap* member(std::string_view kind) {
        return kind == "r" ? &r : kind == "e" ? &e : nullptr;
    }
};

}  // namespace quobel
