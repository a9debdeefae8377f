/*
 * Turns a finished chart payload into an HTML page on disk and shows it. write_payload stamps the
 * payload with its command and observation counts, settles the output path, renders the page and
 * hands it to write_page, which writes the file, opens it and returns the message for the user.
 * The path is settled before rendering, so a refused saving() stops the command before a page is
 * built. The vendor folder and the URL opener are function-local statics that setters can change.
 * The escaping and template helpers keep no state.
 */
#include "graph/page_files.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "charts/rendering.h"
#include "core/errors.h"
#include "core/resource_folder.h"
#include "io/file_access.h"
#include "io/json/json_text.h"
#include "lang/command.h"
#include "lang/scanning.h"
#include "session/session.h"
#include "text/number_text.h"
#include "text/pystring.h"

extern char** environ;

namespace quobel::graph {

namespace fs = std::filesystem;

namespace {

const char* const kD3File = "d3.v7.min.js";
// _read_vendored_d3 compares the start of the file with this text, trailing blank included, so
// moving to another release means changing this constant too.
const char* const kD3Release = "// https://d3js.org v7.9.2 ";

// Fixed at start-up; only tests point it elsewhere.
std::string& vendor_folder() {
    // resource_folder is asked once, at the first call. Later calls hand out the same string by
    // reference, which is how set_vendor_dir_for_tests can assign to it.
    static std::string folder = resource_folder("vendor");
    return folder;
}

// The slot starts as an empty function, which open_url takes to mean the desktop's own opener.
UrlOpener& opener_slot() {
    static UrlOpener opener;
    return opener;
}

// xdg-open with the URL as its one argument, started without a shell; its result is not read.
void open_with_desktop(const std::string& url) {
    const char* program = "xdg-open";
    // argv wants non-const pointers, so the URL is copied into a local string whose data() is
    // writable and ends in a null byte.
    std::string argument = url;
    char* argv[] = {const_cast<char*>(program), argument.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program, nullptr, nullptr, argv, environ) == 0) {
        int status = 0;
        // Collects the finished child so that it does not stay behind as a zombie; the call blocks
        // until the program exits.
        waitpid(child, &status, 0);
    }
}

// Leading dots do not count, so ".chart" has no extension while "report.v2" has one and gets no
// ".html" added by _output_path.
bool has_extension(const fs::path& path) {
    const std::string name = path.filename().string();
    const size_t first = name.find_first_not_of('.');
    return first != std::string::npos && name.find('.', first) != std::string::npos;
}

bool is_page_name(const fs::path& path) {
    const std::string extension = text::py_lower(path.extension().string());
    return extension == ".html" || extension == ".htm";
}

// Whether the regular file at the path is a page this program wrote: its head carries the
// page mark. Only the first bytes are read, and a file that cannot be read is not one.
bool marked_page(const fs::path& path) {
    // O_NONBLOCK keeps the open from hanging if the path names a FIFO, and O_CLOEXEC keeps the
    // descriptor out of programs started later.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    std::string head(4096, '\0');
    const ssize_t n = ::read(fd, head.data(), head.size());
    ::close(fd);
    // An empty file (0) and a failed read (-1) both count as carrying no mark.
    if (n <= 0) return false;
    head.resize(static_cast<size_t>(n));
    // The mark counts only before "</head>", so a page that merely quotes it in its body does not
    // qualify. When that tag lies beyond the bytes read, end is npos and substr keeps them all.
    const size_t end = head.find("</head>");
    return head.substr(0, end).find(kPageMark) != std::string::npos;
}

// saving(name) or saving(name, replace): the name as typed and whether replace follows it.
struct Saving {
    std::string name;
    bool replace = false;
};

// "a, Replace" gives the name "a" and replace true. The name keeps its quotes, which _output_path
// strips later.
Saving read_saving(const std::string& text) {
    const long comma = find_top_level(text, ",");
    if (comma < 0) return {text, false};
    const size_t at = byte_offset(text, comma);
    const std::string after = text::py_lower(text::py_strip(std::string_view(text).substr(at + 1)));
    if (after != "replace")
        throw StataError("saving(): only replace may follow the file name, as in saving(" +
                         std::string(text::py_strip(text.substr(0, at))) + ", replace)");
    return {text.substr(0, at), true};
}

}  // namespace

std::string safe_json(const io::json::Value& value) {
    const std::string json = io::json::dumps_ascii(value);
    std::string out;
    out.reserve(json.size() + 16);
    // ASCII only by now: "<" is the one character left to make inert (U+2028 and U+2029 are
    // already written as their escapes).
    for (char c : json) {
        if (c == '<')
            out += "\\u003c";
        else
            out += c;
    }
    return out;
}

