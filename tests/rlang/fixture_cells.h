#pragma once
// Shared pieces of the R-mode table tests: reading the cells of a fixture row, and building
// vectors of each kind.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "frame/column.h"
#include "rlang/values.h"

namespace quobel::rlang::testing {

// The pieces of text between the separators `by`.
inline std::vector<std::string> split(const std::string& text, const std::string& by) {
    std::vector<std::string> out;
    size_t from = 0;
    while (true) {
        const size_t at = text.find(by, from);
        out.push_back(text.substr(from, at - from));
        if (at == std::string::npos) return out;
        from = at + by.size();
    }
}

// A fixture cell with its escapes (\\t, \\n, \\x for x) read.
inline std::string unescaped(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char c = text[++i];
            out += c == 't' ? '\t' : c == 'n' ? '\n' : c;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Two cells the same: equal texts, or numbers equal to 1e-12 relative.
inline bool same_cell(const std::string& ours, const std::string& theirs) {
    if (ours == theirs) return true;
    char* end = nullptr;
    const double a = std::strtod(ours.c_str(), &end);
    if (end == ours.c_str() || *end) return false;
    const double b = std::strtod(theirs.c_str(), &end);
    if (end == theirs.c_str() || *end) return false;
    return std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b));
}

inline Vector floats(std::vector<double> v) {
    return Vector(Column(std::move(v)));
}
inline Vector ints(std::vector<int64_t> v) {
    return Vector(Column(std::move(v)));
}
inline Vector texts(std::vector<std::optional<std::string>> v) {
    ObjectData cells;
    for (const auto& t : v) t ? cells.push_text(*t) : cells.push_missing();
    return Vector(Column(std::move(cells)));
}

}  // namespace quobel::rlang::testing
