#pragma once
// The common end of every chart: where it came from (stamp), the file it goes to, the page
// written whole and opened, the vendored D3 library, and the three helpers through which data
// reaches a page safely (safe_json, fill_template, _escape_html).

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "charts/payload.h"
#include "io/json/json_value.h"

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::graph {

// JSON safe inside a script element: ASCII only (\u escapes), NaN and the infinities as the
// script's literals, every "<" as \u003c and U+2028/U+2029 as escapes.
std::string safe_json(const io::json::Value& value);

// One left-to-right pass replacing __D3_SOURCE__, __DATA__, __TITLE__ and __STYLE__ by the
// value held under their name; inserted text is never searched again, and a placeholder with no
// value stays as it is.
std::string fill_template(std::string_view page, const std::map<std::string, std::string>& values);

// &, <, > and " as character references (& first); apostrophes stay.
std::string _escape_html(std::string_view text);

// Sets madeBy (the command's source, trimmed) and, with a dataset, madeFrom ("K of N
// observations" or "N observations", then "  ·  " and the data file's base name). K is the
// number of rows that fed the chart when the caller knows it, else the rows if and in keep.
charts::ChartPayload& stamp(Session& session, const Command& command, charts::ChartPayload& payload,
                            std::optional<int64_t> rows_fed = std::nullopt);

// Where a chart's numbers came from: `kept` of `total` observations, and the data file's name
// ("" for none).
struct Provenance {
    int64_t kept = 0;
    int64_t total = 0;
    std::string file;
};
// madeFrom of the provenance: "K of N observations" or "N observations", then "  ·  " and the
// file's base name; its pieces, under madeFromParts, are what the page writes in its locale.
charts::PageText made_from_text(const Provenance& provenance);
// Sets madeBy, madeFrom and madeFromParts from the command and a provenance given whole.
charts::ChartPayload& stamp(const Command& command, charts::ChartPayload& payload,
                            const Provenance& provenance);

// The mark in the head of every page the program writes (both page templates carry it), by
// which saving() knows a page it may replace without being told.
inline constexpr std::string_view kPageMark = "<meta name=\"generator\" content=\"Quobel\">";

// saving(name) or saving(name, replace) (".html" added when the name has no extension): an
// existing .html or .htm page is replaced with replace, or without it when its head carries
// the page mark, and refused otherwise ("report.html exists; use saving(report, replace)"); an
// existing file of another kind is refused. Without saving(), graph_<name>.html, numbered _2,
// _3, ... past the names already taken.
std::string _output_path(const Command& command, const std::string& name);

// True when QUOBEL_NO_BROWSER is exactly "1".
bool _suppress_browser();

// The folder of d3.v7.min.js: QUOBEL_RESOURCE_ROOT/quobel/vendor when that root is set and not
// empty, else the source tree's resources/vendor; fixed at start-up.
const std::string& vendor_dir();
// Tests only: points the vendor folder elsewhere (empty restores the start-up folder).
void set_vendor_dir_for_tests(const std::string& folder);

// The D3 library's whole text, read anew each time; a missing or altered file is refused.
std::string _read_vendored_d3();

// The desktop's URL opener: xdg-open by default, started without a shell. Tests may replace it
// (an empty function restores the default).
using UrlOpener = std::function<void(const std::string& url)>;
void set_url_opener(UrlOpener opener);
void open_url(const std::string& url);

// The percent-encoded file URL of a path (resolved and normalised).
std::string file_url(const std::string& path);

// Writes a complete page to the path (a temporary file renamed over it), opens it unless the
// browser is suppressed, records the note and returns "(graph saved to PATH)".
std::string write_page(Session& session, const std::string& path, const std::string& page);

// The catalogue page of a payload, stamped (with the rows that fed it when known) and written
// under the default name graph_<name>.html.
std::string write_payload(Session& session, const Command& command, charts::ChartPayload payload,
                          const std::string& name, std::optional<int64_t> rows_fed = std::nullopt);

// The same with a provenance given whole (a chart of data no longer in memory).
std::string write_payload(Session& session, const Command& command, charts::ChartPayload payload,
                          const std::string& name, const Provenance& provenance);

}  // namespace quobel::graph
