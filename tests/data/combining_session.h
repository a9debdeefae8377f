#pragma once
// What the merge and append tests share: using files held in memory under their names, and
// a line run through the command's logic with them, as the dispatch would run it.

#include <map>
#include <string>

#include "data/combine/using_data.h"
#include "data_session.h"
#include "lang/command.h"
#include "session/options.h"

namespace quobel::testing {

struct UsingFiles {
    std::map<std::string, data::UsingData> files;

    void add(const std::string& name, Frame frame,
             std::map<std::string, std::string> variable_labels = {},
             std::map<std::string, ValueLabels> value_labels = {}) {
        files[name] = {std::move(frame), std::move(variable_labels), std::move(value_labels), {}};
    }
    data::UsingReader reader() const {
        return [this](const std::string& path) {
            const auto found = files.find(path);
            if (found == files.end()) throw StataError("file " + path + " not found");
            return found->second;
        };
    }
};

using Logic = std::string (*)(Session&, const Command&, const data::UsingReader&);

// Runs the line through `logic` after the option check; the outcome as run_line gives it.
inline Outcome run_with(Logic logic, Session& session, const std::string& line,
                        const UsingFiles& files) {
    Outcome outcome;
    session.translation.clear();
    try {
        const Command command = *parse_command(line);
        check(command, command.name);
        outcome.text = logic(session, command, files.reader());
    } catch (const std::exception& failure) {
        outcome.error = failure.what();
    }
    outcome.notes = session.translation;
    return outcome;
}

// A frame as one line per row: "id=1 x=2.0 | ..." through the cells' printable forms.
inline std::string rows_of(const Frame& frame) {
    std::string out;
    for (size_t row = 0; row < frame.nrows(); ++row) {
        if (row) out += " | ";
        for (size_t c = 0; c < frame.ncols(); ++c) {
            if (c) out += " ";
            out += frame.name(c) + "=" + show(frame.column(c))[row];
        }
    }
    return out;
}

}  // namespace quobel::testing
