#pragma once
// Dense codes for the distinct values of key columns: the base of grouping, distinct values,
// duplicates, joins and sorting by text.
//
// Keys are equal as values, not as storage: 1, 1.0 and true are one key (within an object
// column, and within a numeric column whatever its kind), -0.0 equals 0.0, every missing value
// (NaN, a missing or NaN object cell, NaT, a missing category) is one key, and the empty text
// is a text, not missing.

#include <cstdint>
#include <vector>

#include "frame/column.h"
#include "frame/large_vector.h"

namespace quobel {

enum class GroupOrder {
    Sorted,           // codes follow the key order, level by level, missing last in each
    FirstAppearance,  // codes follow the first row of each key
};

struct Codes {
    std::vector<int64_t> codes;      // one per row, 0 .. count - 1
    int64_t count = 0;               // the number of distinct keys
    std::vector<int64_t> sizes;      // per code: its number of rows
    std::vector<int64_t> first_row;  // per code: its first row
};

// Throws std::invalid_argument when the columns differ in length; no columns is an error too.
Codes factorize(const Column& column, GroupOrder order);
Codes factorize(const std::vector<const Column*>& columns, GroupOrder order);

// The number of distinct keys of the columns together (factorize(columns, order).count),
// counted without numbering the rows. Throws as factorize does.
int64_t distinct_count(const std::vector<const Column*>& columns);

// One unsigned key per row that orders the rows as sorting does: equal values give equal keys
// and a < b gives key(a) < key(b). Numbers order numerically, texts by code point, categories
// by their category order; in object columns numbers come before texts. When may_miss is true,
// UINT64_MAX is the key of every missing value and of nothing else.
struct OrderKeys {
    Buffer<uint64_t> keys;
    bool may_miss = false;
    // The keys of a float column are those of whole numbers (keys::int_key of the value)
    // rather than keys::double_key.
    bool whole_floats = false;
};
OrderKeys order_keys(const Column& column);

}  // namespace quobel
