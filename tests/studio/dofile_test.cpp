// Do-file editors and tabs, offscreen: the bytes read and written, the selection rules, the
// " *" mark, the close and leave questions, the Run commands and open_path; a stand-in answers
// the window's dialogs.
// The session header comes before Qt's, whose `emit` keyword would clash with its names.
#include "session/session.h"
// clang-format off
#include "studio/window.h"
// clang-format on

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <deque>

#include "studio/dialogs.h"
#include "studio/dofile_editor.h"
#include "studio/theme.h"

namespace quobel::studio {
namespace {

// Drives do-file editors alone and inside a StudioWindow, checking file bytes, tab titles, command
// history and the text in Results. ScriptedDialogs replaces the window's modal dialogs: a test
// queues the paths and answers, acts on the window, then reads what was asked, proposed or warned.
// New do-files open from tab 2 on, because a fresh window already holds two tabs that cannot be
// closed. Answers must be queued before the action that asks for them, since the dialogs are
// answered synchronously.
struct ScriptedDialogs : Dialogs {
    std::deque<QString> paths;
    // One answer is used per question, in order. Taking the front of an empty deque is undefined,
    // so a test must queue at least as many answers as it provokes questions.
    std::deque<QMessageBox::StandardButton> answers;
    // File dialog titles and question texts share this list in the order they came up, so its size
    // counts both. Warnings are kept apart.
    QStringList asked;
    QStringList warnings;
    // The starting path of the latest save dialog; each new one overwrites it.
    QString proposed;

