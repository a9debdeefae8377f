#pragma once
// Checks every model command makes on its estimation sample before it fits anything: a
// variable holding infinite values is refused by name, and the notes a design's repeated
// terms earn.

#include <span>
#include <string>
#include <vector>

#include "frame/frame.h"

namespace quobel::estimation {

// StataError "x holds infinite values" for the first of `names` (numeric columns; text columns
// are passed over) with an infinite value in one of `rows`, or in any row when `rows` is absent.
void refuse_infinite(const Frame& frame, const std::vector<std::string>& names,
                     std::span<const size_t> rows);
void refuse_infinite(const Frame& frame, const std::vector<std::string>& names);

// One note line per repeated term word: "note: wt is already in the model; the repeat is
// ignored".
std::vector<std::string> repeated_term_notes(const std::vector<std::string>& repeated);

}  // namespace quobel::estimation
