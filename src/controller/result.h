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
    // The rows and columns the data browser is to show, with each row's position in the dataset.
    std::optional<Frame> frame;
    std::vector<int64_t> rows;
    // The data browser is to accept edits (the command was `edit`).
    bool editable = false;

    explicit operator bool() const { return ok; }
};

}  // namespace quobel::controller