std::string fill_template(std::string_view page, const std::map<std::string, std::string>& values) {
    std::string out;
    out.reserve(page.size());
    size_t pos = 0;
    while (pos < page.size()) {
        const size_t open = page.find("__", pos);
        if (open == std::string_view::npos) break;
        bool replaced = false;
        // Each token carries its closing underscores, so none is the start of another and the
        // order of the names does not matter.
        for (const char* name : {"D3_SOURCE", "DATA", "TITLE", "STYLE"}) {
            const std::string token = std::string("__") + name + "__";
            if (page.substr(open, token.size()) != token) continue;
            const auto found = values.find(name);
            if (found == values.end()) continue;
            out.append(page.substr(pos, open - pos));
            out += found->second;
            pos = open + token.size();
            replaced = true;
            break;
        }
        if (!replaced) {
            // Advances one byte, not two, so a token can still begin at the second underscore:
            // "___DATA__" gives "_" followed by the data.
            out.append(page.substr(pos, open + 1 - pos));
            pos = open + 1;
        }
    }
    out.append(page.substr(pos));
    return out;
}

// The input is read once and the result goes to a second string, so added ampersands are not
// escaped again: a<b&c becomes a&lt;b&amp;c. Since apostrophes stay, attribute values filled from
// this must stand in double quotes.
std::string _escape_html(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// With kept 52, total 74 and the file /data/cars.dta the text is "52 of 74 observations  ·
// cars.dta"; when kept equals total the "52 of" part is left out.
charts::PageText made_from_text(const Provenance& provenance) {
    charts::PageText made;
    if (provenance.kept != provenance.total) made.count(provenance.kept).add(" of ");
    made.count(provenance.total).add(" observations");
    if (!provenance.file.empty())
        made.add("  \u00b7  " + fs::path(provenance.file).filename().string());
    return made;
}

charts::ChartPayload& stamp(const Command& command, charts::ChartPayload& payload,
                            const Provenance& provenance) {
    charts::set(payload, "madeBy", charts::text_value(std::string(text::py_strip(command.source))));
    // The English sentence and its parts come from the same object, so the two fields cannot
    // disagree.
    const charts::PageText made = made_from_text(provenance);
    charts::set(payload, "madeFrom", charts::text_value(made.english()));
    charts::set(payload, "madeFromParts", made.parts());
    return payload;
}

charts::ChartPayload& stamp(Session& session, const Command& command, charts::ChartPayload& payload,
                            std::optional<int64_t> rows_fed) {
    // Without a dataset there is nothing to count, so madeFrom stays unset and rows_fed is
    // ignored.
    if (!session.df) {
        charts::set(payload, "madeBy",
                    charts::text_value(std::string(text::py_strip(command.source))));
        return payload;
    }
    Provenance provenance;
    provenance.total = static_cast<int64_t>(session.df->nrows());
    provenance.kept = provenance.total;
    // An exception from row_mask does not stop the chart: all rows then count as kept and the
    // stamp reads "N observations".
    try {
        const std::vector<uint8_t> mask = session.row_mask(command);
        provenance.kept = 0;
        for (uint8_t keep : mask) provenance.kept += keep ? 1 : 0;
    } catch (const std::exception&) {
        provenance.kept = provenance.total;
    }
    // The caller's count wins over the mask, because a row that passes if and in may still not
    // feed the chart.
    if (rows_fed) provenance.kept = *rows_fed;
    if (session.filename) provenance.file = *session.filename;
    return stamp(command, payload, provenance);
}

std::string _output_path(const Command& command, const std::string& name) {
    const std::optional<OptionValue> saving = command.option("saving");
    // A bare saving, or one with empty text, counts as no saving() and falls through to the
    // numbered default name.
    if (saving && !saving->is_bare() && !saving->text().empty()) {
        const Saving request = read_saving(saving->text());
        std::string path = strip_quotes(request.name);
        // An empty name, or a folder's, would make a hidden ".html" file.
        if (path.empty() || path.back() == '/')
            throw StataError("saving() needs a file name, such as saving(mychart.html)");
        if (!has_extension(fs::path(path))) path += ".html";
        // A file of another kind is never replaced, a page only with replace or when this
        // program wrote it (a chart drawn again).
        std::error_code error;
        // symlink_status looks at the link itself, so a dangling link counts as an existing name
        // and is not written over. The regular-file test after it follows the link.
        if (!fs::exists(fs::symlink_status(path, error))) return path;
        if (!(is_page_name(path) && fs::is_regular_file(path, error)))
            throw StataError("saving(): " + fs::path(path).filename().string() +
                             " exists and is not an .html page; choose another name");
        if (!request.replace && !marked_page(path))
            throw StataError(path + " exists; use saving(" +
                             std::string(text::py_strip(request.name)) + ", replace)");
        return path;
    }
    const std::string base = "graph_" + name;
    std::string path = base + ".html";
    std::error_code error;
    // exists() follows links and reports a dangling one as absent, hence the second test. If
    // graph_bar.html is taken, the first name tried is graph_bar_2.html.
    for (int64_t n = 2; fs::exists(path, error) || fs::is_symlink(path, error); ++n)
        path = base + "_" + std::to_string(n) + ".html";
    return path;
}

bool _suppress_browser() {
    // The variable is read at each call, so a value set while the program runs takes effect at
    // once, as the manual builder's NoBrowser needs.
    const char* value = std::getenv("QUOBEL_NO_BROWSER");
    return value && std::string_view(value) == "1";
}

const std::string& vendor_dir() {
    return vendor_folder();
}

void set_vendor_dir_for_tests(const std::string& folder) {
    vendor_folder() = folder.empty() ? resource_folder("vendor") : folder;
}

// The text is returned byte for byte as stored, because the manual builder looks for exactly these
// bytes inside a written chart page.
std::string _read_vendored_d3() {
    const std::string path = (fs::path(vendor_dir()) / kD3File).string();
    std::string text = io::read_whole_file(path);
    // Only the release we ship, and nothing that could end its script element or be taken for
    // one of the page's placeholders.
    if (!text.starts_with(kD3Release) || text.find("</script") != std::string::npos ||
        text.find("__DATA__") != std::string::npos || text.find("__TITLE__") != std::string::npos ||
        text.find("__STYLE__") != std::string::npos ||
        text.find("__D3_SOURCE__") != std::string::npos)
        throw UnexpectedError("ValueError", path + " is not the D3 7.9.2 library");
    return text;
}

void set_url_opener(UrlOpener opener) {
    opener_slot() = std::move(opener);
}

void open_url(const std::string& url) {
    if (opener_slot())
        opener_slot()(url);
    else
        open_with_desktop(url);
}

std::string file_url(const std::string& path) {
    // Normalising works on the text alone: "." and ".." disappear without a look at the disk, and
    // symbolic links stay as they are.
    const std::string absolute = fs::absolute(fs::path(path)).lexically_normal().string();
    static const char* hex = "0123456789ABCDEF";
    std::string url = "file://";
    // The bytes must be unsigned: a negative char would make c >> 4 index before the start of the
    // hex table.
    for (unsigned char c : absolute) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '_' || c == '.' ||
                           c == '~';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            // The high four bits give the first digit and the low four the second: a blank, 0x20,
            // becomes %20, and the two UTF-8 bytes of é become %C3%A9.
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

std::string write_page(Session& session, const std::string& path, const std::string& page) {
    // Comes before the write, so a refused path leaves the disk as it was.
    refuse_writing_resources(path);
    io::write_file_atomically(path, page);
    if (!_suppress_browser()) open_url(file_url(path));
    session.note("# rendered with D3; see " + path);
    // The manual builder finds the chart page by the words "(graph saved to " and the next ")", so
    // a new wording must be made there too.
    return "(graph saved to " + path + ")";
}

}  // namespace quobel::graph

namespace quobel::graph {

// The payload is taken by value, so stamping changes this copy and not the caller's. The stamp has
// to come before render_chart, which turns the fields into the page.
std::string write_payload(Session& session, const Command& command, charts::ChartPayload payload,
                          const std::string& name, std::optional<int64_t> rows_fed) {
    stamp(session, command, payload, rows_fed);
    const std::string path = _output_path(command, name);
    const std::string page = charts::render_chart(payload);
    return write_page(session, path, page);
}

std::string write_payload(Session& session, const Command& command, charts::ChartPayload payload,
                          const std::string& name, const Provenance& provenance) {
    // Goes straight to the overload with a provenance, so the rows and file name of the dataset in
    // memory play no part.
    stamp(command, payload, provenance);
    const std::string path = _output_path(command, name);
    const std::string page = charts::render_chart(payload);
    return write_page(session, path, page);
}

}  // namespace quobel::graph