    QString next_path() {
        // With nothing queued the result is an empty path, which the window takes as a cancelled
        // dialog. Tests cancel a file dialog simply by queuing no path.
        if (paths.empty()) return {};
        QString path = paths.front();
        paths.pop_front();
        return path;
    }
    QString open_file(QWidget*, const QString& title, const QString&, const QString&) override {
        asked << title;
        return next_path();
    }
    QString save_file(QWidget*, const QString& title, const QString& start,
                      const QString&) override {
        asked << title;
        proposed = start;
        return next_path();
    }
    QMessageBox::StandardButton question(QWidget*, const QString&, const QString& text,
                                         QMessageBox::StandardButtons,
                                         QMessageBox::StandardButton) override {
        asked << text;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void warning(QWidget*, const QString&, const QString& text) override { warnings << text; }
};

ScriptedDialogs& script(StudioWindow& window) {
    auto dialogs = std::make_unique<ScriptedDialogs>();
    // The reference is taken before ownership moves to the window. It stays valid because the
    // object itself does not move, but only while the window lives and keeps these dialogs.
    auto& held = *dialogs;
    window.dialogs = std::move(dialogs);
    return held;
}

QByteArray read_bytes(const QString& path) {
    QFile file(path);
    // EXPECT is used because ASSERT returns without a value and so does not compile in a function
    // that returns one. Opening without the Text flag keeps line endings as they are on disk.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

void write_bytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // WriteOnly truncates an existing file, so the bytes replace the old content. The file is
    // flushed and closed when the QFile goes out of scope, before the caller reads it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList history(const StudioWindow& window) {
    QStringList lines;
    for (const auto& entry : window.studio->history())
        lines << QString::fromStdString(entry.command);
    return lines;
}

DoFileEditor* editor_at(StudioWindow& window, int index) {
    // The cast gives null for a tab that is not a DoFilePane and the result is used at once, so
    // the index must be that of a do-file tab.
    return qobject_cast<DoFilePane*>(window.tabs->widget(index))->editor;
}

TEST(DoFileEditor, NewEditor) {
    DoFileEditor editor;
    EXPECT_EQ(editor.name(), "untitled.do");
    EXPECT_TRUE(editor.toPlainText().isEmpty());
    EXPECT_FALSE(editor.document()->isModified());
    // An editor without a path has nowhere to write. That is reported as false, while a failed
    // write throws.
    EXPECT_FALSE(editor.save());
    // Tab stops are measured in pixels, so four columns means four times the width of a space in
    // the editor's own font.
    EXPECT_DOUBLE_EQ(editor.tabStopDistance(),
                     4 * QFontMetricsF(mono_font()).horizontalAdvance(' '));
    EXPECT_NE(editor.highlighter, nullptr);
}

TEST(DoFileEditor, ByteRoundTrips) {
    QTemporaryDir dir;
    struct Case {
        QByteArray in;
        QByteArray out;
    };
    // Line endings become LF, a byte order mark survives, and a no-break space turns into a plain
    // space, as Qt's toPlainText does. The literals are split after \xbf because the d of
    // "display" is a hex digit and would otherwise be read as part of the escape.
    const std::vector<Case> cases = {
        {"a\r\nb\r\n", "a\nb\n"},
        {"a\rb", "a\nb"},
        {"\xef\xbb\xbf"
         "display 1\n",
         "\xef\xbb\xbf"
         "display 1\n"},
        {"x\xc2\xa0y", "x y"},
        {"\tdisplay 1\n", "\tdisplay 1\n"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath("case.do");
        write_bytes(path, c.in);
        DoFileEditor editor(path);
        // Loading must not count as a change, or every opened file would be marked and would ask
        // before closing. Saving still writes when nothing has changed, which is how the
        // normalised bytes reach the disk.
        EXPECT_FALSE(editor.document()->isModified());
        EXPECT_TRUE(editor.save());
        EXPECT_EQ(read_bytes(path), c.out) << c.in.toStdString();
    }
    write_bytes(dir.filePath("bom.do"),
                "\xef\xbb\xbf"
                "x");
    // The mark is kept as an ordinary first character, U+FEFF, so saving writes it back without
    // special treatment.
    EXPECT_EQ(DoFileEditor(dir.filePath("bom.do")).toPlainText(), QString(QChar(0xfeff)) + "x");
}

TEST(DoFileEditor, ReadFailures) {
    QTemporaryDir dir;
    // The bytes FF and FE do not occur in valid UTF-8. Reading has to fail, because replacing them
    // with substitute characters would damage the file at the next save.
    write_bytes(dir.filePath("bad.do"), "display \xff\xfe 1\n");
    EXPECT_THROW(DoFileEditor(dir.filePath("bad.do")), std::runtime_error);
    EXPECT_THROW(DoFileEditor{dir.path()}, std::runtime_error);  // a folder
    // A path that does not exist is not an error: the editor starts empty and keeps the name.
    DoFileEditor missing(dir.filePath("new.do"));
    EXPECT_EQ(missing.name(), "new.do");
    EXPECT_TRUE(missing.toPlainText().isEmpty());
}

TEST(DoFileEditor, SelectionAndAdvance) {
    DoFileEditor editor;
    editor.setPlainText("line one\nline two\n\nline four");
    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(5);                                   // inside line 1
    // Line two starts at position 9, so 15 lies just after "line t". The selection is returned
    // exactly as made, not widened to whole lines, and with a newline where Qt's selectedText
    // would have U+2029.
    cursor.setPosition(9 + 5 + 1, QTextCursor::KeepAnchor);  // inside line 3 (empty) -> line 2
    editor.setTextCursor(cursor);
    EXPECT_EQ(editor.selected_or_current_line(), "one\nline t");
    // Position 18 is the empty third line: 9 characters for the first line with its newline and 9
    // for the second. Moving without KeepAnchor drops the selection, so the current line is used
    // instead.
    cursor.setPosition(9 + 9);  // the empty line
    editor.setTextCursor(cursor);
    EXPECT_EQ(editor.selected_or_current_line(), "");
    editor.advance_one_line();
    EXPECT_EQ(editor.textCursor().blockNumber(), 3);
    EXPECT_EQ(editor.selected_or_current_line(), "line four");
    const int before = editor.textCursor().position();
    // On the last line there is nowhere to go, and the cursor stays exactly where it was.
    editor.advance_one_line();
    EXPECT_EQ(editor.textCursor().position(), before);
}

TEST(DoFileEditor, FailedSaveKeepsPathMarkAndOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("kept.do");
    write_bytes(path, "old\n");
    DoFileEditor editor(path);
    editor.setPlainText("new\n");
    // setPlainText clears the modified flag, so it is set by hand to stand for unsaved work.
    editor.document()->setModified(true);
    // The folder does not exist, so the write fails. The editor may take over the new path and
    // clear the mark only after a successful write; otherwise the next plain save would go to the
    // wrong place.
    EXPECT_THROW(editor.save(dir.filePath("no/such/folder/x.do")), std::runtime_error);
    EXPECT_EQ(editor.path, path);
    EXPECT_TRUE(editor.document()->isModified());
    EXPECT_EQ(read_bytes(path), "old\n");
    // A successful save under another name moves the editor to that path and leaves the first file
    // alone.
    EXPECT_TRUE(editor.save(dir.filePath("other.do")));
    EXPECT_EQ(editor.name(), "other.do");
    EXPECT_FALSE(editor.document()->isModified());
    EXPECT_EQ(read_bytes(path), "old\n");
}

TEST(DoFileTabs, MarkFollowsTypingAndUndo) {
    StudioWindow window;
    window.new_dofile();
    ASSERT_EQ(window.tabs->count(), 3);
    EXPECT_EQ(window.tabs->tabText(2), "untitled.do");
    EXPECT_TRUE(window.run_action->isEnabled());
    DoFileEditor* editor = editor_at(window, 2);
    // Typed characters merge into one undo step, so the single undo below returns to the clean
    // state. The mark follows the document's modified flag and goes away without a save.
    QTest::keyClicks(editor, "di 1");
    EXPECT_EQ(window.tabs->tabText(2), "untitled.do *");
    editor->document()->undo();
    EXPECT_EQ(window.tabs->tabText(2), "untitled.do");
    window.tabs->setCurrentIndex(0);
    EXPECT_FALSE(window.run_action->isEnabled());
}

TEST(DoFileTabs, OpenPath) {
    QTemporaryDir dir;
    // The upper-case extension checks that do-files are recognised whatever the case of their
    // suffix.
    write_bytes(dir.filePath("A.DO"), "display 1\n");
    write_bytes(dir.filePath("d.dta"), "");
    write_bytes(dir.filePath("a$b.dta"), "");
    StudioWindow window;
    window.open_path(dir.filePath("A.DO"));
    EXPECT_EQ(window.tabs->count(), 3);
    EXPECT_EQ(window.tabs->tabText(2), "A.DO");
    // Unlike the editor's constructor, open_path opens nothing for a missing do-file. Neither the
    // empty path nor the data file with a $ in its name produces a tab or a command.
    window.open_path(dir.filePath("missing.do"));
    window.open_path("");
    window.open_path(dir.filePath("a$b.dta"));
    EXPECT_EQ(window.tabs->count(), 3);
    EXPECT_TRUE(history(window).isEmpty());
    window.open_path(dir.filePath("d.dta"));
    // A data file is opened by running a command, with the path in quotes. The file is empty, so
    // only the command in the history is checked, not any loaded data.
    EXPECT_EQ(history(window), QStringList{"use \"" + dir.filePath("d.dta") + "\", clear"});
}

TEST(DoFileTabs, UnreadableFileWarnsAndOpensNothing) {
    QTemporaryDir dir;
    write_bytes(dir.filePath("bad.do"), "\xff");
    StudioWindow window;
    auto& dialogs = script(window);
    dialogs.paths = {dir.filePath("bad.do")};
    window.open_dofile();
    // The count stays at the two initial tabs: reading fails before a tab is added, so no empty
    // one is left behind.
    EXPECT_EQ(window.tabs->count(), 2);
    ASSERT_EQ(dialogs.warnings.size(), 1);
    EXPECT_TRUE(dialogs.warnings[0].contains("bad.do"));
}

TEST(DoFileTabs, CloseQuestions) {
    QTemporaryDir dir;
    StudioWindow window;
    auto& dialogs = script(window);
    // The first two tabs are permanent, and asking to close them does nothing.
    window.close_tab(0);
    window.close_tab(1);
    EXPECT_EQ(window.tabs->count(), 2);
    window.new_dofile();
    window.close_tab(2);  // unchanged: no question
    EXPECT_EQ(window.tabs->count(), 2);
    EXPECT_TRUE(dialogs.asked.isEmpty());

    window.new_dofile();
    // insertPlainText marks the document as modified, which setPlainText would not, and without
    // the mark no question is asked.
    editor_at(window, 2)->insertPlainText("display 1\n");
    // One answer for each of the three attempts below: Cancel keeps the tab, Save without a queued
    // path is cancelled in the file dialog, and Save with a path writes and closes.
    dialogs.answers = {QMessageBox::Cancel, QMessageBox::Save, QMessageBox::Save};
    window.close_tab(2);
    EXPECT_EQ(window.tabs->count(), 3);
    window.close_tab(2);  // Save, then the dialog cancelled: the text stays
    EXPECT_EQ(window.tabs->count(), 3);
    EXPECT_EQ(dialogs.asked[0], "untitled.do has unsaved changes. Save before closing?");
    EXPECT_EQ(dialogs.proposed, QDir(QDir::currentPath()).filePath("untitled.do"));
    // Queued only now, so that the second attempt found no path.
    dialogs.paths = {dir.filePath("kept.do")};
    window.close_tab(2);
    EXPECT_EQ(window.tabs->count(), 2);
    EXPECT_EQ(read_bytes(dir.filePath("kept.do")), "display 1\n");
}

TEST(DoFileTabs, LeavingAsksLastTabFirstAndCancelStops) {
    QTemporaryDir dir;
    write_bytes(dir.filePath("three.do"), "");
    write_bytes(dir.filePath("four.do"), "");
    StudioWindow window;
    auto& dialogs = script(window);
    window.open_path(dir.filePath("three.do"));
    window.open_path(dir.filePath("four.do"));
    editor_at(window, 2)->insertPlainText("a");
    editor_at(window, 3)->insertPlainText("b");
    // Tab 3 is asked about first and saved to its own path without a file dialog. Tab 2 is then
    // cancelled, which stops the leaving, yet "b" stays written to four.do.
    dialogs.answers = {QMessageBox::Save, QMessageBox::Cancel};
    QCloseEvent event;
    // sendEvent delivers the close event directly, so its accepted flag can be read as soon as the
    // call returns.
    QApplication::sendEvent(&window, &event);
    EXPECT_FALSE(event.isAccepted());
    EXPECT_EQ(dialogs.asked, (QStringList{"four.do has unsaved changes. Save before leaving?",
                                          "three.do has unsaved changes. Save before leaving?"}));
    EXPECT_EQ(read_bytes(dir.filePath("four.do")), "b");
    EXPECT_EQ(read_bytes(dir.filePath("three.do")), "");
    EXPECT_EQ(window.tabs->count(), 4);

    // One answer is enough this time: four.do was saved in the first round and is no longer
    // modified, so only three.do asks.
    dialogs.answers = {QMessageBox::Discard};
    QCloseEvent again;
    QApplication::sendEvent(&window, &again);
    EXPECT_TRUE(again.isAccepted());
}

TEST(DoFileTabs, RunAndRunSelection) {
    StudioWindow window;
    window.new_dofile();
    DoFileEditor* editor = editor_at(window, 2);
    editor->setPlainText("display 11\ndisplay 22\n\ndisplay 33");
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(0);
    editor->setTextCursor(cursor);
    // Without a selection the cursor's line runs and the cursor moves on, from block 0 to block 1.
    window.run_selection();
    EXPECT_EQ(editor->textCursor().blockNumber(), 1);
    // Results comes to the front with the step's output; the next press, there, runs the next
    // line.
    EXPECT_EQ(window.tabs->currentIndex(), 0);
    EXPECT_EQ(window.tabs->tabText(0), "Results");
    EXPECT_TRUE(window.results->toPlainText().contains("11"));
    // Results is the current tab now, so the command has to find its way back to the do-file and
    // continue from that editor's own cursor.
    window.run_selection();
    EXPECT_EQ(editor->textCursor().blockNumber(), 2);
    EXPECT_TRUE(window.results->toPlainText().contains("22"));
    window.tabs->setCurrentIndex(2);
    // Block numbers count from 0, so block 2 is the blank third line.
    cursor.setPosition(editor->document()->findBlockByNumber(2).position());
    editor->setTextCursor(cursor);
    const QString before = window.results->toPlainText();
    window.run_selection();  // a blank line runs nothing and keeps the cursor
    EXPECT_EQ(editor->textCursor().blockNumber(), 2);
    EXPECT_EQ(window.results->toPlainText(), before);
    // The whole file runs wherever the cursor is. Line four had not run before, so 33 in Results
    // can only come from this call.
    window.run_dofile();
    EXPECT_TRUE(window.results->toPlainText().contains("33"));
}

// Stepping through a do-file with the key, as a user does: each press runs the next line,
// and after the first Results is in front.
TEST(DoFileTabs, CtrlReturnStepsThroughTheLines) {
    StudioWindow window;
    // Qt matches shortcuts against the active window, so the window is shown and activated before
    // any key is sent.
    window.show();
    window.new_dofile();
    DoFileEditor* editor = editor_at(window, 2);
    editor->setPlainText("display 11\ndisplay 22\ndisplay 33");
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(0);
    editor->setTextCursor(cursor);
    QApplication::setActiveWindow(&window);
    editor->setFocus();
    for (int press = 0; press < 3; ++press) {
        // The key goes to the editor each time, even after Results has come to the front. Pending
        // events are processed before the next press so that each step is finished.
        QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
        QApplication::processEvents();
    }
    EXPECT_EQ(history(window), (QStringList{"display 11", "display 22", "display 33"}));
    // Results is in front, showing the last step.
    EXPECT_EQ(window.tabs->currentIndex(), 0);
    EXPECT_TRUE(window.results->toPlainText().contains(". display 33\n33\n"));
    // Ctrl+Return must not also reach the text as an ordinary Return, which would insert a line
    // break at every step.
    EXPECT_EQ(editor->toPlainText(), "display 11\ndisplay 22\ndisplay 33");
}

TEST(DoFileTabs, SaveAsProposesTheWorkingDirectory) {
    // Two separate folders, neither of them the working directory, so the proposed path shows
    // which place the dialog starts from.
    QTemporaryDir elsewhere;
    QTemporaryDir target;
    write_bytes(elsewhere.filePath("away.do"), "display 1\n");
    StudioWindow window;
    auto& dialogs = script(window);
    window.open_path(elsewhere.filePath("away.do"));
    dialogs.paths = {target.filePath("renamed.txt")};
    window.save_dofile_as();
    // The proposal joins the working directory with the file's current name and ignores the folder
    // it was opened from. An extension the user typed, here .txt, is kept.
    EXPECT_EQ(dialogs.proposed, QDir(QDir::currentPath()).filePath("away.do"));
    EXPECT_EQ(window.tabs->tabText(2), "renamed.txt");
    EXPECT_EQ(window.status->currentMessage(), "saved " + target.filePath("renamed.txt"));
}

// A name typed without an extension is saved as a do-file, which opens as one again; a
// do-file of that name already there is replaced only when the user says so.
TEST(DoFileTabs, SaveAsAddsTheDoExtension) {
    QTemporaryDir target;
    write_bytes(target.filePath("kept.do"), "display 0\n");
    StudioWindow window;
    auto& dialogs = script(window);
    window.new_dofile();
    editor_at(window, 2)->setPlainText("display 1\n");
    struct Case {
        const char* typed;
        QMessageBox::StandardButton answer;  // to the question, when one is asked
        const char* written;                 // the file written, or nullptr
        qsizetype questions;
    };
    // A missing extension becomes .do, and a trailing dot is completed rather than doubled, so
    // "dotted." gives "dotted.do". The file dialog only saw "kept", so replacing kept.do needs a
    // question from the window: No writes nothing, Yes overwrites.
    const Case cases[] = {
        {"analysis", QMessageBox::NoButton, "analysis.do", 0},
        {"dotted.", QMessageBox::NoButton, "dotted.do", 0},
        {"kept", QMessageBox::No, nullptr, 1},
        {"kept", QMessageBox::Yes, "kept.do", 1},
    };
    for (const Case& c : cases) {
        dialogs.paths = {target.filePath(c.typed)};
        // Leftovers from an earlier row would shift the answers, so the queue is rebuilt for each
        // row. NoButton is a filler that is not queued.
        dialogs.answers.clear();
        if (c.questions) dialogs.answers.push_back(c.answer);
        // The list grows across the rows, so each row counts only what was added after this point.
        const auto asked = dialogs.asked.size();
        window.save_dofile_as();
        // The save dialog, then any question.
        EXPECT_EQ(dialogs.asked.size() - asked, 1 + c.questions) << c.typed;
        // Nothing may be written under the bare typed name, even when the replacement is refused.
        EXPECT_FALSE(QFileInfo::exists(target.filePath(c.typed))) << c.typed;
        if (c.written) {
            EXPECT_EQ(window.tabs->tabText(2), c.written);
            EXPECT_EQ(read_bytes(target.filePath(c.written)), "display 1\n") << c.typed;
        }
    }
    EXPECT_EQ(read_bytes(target.filePath("kept.do")), "display 1\n");
}

}  // namespace
}  // namespace quobel::studio
