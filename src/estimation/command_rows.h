#pragma once
// What the descriptive commands share about their rows: the selected rows of the dataset, the
// weights of those rows, a column read as numbers, and the refusal of a weight a command does
// not read.

#include <cstdint>
#include <optional>
#include <span>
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

// The rows the command's `if` and `in` select (their notes recorded first). When every row is
// selected the frame is the dataset itself; otherwise keep() gathers the selected rows of the
// columns a command reads, so nothing else is copied.
class Selection {
  public:
    Selection(const Frame& dataset, std::vector<uint8_t> mask);
    explicit Selection(const Frame& dataset);  // every row
    // Gathers the selected rows of these columns (nothing to do when every row is selected).
    void keep(const std::vector<std::string>& columns);
    const Frame& frame() const { return subset_ ? *subset_ : *dataset_; }
    size_t rows() const { return selected_; }
    bool all() const { return mask_.empty() || selected_ == mask_.size(); }
    // Over the whole dataset; empty when every row is selected.
    const std::vector<uint8_t>& mask() const { return mask_; }

  private:
    const Frame* dataset_;
    std::vector<uint8_t> mask_;  // over the whole dataset
    size_t selected_ = 0;
    std::optional<Frame> subset_;
};
Selection select_rows(Session& session, const Command& command);

// The command's weights cut to the selected rows; absent without a weight clause. Frequency
// weights count rows, so a selected row whose frequency weight is positive and not a whole
// number is refused: "frequency weights must be whole numbers".
std::optional<std::vector<double>> selected_weights(Session& session, const Command& command,
                                                    const Selection& selection);

// Whether a weight kind is rescaled to sum to the number of rows before a standard deviation's
// divisor: analytic and sampling weights say how much each row counts, not how many rows it
// stands for, so their divisor is n - 1 whatever their units. Frequency and importance weights
// keep sum(w) - 1.
bool rescales_weights(const std::optional<std::string>& kind);

// The weighted variance about the weighted mean of values with positive weights, with the
// divisor that `rescale` says: n - 1 (NaN below two values) or sum(w) - 1 (NaN when it is not
// above 0). Summed pairwise about the mean found in two passes (moments.h).
double weighted_variance(std::span<const double> values, std::span<const double> weights,
                         bool rescale);

// A column read as numbers (text that reads as a number converted, anything else NaN).
std::vector<double> numbers_of(const Frame& frame, const std::string& name);

// The same without a copy where the column holds doubles already.
class Numbers {
  public:
    explicit Numbers(const Column& column);
    std::span<const double> values() const { return view_; }

  private:
    std::vector<double> owned_;
    std::span<const double> view_;
};

// StataError "<name> holds infinite values" when a value is infinite on a row the mask keeps
// (every row when the mask is empty): no estimate rests on an infinite value.
void refuse_infinite(std::span<const double> values, const std::vector<uint8_t>& mask,
                     const std::string& name);

// The refusal of an empty estimation sample, saying why nothing is left: "no observations"
// when `if` and `in` select no row, "no observations left after dropping missing values" when
// the selected rows all miss a value, and for complete rows none of whose weights is positive
// "negative weights are not allowed" when some are negative, else "no observations".
[[noreturn]] void refuse_empty_sample(size_t selected, size_t complete, bool negative = false);

// StataError "<what> does not take weights yet" when the line carries a weight.
void refuse_weight(const Command& command, std::string_view what);

// The columns read as numbers (bool and date-times included), in dataset order.
std::vector<std::string> numeric_columns(const Frame& frame);

// StataError "variable X not found" for the first name that is not a column.
void require_columns(const Frame& frame, const std::vector<std::string>& names);

// A stored value as value labels are looked up by: numbers (and true/false) as numbers.
LabelValue label_value_of(const Cell& cell);

// The value label of a cell's value, or nothing when the variable has none for it.
std::optional<std::string> value_label(const Session& session, const std::string& variable,
                                       const Cell& cell);

}  // namespace quobel::estimation
