#pragma once
// Which column names a Stata file can hold: 1 to 32 characters, letters (of any script),
// digits and underscores, not beginning with a digit, and not one of Stata's reserved words.
// save checks them before it writes, so that a name brought in from a spreadsheet ("Member No")
// is named with the way to repair it rather than failing inside the writer.

#include <optional>
#include <string>
#include <string_view>

#include "frame/frame.h"

namespace quobel::data {

// Why a Stata file cannot hold `name` ("it holds a blank or a sign", ...), or nothing.
std::optional<std::string> stata_name_fault(std::string_view name);

// StataError naming the first column a Stata file cannot hold and saying to rename it.
void refuse_names_stata_cannot_hold(const Frame& frame);

}  // namespace quobel::data
