/*
 * Builds the HTML manual by running its examples and capturing what they print. build_manual reads
 * the sources, puts empty pages where files are missing, points the manual folder at the output
 * and then writes the topic, document, command and chart pages. Examples go through run_steps in a
 * fresh session and scratch folder, once for plain output and once each for pandas and R, whose
 * code step_code picks out. The working folder, an environment variable and the manual folder are
 * process-wide and changed during a build, with guard objects to restore them, so a build needs
 * the process to itself.
 */
#include "help/manual_builder.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "charts/chart_help.h"
#include "controller/studio.h"
#include "core/errors.h"
#include "core/resource_folder.h"
#include "equivalents/pandas_block.h"
#include "graph/page_files.h"
#include "help/help_pages.h"
#include "help/manual_pages.h"
#include "help/markdown_page.h"
#include "io/file_access.h"
#include "lang/line_text.h"
#include "session/help_texts.h"
#include "session/registry.h"
#include "session/session.h"
#include "session/startup.h"

namespace quobel::help {

namespace fs = std::filesystem;

namespace {

// How an example's working folder appears in the pages, in place of the scratch folder's path.
const char* const kShownFolder = "~/work";
// The name of the shared copy under charts/; build_manual writes it and the chart pages link to
// it.
const char* const kD3File = "d3.v7.min.js";

// ---------------------------------------------------------------- sources

// The text's lines, split at line feeds only.
std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            // A final line feed adds no empty line: "a\nb\n" and "a\nb" both give two lines. Empty
            // lines in the middle are kept.
            if (start < text.size()) lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The line must already be known to start with the key, since only the key's length is used here.
std::string after_key(const std::string& line, std::string_view key) {
    return line_text::trim(std::string_view(line).substr(key.size()));
}

// Returns a pointer into the vector, good while the vector is unchanged, or null when no entry has
// the stem. With duplicates the first one wins.
const ManualSource* source_for(const std::vector<ManualSource>& sources, std::string_view stem) {
    for (const ManualSource& source : sources)
        if (source.stem == stem) return &source;
    return nullptr;
}

// ---------------------------------------------------------------- running examples

enum class View { plain, pandas, r };

struct Step {
    std::string prompt;  // the session's prompt when the line ran: ". ", ">>> " or "> "
    std::string command;
    std::string output;
    bool ok = true;
};

// A fresh scratch folder, made the working folder while it lives; the old one comes back and
// the scratch folder goes, whatever happens.
class ScratchFolder {
  public:
    ScratchFolder() : before_(fs::current_path()) {
        std::string pattern = (fs::temp_directory_path() / "quobel-manual-XXXXXX").string();
        // mkdtemp replaces the six X in place, so afterwards pattern holds the real folder name.
        if (!mkdtemp(pattern.data())) throw StataError("cannot make a scratch folder");
        // Links are resolved so that the stored path matches the one a program reports as its
        // working folder; without_machine_paths searches the output for this exact text.
        path_ = fs::canonical(pattern).string();
        fs::current_path(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        // The process leaves the folder before it is deleted. The error_code forms are used
        // because a destructor must not throw.
        fs::current_path(before_, ignored);
        fs::remove_all(path_, ignored);
    }
    // A copy would restore the working folder and delete the scratch folder a second time.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }

  private:
    fs::path before_;
    std::string path_;
};

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    // An empty pattern matches at every position, so the loop below would never end.
    if (from.empty()) return text;
    // The search resumes after the inserted text, so a replacement that contains the pattern is
    // not replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The log's "opened on:" and "closed on:" lines with the words "the date and time" in place of
// the clock's.
std::string without_clock_times(std::string text) {
    for (const std::string_view stamp : {" opened on:  ", " closed on:  "}) {
        for (size_t at = text.find(stamp); at != std::string::npos;
             at = text.find(stamp, at + stamp.size())) {
            const size_t start = at + stamp.size();
            // When the stamp stands on the last line there is no line feed to find, and min turns
            // npos into the end of the text.
            const size_t end = std::min(text.find('\n', start), text.size());
            text.replace(start, end - start, "(the date and time)");
        }
    }
    return text;
}

// The text with the machine's folders written as a reader's: the scratch folder as ~/work, the
// program's resource folders by their own names; and no clock times. Code that will be pasted
// keeps the datasets folder it reads from.
std::string without_machine_paths(std::string text, const std::string& scratch, bool code) {
    text = without_clock_times(std::move(text));
    // For example <scratch>/out.dta becomes ~/work/out.dta, so the folder's random name does not
    // reach the page.
    text = replace_all(std::move(text), scratch, kShownFolder);
    for (const char* name : {"datasets", "recipes", "vendor", "manual"})
        if (!(code && std::string_view(name) == "datasets"))
            text = replace_all(std::move(text), resource_folder(name), name);
    return text;
}

struct Run {
    std::vector<Step> steps;
    std::optional<std::string> chart_page;  // the page the last chart command wrote
};

// The lines run one by one in a fresh session whose working folder is a fresh scratch folder;
// a failing line ends the run.
Run run_steps(const std::vector<std::string>& lines, View view) {
    // Declared before the studio and so destroyed after it: the session is gone before its working
    // folder is deleted.
    ScratchFolder scratch;
    controller::Studio studio;
    // The switch is run outside the loop, so it does not appear as a step of the example.
    if (view == View::pandas) studio.run_command("set show python on", false);
    if (view == View::r) studio.run_command("set show r on", false);
    Run run;
    for (const std::string& line : lines) {
        // Read before the line runs, because the line itself may change the session's language and
        // with it the prompt. step_code relies on the prompt the line was typed at.
        const std::string prompt = studio.session().prompt();
        const controller::Result result = studio.run_command(line, false);
        // Line feeds at the end are dropped so that a shown output does not finish with empty
        // lines, and an output of line feeds alone counts as empty.
        std::string text = result.text;
        while (!text.empty() && text.back() == '\n') text.pop_back();
        // These are the words graph::write_page returns. A relative path after them resolves
        // correctly because the scratch folder is still the working folder.
        const std::string saved = "(graph saved to ";
        if (const size_t at = text.find(saved); at != std::string::npos) {
            const size_t end = text.find(')', at);
            const std::string path = text.substr(at + saved.size(), end - at - saved.size());
            std::error_code error;
            // Read at once, since the file goes with the scratch folder when this function
            // returns. A later chart takes the place of an earlier one.
            if (fs::is_regular_file(path, error)) run.chart_page = io::read_whole_file(path);
        }
        // The paths are rewritten only now, after the real one has served to find the chart.
        run.steps.push_back({prompt, line,
                             without_machine_paths(text, scratch.path(), view != View::plain),
                             result.ok});
        // The failing step is already stored, so its message still appears on the page.
        if (!result.ok) break;
    }
    return run;
}

// The two marks take eight characters, so the length test asks for at least one more between them;
// it also rejects "--- ---", where both marks would share one blank.
bool is_block_title(std::string_view line) {
    return line.size() > 8 && line.starts_with("--- ") && line.ends_with(" ---");
}

// The equivalent-code block of the given title at the end of an output, its lines without
// their four-blank indent; empty when the output has none.
std::vector<std::string> block_lines(const std::string& output, std::string_view title) {
    const std::vector<std::string> lines = lines_of(output);
    // The blocks are the output's last lines: titles, indented lines and the empty lines
    // between them.
    size_t start = lines.size();
    // Walks up from the last line and stops at the first one that cannot belong to a block, so a
    // look-alike title further up in ordinary output is not taken.
    while (start > 0) {
        const std::string& line = lines[start - 1];
        if (!(line.empty() || line.starts_with("    ") || is_block_title(line))) break;
        --start;
    }
    std::vector<std::string> found;
    bool inside = false;
    for (size_t i = start; i < lines.size(); ++i) {
        if (is_block_title(lines[i])) {
            // Each title switches collection on or off, so the pandas block ends where the R block
            // begins.
            inside = lines[i] == "--- " + std::string(title) + " ---";
            continue;
        }
        // Exactly four blanks are removed, so the deeper indent of a Python body survives. Empty
        // lines inside a block are not collected.
        if (inside && lines[i].starts_with("    ")) found.push_back(lines[i].substr(4));
    }
    while (!found.empty() && line_text::trim(found.back()).empty()) found.pop_back();
    return found;
}

}  // namespace

// Gives the code of one step in the wanted language. A line typed at that language's own prompt is
// the code; otherwise the code comes from the equivalent block in the output. So with language
// "python" a ">>> " line is returned itself, while a ". " or "> " line needs its pandas block. The
// result is empty when no such block was printed.
std::vector<std::string> step_code(std::string_view language, std::string_view prompt,
                                   const std::string& line, const std::string& output) {
    const bool typed_in_it =
        (language == "python" && prompt == ">>> ") || (language == "r" && prompt == "> ");
    // A "set " line is an instruction to the session even at another language's prompt, so it is
    // not passed off as Python or R code.
    if (typed_in_it && !line_text::trim(line).starts_with("set ")) {
        // The line is the code itself; a fresh start needs its imports or library.
        std::vector<std::string> code;
        if (language == "python") code = equivalents::python_preamble({line});
        // dplyr supplies the %>% pipe; a line without it gets no library call.
        if (language == "r" && line.find("%>%") != std::string::npos)
            code.emplace_back("library(dplyr)");
        code.push_back(line);
        return code;
    }
    std::vector<std::string> code =
        block_lines(output, language == "python" ? "equivalent pandas" : "the same in R");
    // The pandas of an R line comes without its imports.
    if (language == "python" && prompt == "> " && !code.empty()) {
        // Worked out from the block before anything is put in front of it, so the imports match
        // the code that uses them.
        std::vector<std::string> imports = equivalents::python_preamble(code);
        code.insert(code.begin(), imports.begin(), imports.end());
    }
    return code;
}

namespace {

// ---------------------------------------------------------------- HTML

std::string esc(std::string_view text) {
    return graph::_escape_html(text);
}

// A paragraph of hand-written prose: escaped, `code` spans as code.
std::string prose_html(std::string_view text) {
    std::string out;
    bool in_code = false;
    std::string piece;
    for (char c : text) {
        if (c != '`') {
            piece += c;
            continue;
        }
        out += in_code ? "<code>" + esc(piece) + "</code>" : esc(piece);
        piece.clear();
        in_code = !in_code;
    }
    // With an odd number of backticks the last one opened nothing, so it is put back as a plain
    // character.
    out += in_code ? "`" + esc(piece) : esc(piece);
    return "<p>" + out + "</p>\n";
}

// The text is escaped but css_class is not, so it has to be a fixed name from this code.
std::string pre(std::string_view text, std::string_view css_class) {
    return "<pre class=\"" + std::string(css_class) + "\">" + esc(text) + "</pre>\n";
}

// The title is plain text and is escaped here; a title escaped beforehand would show its entities
// to the reader.
std::string page_head(const std::string& title, const std::string& extra_head = "") {
    return "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>" +
           esc(title) +
           " - Quobel manual</title>\n"
           "<link rel=\"stylesheet\" href=\"manual.css\">\n" +
           extra_head + "</head>\n";
}

// The links are relative, so the pages must lie together in one folder. "#commands" is the id that
// topic_page gives the command list of the index.
const char* const kNav =
    "<nav class=\"manual-nav\"><a href=\"index.html\">Quobel manual</a> &middot; "
    "<a href=\"index.html#commands\">Commands</a> &middot; "
    "<a href=\"charts.html\">Charts</a> &middot; "
    "<a href=\"limitations.html\">Limitations</a></nav>\n";

// The body is taken as finished HTML and goes in unescaped; each caller escapes its own text
// first.
std::string whole_page(const std::string& title, const std::string& body) {
    return page_head(title) + "<body>\n" + kNav + "<main class=\"manual\">\n" + body +
           "</main>\n</body>\n</html>\n";
}

// The examples with their output, then the same steps in pandas and in R.
std::string examples_html(const std::vector<std::string>& lines, const Run& plain) {
    if (lines.empty()) return "";
    std::string html = "<h2>Examples</h2>\n";
    html += "<p>Each line below ran on a fresh session; the output is what it printed.</p>\n";
    for (const Step& step : plain.steps) {
        html += pre(step.prompt + step.command, "command");
        if (!step.output.empty()) html += pre(step.output, step.ok ? "output" : "output failed");
    }
    // A run that fails at its very last line has as many steps as lines, so the last step's own
    // result is checked as well.
    if (plain.steps.size() < lines.size() || (!plain.steps.empty() && !plain.steps.back().ok))
        html += "<p>The example stops at the line that failed: that part does not work yet.</p>\n";

    for (const View view : {View::pandas, View::r}) {
        const Run run = run_steps(lines, view);
        std::string code;
        for (const Step& step : run.steps) {
            const std::vector<std::string> found = step_code(
                view == View::pandas ? "python" : "r", step.prompt, step.command, step.output);
            // A step without equivalent code is left out altogether, heading line included.
            if (found.empty()) continue;
            // "#" starts a comment in Python and in R alike, so the session's command can head its
            // code in both.
            code += (code.empty() ? "" : "\n") + ("# " + step.command) + "\n";
            for (const std::string& line : found) code += line + "\n";
        }
        html += view == View::pandas ? "<h2>The same steps in pandas</h2>\n"
                                     : "<h2>The same steps in R</h2>\n";
        // The datasets folder named in the text below is the same path that without_machine_paths
        // left in the code, so the reader can match the two.
        if (code.empty())
            html += "<p>These steps record no equivalent code.</p>\n";
        else
            html += "<p>As <code>set show " + std::string(view == View::pandas ? "python" : "r") +
                    " on</code> prints them after each command. They run from any folder: " +
                    "the sample datasets are read from " + "<code>" +
                    esc(resource_folder("datasets")) +
                    "</code>, where this copy of Quobel keeps them, and the files the steps " +
                    "save go to the folder they run in.</p>\n" +
                    pre(code, view == View::pandas ? "pandas" : "r");
    }
    return html;
}

// The dataset "auto" puts "sysuse auto, clear" in front of the examples; an empty name or "none"
// adds nothing. A dataset without examples still gives that one line.
std::vector<std::string> example_lines(const std::string& dataset,
                                       const std::vector<std::string>& examples) {
    std::vector<std::string> lines;
    if (!dataset.empty() && dataset != "none") lines.push_back("sysuse " + dataset + ", clear");
    lines.insert(lines.end(), examples.begin(), examples.end());
    return lines;
}

// A null source is allowed and gives no prose, so pages without an entry in the sources can call
// this too.
std::string prose_of(const ManualSource* source) {
    std::string html;
    if (source)
        for (const std::string& paragraph : source->prose) html += prose_html(paragraph);
    return html;
}

// ---------------------------------------------------------------- the pages

// The help topic of a command name: "svy_mean" is asked for as "svy mean".
std::string topic_of(const std::string& name) {
    return name.starts_with("svy_") ? "svy " + name.substr(4) : name;
}

// The form with the colon is for headings and link labels: "svy_mean" is shown as "svy: mean".
std::string shown_name(const std::string& name) {
    return name.starts_with("svy_") ? "svy: " + name.substr(4) : name;
}

// "svy_mean" becomes "svy-mean", which is both the page's file name and the key looked up in the
// sources.
std::string stem_of(std::string name) {
    std::replace(name.begin(), name.end(), '_', '-');
    return name;
}

// The names that get a command page: every registered command and raw command; coefplot's
// page is its chart page.
std::vector<std::string> command_page_names() {
    // The set removes a name that is both registered and raw, which would otherwise get two
    // entries, and it sorts the names for the index.
    std::set<std::string> names;
    for (const std::string& name : command_registry().all_commands())
        if (name != "coefplot") names.insert(name);
    for (const RawCommand& raw : RAW_COMMANDS) names.insert(raw.name);
    return {names.begin(), names.end()};
}

// A command page's examples: its help entry's, or the sources' where they give some.
std::vector<std::string> command_examples(const std::string& name,
                                          const std::vector<ManualSource>& sources) {
    const ManualSource* source = source_for(sources, stem_of(name));
    // Examples from the sources replace the help entry's as a whole, dataset included; the two are
    // not mixed. A source with prose but no examples still gets those of the help entry.
    if (source && !source->examples.empty())
        return example_lines(source->dataset, source->examples);
    const auto entry = PAGES().find(name);
    if (entry == PAGES().end()) return {};
    return example_lines(entry->second->dataset.value_or(""), entry->second->examples);
}

std::string command_page(const std::string& name, const std::vector<ManualSource>& sources) {
    const std::string topic = topic_of(name);
    const ManualSource* source = source_for(sources, stem_of(name));
    std::string body = "<h1><code>" + esc(shown_name(name)) + "</code></h1>\n";
    body += prose_of(source);

    // The same command goes by three forms here: "svy mean" for the help texts, "svy_mean" for the
    // help entries and "svy-mean" for the sources.
    const auto written = HELP_TEXT.find(topic);
    const std::optional<std::string> chart = charts::help_text(topic);
    const auto entry = PAGES().find(name);
    // The first of these with text wins: the session's help text, then the chart help, then the
    // syntax and description of the help entry.
    if (written != HELP_TEXT.end() && !written->second.empty()) {
        body += "<h2>Help</h2>\n" + pre(written->second, "help");
    } else if (chart && !chart->empty()) {
        body += "<h2>Help</h2>\n" + pre(*chart, "help");
    } else if (entry != PAGES().end()) {
        body += "<h2>Syntax</h2>\n" + pre(entry->second->syntax, "syntax");
        body += "<p class=\"description\">" + esc(entry->second->description) + "</p>\n";
    } else {
        body += "<p><code>help " + esc(topic) + "</code> has no page for this command yet.</p>\n";
    }
    const std::vector<std::string> lines = command_examples(name, sources);
    // The plain run is made only when there are lines, so a command without examples starts no
    // session.
    if (!lines.empty()) body += examples_html(lines, run_steps(lines, View::plain));
    return whole_page(shown_name(name), body);
}

// The chart page written by the example with its inlined D3 swapped for the shared copy, the
// manual's text around the chart.
std::string chart_page(const std::string& kind, const std::vector<ManualSource>& sources) {
    const std::string stem = "graph-" + kind;
    const ManualSource* source = source_for(sources, stem);
    const std::string command = kind == "coefplot" ? "coefplot" : "graph " + kind;
    std::string top = "<h1><code>" + esc(command) + "</code></h1>\n" + prose_of(source);
    const std::optional<std::string> help = charts::help_text(command);
    if (help && !help->empty()) top += "<h2>Help</h2>\n" + pre(*help, "help");

    const std::vector<std::string> lines =
        source ? example_lines(source->dataset, source->examples) : std::vector<std::string>{};
    // Without lines the run has no steps and no chart page, so drawn is false below and the page
    // says that there is no example yet.
    const Run plain = run_steps(lines, View::plain);
    const std::string below = examples_html(lines, plain);

    const std::string d3 = graph::_read_vendored_d3();
    // Has to match, byte for byte, the script element in the written chart page. If the renderer
    // wraps the library differently, the chart counts as not drawn.
    const std::string inlined = "<script>" + d3 + "</script>";
    // A chart written early in a run that fails later does not count as drawn, because the last
    // step must have succeeded too.
    const bool drawn = plain.chart_page && plain.chart_page->find(inlined) != std::string::npos &&
                       !plain.steps.empty() && plain.steps.back().ok;
    if (!drawn) {
        const std::string missing =
            lines.empty() ? "<p>This chart has no example yet.</p>\n"
                          : "<p>The example draws no chart here yet: see its output below.</p>\n";
        return whole_page(command, top + missing + below);
    }
    std::string page = *plain.chart_page;
    // The library goes first, so the searches that follow look through the page's own markup and
    // not through the library's text.
    page.replace(page.find(inlined), inlined.size(),
                 "<script src=\"charts/" + std::string(kD3File) + "\"></script>");
    const std::string head_end = "</head>";
    // Placed at the end of the head, so the manual's rules come after the page's own styles there
    // and win where both have equal weight.
    page.insert(page.find(head_end), "<link rel=\"stylesheet\" href=\"manual.css\">\n");
    const std::string body_open = "<body>\n";
    // The search includes the line feed after the tag, so the chart template's markup and this
    // text must change together.
    page.replace(page.find(body_open), body_open.size(),
                 "<body class=\"manual-chart\">\n" + std::string(kNav) +
                     "<header class=\"manual\">\n" + top + "</header>\n");
    const std::string figure_end = "</figure>\n";
    const size_t figure_at = page.find(figure_end);
    // The examples go directly after the figure's closing tag and its line feed, still inside the
    // body.
    page.insert(figure_at + figure_end.size(),
                "<section class=\"manual\">\n" + below + "</section>\n");
    return page;
}

// Both texts are escaped here. Titles pass code = false so that they appear as ordinary words and
// not as commands.
std::string list_item(const std::string& href, const std::string& label, bool code = true) {
    return "<li><a href=\"" + esc(href) + "\">" + (code ? "<code>" : "") + esc(label) +
           (code ? "</code>" : "") + "</a></li>\n";
}

std::string chart_list() {
    std::string html = "<ul class=\"chart-list\">\n";
    // The link must match the file name build_manual gives the page: the kind "bar" leads to
    // graph-bar.html and is shown as "graph bar".
    for (std::string_view kind : CHART_PAGE_KINDS) {
        const std::string shown = kind == "coefplot" ? "coefplot" : "graph " + std::string(kind);
        html += list_item("graph-" + std::string(kind) + ".html", shown);
    }
    return html + "</ul>\n";
}

// The pages made from the project's documents, which messages and help texts name (`manual
// semantics`).
const std::vector<std::string> kDocumentStems = {"semantics", "r-equivalents", "python-reference"};

// The HELP_TEXT each topic page shows.
const std::map<std::string, std::string, std::less<>> kTopicHelp = {
    {"set-show", "set show"},
    {"set-language", "set language"},
    {"set-mincell", "set mincell"},
};

std::string topic_page(const std::string& stem, const std::vector<ManualSource>& sources) {
    const ManualSource* source = source_for(sources, stem);
    // A topic page has no other text to fall back on, so a missing entry stops the build, whereas
    // a command page manages without one.
    if (!source) throw StataError("the manual sources have no entry for " + stem);
    const std::string title = source->title.empty() ? stem : source->title;
    std::string body = "<h1>" + esc(title) + "</h1>\n" + prose_of(source);
    // at() throws when the session has no such help text, so a renamed topic stops the build and
    // does not leave an empty section.
    if (const auto key = kTopicHelp.find(stem); key != kTopicHelp.end())
        body += "<h2>Help</h2>\n" + pre(HELP_TEXT.at(key->second), "help");
    if (stem == "index") {
        body += "<h2 id=\"topics\">Topics</h2>\n<ul>\n";
        // This list is kept apart from kTopicStems, which also holds the index itself; a new topic
        // has to be added to both to be written and linked.
        for (const char* topic :
             {"expressions", "limitations", "set-show", "set-language", "set-mincell", "charts"}) {
            const ManualSource* other = source_for(sources, topic);
            // A topic without an entry or a title is listed under its stem.
            body += list_item(std::string(topic) + ".html",
                              other && !other->title.empty() ? other->title : topic, false);
        }
        for (const std::string& document : kDocumentStems) {
            const ManualSource* other = source_for(sources, document);
            body += list_item(document + ".html",
                              other && !other->title.empty() ? other->title : document, false);
        }
        body += "</ul>\n<h2 id=\"commands\">Commands</h2>\n<ul class=\"command-list\">\n";
        for (const std::string& name : command_page_names())
            body += list_item(stem_of(name) + ".html", shown_name(name));
        body += "</ul>\n<h2 id=\"charts\">Charts</h2>\n" + chart_list();
    }
    if (stem == "charts") body += "<h2>The charts</h2>\n" + chart_list();
    const std::vector<std::string> lines = example_lines(source->dataset, source->examples);
    if (!lines.empty()) body += examples_html(lines, run_steps(lines, View::plain));
    return whole_page(title, body);
}

// The page stems, the example list and the build itself all walk this list, and topic_page needs
// an entry in the sources for each name in it.
const std::vector<std::string> kTopicStems = {
    "index", "charts", "expressions", "limitations", "set-show", "set-language", "set-mincell"};

std::string document_page(const std::string& stem, const std::vector<ManualSource>& sources,
                          const fs::path& source_folder) {
    const ManualSource* source = source_for(sources, stem);
    if (!source || source->document.empty())
        throw StataError("the manual sources name no document for " + stem);
    // The document's path is relative to the source folder and may climb out of it: "../docs/a.md"
    // under /src/manual is read from /src/docs/a.md.
    const std::string text =
        io::read_whole_file((source_folder / source->document).lexically_normal().string());
    const std::string title = markdown_title(text);
    return whole_page(title.empty() ? stem : title, markdown_html(text));
}

// Unlike graph::write_page, this neither opens a browser nor records a note in a session.
void write_page(const fs::path& folder, const std::string& stem, const std::string& page) {
    io::write_file_atomically((folder / (stem + ".html")).string(), page);
}

// QUOBEL_NO_BROWSER set to "1" while the examples run; the earlier value comes back.
class NoBrowser {
  public:
    NoBrowser() {
        // The value is copied into a string before setenv runs, since the pointer from getenv may
        // not outlive the change.
        if (const char* value = std::getenv("QUOBEL_NO_BROWSER")) before_ = value;
        setenv("QUOBEL_NO_BROWSER", "1", 1);
    }
    ~NoBrowser() {
        // An unset variable and an empty one are different states; the optional tells them apart,
        // so an unset one is unset again.
        if (before_)
            setenv("QUOBEL_NO_BROWSER", before_->c_str(), 1);
        else
            unsetenv("QUOBEL_NO_BROWSER");
    }
    NoBrowser(const NoBrowser&) = delete;
    NoBrowser& operator=(const NoBrowser&) = delete;

