#pragma once
// The table of commands: full name -> handler and the shortest abbreviation a user may type,
// and the resolution of a typed command word by that abbreviation rule.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"

namespace quobel {

class Session;
struct Command;

// A command handler: returns the text to print ("" for nothing).
using Handler = std::function<std::string(Session&, const Command&)>;
// A handler of the commands that take the line as typed (local, global, display, macro).
using RawHandler = std::function<std::string(Session&, const std::string& line)>;

// resolve() found no command, or more than one, for the typed word. Its own kind, not a command
// error: the dispatcher turns it into a StataError with the same text.
class ResolveFailure : public Error {
  public:
    explicit ResolveFailure(const std::string& message) : Error(message) {}
    const char* type_name() const noexcept override { return "ResolveFailure"; }
};

class Registry {
  public:
    // Stores the handler under name, with the given shortest abbreviation or, when absent, the
    // length of the name (the whole name is then required). A second registration under the
    // same name replaces the first. Nothing is validated or lower-cased.
    void register_command(const std::string& name, Handler handler,
                          std::optional<size_t> shortest = std::nullopt);

    // The full name a typed command word means; throws ResolveFailure with the user's message.
    std::string resolve(std::string_view typed) const;
    // resolve() without the failure: absent when the word names no single command.
    std::optional<std::string> find(std::string_view typed) const;

    // Every registered full name in code-point order.
    std::vector<std::string> all_commands() const;

    bool has(std::string_view name) const { return handlers_.count(std::string(name)) > 0; }
    // The handler registered under the full name; throws std::out_of_range when there is none.
    const Handler& handler(std::string_view name) const;
    size_t shortest(std::string_view name) const;

    // The commands that take the unparsed line: their handlers, by full name.
    void register_raw(const std::string& name, RawHandler handler);
    const RawHandler* raw_handler(std::string_view name) const;

  private:
    std::map<std::string, Handler, std::less<>> handlers_;
    std::map<std::string, size_t, std::less<>> shortest_;
    std::map<std::string, RawHandler, std::less<>> raw_handlers_;
};

// What a `by` prefix does to the command with this full name, in one table. The data
// commands work within the groups (generate, replace, egen, keep, drop), summarize, count and
// list split their output by groups; every other command would ignore the prefix or pool its
// groups, so it is refused, with the way to get one group's answer: "by: regress is not
// supported; use if to fit one group" for models and every svy: form, "...; use if to select
// one group" for tables, correlations and the rest, and "by: collapse is not supported; use
// collapse ..., by(g)" with the by-variables typed. Nothing when the prefix is honoured.
std::optional<std::string> by_prefix_refusal(std::string_view full_name,
                                             const std::vector<std::string>& by_vars);

// The handler of a command whose subsystem is not built yet: raises StataError
// "<name> is not supported yet".
Handler placeholder_handler(const std::string& name);
RawHandler placeholder_raw_handler(const std::string& name);

}  // namespace quobel
