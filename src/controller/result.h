#pragma once
// What came back from running a line or a do-file: the text for the Results pane and what the
// window is to do besides.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frame/frame.h"

namespace quobel::controller {

struct Result {
    // Echo line, output and error lines.
    std::string text;
    // False when the command or do-file failed.
    bool ok = true;
    // The data browser is to open on `frame`.
    bool browse = false;
    // The user asked to leave (exit or quit).
    bool quit = false;
    // ... and to leave the data in memory unsaved without a question (exit, clear).
    bool discard_data = false;
    // The columns the data browser is to show, shared with the dataset (no value is copied),
    // and the positions in the dataset of the rows it is to show (none: every row, in order).
    std::optional<Frame> frame;
    std::optional<std::vector<int64_t>> rows;
    // The data browser is to accept edits (the command was `edit`).
    bool editable = false;
    // The first line of the failure's message; empty when nothing failed.
    std::string error;

    explicit operator bool() const { return ok; }
};

}  // namespace quobel::controller
