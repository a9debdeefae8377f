#pragma once
// The per-command help pages: a syntax line, a description and a "Try:" block of examples that
// run as printed on one of the sample datasets.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quobel::help {

inline constexpr std::string_view S2 = "quob.sample02";
inline constexpr std::string_view S3 = "quob.sample03";

struct HelpEntry {
    std::string syntax;                  // one line, printed whole
    std::string description;             // one paragraph, wrapped when printed
    std::vector<std::string> examples;   // command lines in the order they run
    std::optional<std::string> dataset;  // S2 or S3 when the examples need it loaded
};

// Key -> entry: the 64 written entries in table order, then "recipes" and the four svy forms,
// which share the entries of "recipe" and "svy".
using HelpPages = std::map<std::string, std::shared_ptr<const HelpEntry>, std::less<>>;
const HelpPages& PAGES();
// The 64 written keys in table order.
const std::vector<std::string>& page_keys();

// The page of the command a topic names (`svy: mean` and `svy mean` alike; letter case and
// white space do not matter), or nothing when there is none.
std::optional<std::string> page(std::string_view topic);

// The text broken at white space into lines of at most `width` characters; a longer word
// stands alone on its line.
std::string _wrap(std::string_view text, size_t width = 78);

}  // namespace quobel::help
