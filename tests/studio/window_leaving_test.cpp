// Leaving with data that changed since they were last read or saved: closing the window asks
// whether to save them (Save writes them back to their own file where save may, or asks where;
// Discard leaves; Cancel stays), a bare exit is refused, and exit, clear leaves without a
// question.
#include "session/session.h"
// clang-format off
#include "studio/window.h"
// clang-format on

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include "controller/studio.h"
#include "scripted_dialogs.h"

namespace quobel::studio {
namespace {

ScriptedDialogs& script(StudioWindow& window) {
    auto dialogs = std::make_unique<ScriptedDialogs>();
    auto& held = *dialogs;
    window.dialogs = std::move(dialogs);
    return held;
}

// Whether the window let itself be closed.
bool closes(StudioWindow& window) {
    QCloseEvent event;
    QApplication::sendEvent(&window, &event);
    return event.isAccepted();
}

std::vector<QString> questions(const ScriptedDialogs& dialogs) {
    std::vector<QString> texts;
    for (const auto& asked : dialogs.asked)
        if (asked.kind == "question") texts.push_back(asked.text);
    return texts;
}

const QString kQuestion = QString::fromUtf8(controller::LEAVE_QUESTION.data());

// The sample read, then changed.
void change_sample(StudioWindow& window) {
    window.run_command("sysuse quob.sample04, clear");
    window.run_command("replace visitors = visitors + 1 in 1");
    ASSERT_TRUE(window.studio->data_unsaved());
}

TEST(StudioLeaving, NoQuestionForDataAsTheyWereRead) {
    StudioWindow window;
    auto& dialogs = script(window);
    window.run_command("sysuse quob.sample04, clear");
    window.run_command("summarize visitors");
    EXPECT_TRUE(closes(window));
    EXPECT_TRUE(dialogs.asked.empty());
}

TEST(StudioLeaving, DiscardLeavesAndCancelStays) {
    StudioWindow window;
    auto& dialogs = script(window);
    change_sample(window);
    dialogs.buttons = {QMessageBox::Cancel};
    EXPECT_FALSE(closes(window));
    dialogs.buttons = {QMessageBox::Discard};
    EXPECT_TRUE(closes(window));
    EXPECT_EQ(questions(dialogs), (std::vector<QString>{kQuestion, kQuestion}));
    EXPECT_TRUE(window.studio->data_unsaved());
}

// Data read from a .dta file go back to it with save, replace; data from elsewhere (here the
// read-only sample) are saved where the user says, and a cancelled save dialog stays.
TEST(StudioLeaving, SaveWritesTheDataBeforeLeaving) {
    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath("visits.dta");
    {
        StudioWindow window;
        auto& dialogs = script(window);
        change_sample(window);
        dialogs.buttons = {QMessageBox::Save, QMessageBox::Save};
        // The save dialog cancelled: nothing is saved and the window stays.
        EXPECT_FALSE(closes(window));
        EXPECT_TRUE(window.studio->data_unsaved());
        dialogs.texts = {file};
        EXPECT_TRUE(closes(window));
        EXPECT_FALSE(window.studio->data_unsaved());
        EXPECT_TRUE(QFileInfo::exists(file));
        EXPECT_TRUE(window.results->toPlainText().contains(". save \"" + file + "\", replace"));
    }
    StudioWindow window;
    auto& dialogs = script(window);
    window.run_command("use \"" + file + "\", clear");
    window.run_command("generate double extra = 1");
    dialogs.buttons = {QMessageBox::Save};
    EXPECT_TRUE(closes(window));
    EXPECT_TRUE(window.results->toPlainText().contains(". save, replace\n"));
    window.run_command("use \"" + file + "\", clear");
    EXPECT_TRUE(window.studio->data_frame().has("extra"));
    // Only the question was asked: no save dialog.
    for (const auto& asked : dialogs.asked) EXPECT_NE(asked.kind, "save");
}

TEST(StudioLeaving, ABareExitIsRefusedWhileTheDataHaveChanged) {
    StudioWindow window;
    auto& dialogs = script(window);
    window.show();
    change_sample(window);
    window.run_command("exit");
    EXPECT_TRUE(window.isVisible());
    const QString text = window.results->toPlainText();
    EXPECT_TRUE(
        text.endsWith(". exit\nno; dataset in memory has changed since last saved\nr(4);\n"))
        << text.toStdString();
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_FALSE(window.studio->history().back().ok);

    // exit, clear leaves without asking about the data.
    window.run_command("exit, clear");
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(dialogs.asked.empty());
}

TEST(StudioLeaving, ExitLeavesDataAsTheyWereRead) {
    StudioWindow window;
    auto& dialogs = script(window);
    window.show();
    window.run_command("sysuse quob.sample04, clear");
    window.run_command("exit");
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(dialogs.asked.empty());
}

}  // namespace
}  // namespace quobel::studio
