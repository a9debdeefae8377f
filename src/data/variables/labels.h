#pragma once
// The parts of the label command that other commands and tests reach: the code-and-text pairs
// of `label define`, and the copy of a redefined set into the variables attached to it.

#include <string_view>

#include "session/session.h"

namespace quobel::data {

// Pairs of a code and a double-quoted label text: 1 "Male" 2 "Female". White space is the
// blank and the tab; a code runs to the next white space; a text may hold anything but a
// double quote, and the next pair may follow its closing quote at once. A code given twice
// takes the later text. Throws StataError "expected a quoted label after CODE",
// "unclosed label text" and "CODE is not a number" (codes are plain decimal notation).
ValueLabels parse_label_pairs(std::string_view text);

// Gives every variable attached to the set (label_uses) a fresh copy of it in value_labels.
// The set must exist.
void refresh_labelled_variables(Session& session, const std::string& set_name);

}  // namespace quobel::data
