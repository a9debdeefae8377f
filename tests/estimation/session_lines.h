#pragma once
// Lines run through a session by the estimation tests: a data frame loaded from its pandas
// text, and the message a line fails with.

#include <string>

#include "core/errors.h"
#include "session/session.h"

namespace quobel::estimation::testing {

// The message of the error the line raises, or "(ran)" when it runs.
inline std::string failure_of(Session& session, const std::string& line) {
    try {
        session.run(line);
    } catch (const Error& error) {
        return error.what();
    }
    return "(ran)";
}

// The dataset made by the pandas expression `frame`.
inline void load(Session& session, const std::string& frame) {
    session.run("set language python");
    session.run("df = " + frame);
    session.run("set language stata");
}

}  // namespace quobel::estimation::testing
