#pragma once
// The studio's logic without any window: running command lines and do-files against the
// session, the history of what ran, and the facts the window's panes show. Every ordinary
// failure becomes Result text with ok false; a StopRequest passes to the caller.

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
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

// A bare exit refused while the data in memory have changed since they were last read or
// saved, with its return code.
inline constexpr std::string_view EXIT_REFUSED =
    "no; dataset in memory has changed since last saved";
inline constexpr std::string_view EXIT_REFUSED_CODE = "r(4);";
// Asked when the window closes on such data.
inline constexpr std::string_view LEAVE_QUESTION =
    "The data in memory have changed. Save them before leaving?";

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

// Where the text of a run goes while it runs, piece by piece in order: each command's echo
// just before it runs, its output (or error text) once it has, with whether it failed. The
// pieces make up the Result's text exactly.
using Progress = std::function<void(std::string_view text, bool failed)>;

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
    // True when there are data whose changes would be lost on leaving: the session's mark is
    // set (Session::data_changed) and there are variables.
    bool data_unsaved() const;
    std::vector<VariableRow> variables() const;
    Status status() const;
    // The dataset itself (never a copy), or an empty frame without data.
    const Frame& data_frame() const;
    // Every command name, the survey forms written "svy: mean".
    std::vector<std::string> command_names() const;

    // Sends the text of every run from now on to `progress` as well (an empty one: to none).
    void set_progress(Progress progress) { progress_ = std::move(progress); }

    Session& session() { return *session_; }
    const Session& session() const { return *session_; }
    const std::vector<HistoryEntry>& history() const { return history_; }

  private:
    // The view of a browse or edit line; throws what browse_view throws.
    data::BrowseView viewer_table(std::string_view line);

    std::unique_ptr<Session> session_;
    std::vector<HistoryEntry> history_;
    Frame empty_;
    Progress progress_;
};

}  // namespace quobel::controller
