// A long run in the window, offscreen: its echo and output reach Results while it goes on,
// with repaints; Escape stops a Stata loop; History recalls an entry in its own language; Run
// selection steps through the last do-file while Results is in front.
#include "session/session.h"
// clang-format off
#include "studio/window.h"
// clang-format on

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "core/break_check.h"
#include "lang/command.h"
#include "session/registry.h"
#include "studio/command_line.h"
#include "studio/dofile_editor.h"

namespace quobel::studio {
namespace {

// Counts the paints of a widget.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

StudioWindow* watched = nullptr;
PaintCounter* counter = nullptr;
// What Results held, and how often it had been painted, when `peek` ran.
QString results_when_peeked;
int paints_when_peeked = 0;

// `say` prints its words; `peek` looks at the window while it runs.
std::unique_ptr<controller::Studio> studio_that_peeks() {
    static Registry registry;
    static bool registered = false;
    if (!registered) {
        registry.register_command("say", [](Session&, const Command& c) { return c.body; });
        // A long step: a kernel that meets its checks for a while, then looks.
        registry.register_command("peek", [](Session&, const Command&) {
            QElapsedTimer running;
            running.start();
            while (running.elapsed() < 4 * POLL_INTERVAL_MS) check_break();
            results_when_peeked = watched->results->toPlainText();
            paints_when_peeked = counter->paints;
            return std::string("peeked");
        });
        registered = true;
    }
    return std::make_unique<controller::Studio>(std::make_unique<Session>(registry));
}

TEST(StudioRunning, EchoAndOutputShowWhileADoFileRuns) {
    StudioWindow window(studio_that_peeks());
    PaintCounter paints;
    watched = &window;
    counter = &paints;
    window.show();
    window.results->viewport()->installEventFilter(&paints);
    QApplication::processEvents();
    paints.paints = 0;
    window.run_text("say first\nsay second\npeek\nsay after", QString("steps.do"));
    watched = nullptr;
    counter = nullptr;
    // The finished steps, and the echo of the one running, were in Results and painted.
    EXPECT_TRUE(results_when_peeked.endsWith(
        "--- running steps.do ---\n. say first\nfirst\n. say second\nsecond\n. peek\n"))
        << results_when_peeked.toStdString();
    EXPECT_GT(paints_when_peeked, 0);
    // Everything is written once.
    const QString text = window.results->toPlainText();
    EXPECT_EQ(text.count(". say first"), 1);
    EXPECT_TRUE(text.endsWith(". peek\npeeked\n. say after\nafter\n\nend of do-file\n"))
        << text.toStdString();
}

// Escape pressed while a loop runs stops it at its next pass, as the do-file's failure.
TEST(StudioRunning, EscapeStopsAStataLoop) {
    StudioWindow window;
    window.show();
    window.command_line->setFocus();
    // The key comes while the loop runs, when the window next looks at its events.
    QTimer::singleShot(2 * POLL_INTERVAL_MS, &window, [&window] {
        QCoreApplication::postEvent(
            window.command_line, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    });
    window.run_command("local n = 0\nwhile 1 {\nlocal n = `n' + 1\n}\ndisplay \"never\"");
    const QString text = window.results->toPlainText();
    EXPECT_TRUE(text.endsWith("--Break--\nr(1);\n\n--- stopped at line 3 ---\n"))
        << text.toStdString();
    EXPECT_FALSE(text.contains("never\n"));
    EXPECT_GT(std::stoll(window.studio->session().macros.locals.at("n")), 0);
    // The next command runs to its end.
    window.run_command("display 6 * 7");
    EXPECT_TRUE(window.results->toPlainText().endsWith(". display 6 * 7\n42\n"));
}

QListWidgetItem* entry(StudioWindow& window, const QString& text) {
    for (int row = 0; row < window.history_list->count(); ++row)
        if (window.history_list->item(row)->text() == text) return window.history_list->item(row);
    return nullptr;
}

// A single click recalls an entry in its own language: one line into the prompt (which shows
// that language's prompt and runs it there), several lines into a new do-file tab.
TEST(StudioHistoryRecall, ASingleClickKeepsTheEntrysLanguageAndLines) {
    StudioWindow window;
    window.run_command("set language python");
    window.run_command("x = 40\ny = x + 2");
    window.run_command("z = 1");
    window.run_command("set language stata");

    QListWidgetItem* block = entry(window, "x = 40\ny = x + 2");
    ASSERT_NE(block, nullptr);
    const int tabs_before = window.tabs->count();
    emit window.history_list->itemClicked(block);
    ASSERT_EQ(window.tabs->count(), tabs_before + 1);
    DoFileEditor* editor = window.current_editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->toPlainText(),
              "set language python\nx = 40\ny = x + 2\nset language stata\n");
    EXPECT_TRUE(editor->document()->isModified());
    // It runs as Python.
    window.run_dofile();
    EXPECT_TRUE(window.results->toPlainText().contains(". x = 40\ny = x + 2\n"));
    EXPECT_TRUE(window.studio->history().back().ok);

    QListWidgetItem* line = entry(window, "z = 1");
    ASSERT_NE(line, nullptr);
    emit window.history_list->itemClicked(line);
    EXPECT_EQ(window.command_line->text(), "z = 1");
    EXPECT_EQ(window.prompt_label->text(), ">>> ");
    window.command_line->setFocus();
    QTest::keyClick(window.command_line, Qt::Key_End);
    QTest::keyClicks(window.command_line, "0");
    QTest::keyClick(window.command_line, Qt::Key_Return);
    EXPECT_TRUE(window.results->toPlainText().endsWith(">>> z = 10\n"))
        << window.results->toPlainText().toStdString();
    EXPECT_TRUE(window.studio->history().back().ok);
    EXPECT_EQ(window.studio->session().language, "stata");
    EXPECT_EQ(window.prompt_label->text(), ". ");

    // Once the recalled line is cleared away, a line typed runs in the session's language.
    emit window.history_list->itemClicked(line);
    EXPECT_EQ(window.prompt_label->text(), ">>> ");
    window.command_line->selectAll();
    QTest::keyClick(window.command_line, Qt::Key_Backspace);
    EXPECT_EQ(window.prompt_label->text(), ". ");
    QTest::keyClicks(window.command_line, "display 5");
    QTest::keyClick(window.command_line, Qt::Key_Return);
    EXPECT_TRUE(window.results->toPlainText().endsWith(". display 5\n5\n"));
}

// Run selection brings Results to the front with the step's output, and pressed there it runs
// the next line of the do-file last in front.
TEST(StudioRunSelection, StepsThroughTheLastDoFileWithResultsInFront) {
    StudioWindow window;
    window.new_dofile();
    DoFileEditor* editor = window.current_editor();
    editor->setPlainText("display 11\ndisplay 22\ndisplay 33");
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(0);
    editor->setTextCursor(cursor);
    EXPECT_FALSE(window.selection_editor() == nullptr);
    window.run_selection();
    EXPECT_EQ(window.tabs->currentWidget(), window.results);
    EXPECT_TRUE(window.results->toPlainText().endsWith(". display 11\n11\n\nend of do-file\n"));
    EXPECT_TRUE(window.run_selection_action->isEnabled());
    EXPECT_FALSE(window.run_action->isEnabled());
    window.run_selection();
    EXPECT_TRUE(window.results->toPlainText().endsWith(". display 22\n22\n\nend of do-file\n"));
    EXPECT_EQ(editor->textCursor().blockNumber(), 2);
    // With the Data tab in front, or once the do-file is closed, there is nothing to run.
    window.tabs->setCurrentWidget(window.data_pane);
    EXPECT_EQ(window.selection_editor(), nullptr);
    EXPECT_FALSE(window.run_selection_action->isEnabled());
    window.tabs->setCurrentWidget(window.results);
    editor->document()->setModified(false);
    window.close_tab(window.tabs->indexOf(editor->pane));
    EXPECT_EQ(window.selection_editor(), nullptr);
    const QString before = window.results->toPlainText();
    window.run_selection();
    EXPECT_EQ(window.results->toPlainText(), before);
}

}  // namespace
}  // namespace quobel::studio
