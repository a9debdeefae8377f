// The R of the dataset-file and inspection commands: use, save, sysuse, clear, describe,
// count, list and codebook.
#include "core/errors.h"
#include "equivalents/file_formats.h"
#include "equivalents/r_builder_text.h"
#include "equivalents/r_builders.h"
#include "equivalents/r_text.h"
#include "lang/command.h"
#include "session/session.h"
#include "text/pystring.h"

namespace quobel::equivalents {

namespace {

// The file the command read or wrote: the session's last file when there is one, since the
// session records there the name it really used (".dta" added where it added one).
std::string last_or(const Session& session, std::string typed) {
    if (session.last_file && !session.last_file->empty()) return *session.last_file;
    return typed;
}

std::string before_comma(const std::string& text) {
    return text.substr(0, text.find(','));
}

}  // namespace

std::vector<std::string> r_use(const Command& command, const Session& session) {
    if (command.has("expand")) throw NoRForm("the R reads the file without expanding a group");
    const std::string path =
        last_or(session, unquoted(command.using_file ? *command.using_file : command.body));
    const std::optional<std::string> call = read_calls(path).r;
    if (!call) throw NoRForm("no R form for reading " + path);
    return {"df <- " + *call};
}

std::vector<std::string> r_save(const Command& command, const Session& session) {
    const std::string path = last_or(session, unquoted(before_comma(command.body)));
    const std::optional<std::string> call = write_calls(path).r;
    if (!call) throw NoRForm("no R form for writing " + path);
    return {*call};
}

std::vector<std::string> r_sysuse(const Command& command, const Session& session) {
    const std::string word(text::py_strip(before_comma(command.body)));
    if (word.empty() || word == "dir")
        throw NoRForm("sysuse dir lists the sample datasets, which R does not have");
    // The file in the program's datasets folder that the command read.
    if (session.filename && !session.filename->empty())
        return {"df <- read_dta(" + quoted(*session.filename) + ")"};
    const std::string name(text::py_strip(before_comma(command.body)));
    return {"df <- read_dta(" + quoted(name + ".dta") + ")"};
}

std::vector<std::string> r_clear(const Command&, const Session&) {
    return {"df <- NULL"};
}

std::vector<std::string> r_describe(const Command&, const Session&) {
    return {"glimpse(df)"};
}

std::vector<std::string> r_count(const Command& command, const Session& session) {
    const std::string source = filtered(command, "df", r_context(session));
    if (source == "df") return {"nrow(df)"};
    return {source + " %>% nrow()"};
}

std::vector<std::string> r_list(const Command& command, const Session& session) {
    const std::vector<std::string> names = plain_names(command);
    std::string line = filtered(command, "df", r_context(session));
    if (!names.empty()) line += " %>% select(" + joined(names) + ")";
    // An in range already says which rows to show.
    if (!command.in_range) line += " %>% head(10)";
    return {line};
}

std::vector<std::string> r_codebook(const Command& command, const Session&) {
    const std::vector<std::string> names = plain_names(command);
    if (names.empty()) return {"df %>% count(df[[1]])", "summary(df[[1]])"};
    return {"df %>% count(" + names.front() + ")", "summary(df$" + names.front() + ")"};
}

void register_file_builders(Builders& registry) {
    registry.add({"use"}, r_use, {"haven"});
    registry.add({"save"}, r_save, {"haven"});
    registry.add({"sysuse"}, r_sysuse, {"haven"});
    registry.add({"clear"}, r_clear);
    registry.add({"describe"}, r_describe, {"dplyr"});
    registry.add({"count"}, r_count, {"dplyr"});
    registry.add({"list"}, r_list, {"dplyr"});
    registry.add({"codebook"}, r_codebook, {"dplyr"});
}

}  // namespace quobel::equivalents
