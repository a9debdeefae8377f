#pragma once
// Checks every model command makes on its estimation sample before it fits anything: a
// variable holding infinite values is refused by name (data/infinite_values.h), and the notes
// a design's repeated terms earn.

#include <span>
#include <string>
#include <vector>

#include "data/infinite_values.h"

namespace quobel::estimation {

using data::refuse_infinite;

// One note line per repeated term word: "note: wt is already in the model; the repeat is
// ignored".
std::vector<std::string> repeated_term_notes(const std::vector<std::string>& repeated);

}  // namespace quobel::estimation
