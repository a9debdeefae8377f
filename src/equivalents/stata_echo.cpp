#include "equivalents/stata_echo.h"

#include "lang/command.h"
#include "lang/line_text.h"
#include "lang/unicode_rules.h"

namespace quobel::equivalents {

namespace {

// The handler name less every "svy_": the command's own full name.
std::string full_name(std::string_view name) {
    std::string full(name);
    for (size_t at = full.find("svy_"); at != std::string::npos; at = full.find("svy_", at))
        full.erase(at, 4);
    return full;
}

bool has_white_space(std::string_view text) {
    for (char c : text)
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') return true;
    return false;
}

// The line with its first word (up to white space or a comma) replaced by the full name.
std::string spelled_out(std::string_view name, std::string_view line) {
    const std::string text = line_text::trim(line);
    size_t end = 0;
    while (end < text.size() && text[end] != ',' && text[end] != ' ' && text[end] != '\t' &&
           text[end] != '\n' && text[end] != '\r' && text[end] != '\v' && text[end] != '\f')
        ++end;
    if (end == text.size()) return full_name(name);
    // A comma straight after the word stays where it is; otherwise the rest follows one blank.
    const std::string rest = text[end] == ',' ? text.substr(end) : " " + text.substr(end + 1);
    return line_text::trim(full_name(name) + rest);
}

// A by prefix with its word in full: `bys` and the other short forms become `bysort`.
std::string spelled_out_prefix(const std::string& prefix) {
    const std::vector<std::string> words = line_text::split_whitespace(prefix);
    if (words.empty() || by_prefix(unicode::lower(words.front())) != "bysort") return prefix;
    return "bysort" + (words.size() > 1 ? " " + line_text::rest_after_words(prefix, 1) : "");
}

std::string echo(std::string_view name, std::string_view line, bool under_prefix) {
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
        const std::string before = line_text::trim(line.substr(0, colon));
        const std::string after = line_text::trim(line.substr(colon + 1));
        const std::vector<std::string> words = line_text::split_whitespace(before);
        const bool single_word = !has_white_space(before);
        const bool by_words = !words.empty() && by_prefix(unicode::lower(words.front()));
        if (single_word || by_words) {
            const bool survey = unicode::lower(before) == "svy";
            return spelled_out_prefix(before) + ": " + echo(name, after, under_prefix || survey);
        }
    }
    if (!under_prefix && name.starts_with("svy_")) return "svy: " + spelled_out(name, line);
    return spelled_out(name, line);
}

}  // namespace

std::string stata_for(std::string_view name, std::string_view line) {
    return echo(name, line, false);
}

}  // namespace quobel::equivalents
