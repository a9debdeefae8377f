#pragma once
// What joinby and cross share about the file they combine the dataset with: its name on the
// command line and the labels it brings.

#include <map>
#include <string>

#include "session/session.h"

namespace quobel::data {

// The first file name after `using`, without one pair of surrounding double quotes; StataError
// `usage` when the command names none.
std::string using_path(const Command& command, const std::string& usage);

// Adds each label of `incoming` under its variable's name unless that variable already has one
// in `labels`: the labels of the data in memory win.
template <class Label>
void add_missing_labels(std::map<std::string, Label>& labels,
                        const std::map<std::string, Label>& incoming) {
    for (const auto& [name, label] : incoming) labels.emplace(name, label);
}

}  // namespace quobel::data