  private:
    std::optional<std::string> before_;
};

}  // namespace

// A "== stem" line starts an entry and the lines below it fill it, until the next such line. Blank
// lines and lines starting with "#" are skipped.
std::vector<ManualSource> parse_manual_sources(const std::string& text) {
    std::vector<ManualSource> sources;
    const std::vector<std::string> lines = lines_of(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line_text::trim(line).empty() || line.starts_with("#")) continue;
        if (line.starts_with("== ")) {
            sources.push_back({after_key(line, "== ")});
            continue;
        }
        // Throws with the line's number counted from 1, which is why the loop runs over an index.
        const auto fail = [&] {
            throw StataError("manual sources, line " + std::to_string(i + 1) + ": " + line);
        };
        // A field before the first heading has no entry to go to.
        if (sources.empty()) fail();
        // The reference is taken anew for each line, because adding an entry may move the whole
        // vector.
        ManualSource& source = sources.back();
        // A repeated title, dataset or document replaces the earlier one, while prose and example
        // lines add up in order. No blank is needed after the colon, as the value is trimmed.
        if (line.starts_with("title:"))
            source.title = after_key(line, "title:");
        else if (line.starts_with("prose:"))
            source.prose.push_back(after_key(line, "prose:"));
        else if (line.starts_with("dataset:"))
            source.dataset = after_key(line, "dataset:");
        else if (line.starts_with("example:"))
            source.examples.push_back(after_key(line, "example:"));
        else if (line.starts_with("document:"))
            source.document = after_key(line, "document:");
        else
            fail();
    }
    return sources;
}

// build_manual makes its empty pages from this list, so it has to name each page that is written
// later.
std::vector<std::string> manual_page_stems() {
    std::vector<std::string> stems = kTopicStems;
    stems.insert(stems.end(), kDocumentStems.begin(), kDocumentStems.end());
    for (const std::string& name : command_page_names()) stems.push_back(stem_of(name));
    for (std::string_view kind : CHART_PAGE_KINDS) stems.push_back("graph-" + std::string(kind));
    return stems;
}

// Lists the lines the pages run, without running them, through the same helpers as the page
// builders, so the two agree.
std::vector<PageExamples> manual_examples(const std::string& source_folder) {
    const std::vector<ManualSource> sources = parse_manual_sources(
        io::read_whole_file((fs::absolute(source_folder) / "pages.txt").string()));
    std::vector<PageExamples> pages;
    const auto add = [&](const std::string& stem, std::vector<std::string> lines) {
        // A page with no lines is left out, so an entry in the result has at least one.
        if (!lines.empty()) pages.push_back({stem, std::move(lines)});
    };
    for (const std::string& stem : kTopicStems)
        if (const ManualSource* source = source_for(sources, stem))
            add(stem, example_lines(source->dataset, source->examples));
    for (const std::string& name : command_page_names())
        add(stem_of(name), command_examples(name, sources));
    for (std::string_view kind : CHART_PAGE_KINDS) {
        const std::string stem = "graph-" + std::string(kind);
        if (const ManualSource* source = source_for(sources, stem))
            add(stem, example_lines(source->dataset, source->examples));
    }
    return pages;
}

void build_manual(const std::string& folder, const std::string& source_folder) {
    // Both folders are made absolute at once, because the examples change the working folder and a
    // relative manual folder would then point somewhere else.
    const fs::path out = fs::absolute(folder);
    const fs::path in = fs::absolute(source_folder);
    // The sources are parsed and the library is checked before the output folder is created, so an
    // error in either leaves the output untouched.
    const std::vector<ManualSource> sources =
        parse_manual_sources(io::read_whole_file((in / "pages.txt").string()));
    const std::string style = io::read_whole_file((in / "manual.css").string());
    const std::string d3 = graph::_read_vendored_d3();
    fs::create_directories(out / "charts");
    // Lives until the function ends, so the charts drawn by the examples do not open in a browser.
    NoBrowser no_browser;
    // The examples see the manual being written, every page already in place: `help` then
    // points to the pages it will find once the manual is installed, whatever order they are
    // written in.
    for (const std::string& stem : manual_page_stems())
        if (!fs::exists(out / (stem + ".html"))) write_page(out, stem, "");
    // Kept as a copy, since the next line changes the setting it was read from.
    const std::string manual_before = MANUAL_DIR();
    set_manual_dir(out.string());
    // The destructor also runs when a page throws, so a failed build does not leave the session's
    // help pointing at its output.
    struct Restore {
        std::string folder;
        ~Restore() { set_manual_dir(folder); }
    } restore{manual_before};

    io::write_file_atomically((out / "manual.css").string(), style);
    io::write_file_atomically((out / "charts" / kD3File).string(), d3);
    // Each page is written as soon as it is made. If one throws, the pages before it are new and
    // those after it stay as they were, or empty if they did not exist before.
    for (const std::string& stem : kTopicStems) write_page(out, stem, topic_page(stem, sources));
    for (const std::string& stem : kDocumentStems)
        write_page(out, stem, document_page(stem, sources, in));
    for (const std::string& name : command_page_names())
        write_page(out, stem_of(name), command_page(name, sources));
    for (std::string_view kind : CHART_PAGE_KINDS)
        write_page(out, "graph-" + std::string(kind), chart_page(std::string(kind), sources));
}

}  // namespace quobel::help
