#include "equivalents/r_builder_text.h"

#include "core/errors.h"
#include "equivalents/r_text.h"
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
    bool syntactic =
        !name.empty() &&
        (std::isalpha(static_cast<unsigned char>(name[0])) ||
         (name[0] == '.' && name.size() > 1 && !std::isdigit(static_cast<unsigned char>(name[1]))));
    for (const char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'))
            syntactic = false;
    static const char* const RESERVED[] = {"if",   "else", "repeat", "while", "function",
                                           "for",  "next", "break",  "TRUE",  "FALSE",
                                           "NULL", "Inf",  "NaN",    "NA",    "in"};
    for (const char* word : RESERVED)
        if (name == word) syntactic = false;
    if (syntactic) return std::string(name);
    return "`" + std::string(name) + "`";
}

std::string unquoted(std::string_view text) {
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
