#pragma once
// The studio's logic without any window: running command lines and do-files against the
// session, the history of what ran, and the facts the window's panes show. Every ordinary
// failure becomes Result text with ok false; a StopRequest passes to the caller.

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "controller/result.h"
#include "data/inspect/browse.h"
#include "frame/frame.h"

namespace quobel {
class Session;
}

namespace quobel::controller {

// The error kinds shown as ordinary command errors (message and "r(198);"), in order.
extern const std::array<std::string_view, 5> FRIENDLY_ERRORS;
// Whether the failure is of one of the FRIENDLY_ERRORS kinds.
bool is_friendly_error(const std::exception& error);

// True when the data browser, not the Results pane, answers the line: its first word resolves
// to browse or edit.
bool viewer_command(const Session& session, std::string_view line);

// One row of the Variables pane.
struct VariableRow {
    std::string name;
    std::string label;
    std::string type;
};

// The facts behind the status line.
struct Status {
    int64_t obs = 0;
    int64_t vars = 0;
    std::optional<std::string> file;
    std::string cwd;
};

// One entry of the history: the command as run, whether it worked, and the input language it
// ran in ("stata", "r" or "python").
struct HistoryEntry {
    std::string command;
    bool ok = true;
    std::string language = "stata";
};

class Studio {
  public:
    // A studio over a new session.
    Studio();
    // A studio over the session given, which it takes over.
    explicit Studio(std::unique_ptr<Session> session);
    ~Studio();
    Studio(const Studio&) = delete;
    Studio& operator=(const Studio&) = delete;

    // One line as typed, or a block of lines.
    Result run_command(std::string_view line, bool echo = true);
    // The same in the input language given, whatever the session's is: a line of the history
    // runs again as it first ran. The session's language comes back afterwards, unless the
    // line itself switched it.
    Result run_command_in(std::string_view line, const std::string& language);
    // The text of a do-file; `name`, when given and not empty, heads the output.
    Result run_script(std::string_view script, std::optional<std::string_view> name = {});
    // The rows a browse or edit line shows now, as run_command gives them but with no echo and
    // no history entry; none when the line no longer works (no data, a variable gone).
    std::optional<data::BrowseView> view_rows(std::string_view line);

    bool has_data() const;
    std::vector<VariableRow> variables() const;
    Status status() const;
    // The dataset itself (never a copy), or an empty frame without data.
    const Frame& data_frame() const;
    // Every command name, the survey forms written "svy: mean".
    std::vector<std::string> command_names() const;

    Session& session() { return *session_; }
    const Session& session() const { return *session_; }
    const std::vector<HistoryEntry>& history() const { return history_; }

  private:
    // The view of a browse or edit line; throws what browse_view throws.
    data::BrowseView viewer_table(std::string_view line);

    std::unique_ptr<Session> session_;
    std::vector<HistoryEntry> history_;
    Frame empty_;
};

}  // namespace quobel::controller
