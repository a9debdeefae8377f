/*
 * Colours editor text line by line in one of two languages, chosen by the block state that Qt
 * carries from each line to the next. highlightBlock() derives the state from the previous line
 * and switch_target(), then hands the line to the Stata or the Python scanner, which walks left to
 * right and formats token by token. The colours sit in one process-wide table that set_palette()
 * changes; restyle() turns them into a highlighter's own formats, so it has to be called after a
 * palette change.
 */
#include "studio/highlighter.h"

#include <QColor>
#include <QFont>

#include "lang/language_switch.h"
#include "session/registry.h"
#include "session/startup.h"
#include "text/pystring.h"

namespace quobel::studio {

// These join the registry's names in commands_. The size is also part of the extern declaration in
// the header, so adding a word means changing both.
const std::array<std::string_view, 36> EXTRA_WORDS = {
    "if",       "in",    "using",    "by",        "bysort",  "svy",   "clear",   "replace",
    "generate", "gen",   "egen",     "sort",      "gsort",   "local", "global",  "macro",
    "display",  "di",    "foreach",  "forvalues", "forval",  "forv",  "while",   "else",
    "continue", "break", "quietly",  "qui",       "noisily", "noi",   "capture", "cap",
    "program",  "end",   "preserve", "restore"};

const std::unordered_set<std::string> PYTHON_KEYWORDS = {
    "False",    "None",   "True",  "and",    "as",   "assert", "break",   "class",
    "continue", "def",    "del",   "elif",   "else", "except", "finally", "for",
    "from",     "global", "if",    "import", "in",   "is",     "lambda",  "not",
    "or",       "pass",   "raise", "return", "try",  "while",  "with",    "yield"};

namespace {

// The table is built on the first call. The result of colour_of() is dereferenced untested, so
// LIGHT must have a colour for each of SYNTAX_KEYS.
std::map<std::string, std::string>& colour_table() {
    static std::map<std::string, std::string> table = [] {
        std::map<std::string, std::string> initial;
        for (std::string_view key : SYNTAX_KEYS) initial[std::string(key)] = *colour_of(LIGHT, key);
        return initial;
    }();
    return table;
}

QTextCharFormat style(const std::string& colour, bool bold = false) {
    QTextCharFormat format;
    format.setForeground(QColor(QString::fromStdString(colour)));
    if (bold) format.setFontWeight(QFont::Bold);
    return format;
}

// The code point at a position of a UTF-16 text and the number of units it takes.
std::pair<char32_t, int> code_point_at(const QString& text, int i) {
    // A lone surrogate is returned as its own value with width 1, so a scan still moves on over
    // malformed text. U+1D465, stored as the units D835 DC65, gives width 2.
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return {QChar::surrogateToUcs4(c, text.at(i + 1)), 2};
    return {c.unicode(), 1};
}

bool is_letter(char32_t cp) {
    return text::py_isalpha(cp);
}
bool is_digit(char32_t cp) {
    return text::py_isdigit(cp);
}
bool is_word_char(char32_t cp) {
    return text::py_isalnum(cp) || cp == U'_';
}

// Past the run of characters at `i` that `keep` accepts.
template <class Keep>
int run_end(const QString& text, int i, Keep keep) {
    // Positions stay in UTF-16 units because setFormat() counts in them, and stepping by width
    // never lands inside a surrogate pair. If the first character is rejected, the result is `i`
    // itself.
    while (i < text.size()) {
        const auto [cp, width] = code_point_at(text, i);
        if (!keep(cp)) break;
        i += width;
    }
    return i;
}

}  // namespace

const std::map<std::string, std::string>& syntax_colours() {
    return colour_table();
}

void set_palette(const Palette& palette) {
    // Entries are overwritten and never removed, so the at() calls in restyle() keep finding their
    // keys.
    for (std::string_view key : SYNTAX_KEYS)
        if (const std::optional<std::string> colour = colour_of(palette, key))
            colour_table()[std::string(key)] = *colour;
}

StataHighlighter::StataHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
    // Names beginning with svy_ are left out; the word svy itself comes from EXTRA_WORDS.
    for (const std::string& name : command_registry().all_commands())
        if (!name.starts_with("svy_")) commands_.insert(name);
    for (std::string_view word : EXTRA_WORDS) commands_.insert(std::string(word));
    // Comes last because it can recolour the document, and highlightBlock() looks words up in
    // commands_.
    restyle();
}

void StataHighlighter::restyle() {
    const auto& colours = colour_table();
    command_style_ = style(colours.at("command"), true);
    string_style_ = style(colours.at("string"));
    comment_style_ = style(colours.at("comment"));
    option_style_ = style(colours.at("option"));
    number_style_ = style(colours.at("number"));
    if (document()) rehighlight();
}

