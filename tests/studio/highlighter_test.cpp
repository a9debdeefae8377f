// The do-file highlighter: lines (with the state of the line before) to coloured spans, read
// back from the document's layout formats; the Python stretch and its switches; recolouring.
#include "studio/highlighter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace quobel::studio {
namespace {

// The syntax style a format stands for, by its colour (the five differ in each palette).
std::string style_name(const QTextCharFormat& format) {
    // Works backwards from the colour to the key, using the palette in force at the time. A colour
    // that no key has comes back as "?" and its hex name, so a failed comparison shows what was
    // found.
    const std::string colour = format.foreground().color().name().toStdString();
    for (std::string_view key : SYNTAX_KEYS)
        if (colour == syntax_colours().at(std::string(key))) {
            // Only "command" is meant to be bold. A bold number or a thin command gets a suffix
            // that matches no expected span, so the weight is checked along with the colour.
            const bool bold = format.fontWeight() == QFont::Bold;
            return std::string(key) + (bold == (key == "command") ? "" : "-wrong-weight");
        }
    return "?" + colour;
}

// "start+length:style" for each coloured stretch of every line.
std::vector<std::string> spans(const std::string& text) {
    // Each call has its own document and highlighter, so no state passes between cases. The spans
    // are read straight after construction, without an event loop, so the colouring must be done
    // by then.
    QTextDocument document(QString::fromStdString(text));
    StataHighlighter highlighter(&document);
    std::vector<std::string> lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        std::string line;
        // The highlighter leaves the text's own character formats alone and puts its colours in
        // the layout, so they are read there. For "gen y = x*2" this gives "0+3:command
        // 10+1:number".
        for (const QTextLayout::FormatRange& range : block.layout()->formats())
            line += (line.empty() ? "" : " ") + std::to_string(range.start) + "+" +
                    std::to_string(range.length) + ":" + style_name(range.format);
        lines.push_back(line);
    }
    return lines;
}

// The earlier lines only set the state in which the last one is read, so their own spans are
// dropped.
std::string last_line(const std::string& text) {
    return spans(text).back();
}

TEST(Highlighter, StataLines) {
    struct Case {
        const char* line;
        const char* spans;
    };
    // The first comma outside a string starts an option that runs to the end of the line and takes
    // in any comment: in "summarize mpce, detail // all" it starts at 14 and is 15 long. It may
    // even be the comma inside inlist(). Command names match whole and in exact case, so "su",
    // "Summarize" and "svy_mean" stay plain. "1.5.2" is one number, but "1e5" colours only its
    // first digit.
    const Case cases[] = {
        {"", ""},
        {"   * a note", "0+11:comment"},
        {"gen y = x*2", "0+3:command 10+1:number"},
        {"gen x = 1 // note", "0+3:command 8+1:number 10+7:comment"},
        {"display \"a, b // c\"", "0+7:command 8+11:string"},
        {"display \"open", "0+7:command 8+5:string"},
        {"summarize mpce, detail // all", "0+9:command 14+15:option"},
        {"regress y x if inlist(g, 1, 2), robust", "0+7:command 12+2:command 23+15:option"},
        {"by sector: summarize mpce", "0+2:command"},
        {"svy: mean x", "0+4:command"},
        {"quietly regress y x", "0+7:command"},
        {"capture quietly regress y x", "0+7:command"},
        {"foreach v in a b c {", "0+7:command 10+2:command"},
        {"} else {", ""},
        {"else {", "0+4:command"},
        {"keep if age > 15 in 1/10",
         "0+4:command 5+2:command 14+2:number 17+2:command 20+1:number 22+2:number"},
        {"su mpce", ""},
        {"Summarize mpce", ""},
        {"summarize mpce", "0+9:command"},
        {"gen x1 = 1.5.2", "0+3:command 9+5:number"},
        {"gen y = 1e5", "0+3:command 8+1:number"},
        {"gen y = .5", "0+3:command 9+1:number"},
        {"\"a\" generate x", "0+3:string 4+8:command"},
        {"generate été = 1", "0+8:command 15+1:number"},
        {"svy_mean x", ""},
        {"set language python", "0+3:command"},
        {"set lang Python,", "0+3:command 15+1:option"},
        {"tabulate x using \"f\" ///", "0+8:command 11+5:command 17+3:string 21+3:comment"},
    };
    for (const Case& c : cases) EXPECT_EQ(last_line(c.line), c.spans) << c.line;
}

