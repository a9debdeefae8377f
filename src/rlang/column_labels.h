#pragma once
// The labels a column carries through R mode, as a labelled column carries them in R: its
// variable label, its value labels and the name of the label set they are a copy of. They
// travel in the frame's attributes, one entry per labelled column, so a verb that keeps a
// frame's rows (filter, arrange, distinct) keeps them without knowing; a verb that renames,
// drops or makes a column moves or drops that column's entry. The dataset takes its labels
// from the entries of the frame it becomes, so labels follow a renamed column, leave with a
// dropped one, and never reach a new column that happens to reuse a name.

#include <optional>
#include <string>
#include <string_view>

#include "frame/frame.h"
#include "session/value_labels.h"

namespace quobel {
class Session;
}

namespace quobel::rlang {

struct ColumnLabels {
    std::optional<std::string> variable;  // the variable label
    std::optional<ValueLabels> values;    // the value labels
    std::optional<std::string> set;       // the label set the value labels were copied from
    bool operator==(const ColumnLabels&) const = default;
};

// The labels the frame's column of that name carries, or none.
std::optional<ColumnLabels> labels_of(const Frame& frame, std::string_view column);
// Gives the column those labels, or takes its labels away (none).
void set_labels(Frame& frame, const std::string& column, const std::optional<ColumnLabels>& labels);
// Drops the labels of names that are no longer columns of the frame.
void keep_labels_of_columns(Frame& frame);
// The frame's attributes without the labels (for the pieces a verb evaluates group by group,
// which need none).
Attributes without_labels(const Attributes& attrs);

// The session's dataset (an empty frame when there is none), its columns carrying the
// session's labels.
Frame labelled_dataset(const Session& session);
// Makes the frame the session's dataset: its columns' labels become the session's variable
// and value labels (every other variable's are forgotten), and the frame keeps no entries.
void adopt_dataset(Session& session, Frame frame);

}  // namespace quobel::rlang
