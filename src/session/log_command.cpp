#include "session/log_command.h"

#include <filesystem>

#include "core/errors.h"
#include "core/resource_folder.h"
#include "io/file_access.h"
#include "lang/command.h"
#include "lang/line_text.h"
#include "lang/scanning.h"
#include "lang/unicode_rules.h"
#include "session/session.h"
#include "session/session_log.h"

namespace quobel {

namespace {

// Something, file or folder (or a link, even a dangling one), is already there.
bool something_exists(const std::string& name) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(name, error));
}

std::string open_log(Session& session, const Command& command) {
    // `using` in capitals is not the parser's keyword: the name is then the body's second word
    // (a quoted name with blanks counts as one word).
    std::string name = command.using_file.value_or("");
    if (!command.using_file) {
        const std::vector<Word> words = split_words(command.body);
        if (words.size() > 1) name = words[1].word;
    }
    name = strip_quotes(name);
    if (name.empty()) throw StataError("log using \"file.log\"");
    name = with_log_extension(name);
    io::refuse_nul_in_name(name);
    const bool replace = command.has("replace");
    const bool append = command.has("append");
    if (!replace && !append && something_exists(name))
        throw StataError("file " + name + " already exists (add , replace or , append)");
    if (session.log.is_open()) throw StataError("a log is already open; close it first");
    refuse_writing_resources(name);
    const std::string stamp = session.log.open(name, append);
    return "       log:  " + name + "\n opened on:  " + stamp;
}

std::string close_log(Session& session) {
    if (!session.log.is_open()) throw StataError("no log is open");
    const auto [name, stamp] = session.log.close();
    return "       log:  " + name + "\n closed on:  " + stamp;
}

}  // namespace

std::string do_log(Session& session, const Command& command) {
    const std::vector<std::string> words = line_text::split_whitespace(command.body);
    const std::string first = words.empty() ? "" : unicode::lower(words.front());
    // `log using` with nothing after it leaves an empty body and no file: the general usage.
    if (first == "using" || command.using_file) return open_log(session, command);
    if (first.starts_with("cl")) return close_log(session);
    if (first == "off") {
        session.log.set_paused(true);
        return "";
    }
    if (first == "on") {
        session.log.set_paused(false);
        return "";
    }
    throw StataError("log using \"file\", log close, log on or log off");
}

}  // namespace quobel
