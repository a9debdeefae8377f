#pragma once
// Hash joins of two frames on key columns (see factorize.h for key equality: 1, 1.0 and true
// match, and missing keys match each other).

#include <cstdint>
#include <string>
#include <vector>

#include "frame/column.h"
#include "frame/frame.h"
#include "frame/large_vector.h"

namespace quobel {

// The rows of two frames that share keys.
struct JoinMatch {
    // Matched pairs: the left rows in order, each with its partners in right order.
    std::vector<int64_t> left, right;
    std::vector<int64_t> left_only;   // left rows without a partner, in order
    std::vector<int64_t> right_only;  // right rows without a partner, in order
};

// Keys are matched column by column (left_on[i] with right_on[i]). Throws std::out_of_range
// for an unknown column and std::invalid_argument when the key lists differ in length or are
// empty.
JoinMatch hash_join(const Frame& left, const Frame& right, const std::vector<std::string>& left_on,
                    const std::vector<std::string>& right_on);
JoinMatch hash_join(const std::vector<const Column*>& left_keys,
                    const std::vector<const Column*>& right_keys);

enum class JoinKind {
    Inner,  // matched pairs only
    Left,   // and the left rows without a partner
    Right,  // and the right rows without a partner
    Outer,  // and both
};

enum class JoinOrder {
    Left,   // left rows in order, each with its partners in right order; then right-only rows
    Right,  // right rows in order, each with its partners in left order; then left-only rows
    Keys,   // sorted by key (missing last); within a key, left order then right order
};

// The rows of a join's result as positions into each side; -1 where a side has no row.
struct JoinRows {
    Buffer<int64_t> left, right;
};

JoinRows join_rows(const Frame& left, const Frame& right, const std::vector<std::string>& left_on,
                   const std::vector<std::string>& right_on, JoinKind kind, JoinOrder order);
JoinRows join_rows(const std::vector<const Column*>& left_keys,
                   const std::vector<const Column*>& right_keys, JoinKind kind, JoinOrder order);

}  // namespace quobel
