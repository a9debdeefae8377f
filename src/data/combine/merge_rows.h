#pragma once
// The rows of merge's outer join: ordered by key value (missing keys last), and within a key
// each master row followed through the using rows of that key in using order; a key on one
// side only gives rows whose other side is -1.

#include <vector>

#include "frame/column.h"
#include "frame/join.h"

namespace quobel::data {

// Keys compare as the frame's joins compare them (1, 1.0 and true alike, missing keys alike).
// One numeric key on each side takes a counting path over the key values themselves; any
// other key goes through the frame's sorted join.
JoinRows merge_rows(const std::vector<const Column*>& master_keys,
                    const std::vector<const Column*>& using_keys);

}  // namespace quobel::data
