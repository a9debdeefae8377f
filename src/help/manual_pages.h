#pragma once
// The program's side of the HTML manual: where its folder is, the page file a typed topic
// means, whether that page is there, and the command `manual`, which opens it in the browser.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quobel {
class Session;
class Registry;
struct Command;
}  // namespace quobel

namespace quobel::help {

// Topic words (lower case, single blanks) -> page stem, in table order.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 21> TOPICS = {{
    {"", "index"},
    {"index", "index"},
    {"contents", "index"},
    {"charts", "charts"},
    {"graphs", "charts"},
    {"gallery", "charts"},
    {"expressions", "expressions"},
    {"functions", "expressions"},
    {"operators", "expressions"},
    {"if", "expressions"},
    {"missing", "expressions"},
    {"limitations", "limitations"},
    {"limits", "limitations"},
    {"show", "set-show"},
    {"set show", "set-show"},
    {"r", "set-show"},
    {"language", "set-language"},
    {"set language", "set-language"},
    {"python", "set-language"},
    {"mincell", "set-mincell"},
    {"set mincell", "set-mincell"},
}};

// A survey command as typed (lower case, single blanks) -> page stem.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 6> TYPED = {{
    {"svy mean", "svy-mean"},
    {"svy total", "svy-total"},
    {"svy proportion", "svy-proportion"},
    {"svy ratio", "svy-ratio"},
    {"svy regress", "svy-regress"},
    {"svy tabulate", "svy-tabulate"},
}};

// The chart kinds that have a page "graph-<kind>.html", in the Graphics menu's order.
inline constexpr std::array<std::string_view, 22> CHART_PAGE_KINDS = {
    "histogram", "kdensity", "box",       "violin",  "bar",     "hbar",    "groupbar", "stackbar",
    "dot",       "lollipop", "dumbbell",  "scatter", "line",    "area",    "heatmap",  "bump",
    "slope",     "stream",   "stackarea", "pie",     "pyramid", "coefplot"};

// The manual folder, fixed the first time it is asked for: the resource folder "manual".
const std::string& MANUAL_DIR();
// Points the manual folder elsewhere (empty restores the start-up folder): for tests, and for
// the builder, whose examples must see the manual it is writing.
void set_manual_dir(const std::string& folder);

// The page file name ("summarize.html") for what a user typed; never empty, never looks at the
// disk. Topic words first, then the survey forms, then charts, then the command the first word
// names by the abbreviation rule (or the word itself).
std::string page_for(std::string_view topic);

// True when the name is given, not empty, and names a regular file in the manual folder.
// Never fails.
bool exists(const std::optional<std::string>& name) noexcept;

// `manual [topic]`: "(manual page: PATH)" when QUOBEL_NO_BROWSER is "1", otherwise the page
// opened through the desktop's URL opener and "(opened NAME in your browser)". StataError when
// the manual is not built or has no such page.
std::string do_manual(Session& session, const Command& command);

// manual, shortest abbreviation man.
void register_manual(Registry& registry);

}  // namespace quobel::help
