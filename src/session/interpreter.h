#pragma once
// The do-file interpreter: walks a parsed program against one session, expanding each command
// line just before it runs and reporting every command as it finishes.

#include <functional>
#include <string>

#include "lang/program.h"

namespace quobel {

class Session;

// The report of one command: the text as run, its output (or error text), and whether it worked.
using Emit = std::function<void(const std::string& command, const std::string& output, bool ok)>;
// Said of a command just before it runs, with its text as it will run (a Python block's
// source), for a window that shows each command while it is still running.
using Announce = std::function<void(const std::string& command)>;

class Interpreter : public program::Runner {
  public:
    Interpreter(Session& session, Emit emit, Announce announce = {})
        : session(session), emit(std::move(emit)), announce(std::move(announce)) {}

    // Runs a whole do-file. A snapshot the do-file took with preserve and did not restore is
    // restored when it ends, however it ends, and the one in force before it is kept.
    void run(const program::Statements& statements);

    void run_one(const std::string& text, int line_number) override;
    std::vector<std::string> items_for(const program::ForEach& loop) override;
    std::vector<double> numbers_for(const std::string& spec) override;
    bool condition_holds(const std::string& condition) override;
    void set_local(const std::string& name, const std::string& value) override;
    void run_python_block(const program::PythonBlock& block) override;

    Session& session;
    const Emit emit;
    const Announce announce;
};

// Runs a do-file's text. Without an emit every report is gathered into the result; with one, the
// reports go there and the result holds only the closing error text, if any.
std::string run_script(Session& session, std::string_view text, const Emit& emit = {});

}  // namespace quobel
