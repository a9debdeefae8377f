#pragma once
// The copy of the dataset that preserve keeps on the session and restore brings back.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "frame/frame.h"
#include "session/session.h"

namespace quobel {

// Everything restore brings back, and nothing more: the named label sets, their attachments,
// settings, macros and stored results are never part of it.
struct Snapshot {
    Frame df;
    std::map<std::string, std::string> variable_labels;
    std::map<std::string, ValueLabels> value_labels;
    std::optional<std::string> filename;
    std::optional<std::string> save_target;
    // The design record itself: designs are never changed in place, only replaced.
    std::shared_ptr<const SurveyDesign> design;
};

// Puts the dataset, its labels, its file names and its design back as the snapshot holds them;
// the snapshot itself stays on the session.
void restore_snapshot(Session& session, const Snapshot& snapshot);

}  // namespace quobel
