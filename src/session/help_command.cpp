/*
 * Answers the `help` command. The line is parsed so that the topic stays as plain text in the
 * command's body; the answer is then the command list when there is no topic, the first text found
 * among several sources, or a short message chosen by the topic's first word. The sources come in
 * as callables, so the lookup itself does not depend on the installed pages.
 */
#include "session/help_command.h"

#include <algorithm>
#include <set>
#include <vector>

#include "charts/chart_help.h"
#include "help/help_pages.h"
#include "help/manual_pages.h"
#include "lang/command.h"
#include "lang/line_text.h"
#include "lang/scanning.h"
#include "lang/unicode_rules.h"
#include "session/help_texts.h"
#include "session/registry.h"
#include "session/session.h"
#include "session/startup.h"

namespace quobel {

namespace {

// The widest a row of the command list may be, less its three-blank indent.
constexpr size_t LIST_WIDTH = 76;

const char* const LIST_FOOTER =
    "`help <command>` for one, `help graph` for the charts.\n"
    "`manual <command>` opens the fuller page, with examples and their output, in your "
    "browser.\n"
    "`help recipes` for worked examples: attrition, pay gaps, survey shares, seasonality.\n"
    "`help show` to print each command in pandas or R as you go,\n"
    "`help language` to type pandas yourself against the same data.";

// `svy_mean` is listed as `svy: mean`; other names stay as they are.
std::string listed_name(const std::string& name) {
    return name.starts_with("svy_") ? "svy: " + name.substr(4) : name;
}

bool is_raw_command(std::string_view word) {
    return std::any_of(RAW_COMMANDS.begin(), RAW_COMMANDS.end(),
                       [word](const RawCommand& raw) { return raw.name == word; });
}

// Commands that never record pandas: the pointer to the pandas view would lead nowhere.
const std::set<std::string, std::less<>> WITHOUT_PANDAS = {
    "browse", "cd",    "dir",    "display",  "edit", "global", "help",    "local", "log",
    "ls",     "macro", "manual", "preserve", "pwd",  "recipe", "restore", "set",   "sysuse",
};

// Topics the command list and every command's syntax point to that are not commands: the
// qualifiers `if` and `in`, and the worked examples.
const std::set<std::string, std::less<>> TOPICS_WITHOUT_COMMAND = {"if", "in", "recipes"};

}  // namespace

HelpSources HelpSources::installed() {
    return {
        charts::help_text, help::page,
        [](std::string_view topic) { return std::optional<std::string>(help::page_for(topic)); },
        [](const std::optional<std::string>& file) { return help::exists(file); }};
}

// The set merges registered and raw commands, so a name in both is listed once. Each name is
// padded to the longest plus two blanks: with a longest name of 14 characters the width is 16, and
// 76 / 16 gives 4 names a row.
std::string command_list(const Registry& registry) {
    std::set<std::string> unique;
    for (const std::string& name : registry.all_commands()) unique.insert(listed_name(name));
    for (const RawCommand& raw : RAW_COMMANDS) unique.insert(raw.name);
    const std::vector<std::string> names(unique.begin(), unique.end());  // code-point order

    size_t longest = 0;
    for (const std::string& name : names) longest = std::max(longest, unicode::length(name));
    const size_t width = longest + 2;
    // A name of 75 characters or more would make the division give 0, and the loop below would
    // then never advance.
    const size_t per_row = std::max<size_t>(1, LIST_WIDTH / width);

    std::string text = "Commands understood so far:\n\n";
    for (size_t first = 0; first < names.size(); first += per_row) {
        std::string row = "   ";
        // Padding counts characters, not bytes, so names with multi-byte letters still line up. No
        // name is longer than `longest`, so the subtraction cannot wrap.
        for (size_t i = first; i < std::min(names.size(), first + per_row); ++i)
            row += names[i] + std::string(width - unicode::length(names[i]), ' ');
        text += row + "\n";
    }
    return text + "\n" + LIST_FOOTER;
}

// The order of the lookups decides which text wins: HELP_TEXT, then the chart help, then the help
// pages. An empty text counts as not found and lets the next source try.
std::string help_answer(const Registry& registry, std::string_view body,
                        const HelpSources& sources) {
    const std::vector<std::string> words = line_text::split_whitespace(unicode::lower(body));
    if (words.empty()) return command_list(registry);
    std::string topic;
    // Joining the words with single blanks makes the lookup key independent of case and spacing: `
    // Graph   BAR ` becomes `graph bar`.
    for (const std::string& word : words) topic += (topic.empty() ? "" : " ") + word;

    std::optional<std::string> text;
    if (const auto known = HELP_TEXT.find(topic); known != HELP_TEXT.end()) text = known->second;
    if (!text || text->empty()) text = sources.chart_help(topic);
    if (!text || text->empty()) text = sources.help_page(topic);

    if (text && !text->empty()) {
        // The pointer is added only when the topic has a manual page and that page exists, so it
        // does not send the user to nothing.
        const std::optional<std::string> manual = sources.manual_page_for(topic);
        if (manual && sources.manual_exists(manual))
            *text += "\n\n`manual " + topic + "` opens the fuller page in your browser.";
        return *text;
    }

    const std::string& first = words.front();
    // From here only the first word decides, though the whole topic is echoed back for a known
    // command.
    const std::optional<std::string> full = registry.find(first);
    if (full || is_raw_command(first)) {
        std::string answer = topic + ": this command works, but it has no help page yet.";
        // The name the registry returned is tested before the typed word, because the set is keyed
        // by command names. A raw command the registry does not find is tested as typed.
        if (!WITHOUT_PANDAS.contains(full.value_or(first)))
            answer += "\nType `set showpython on`, then run it, to see the Python it becomes.";
        return answer;
    }
    if (TOPICS_WITHOUT_COMMAND.contains(first))
        return "no help for " + first + " yet; type `help` for the list";
    return "no command called " + first + "; type `help` for the list";
}

// Only the command word and the options go to parse_command; the topic is put into the body
// afterwards. So `help if` is parsed as `help` and gets the body `if`, instead of `if` being read
// as a qualifier. The line must have a word before its first top-level comma, since front() needs
// one.
std::optional<Command> parse_help_command(std::string_view line) {
    // The topic is every word after `help`, keywords included; options are read as usual.
    std::string text(line);
    // The comment is cut before the comma search, so a comma inside it cannot start the options.
    if (const size_t comment = find_comment(text); comment != std::string::npos)
        text.resize(comment);
    text = line_text::trim(text);
    const long comma = find_top_level(text, ",");
    // find_top_level's position goes through byte_offset before it is used with substr, which
    // counts bytes. The options keep their leading comma, which the parser needs to recognise
    // them.
    const std::string before = comma < 0 ? text : text.substr(0, byte_offset(text, comma));
    const std::string options = comma < 0 ? "" : text.substr(byte_offset(text, comma));
    std::optional<Command> command = parse_command(line_text::split_whitespace(before).front() +
                                                   (options.empty() ? "" : " " + options));
    if (!command) return command;
    command->body = line_text::rest_after_words(before, 1);
    // The source keeps the line as typed, with any comment that was cut above.
    command->source = std::string(line);
    return command;
}

std::string do_help(Session& session, const Command& command) {
    return help_answer(session.registry(), command.body, HelpSources::installed());
}

}  // namespace quobel
