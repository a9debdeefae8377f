#pragma once
// Evaluation over blocks of rows. A tree whose every node works row by row (numbers, missing,
// numeric columns, the operators and the numeric functions of one row) is evaluated a block of rows
// at a time, so no operator builds a whole-column temporary; on large data the blocks are spread
// over several threads. The result is the one whole-column evaluation gives, kind and values alike:
// whenever the blocks disagree on the kind of their results (an integer product that overflows in
// one block only), the whole column is evaluated instead.

#include <cstddef>
#include <optional>

#include "expr/environment.h"
#include "expr/node.h"
#include "expr/value.h"

namespace quobel::expr {

inline constexpr size_t kBlockRows = 4096;

// The tree evaluated in blocks of `block_rows` rows, or nothing when it cannot be (a node
// that looks beyond its own row, such as _n, subscripts and text functions, a column that is not
// numeric, or data of fewer than four blocks).
std::optional<Value> evaluate_in_blocks(const Node& tree, const Environment& env,
                                        size_t block_rows = kBlockRows);

// The tree's value: in blocks where it can be (numbers here, texts in text_blocks.h), over
// whole columns otherwise.
Value evaluate_tree(const Node& tree, const Environment& env);

}  // namespace quobel::expr
