#pragma once
// `help`: alone, the list of every command; with a topic, the first help text that the
// session's own texts, the chart help or the help pages have for it, with a pointer to the
// manual when it has a page. A topic nobody knows is answered with text, never an error.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quobel {

class Registry;
class Session;
struct Command;

// Where help comes from besides the session's own texts; tests give their own.
struct HelpSources {
    using TopicLookup = std::function<std::optional<std::string>(std::string_view topic)>;
    TopicLookup chart_help;
    TopicLookup help_page;
    TopicLookup manual_page_for;
    std::function<bool(const std::optional<std::string>& file)> manual_exists;

    // The chart help, the help pages and the manual of the application.
    static HelpSources installed();
};

// "Commands understood so far:", the names in rows, and the pointers to more help.
std::string command_list(const Registry& registry);

// The answer to `help` followed by `body`.
std::string help_answer(const Registry& registry, std::string_view body,
                        const HelpSources& sources);

// A `help` line as a command record whose body is every word after `help`: `if`, `in` and
// `using` are topics here, not qualifiers. Options and comments are read as for any line.
std::optional<Command> parse_help_command(std::string_view line);

std::string do_help(Session& session, const Command& command);

}  // namespace quobel
