// The main window over a day's work, offscreen: output and failures that come while Results
// is out of sight, the prompt's language, the run that drops the input queued meanwhile, and
// History growing by its new entries only, each re-run in its own language.
// The session header comes before Qt's, whose `emit` keyword would clash with its names.
#include "session/session.h"
// clang-format off
#include "studio/window.h"
// clang-format on

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <string>
#include <vector>

#include "controller/studio.h"
#include "session/registry.h"
#include "studio/command_line.h"
#include "studio/dofile_editor.h"
#include "studio/queued_input.h"

namespace quobel::studio {
namespace {

TEST(StudioFeedback, OutputOutOfSightMarksResultsAndAFailureReachesTheStatusBar) {
    struct Case {
        int front;  // the tab in front: 0 Results, 1 Data, 2 a do-file
        const char* line;
        bool marked;
        const char* message;
    };
    const Case cases[] = {
        {0, "display 1", false, ""},
        {0, "nosuchcommand", false, ""},
        {1, "display 1", true, ""},
        {1, "nosuchcommand", true, "unrecognised command: nosuchcommand"},
        {2, "display 1/0", true, "unexpected error: ZeroDivisionError: float division by zero"},
        {2, "foreach x in 1 {\ndisplay `x'\nnosuch `x'\n}", true, "unrecognised command: nosuch"},
    };
    for (const Case& c : cases) {
        StudioWindow window;
        window.new_dofile();
        window.tabs->setCurrentIndex(c.front);
        window.status->clearMessage();
        window.run_command(c.line);
        EXPECT_EQ(window.tabs->currentIndex(), c.front) << c.line;
        EXPECT_EQ(window.tabs->tabText(0), c.marked ? RESULTS_MARKED : "Results") << c.line;
        EXPECT_EQ(window.status->currentMessage().toStdString(), c.message) << c.line;
        // Bringing Results forward takes the mark away.
        window.tabs->setCurrentIndex(0);
        EXPECT_EQ(window.tabs->tabText(0), "Results");
    }
}

TEST(StudioFeedback, ThePromptShowsTheLanguage) {
    StudioWindow window;
    EXPECT_EQ(window.prompt_label->text(), ". ");
    EXPECT_EQ(window.command_line->placeholderText(), "type a Stata command and press Enter");
    // The prompt sign and the placeholder follow each switch, whichever language it is typed in.
    const char* switches[][3] = {
        {"set language r", "> ", "type an R pipeline and press Enter"},
        {"set language python", ">>> ", "type a Python line and press Enter"},
        {"set language stata", ". ", "type a Stata command and press Enter"},
        {"set language python", ">>> ", "type a Python line and press Enter"},
        {"set language r", "> ", "type an R pipeline and press Enter"},
        {"set language stata", ". ", "type a Stata command and press Enter"},
    };
    for (const auto& [line, prompt, placeholder] : switches) {
        window.run_command(line);
        EXPECT_EQ(window.prompt_label->text(), prompt) << line;
        EXPECT_EQ(window.command_line->placeholderText(), placeholder) << line;
    }
    // An open block has a sign of its own, none of the languages' prompts.
    window.run_command("foreach x in 1 {");
    EXPECT_EQ(window.prompt_label->text(), BLOCK_PROMPT);
    for (const char* prompt : {". ", "> ", ">>> "}) EXPECT_NE(QString(BLOCK_PROMPT), prompt);
    window.run_command("}");
    EXPECT_EQ(window.prompt_label->text(), ". ");
}

// The window a command of the test registry looks at while it runs.
StudioWindow* watched = nullptr;
struct Seen {
    QString message;
    bool running = false;
};
Seen seen;

// A session whose one command, `work`, notes what the window shows while it runs and, like a
// user growing impatient, types into the prompt and clicks History meanwhile.
std::unique_ptr<controller::Studio> studio_with_work() {
    static Registry registry;
    static bool registered = false;
    if (!registered) {
        registry.register_command("work", [](Session&, const Command&) -> std::string {
            seen = {watched->status->currentMessage(), watched->command_running()};
            for (const char* key : {"d", "i", "r"}) {
                const int code = Qt::Key_A + (key[0] - 'a');
                QCoreApplication::postEvent(
                    watched->command_line,
                    new QKeyEvent(QEvent::KeyPress, code, Qt::NoModifier, QString(key)));
            }
            // Where History's first entry will be once the run is over.
            const QPoint inside(12, 8);
            for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                QCoreApplication::postEvent(
                    watched->history_list->viewport(),
                    new QMouseEvent(
                        type, inside, watched->history_list->viewport()->mapToGlobal(inside),
                        Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                        Qt::NoModifier));
            return "done";
        });
        registered = true;
    }
    return std::make_unique<controller::Studio>(std::make_unique<Session>(registry));
}

// Keys typed into the prompt while a command runs wait there for the next command; a click
// made meanwhile (which would have put History's entry into the prompt) never arrives, while
// other events do.
TEST(StudioFeedback, TypingDuringARunIsKeptAndClicksAreDropped) {
    StudioWindow window(studio_with_work());
    watched = &window;
    window.show();
    window.command_line->setFocus();
    bool timer_ran = false;
    QTimer::singleShot(0, &window, [&timer_ran] { timer_ran = true; });
    window.run_command("work");
    watched = nullptr;
    EXPECT_EQ(seen.message, RUNNING_NOTE);
    EXPECT_TRUE(seen.running);
    EXPECT_FALSE(window.command_running());
    QApplication::processEvents();
    EXPECT_EQ(window.command_line->text(), "dir");
    EXPECT_EQ(window.studio->history().size(), 1u);
    EXPECT_TRUE(timer_ran);
    EXPECT_NE(window.status->currentMessage(), RUNNING_NOTE);
    // Input after the run goes where it is typed.
    QTest::keyClicks(window.command_line, " ok");
    EXPECT_EQ(window.command_line->text(), "dir ok");
}

// Under X, keys typed during a run can reach the program after it has ended: of what the
// window system stamped before the end, typing into the prompt arrives and the rest is dropped;
// what it stamped later and what the program makes itself arrive.
TEST(StudioFeedback, LateInputStampedDuringARunIsDroppedButForThePrompt) {
    QLineEdit prompt;
    QLineEdit field;
    QueuedInputGuard guard;
    guard.set_prompt(&prompt);
    const auto key = [](QLineEdit& target, quint64 stamp, int code, Qt::KeyboardModifiers mods,
                        const QString& text) {
        QKeyEvent press(QEvent::KeyPress, code, mods, text);
        press.setTimestamp(stamp);
        QApplication::sendEvent(&target, &press);
    };
    key(field, 1000, Qt::Key_A, Qt::NoModifier, "a");  // the key that started the run
    QThread::msleep(80);
    guard.run_ended();
    key(field, 1060, Qt::Key_B, Qt::NoModifier, "b");   // typed during the run, come late
    key(prompt, 1061, Qt::Key_S, Qt::NoModifier, "s");  // typed into the prompt meanwhile
    key(prompt, 1062, Qt::Key_Return, Qt::NoModifier, "\r");
    key(prompt, 1063, Qt::Key_A, Qt::ControlModifier, "\x01");  // a shortcut
    key(prompt, 1064, Qt::Key_U, Qt::NoModifier, "u");
    key(field, 1000 + 80 + 300, Qt::Key_C, Qt::NoModifier, "c");
    QTest::keyClicks(&field, "d");
    EXPECT_EQ(field.text(), "acd");
    EXPECT_EQ(prompt.text(), "su");
}

QStringList history_texts(const StudioWindow& window) {
    QStringList texts;
    for (int row = 0; row < window.history_list->count(); ++row)
        texts << window.history_list->item(row)->text();
    return texts;
}

// Each refresh adds the new entries and touches no old one, so its cost does not grow with
// the length of History; the list keeps the newest HISTORY_LIMIT entries.
TEST(StudioFeedback, HistoryGrowsByItsNewEntriesAndStaysBounded) {
    StudioWindow window;
    window.run_command("display 1");
    window.run_command("nosuchcommand");
    QListWidgetItem* first = window.history_list->item(0);
    QListWidgetItem* failed = window.history_list->item(1);
    window.run_command("display 3");
    EXPECT_EQ(window.history_list->item(0), first);
    EXPECT_EQ(window.history_list->item(1), failed);
    EXPECT_EQ(history_texts(window), (QStringList{"display 1", "nosuchcommand", "display 3"}));

    window.run_command("forvalues i = 1/" + QString::number(HISTORY_LIMIT + 4) + " {");
    window.run_command("local last = `i'");
    window.run_command("}");
    const auto& entries = window.studio->history();
    ASSERT_EQ(entries.size(), 3u + static_cast<size_t>(HISTORY_LIMIT) + 4u);
    ASSERT_EQ(window.history_list->count(), HISTORY_LIMIT);
    const QString newest = window.history_list->item(HISTORY_LIMIT - 1)->text();
    EXPECT_EQ(newest.toStdString(), entries.back().command);
    EXPECT_EQ(window.history_list->item(0)->text().toStdString(),
              entries[entries.size() - HISTORY_LIMIT].command);
    QListWidgetItem* kept = window.history_list->item(1);
    window.run_command("display 4");
    ASSERT_EQ(window.history_list->count(), HISTORY_LIMIT);
    EXPECT_EQ(window.history_list->item(0), kept);
    EXPECT_EQ(window.history_list->item(HISTORY_LIMIT - 1)->text(), "display 4");
}

TEST(StudioFeedback, AHistoryEntryRunsAgainInItsOwnLanguage) {
    StudioWindow window;
    window.run_command("set language python");
    window.run_command("x = 40 + 2");
    window.run_command("set language stata");
    window.run_command("display 1");
    ASSERT_EQ(window.history_list->count(), 4);
    emit window.history_list->itemDoubleClicked(window.history_list->item(1));
    EXPECT_TRUE(window.results->toPlainText().endsWith(">>> x = 40 + 2\n"))
        << window.results->toPlainText().toStdString();
    EXPECT_EQ(window.studio->session().language, "stata");
    EXPECT_EQ(window.prompt_label->text(), ". ");
    EXPECT_EQ(window.studio->history().back().language, "python");
    // A Stata entry run from Python mode runs as Stata.
    window.run_command("set language python");
    emit window.history_list->itemDoubleClicked(window.history_list->item(3));
    EXPECT_TRUE(window.results->toPlainText().endsWith(". display 1\n1\n"));
    EXPECT_EQ(window.prompt_label->text(), ">>> ");
    // While a block is open, the entry joins it, as a typed line would.
    window.run_command("set language stata");
    window.run_command("foreach v in 1 {");
    emit window.history_list->itemDoubleClicked(window.history_list->item(3));
    EXPECT_EQ(window.pending, "foreach v in 1 {\ndisplay 1");
}

}  // namespace
}  // namespace quobel::studio
