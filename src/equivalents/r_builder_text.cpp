/*
 * Turns typed names and texts into pieces the command builders can paste into R. plain_names()
 * runs check_plain_name() on each word that variables() returns and stops at the first refused
 * one. Putting a name into R's spelling is a separate step, r_name(), which callers apply after
 * the check.
 */
#include "equivalents/r_builder_text.h"

#include "core/errors.h"
#include "equivalents/r_text.h"
#include "expr/function_text.h"
#include "session/session.h"
#include "text/pystring.h"

namespace quobel::equivalents {

void check_plain_name(std::string_view word) {
    const bool plain = !word.empty() && word != "_all" &&
                       word.find_first_of("*?~-()[]{}=,\"'") == std::string_view::npos;
    if (!plain)
        throw NoRForm("the varlist word " + std::string(word) +
                      " has no R form here: name each variable");
}

std::vector<std::string> plain_names(const Command& command) {
    std::vector<std::string> names = variables(command);
    for (const std::string& name : names) check_plain_name(name);
    return names;
}

std::string r_name(std::string_view name) {
    return expr::r_symbol(name);
}

expr::RContext r_context(const Session& session) {
    // The context points at the session's own dataset, so it must not outlive the session; without
    // data it holds null.
    return {session.df ? &*session.df : nullptr};
}

std::string unquoted(std::string_view text) {
    // Only outer blanks go: "my file " keeps the blank before its closing quote.
    std::string_view trimmed = text::py_strip(text);
    while (!trimmed.empty() && trimmed.front() == '"') trimmed.remove_prefix(1);
    while (!trimmed.empty() && trimmed.back() == '"') trimmed.remove_suffix(1);
    return std::string(trimmed);
}

std::vector<std::string> words_of(std::string_view text) {
    std::vector<std::string> words;
    for (std::string_view word : text::py_split(text)) words.emplace_back(word);
    return words;
}

}  // namespace quobel::equivalents
