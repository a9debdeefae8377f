#pragma once
// What a data-file reader hands back: the table in file order and the labels the file carries.
// The frame itself never knows which file it came from.

#include <map>
#include <string>
#include <vector>

#include "frame/column.h"
#include "frame/frame.h"

namespace quobel::io {

// One value label: a stored value (a number, or a text for text variables and tagged missing
// values) and its label text.
struct ValueLabel {
    Cell value;
    std::string label;
    bool operator==(const ValueLabel&) const = default;
};

// Column name to label text; only columns that really have a label.
using VariableLabels = std::map<std::string, std::string>;
// Column name to its value labels, in the order the file gives them.
using ValueLabels = std::map<std::string, std::vector<ValueLabel>>;

struct DataFile {
    Frame frame;
    VariableLabels variable_labels;
    ValueLabels value_labels;
    // Lines for the user about what the reader had to do to keep every value (a column read
    // as text, texts decoded as Latin-1), in column order.
    std::vector<std::string> notes;
};

}  // namespace quobel::io
