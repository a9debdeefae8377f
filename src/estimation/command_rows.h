#pragma once
// What the descriptive commands share about their rows: the selected rows of the dataset, the
// weights of those rows, a column read as numbers, and the refusal of a weight a command does
// not read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/frame.h"
#include "session/session.h"

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::estimation {

// The rows the command's `if` and `in` select (their notes recorded first).
struct Selection {
    Frame frame;
    std::vector<uint8_t> mask;  // over the whole dataset
    size_t rows() const { return frame.nrows(); }
};
Selection select_rows(Session& session, const Command& command);

// The command's weights cut to the selected rows; absent without a weight clause.
std::optional<std::vector<double>> selected_weights(Session& session, const Command& command,
                                                    const Selection& selection);

// A column read as numbers (text that reads as a number converted, anything else NaN).
std::vector<double> numbers_of(const Frame& frame, const std::string& name);

// StataError "<what> does not take weights yet" when the line carries a weight.
void refuse_weight(const Command& command, std::string_view what);

// The numeric columns of the dataset (bool included), in dataset order.
std::vector<std::string> numeric_columns(const Frame& frame);

// StataError "variable X not found" for the first name that is not a column.
void require_columns(const Frame& frame, const std::vector<std::string>& names);

// A stored value as value labels are looked up by: numbers (and true/false) as numbers.
LabelValue label_value_of(const Cell& cell);

// The value label of a cell's value, or nothing when the variable has none for it.
std::optional<std::string> value_label(const Session& session, const std::string& variable,
                                       const Cell& cell);

}  // namespace quobel::estimation
