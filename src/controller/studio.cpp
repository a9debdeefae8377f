#include "controller/studio.h"

#include <filesystem>

#include "core/break_check.h"
#include "core/errors.h"
#include "data/inspect/browse.h"
#include "frame/date_numbers.h"
#include "lang/command.h"
#include "lang/language_switch.h"
#include "lang/program.h"
#include "session/data_tables.h"
#include "session/error_report.h"
#include "session/interpreter.h"
#include "session/registry.h"
#include "session/session.h"
#include "text/pystring.h"

namespace quobel::controller {

const std::array<std::string_view, 5> FRIENDLY_ERRORS = {"StataError", "CommandError", "ExprError",
                                                         "SurveyError", "ProgramError"};

bool is_friendly_error(const std::exception& error) {
    return dynamic_cast<const StataError*>(&error) || dynamic_cast<const CommandError*>(&error) ||
           dynamic_cast<const ExprError*>(&error) || dynamic_cast<const SurveyError*>(&error) ||
           dynamic_cast<const ProgramError*>(&error);
}

namespace {

// The full name the line's first word resolves to, or none.
std::optional<std::string> first_command(const Session& session, std::string_view line) {
    const auto words = text::py_split(line);
    if (words.empty()) return std::nullopt;
    return session.registry().find(words.front());
}

// The output with every line break at its end removed, then one "\n"; nothing for no output.
std::string output_block(std::string_view output) {
    if (output.empty()) return "";
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
        output.remove_suffix(1);
    return std::string(output) + "\n";
}

// The first line of a text holding something, without its line break.
std::string first_line(std::string_view text) {
    for (std::string_view line : text::py_splitlines(text))
        if (!text::py_strip(line).empty()) return std::string(text::py_rstrip(line));
    return "";
}

// The text shown for a failure that is neither a Python-mode error nor a command error.
std::string unexpected_text(const std::exception& error) {
    return "unexpected error: " + failure_type(error) + ": " + failure_words(error) + "\nr(999);\n";
}

// An R-mode line that failed comes back as ordinary output beginning "Error: ".
bool is_r_failure(const Session& session, std::string_view output) {
    return session.language == "r" && output.substr(0, 7) == "Error: ";
}

// A stop asked for belongs to the run it was asked during: none is left over from before a
// run, and none outlives it.
struct BreakScope {
    BreakScope() { clear_break(); }
    ~BreakScope() { clear_break(); }
    BreakScope(const BreakScope&) = delete;
    BreakScope& operator=(const BreakScope&) = delete;
};

// What an exit or quit line asks for: to leave (plain), to leave dropping the data (clear), or
// none when the line is no such request.
enum class Leaving { Plain, DropData };
std::optional<Leaving> leaving_request(std::string_view lowered) {
    const size_t comma = lowered.find(',');
    const std::string_view head = text::py_strip(lowered.substr(0, comma));
    if (head != "exit" && head != "quit") return std::nullopt;
    if (comma == std::string_view::npos) return Leaving::Plain;
    const std::string_view options =
        text::py_strip(text::py_rstrip(lowered.substr(comma + 1), ", \t"));
    if (options.empty()) return Leaving::Plain;
    if (options == "clear") return Leaving::DropData;
    return std::nullopt;
}

// An exit or quit line with an option other than clear is refused, naming the option, rather
// than read as an unknown command.
void refuse_leaving_options(std::string_view lowered) {
    const size_t comma = lowered.find(',');
    if (comma == std::string_view::npos) return;
    const std::string_view head = text::py_strip(lowered.substr(0, comma));
    if (head != "exit" && head != "quit") return;
    std::optional<std::string> refused;
    for (const std::string_view word : text::py_split(lowered.substr(comma + 1))) {
        const std::string name(word.substr(0, word.find('(')));
        if (name != "clear" && (!refused || name < *refused)) refused = name;
    }
    if (refused)
        throw CommandError("option " + *refused + " not allowed; " + std::string(head) +
                           " takes clear");
}

std::string working_directory() {
    std::error_code error;
    const auto path = std::filesystem::current_path(error);
    return error ? std::string() : path.string();
}

}  // namespace

bool viewer_command(const Session& session, std::string_view line) {
    const auto name = first_command(session, line);
    return name && (*name == "browse" || *name == "edit");
}

Studio::Studio() : Studio(std::make_unique<Session>()) {}

Studio::Studio(std::unique_ptr<Session> session) : session_(std::move(session)) {}

Studio::~Studio() = default;

Result Studio::run_command(std::string_view line, bool echo) {
    const BreakScope scope;
    const std::string stripped(text::py_strip(line));
    if (stripped.empty()) return Result{};
    const bool in_python = session_->language == "python";
    if (stripped.find('\n') != std::string::npos && !in_python) return run_script(stripped);

    Result result;
    // The text so far goes out as it grows: the echo before the command runs.
    size_t sent = 0;
    const auto send = [this, &result, &sent] {
        if (progress_ && result.text.size() > sent)
            progress_(std::string_view(result.text).substr(sent), !result.ok);
        sent = result.text.size();
    };
    const std::string lowered(text::py_strip(text::py_rstrip(text::py_lower(stripped), ",")));
    const std::string language = session_->language;
    if (const std::optional<Leaving> leaving = leaving_request(lowered)) {
        if (*leaving == Leaving::Plain && data_unsaved()) {
            // Nothing is lost without the user saying so.
            if (echo) result.text = session_->prompt() + stripped + "\n";
            send();
            result.text += std::string(EXIT_REFUSED) + "\n" + std::string(EXIT_REFUSED_CODE) + "\n";
            result.ok = false;
            result.error = EXIT_REFUSED;
            send();
            history_.push_back({stripped, false, language});
            return result;
        }
        result.quit = true;
        result.discard_data = *leaving == Leaving::DropData;
        return result;
    }

    if (echo) result.text = session_->prompt() + stripped + "\n";
    send();
    try {
        if (language == "stata") refuse_leaving_options(lowered);
        if (!in_python && viewer_command(*session_, lowered)) {
            data::BrowseView view = viewer_table(stripped);
            const bool editable = first_command(*session_, lowered) == "edit";
            result.frame = std::move(view.columns);
            result.rows = std::move(view.rows);
            result.browse = true;
            result.editable = editable;
        } else {
            const std::string output = session_->run(stripped);
            result.text += output_block(output);
            if (is_r_failure(*session_, output)) {
                result.ok = false;
                result.error = first_line(output);
            }
        }
    } catch (const Break&) {
        result.text += std::string(BREAK_TEXT) + "\n";
        result.ok = false;
        result.error = first_line(BREAK_TEXT);
    } catch (const PythonError& error) {
        result.text += std::string(error.what()) + "\n";
        result.ok = false;
        result.error = first_line(error.what());
    } catch (const std::exception& error) {
        const std::string shown = is_friendly_error(error)
                                      ? std::string(error.what()) + "\nr(198);\n"
                                      : unexpected_text(error);
        result.text += shown;
        result.ok = false;
        result.error = first_line(shown);
    }
    if (!result.ok) {
        result.browse = false;
        result.editable = false;
        result.frame.reset();
        result.rows.reset();
    }
    send();
    history_.push_back({stripped, result.ok, language});
    return result;
}

Result Studio::run_command_in(std::string_view line, const std::string& language) {
    const std::string before = session_->language;
    session_->language = language;
    Result result = run_command(line);
    if (session_->language == language && !switch_target(line)) session_->language = before;
    return result;
}

data::BrowseView Studio::viewer_table(std::string_view line) {
    const auto command = parse_command(line);
    if (!command) throw CommandError("invalid command");
    return data::browse_view(*session_, *command);
}

std::optional<data::BrowseView> Studio::view_rows(std::string_view line) {
    const std::string stripped(text::py_strip(line));
    if (!viewer_command(*session_, text::py_lower(stripped))) return std::nullopt;
    try {
        return viewer_table(stripped);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Result Studio::run_script(std::string_view script, std::optional<std::string_view> name) {
    const BreakScope scope;
    std::string text;
    // Each piece goes out as it is added, so a window can show the run while it goes on.
    const auto add = [this, &text](const std::string& piece, bool failed) {
        if (piece.empty()) return;
        text += piece;
        if (progress_) progress_(piece, failed);
    };
    if (name && !name->empty()) add("\n--- running " + std::string(*name) + " ---\n", false);
    Result result;
    // Each command is recorded in the language it ran in: the session's as it is reported (a
    // Python block is reported while Python mode is on), but for a switch, which ran in the
    // language before it.
    std::string language = session_->language;
    const Announce announce = [&add](const std::string& command) {
        add(". " + command + "\n", false);
    };
    const Emit emit = [this, &add, &result, &language](const std::string& command,
                                                       const std::string& output, bool ok) {
        add(output_block(output), !ok);
        history_.push_back({command, ok, switch_target(command) ? language : session_->language});
        language = session_->language;
        if (!ok && result.error.empty()) result.error = first_line(output);
    };
    try {
        Interpreter interpreter(*session_, emit, announce);
        interpreter.run(program::parse(script));
        add("\nend of do-file\n", false);
    } catch (const Break& stop) {
        result.ok = false;
        if (!stop.reported) add(std::string(BREAK_TEXT) + "\n", true);
        if (stop.line_number > 0)
            add("\n--- stopped at line " + std::to_string(stop.line_number) + " ---\n", true);
        if (result.error.empty()) result.error = first_line(BREAK_TEXT);
    } catch (const ProgramError& error) {
        result.ok = false;
        add("\n--- " + std::string(error.what()) + " ---\n", true);
        if (result.error.empty()) result.error = first_line(error.what());
    } catch (const std::exception& error) {
        const std::string shown = is_friendly_error(error)
                                      ? std::string(error.what()) + "\nr(198);\n"
                                      : unexpected_text(error);
        result.ok = false;
        add(shown, true);
        if (result.error.empty()) result.error = first_line(shown);
    }
    result.text = std::move(text);
    return result;
}

bool Studio::has_data() const {
    return session_->df.has_value() && session_->df->ncols() > 0;
}

bool Studio::data_unsaved() const {
    return session_->data_changed && has_data();
}

std::vector<VariableRow> Studio::variables() const {
    std::vector<VariableRow> rows;
    if (!has_data()) return rows;
    const Frame& frame = *session_->df;
    for (size_t index = 0; index < frame.ncols(); ++index) {
        const std::string& name = frame.name(index);
        const Column& column = frame.column(index);
        // A date shows the format it is read by (%td, %tc), not the kind that stores it.
        std::string type = column.kind() == Kind::Datetime ? date_format(column.datetime_values())
                                                           : storage_name(kind_name(column.kind()));
        rows.push_back({name, session_->label_of(name), std::move(type)});
    }
    return rows;
}

Status Studio::status() const {
    Status status;
    status.cwd = working_directory();
    if (!has_data()) return status;
    status.obs = static_cast<int64_t>(session_->df->nrows());
    status.vars = static_cast<int64_t>(session_->df->ncols());
    status.file = session_->filename;
    return status;
}

const Frame& Studio::data_frame() const {
    return has_data() ? *session_->df : empty_;
}

std::vector<std::string> Studio::command_names() const {
    std::vector<std::string> names = session_->registry().all_commands();
    for (auto& name : names) {
        for (size_t at = name.find("svy_"); at != std::string::npos; at = name.find("svy_", at))
            name.replace(at, 4, "svy: ");
    }
    return names;
}

}  // namespace quobel::controller
