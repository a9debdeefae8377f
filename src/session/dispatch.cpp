// Running one line: the input language, macro expansion, comments, the quietly / noisily /
// capture prefixes, the return code and the log; then the dispatch of one command to its
// handler.
#include <exception>

#include "core/large_blocks.h"
#include "frame/sort.h"
#include "lang/command.h"
#include "lang/language_switch.h"
#include "lang/line_text.h"
#include "lang/scanning.h"
#include "session/data_changes.h"
#include "session/error_report.h"
#include "session/help_command.h"
#include "session/options.h"
#include "session/registry.h"
#include "session/session.h"
#include "session/startup.h"
#include "text/pystring.h"

namespace quobel {

namespace {

std::string ascii_lower(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lowered;
}

enum class Prefix { None, Quiet, Noisy, Capture };

// The prefix a head word stands for; the head is already lower-cased, trailing colons removed.
Prefix prefix_of(std::string_view head) {
    for (std::string_view word : {"quietly", "quiet", "qui", "qu"})
        if (head == word) return Prefix::Quiet;
    for (std::string_view word : {"noisily", "noi", "nois"})
        if (head == word) return Prefix::Noisy;
    for (std::string_view word : {"capture", "cap", "capt", "captu", "captur"})
        if (head == word) return Prefix::Capture;
    return Prefix::None;
}

// The survey command word behind a `by` prefix (`by g: svy: mean x` gives "mean"). A line is
// read with one prefix, so there the survey prefix stays in the command word; it is found here
// only so that the by-group refusal can name the survey form.
std::optional<std::string> survey_word_after_by(const Command& command) {
    if (command.by_vars.empty() || command.prefix) return std::nullopt;
    if (command.name != "svy" && command.name != "svy:") return std::nullopt;
    const std::optional<Command> inner = parse_command(command.name + " " + command.body);
    if (!inner || inner->prefix != "svy") return std::nullopt;
    return inner->name;
}

// The log text of a failed command.
std::string failure_text(const std::exception& error) {
    return failure_words(error) + "\nr(198);";
}

// The text shown, with the notice of a log that could not be written and was closed, once.
std::string with_log_notice(SessionLog& log, std::string shown) {
    const std::optional<std::string> notice = log.take_failure_notice();
    if (!notice) return shown;
    return shown.empty() ? *notice : shown + "\n" + *notice;
}

}  // namespace

std::string Session::run(std::string_view line, bool expand_macros) {
    translation.clear();
    const std::string typed_prompt = prompt();

    if (std::optional<std::string> target = switch_target(line)) {
        std::string reply = set_language(*target);
        write_to_log(line_text::trim(line), reply, typed_prompt);
        return with_log_notice(log, std::move(reply));
    }
    if (language == "python" || language == "r") {
        // A Python line hands the dataset back as a new frame, even of the same values.
        DataChangeWatch watch(*this, language == "python");
        LanguageMode& mode = language == "python" ? *python : *r;
        std::string result = mode.run(*this, std::string(line));
        write_to_log(line_text::trim(line), result, typed_prompt);
        // A failed R line comes back as its "Error: " text; it is still a failure, reported
        // like a Python-mode error: the text alone.
        if (language == "r" && result.starts_with("Error: ")) {
            while (result.ends_with('\n')) result.pop_back();
            throw PythonError(result);
        }
        return with_log_notice(log, std::move(result));
    }

    std::string text = line_text::trim(expand_macros ? expand(line) : std::string(line));
    if (text.empty() || text.front() == '*') return "";

    bool quiet = false;
    bool noisy = false;  // noisily, not overridden by a later quietly: capture shows the error
    bool capture = false;
    while (true) {
        const std::vector<std::string> words = line_text::split_whitespace(text);
        std::string head = ascii_lower(words.front());
        while (!head.empty() && head.back() == ':') head.pop_back();
        const Prefix prefix = prefix_of(head);
        if (prefix == Prefix::None) break;
        if (prefix == Prefix::Quiet || prefix == Prefix::Noisy) {
            quiet = prefix == Prefix::Quiet;
            noisy = !quiet;
        }
        if (prefix == Prefix::Capture) capture = true;
        text = line_text::trim(line_text::rest_after_words(text, 1));
        if (text.empty()) return "";
    }

    DataChangeWatch watch(*this);
    std::string result;
    try {
        result = run_one(text);
    } catch (const std::exception& error) {
        write_to_log(text, failure_text(error));
        if (!capture) throw;
        return_code = 198;
        return with_log_notice(log, noisy ? error_message(error) : "");
    }
    return_code = 0;
    watch.worked(ran_command_);
    // Emptied memory goes back to the system rather than waiting for data that may never come.
    if (ran_command_ == "clear") give_back_free_memory();
    std::string shown = quiet ? "" : std::move(result);
    write_to_log(text, shown);
    return with_log_notice(log, std::move(shown));
}

std::string Session::run_one(const std::string& line) {
    ran_command_.clear();
    const std::vector<std::string> words = line_text::split_whitespace(line);
    const std::string head = words.empty() ? "" : ascii_lower(words.front());
    for (const RawCommand& raw : RAW_COMMANDS) {
        if (head.size() >= raw.shortest && raw.name.starts_with(head)) {
            const RawHandler* handler = registry_->raw_handler(raw.name);
            if (!handler) throw StataError(raw.name + " is not supported yet");
            // A // comment outside quotes ends the line here as it ends a do-file's line.
            const size_t comment = find_comment(line);
            if (comment == std::string::npos) return (*handler)(*this, line);
            return (*handler)(*this, line_text::trim(std::string_view(line).substr(0, comment)));
        }
    }

    translation.clear();
    std::optional<Command> parsed = head == "help" ? parse_help_command(line) : parse_command(line);
    if (!parsed) return "";
    const Command& command = *parsed;

    if (ts && !ts->empty() && df) df->attrs["tsset"] = *ts;

    std::string name;
    const std::optional<std::string> survey_word =
        command.prefix == "svy" ? std::optional(command.name) : survey_word_after_by(command);
    if (survey_word) {
        const std::string base = registry_->find(*survey_word).value_or(*survey_word);
        name = "svy_" + base;
        if (!registry_->has(name))
            throw StataError("svy: " + *survey_word + " is not supported yet");
    } else {
        try {
            name = registry_->resolve(command.name);
        } catch (const ResolveFailure& failure) {
            throw StataError(failure.what());
        }
    }

    // Refused before bysort sorts anything, so the data stay as they were.
    if (!command.by_vars.empty())
        if (const std::optional<std::string> refusal = by_prefix_refusal(name, command.by_vars))
            throw StataError(*refusal);
    if (command.by_sorts && !command.by_vars.empty()) sort_for_bysort(command);
    if (!command.by_sorts && !command.by_vars.empty()) check_by_variables(command);

    const Handler& handler = registry_->handler(name);
    check(command, name);
    ran_command_ = name;
    std::string result = handler(*this, command);
    return with_equivalents(std::move(result), name, command, line);
}

void Session::check_by_variables(const Command& command) {
    const Frame& frame = require_data();
    for (const std::string& name : command.by_vars)
        if (!frame.has(name)) throw StataError("variable " + name + " not found");
}

void Session::sort_for_bysort(const Command& command) {
    check_by_variables(command);
    Frame& frame = *df;
    std::vector<SortKey> keys;
    std::string names;
    for (const std::string& name : command.by_vars) {
        keys.push_back({name, true});
        names += (names.empty() ? "" : ", ") + text::python_str_repr(name);
    }
    df = sort_rows(frame, keys);
    note("df = df.sort_values([" + names + "], kind=\"stable\").reset_index(drop=True)");
}

}  // namespace quobel