void StataHighlighter::highlightBlock(const QString& text) {
    // The first block has a previous state of -1, so a document begins as Stata. When a block's
    // state changes, Qt recolours the block after it too, which carries an edited switch line down
    // the text.
    const bool in_python = previousBlockState() == PYTHON_STATE;
    const std::optional<std::string> target = switch_target(text.toStdString());
    // An empty target equals neither text, so an ordinary line falls through to the last branch
    // and inherits the language.
    if (target == "python")
        setCurrentBlockState(PYTHON_STATE);
    else if (target == "stata")
        setCurrentBlockState(STATA_STATE);
    else
        setCurrentBlockState(in_python ? PYTHON_STATE : STATA_STATE);
    // A switch line is itself coloured as Stata, even the one that ends a Python stretch.
    if (in_python && !target)
        highlight_python(text);
    else
        highlight_stata(text);
}

void StataHighlighter::highlight_stata(const QString& text) {
    const int n = static_cast<int>(text.size());
    int lead = 0;
    while (lead < n) {
        const auto [cp, width] = code_point_at(text, lead);
        if (!text::py_isspace(cp)) break;
        lead += width;
    }
    // The star marks a comment only as the first non-blank character, so the one in `gen y = x *
    // 2` does not. The format starts at 0 and takes in the indentation.
    if (lead < n && text.at(lead) == u'*') {
        setFormat(0, n, comment_style_);
        return;
    }
    int position = 0;
    bool first_word = true;
    while (position < n) {
        const QChar c = text.at(position);
        if (c == u'/' && position + 1 < n && text.at(position + 1) == u'/') {
            setFormat(position, n - position, comment_style_);
            return;
        }
        if (c == u'"') {
            // An unclosed string runs to the end of the line. In `di "a b"` the quotes are at 3
            // and 7, so end is 8 and 5 units are coloured. Jumping to end keeps commas and slashes
            // inside the quotes from being scanned.
            const int close = static_cast<int>(text.indexOf(u'"', position + 1));
            const int end = close < 0 ? n : close + 1;
            setFormat(position, end - position, string_style_);
            position = end;
            continue;
        }
        const auto [cp, width] = code_point_at(text, position);
        if (is_letter(cp) || cp == U'_') {
            const int end =
                run_end(text, position, [](char32_t x) { return is_word_char(x) || x == U':'; });
            // Trailing colons are dropped for the lookup only: `quietly:` is found as quietly, yet
            // all 8 units are coloured.
            QString word = text.mid(position, end - position);
            while (word.endsWith(u':')) word.chop(1);
            const std::string lookup = word.toStdString();
            // These five are coloured wherever they stand; other command names only as the first
            // word, so a variable called sort later in the line stays plain.
            const bool keyword = lookup == "if" || lookup == "in" || lookup == "using" ||
                                 lookup == "by" || lookup == "bysort";
            if ((first_word && commands_.count(lookup)) || keyword)
                setFormat(position, end - position, command_style_);
            first_word = false;
            position = end;
            continue;
        }
        if (is_digit(cp)) {
            // Digits and dots run together, so 1.5 is one number. The digit in x1 does not get
            // here, as the word branch above has consumed it.
            const int end =
                run_end(text, position, [](char32_t x) { return is_digit(x) || x == U'.'; });
            setFormat(position, end - position, number_style_);
            position = end;
            continue;
        }
        if (c == u',') {
            // The comma and all that follows take one colour and the scan ends: `regress y x,
            // robust` colours `, robust`.
            setFormat(position, n - position, option_style_);
            return;
        }
        // Punctuation rules out a later command word, while leading blanks and tabs do not.
        if (c != u' ' && c != u'\t') first_word = false;
        position += width;
    }
}

void StataHighlighter::highlight_python(const QString& text) {
    const int n = static_cast<int>(text.size());
    int position = 0;
    while (position < n) {
        const QChar c = text.at(position);
        if (c == u'#') {
            setFormat(position, n - position, comment_style_);
            return;
        }
        if (c == u'"' || c == u'\'') {
            // A string closes only on the quote character that opened it, and a # inside it is
            // skipped along with the rest. Without a closing quote it ends with the line; no
            // string state passes to the next block.
            const int close = static_cast<int>(text.indexOf(c, position + 1));
            const int end = close < 0 ? n : close + 1;
            setFormat(position, end - position, string_style_);
            position = end;
            continue;
        }
        const auto [cp, width] = code_point_at(text, position);
        if (is_letter(cp) || cp == U'_') {
            // The whole word is looked up, so `format` is not coloured for the `for` it begins
            // with.
            const int end = run_end(text, position, is_word_char);
            if (PYTHON_KEYWORDS.count(text.mid(position, end - position).toStdString()))
                setFormat(position, end - position, command_style_);
            position = end;
            continue;
        }
        if (is_digit(cp)) {
            const int end =
                run_end(text, position, [](char32_t x) { return is_digit(x) || x == U'.'; });
            setFormat(position, end - position, number_style_);
            position = end;
            continue;
        }
        position += width;
    }
}

}  // namespace quobel::studio
