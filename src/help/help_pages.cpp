/*
 * Parses the compiled help text into a lookup table and prints single pages from it. The table is
 * built at the first call that needs it and then shared, unchanged, by all later calls. page
 * reduces a typed topic to a key, finds the entry and lays it out with its description wrapped. An
 * unreadable line or a missing svy or recipe entry throws, so a damaged text shows up at first
 * use.
 */
#include "help/help_pages.h"

#include <stdexcept>

#include "help_pages_text.h"  // kHelpPagesText: resources/help/pages.txt, generated
#include "text/pystring.h"
#include "text/utf8.h"

namespace quobel::help {

namespace {

// pages is sorted by key and holds the aliases as well; keys keeps the order of the text and
// leaves the aliases out.
struct Table {
    HelpPages pages;
    std::vector<std::string> keys;
};

// The entries of the compiled page text: "== key" starts one; "field: value" lines fill it.
Table read_table() {
    Table table;
    std::shared_ptr<HelpEntry> entry;
    std::string key;
    // Stores the entry being filled. It runs at each new heading and once more after the loop,
    // without which the last entry would be lost.
    auto finish = [&] {
        if (!entry) return;
        table.pages[key] = entry;
        table.keys.push_back(key);
    };
    for (std::string_view line : text::py_splitlines(kHelpPagesText)) {
        if (line.empty() || line.starts_with("#")) continue;
        if (line.starts_with("== ")) {
            finish();
            key = std::string(line.substr(3));
            entry = std::make_shared<HelpEntry>();
            continue;
        }
        // Splits at the first colon and blank, so a value may contain more of them: "example: svy:
        // mean income" gives the field "example" and the value "svy: mean income".
        const size_t colon = line.find(": ");
        if (!entry || colon == std::string_view::npos)
            throw std::logic_error("help pages: unreadable line: " + std::string(line));
        const std::string_view field = line.substr(0, colon);
        const std::string value(line.substr(colon + 2));
        if (field == "dataset")
            entry->dataset = value == "none" ? std::nullopt : std::optional(value);
        else if (field == "syntax")
            entry->syntax = value;
        else if (field == "description")
            entry->description = value;
        else if (field == "example")
            entry->examples.push_back(value);
        else
            throw std::logic_error("help pages: unknown field " + std::string(field));
    }
    finish();
    // Aliases share the entry's pointer. at() throws if the entry they point to is absent.
    for (const char* alias : {"svy_mean", "svy_total", "svy_proportion", "svy_ratio"})
        table.pages[alias] = table.pages.at("svy");
    table.pages["recipes"] = table.pages.at("recipe");
    return table;
}

const Table& table() {
    // If parsing throws, the static stays unset and the next call parses again.
    static const Table filled = read_table();
    return filled;
}

// "svy", an optional colon and white space at the very start become "svy_".
std::string survey_form(std::string topic) {
    // "svy: mean" and "svy mean" both become "svy_mean". "svy:mean" has no white space and is
    // returned as it is; page then finds the entry through its first word, "svy".
    if (!topic.starts_with("svy")) return topic;
    size_t at = 3;
    if (at < topic.size() && topic[at] == ':') ++at;
    size_t blanks = at;
    while (blanks < topic.size()) {
        const text::Decoded d = text::decode_at(topic, blanks);
        if (!text::py_isspace(d.code_point)) break;
        blanks += d.length;
    }
    if (blanks == at) return topic;
    return "svy_" + topic.substr(blanks);
}

}  // namespace

const HelpPages& PAGES() {
    return table().pages;
}
const std::vector<std::string>& page_keys() {
    return table().keys;
}

std::string _wrap(std::string_view text, size_t width) {
    std::string out, current;
    size_t current_length = 0;
    for (std::string_view word : text::py_split(text)) {
        const size_t length = text::code_point_length(word);
        // Lengths are in code points, not bytes, and the 1 is the joining blank: at width 10 two
        // words of five letters need 11 and are split.
        if (!current.empty() && current_length + 1 + length > width) {
            out += (out.empty() ? "" : "\n") + current;
            current.clear();
            current_length = 0;
        }
        if (!current.empty()) {
            current += ' ';
            ++current_length;
        }
        current += word;
        current_length += length;
    }
    if (!current.empty()) out += (out.empty() ? "" : "\n") + current;
    return out;
}

std::optional<std::string> page(std::string_view topic) {
    std::string normal = survey_form(text::py_lower(text::py_strip(topic)));
    for (char& c : normal)
        if (c == ':') c = ' ';
    const auto words = text::py_split(normal);
    if (words.empty()) return std::nullopt;
    std::string joined;
    for (std::string_view word : words) joined += (joined.empty() ? "" : " ") + std::string(word);
    const HelpPages& pages = PAGES();
    auto found = pages.find(joined);
    // The whole topic is tried first, so a key of several words wins; after that the first word
    // alone decides, and extra words such as a variable name do no harm.
    if (found == pages.end()) found = pages.find(words.front());
    if (found == pages.end()) return std::nullopt;

    const HelpEntry& entry = *found->second;
    std::string text = entry.syntax + "\n\n" + _wrap(entry.description);
    if (!entry.examples.empty()) {
        text += "\n\nTry:";
        if (entry.dataset) text += "\n    . sysuse " + *entry.dataset + ", clear";
        for (const std::string& example : entry.examples) text += "\n    . " + example;
    }
    return text;
}

}  // namespace quobel::help
