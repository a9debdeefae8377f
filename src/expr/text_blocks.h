#pragma once
// Text expressions evaluated over blocks of rows: trees of text columns, text literals,
// substr() with whole-number bounds, upper(), lower(), string(), strlen() under string(), and
// + between texts. Each block's intermediate texts go into one buffer per node, reused block
// after block, instead of a string per value and node; a text of 7-bit characters is cut and
// case-mapped byte by byte, any other through the Unicode-aware functions. On large data the
// blocks are spread over several threads. The result is the one the whole-column evaluation
// gives, value for value, missing cells included.

#include <optional>

#include "expr/environment.h"
#include "expr/node.h"
#include "expr/value.h"

namespace quobel::expr {

// The tree's value evaluated in blocks, or nothing when the tree holds anything else (a
// number or date column where a text is read, a bound of substr() that is not a number
// written out, a scalar in place of every column, and so on): the whole-column evaluation then
// takes it, with its errors.
std::optional<Value> evaluate_texts_in_blocks(const Node& tree, const Environment& env);

}  // namespace quobel::expr