TEST(Highlighter, PythonStretches) {
    struct Case {
        const char* script;
        const char* last;  // the spans of the script's last line
    };
    // Python begins on the line after the switch and lasts through empty lines until "set language
    // stata". Switching to r changes nothing in either state, and neither does a switch followed
    // by a comment. In Stata state "for" is plain and "in" is a command; in Python both are
    // coloured.
    const Case cases[] = {
        {"set language python\ns = \"a#b\"  # note", "4+5:string 11+6:comment"},
        {"set language python\nfor i in range(3):", "0+3:command 6+2:command 15+1:number"},
        {"set language python\nprint(None)", "6+4:command"},
        {"set language python\nz = x * y", ""},
        {"set language python\ns = \"it's\"", "4+6:string"},
        // No escapes: the backslash does not keep the string open.
        {"set language python\ns = 'a\\'b'", "4+4:string 9+1:string"},
        {"set language python\nset language stata\ngen x = 1", "0+3:command 8+1:number"},
        {"set language python // go\ngen x = 1", "0+3:command 8+1:number"},
        {"set language python\nset language r\nfor x in y:", "0+3:command 6+2:command"},
        {"set language r\nfor x in y:", "6+2:command"},
        {"set language python\nset language python\nNone", "0+4:command"},
        {"set language python\n\nNone", "0+4:command"},
    };
    for (const Case& c : cases) EXPECT_EQ(last_line(c.script), c.last) << c.script;
}

TEST(Highlighter, StateFollowsASwitchTypedOrDeleted) {
    // As in an editor: the document has a layout, so edits reach the highlighter.
    QTextDocument document("gen x = 1\nfor i in y:\nNone");
    document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
    StataHighlighter highlighter(&document);
    // Edits are coloured once the event loop has run the highlighter's first pass.
    QCoreApplication::processEvents();
    // The user state of a block is what the highlighter leaves for the line below it, so it shows
    // how far a change has travelled.
    auto state = [&document](int block) { return document.findBlockByNumber(block).userState(); };
    EXPECT_EQ(state(2), STATA_STATE);
    QTextCursor cursor(document.findBlockByNumber(0));
    // Selects the whole line, so that insertText replaces it in one edit.
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText("set language python");
    QCoreApplication::processEvents();
    EXPECT_EQ(state(1), PYTHON_STATE);
    EXPECT_EQ(state(2), PYTHON_STATE);
    // The insertion left the cursor at the end of the line, so it goes back to the start before
    // selecting again.
    cursor.movePosition(QTextCursor::StartOfBlock);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText("gen x = 1");
    // No event loop runs before this check: after the first pass an edit is recoloured at once,
    // down to the last line.
    EXPECT_EQ(state(2), STATA_STATE);
}

TEST(Highlighter, SetPaletteAndRestyleRecolour) {
    QTextDocument document("gen x = 1");
    StataHighlighter highlighter(&document);
    // The palette is held outside the highlighter, so restyle() is needed to bring new colours to
    // text that is already coloured.
    set_palette(DARK);
    highlighter.restyle();
    const auto formats = document.begin().layout()->formats();
    ASSERT_EQ(formats.size(), 2);
    EXPECT_EQ(formats[0].format.foreground().color().name().toStdString(), "#6da7ec");
    EXPECT_EQ(formats[1].format.foreground().color().name().toStdString(), "#e0854a");
    // A palette without "number" leaves the number colour as it was.
    set_palette({{"command", "#010203"}});
    EXPECT_EQ(syntax_colours().at("number"), "#e0854a");
    EXPECT_EQ(syntax_colours().at("command"), "#010203");
    // The palette is shared and outlasts this test, so the made-up command colour is replaced
    // before the end.
    set_palette(LIGHT);
    highlighter.restyle();
    EXPECT_EQ(
        document.begin().layout()->formats()[0].format.foreground().color().name().toStdString(),
        "#1a4f8a");
}

}  // namespace
}  // namespace quobel::studio
