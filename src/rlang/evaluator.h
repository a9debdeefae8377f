#pragma once
// Carries out a parse tree against a scope: constants, names (the frame's columns first, then
// the names the user made), frame$column, the prefix and infix operators, and calls of verbs
// and functions. Evaluation changes nothing; only verbs make new frames.

#include "rlang/nodes.h"
#include "rlang/values.h"

namespace quobel::rlang {

Value evaluate(const Node& node, const Scope& scope);
Value evaluate_binary(const Binary& node, const Scope& scope);
Value evaluate_call(const Call& node, const Scope& scope);

}  // namespace quobel::rlang
