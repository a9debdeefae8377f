#pragma once
// stset: declares single-record survival data (one row per subject, all entering at time 0),
// and the two helpers every later survival command starts from.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/frame.h"

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::survival {

// The largest number of lines one block of `sts list` shows.
inline constexpr size_t MAX_ROWS_LISTED = 100;

std::string do_stset(Session& session, const Command& command);

// The failure option read: the failure column and its codes, numbers or texts in quotes
// (failure(status == "D" "X")); neither for the plain form failure(died).
struct FailureCodes {
    std::string name;
    std::optional<std::vector<double>> numbers;
    std::optional<std::vector<std::string>> texts;
};
// StataError for `!=`, for a code that is neither a number nor a text in quotes, for numbers
// mixed with texts and for a name that is no column.
FailureCodes parse_failure(std::string_view text, const std::vector<std::string>& columns);

// The dataset when stset has declared it; StataError "data not st; use stset first".
const Frame& require_st(Session& session);

// The rows a survival command works on: those its if and in select whose _st is 1, in dataset
// order; with every column, or only the columns named.
Frame usable_rows(Session& session, const Command& command);
Frame usable_rows(Session& session, const Command& command,
                  const std::vector<std::string>& columns);

}  // namespace quobel::survival
