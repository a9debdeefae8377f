/*
 * Turns the words typed after `manual` into a page file name, then opens that page or reports its
 * path. The name is worked out from the words alone, through two tables, the chart rule and the
 * command registry. Only then is the disk asked, in the one folder setting that every lookup here
 * shares.
 */
#include "help/manual_pages.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/errors.h"
#include "core/resource_folder.h"
#include "data/qualifiers.h"
#include "graph/page_files.h"
#include "lang/command.h"
#include "lang/line_text.h"
#include "lang/unicode_rules.h"
#include "session/registry.h"
#include "session/startup.h"

namespace quobel::help {

namespace fs = std::filesystem;

namespace {

// Fixed at start-up; only tests and the builder point it elsewhere.
std::string& manual_folder() {
    // Handed out by reference because set_manual_dir assigns through it; the initialiser runs
    // once, on the first call.
    static std::string folder = resource_folder("manual");
    return folder;
}

std::optional<std::string_view> stem_in(const auto& table, std::string_view words) {
    for (const auto& [typed, stem] : table)
        if (typed == words) return stem;
    return std::nullopt;
}

// Lower case, every ":" a blank, runs of white space one blank, none at either end.
std::string normalised(std::string_view topic) {
    // Blanking the colon before splitting makes "svy:mean" and "SVY: Mean" both "svy mean", the
    // spelling the tables use.
    std::string text = unicode::lower(topic);
    for (char& c : text)
        if (c == ':') c = ' ';
    std::string words;
    for (const std::string& word : line_text::split_whitespace(text))
        words += (words.empty() ? "" : " ") + word;
    return words;
}

bool no_browser() {
    const char* value = std::getenv("QUOBEL_NO_BROWSER");
    return value && std::string_view(value) == "1";
}

}  // namespace

const std::string& MANUAL_DIR() {
    return manual_folder();
}

void set_manual_dir(const std::string& folder) {
    manual_folder() = folder.empty() ? resource_folder("manual") : folder;
}

std::string page_for(std::string_view topic) {
    const std::string words = normalised(topic);
    if (const auto stem = stem_in(TOPICS, words)) return std::string(*stem) + ".html";
    if (const auto stem = stem_in(TYPED, words)) return std::string(*stem) + ".html";
    // The last word is the chart kind: "graph bar" gives graph-bar.html. In "coefplot" rfind finds
    // no blank and returns npos, and npos + 1 wraps to 0, so the whole word is kept. A lone
    // "graph" has no blank left after normalising and goes on to the command lookup.
    if (words.starts_with("graph ") || words == "coefplot")
        return "graph-" + words.substr(words.rfind(' ') + 1) + ".html";
    const std::string first = words.substr(0, words.find(' '));
    std::string name = command_registry().find(first).value_or(first);
    // Page file names have hyphens where a command name has underscores.
    for (char& c : name)
        if (c == '_') c = '-';
    return name + ".html";
}

bool exists(const std::optional<std::string>& name) noexcept {
    if (!name || name->empty()) return false;
    std::error_code error;
    return fs::is_regular_file(fs::path(MANUAL_DIR()) / *name, error);
}

std::string do_manual(Session&, const Command& command) {
    data::refuse_unused(command, "manual");
    const std::string topic = line_text::trim(command.body);
    const std::string name = page_for(topic);
    std::error_code error;
    // Asked before the page itself, since without the folder every page would be missing and the
    // message would blame the topic.
    if (!fs::is_directory(MANUAL_DIR(), error))
        throw StataError(
            "the manual is not built here. From a source checkout, run:\n    make manual");
    if (!exists(name))
        throw StataError("no manual page for " + (topic.empty() ? "the manual" : topic) +
                         "; type `manual` for the contents, or `help` for the list");
    const std::string path = (fs::path(MANUAL_DIR()) / name).string();
    if (no_browser()) return "(manual page: " + path + ")";
    // Handed over percent-encoded, so a folder such as "Apps #2" still names the right file.
    graph::open_url(graph::file_url(path));
    return "(opened " + name + " in your browser)";
}

void register_manual(Registry& registry) {
    registry.register_command("manual", do_manual, 3);
}

}  // namespace quobel::help
