/*
 * Converts a small subset of Markdown to HTML in one pass over the lines. Each line either adds to
 * the open block (a paragraph, a list or a table) or closes it and starts something else. Blocks
 * are held as raw text and become HTML only when closed, which is when escaping and code spans are
 * applied. Fenced code and headings are written at once.
 */
#include "help/markdown_page.h"

#include <vector>

#include "graph/page_files.h"
#include "lang/line_text.h"

namespace quobel::help {

namespace {

// A final newline adds no empty line: "a\n" gives one line, "a\n\nb" gives three. A "\r" before
// the newline is dropped, so CRLF text gives the same lines.
std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(start, end - start));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// Escaped text with `code` spans as code; an unclosed backtick stays a backtick.
std::string inline_html(std::string_view text) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find('`', at);
        // Without this test an open of npos would wrap to 0 and restart the search at the
        // beginning. In "a `b` c `d" the first pair becomes code and " c `d" is then written as
        // plain text.
        const size_t close = open == std::string_view::npos ? open : text.find('`', open + 1);
        if (close == std::string_view::npos) {
            out += graph::_escape_html(text.substr(at));
            break;
        }
        out += graph::_escape_html(text.substr(at, open - at));
        out += "<code>" + graph::_escape_html(text.substr(open + 1, close - open - 1)) + "</code>";
        at = close + 1;
    }
    return out;
}

// The cells of a "| a | b |" row.
std::vector<std::string> cells_of(const std::string& row) {
    std::string inner = line_text::trim(row);
    if (inner.starts_with("|")) inner.erase(0, 1);
    if (inner.ends_with("|")) inner.pop_back();
    std::vector<std::string> cells;
    size_t start = 0;
    while (true) {
        const size_t bar = inner.find('|', start);
        // For the last cell bar is npos, and substr cuts the oversized count at the end of the
        // text. Empty cells are kept, so columns stay aligned.
        cells.push_back(line_text::trim(inner.substr(start, bar - start)));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return cells;
}

// True for the line under a table's header, such as "|---|:-:|", and also for a row whose cells
// are all blank.
bool is_rule_row(const std::string& row) {
    return row.find_first_not_of("|-: ") == std::string::npos;
}

}  // namespace

std::string markdown_title(std::string_view text) {
    for (const std::string& line : lines_of(text))
        if (line.starts_with("# ")) return line_text::trim(line.substr(2));
    return "";
}

std::string markdown_html(std::string_view text) {
    const std::vector<std::string> lines = lines_of(text);
    std::string html;
    std::string paragraph;
    std::vector<std::string> items;
    std::vector<std::vector<std::string>> rows;
    // At most one of paragraph, items and rows is filled at a time, because each branch below
    // closes the other two before adding its own. With nothing open this writes nothing.
    const auto close_open = [&] {
        if (!paragraph.empty()) html += "<p>" + inline_html(paragraph) + "</p>\n";
        paragraph.clear();
        if (!items.empty()) {
            html += "<ul>\n";
            for (const std::string& item : items) html += "<li>" + inline_html(item) + "</li>\n";
            html += "</ul>\n";
        }
        items.clear();
        if (!rows.empty()) {
            html += "<table>\n";
            for (size_t r = 0; r < rows.size(); ++r) {
                // The first row kept is the header, whether or not a rule row follows it.
                const char* cell = r == 0 ? "th" : "td";
                html += "<tr>";
                for (const std::string& value : rows[r])
                    html += std::string("<") + cell + ">" + inline_html(value) + "</" + cell + ">";
                html += "</tr>\n";
            }
            html += "</table>\n";
        }
        rows.clear();
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.starts_with("```")) {
            close_open();
            std::string code;
            // Stops on the closing fence, which the outer loop's ++i then steps over. An unclosed
            // fence takes the rest of the text.
            for (++i; i < lines.size() && !lines[i].starts_with("```"); ++i)
                code += lines[i] + "\n";
            html += "<pre class=\"code\">" + graph::_escape_html(code) + "</pre>\n";
            continue;
        }
        if (line_text::trim(line).empty()) {
            close_open();
            continue;
        }
        if (line.starts_with("# ") || line.starts_with("## ")) {
            close_open();
            const bool top = line.starts_with("# ");
            const std::string words = line_text::trim(line.substr(top ? 2 : 3));
            html += (top ? "<h1>" : "<h2>") + inline_html(words) + (top ? "</h1>\n" : "</h2>\n");
            continue;
        }
        if (line.starts_with("|")) {
            // Closes a paragraph or list before a table's first row; later rows must not close, or
            // each would become its own table.
            if (rows.empty()) close_open();
            if (!is_rule_row(line)) rows.push_back(cells_of(line));
            continue;
        }
        if (line.starts_with("- ")) {
            if (!paragraph.empty() || !rows.empty()) close_open();
            items.push_back(line.substr(2));
            continue;
        }
        // Tested after "- " so that a new item is not folded into the last one: "- a" then "  b"
        // gives the item "a b".
        if (!items.empty() && line.starts_with("  ")) {
            items.back() += " " + line_text::trim(line);
            continue;
        }
        if (!items.empty() || !rows.empty()) close_open();
        // Lines are joined before inline_html sees them, so a code span may run across a line
        // break.
        paragraph += (paragraph.empty() ? "" : " ") + line_text::trim(line);
    }
    // The text may end without a blank line, leaving its last block still open.
    close_open();
    return html;
}

}  // namespace quobel::help
