#pragma once
// The cases of the rendering tests: an R source and the text a renderer must give for it, or
// "refused: <message>" when the renderer must refuse it.

#include <string>
#include <vector>

#include "rlang/parser.h"

namespace quobel::rlang::testing {

struct RenderCase {
    std::string source;
    std::string expected;  // the text, or "refused: <message>"
};

// What render gives for the parsed source, or "refused: " and the message of a Refusal.
template <class Refusal, class F>
std::string rendered(const std::string& source, F render) {
    const NodePtr tree = parse(source);
    try {
        return render(*tree);
    } catch (const Refusal& refusal) {
        return std::string("refused: ") + refusal.what();
    }
}

inline std::string joined_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

}  // namespace quobel::rlang::testing
