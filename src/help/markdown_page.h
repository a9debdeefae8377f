#pragma once
// The manual's pages made from the project's plain-text documents (docs/*.md): the few pieces
// of Markdown those documents use, as HTML. Headings (# and ##), paragraphs, lists ("- " items
// with their indented continuation lines), tables of "|" rows (the first row the heading, the
// rule under it dropped), fenced code blocks, and `code` spans. Everything else is text,
// escaped.

#include <string>
#include <string_view>

namespace quobel::help {

// The document's body as HTML.
std::string markdown_html(std::string_view text);

// The text of the document's first "# " heading, or "" when it has none.
std::string markdown_title(std::string_view text);

}  // namespace quobel::help
