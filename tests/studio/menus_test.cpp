// The window's menu bar, the Run toolbar, the walk over the command menus, the command dialog
// and the data and folder actions, offscreen, with a stand-in answering the window's dialogs.
// The session header comes before Qt's, whose `emit` keyword would clash with its names.
#include "session/session.h"
// clang-format off
#include "studio/window.h"
// clang-format on

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QStatusBar>
#include <QTabWidget>
#include <deque>

#include "studio/command_dialog.h"
#include "studio/dialogs.h"

namespace quobel::studio {
namespace {

// Answers each question from a queue, and keeps what was asked.
struct ScriptedDialogs : Dialogs {
    // One queue serves the open, save and folder pickers, in the order they are called. An empty
    // entry, or a queue that has run out, acts as a cancelled picker.
    std::deque<QString> paths;
    // For each command dialog: OK after picking the first variable, or Cancel.
    std::deque<bool> accept;
    // Titles of file pickers and command dialogs alike, in the order they came up.
    QStringList asked;
    // The rows of the list in the latest dialog only; run() clears it each time.
    QStringList offered;

    // Notes the title before looking at the queue, so a question that gets no answer is still
    // counted.
    QString next_path(const QString& title) {
        asked << title;
        if (paths.empty()) return {};
        QString path = paths.front();
        paths.pop_front();
        return path;
    }
    QString open_file(QWidget*, const QString& title, const QString&, const QString&) override {
        return next_path(title);
    }
    QString save_file(QWidget*, const QString& title, const QString&, const QString&) override {
        return next_path(title);
    }
    QString folder(QWidget*, const QString& title, const QString&) override {
        return next_path(title);
    }
    // Takes the place of a modal loop: it fills in the dialog, presses one of its buttons and
    // returns the result. A dialog given to it must have a button box with both OK and Cancel.
    int run(QDialog& dialog) override {
        asked << dialog.windowTitle();
        auto* list = dialog.findChild<QListWidget*>();
        offered.clear();
        for (int row = 0; list && row < list->count(); ++row) offered << list->item(row)->text();
        // With no answer queued the dialog is cancelled, so a dialog the test did not expect runs
        // no command.
        const bool ok = !accept.empty() && accept.front();
        if (!accept.empty()) accept.pop_front();
        // The choice has to come before the click. A command dialog keeps OK disabled while a
        // needed field is empty, and click() on a disabled button does nothing.
        if (ok && list && list->count() > 0) list->item(0)->setSelected(true);
        auto* box = dialog.findChild<QDialogButtonBox*>();
        // Pressing the real button, rather than calling accept(), also tests how the dialog has
        // connected it.
        box->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        return dialog.result();
    }
};

ScriptedDialogs& script(StudioWindow& window) {
    auto dialogs = std::make_unique<ScriptedDialogs>();
    auto& held = *dialogs;
    window.dialogs = std::move(dialogs);
    return held;
}

// The commands the session has recorded, oldest first. The tests use it to tell whether an action
// really ran something.
QStringList history(const StudioWindow& window) {
    QStringList lines;
    for (const auto& entry : window.studio->history())
        lines << QString::fromStdString(entry.command);
    return lines;
}

// Titles are matched with their "&" mnemonic, so "File" alone finds nothing and returns null.
QMenu* menu_named(StudioWindow& window, const QString& title) {
    for (QAction* top : window.menuBar()->actions())
        if (top->text() == title) return top->menu();
    return nullptr;
}

// Separators become "-", so one list comparison covers the grouping as well as the order.
QStringList item_texts(QMenu* menu) {
    QStringList texts;
    for (QAction* item : menu->actions())
        texts << (item->isSeparator() ? QString("-") : item->text());
    return texts;
}

QAction* item(QMenu* menu, const QString& text) {
    for (QAction* entry : menu->actions())
        if (entry->text() == text) return entry;
    return nullptr;
}

TEST(StudioMenus, MenuBarInsideTheWindowInOrder) {
    StudioWindow window;
    // A native bar would be taken out of the window on platforms that have a global menu bar.
    EXPECT_FALSE(window.menuBar()->isNativeMenuBar());
    QStringList titles;
    for (QAction* top : window.menuBar()->actions()) titles << top->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&Run", "&Data", "&Statistics", "&Graphics",
                                   "&Help"}));
}

TEST(StudioMenus, ItemsAndShortcuts) {
    StudioWindow window;
    struct Row {
        const char* menu;
        const char* text;
        QKeySequence key;
    };
    // An empty key sequence means the item must have no shortcut. Standard keys such as New are
    // looked up on the platform running the test, so the table holds where the actual keys differ.
    const std::vector<Row> rows = {
        {"&File", "New Do-file", QKeySequence(QKeySequence::New)},
        {"&File", "Open Do-file...", QKeySequence(QKeySequence::Open)},
        {"&File", "Save Do-file", QKeySequence(QKeySequence::Save)},
        {"&File", "Open Data...", QKeySequence("Ctrl+Shift+O")},
        {"&File", "Save Data As...", QKeySequence("Ctrl+Shift+S")},
        {"&File", "Change Working Directory...", QKeySequence()},
        {"&File", "Quit", QKeySequence(QKeySequence::Quit)},
        {"&Edit", "Copy Results", QKeySequence()},
        {"&Edit", "Clear Results", QKeySequence()},
        {"&Run", "Run Do-file", QKeySequence("Ctrl+Shift+D")},
        {"&Run", "Run Selection", QKeySequence("Ctrl+Return")},
        {"&Help", "Manual", QKeySequence(QKeySequence::HelpContents)},
        {"&Help", "Chart Gallery", QKeySequence()},
        {"&Help", "Commands", QKeySequence()},
        {"&Help", "Request a Feature...", QKeySequence()},
        {"&Help", "Show Notices from the Author", QKeySequence()},
        {"&Help", "About", QKeySequence()},
    };
    for (const auto& row : rows) {
        QAction* action = item(menu_named(window, row.menu), row.text);
        ASSERT_NE(action, nullptr) << row.text;
        EXPECT_EQ(action->shortcut(), row.key) << row.text;
    }
    // The table above finds items by name and would miss a moved or added one. These full lists
    // pin the order, the separators and the exact set of items.
    EXPECT_EQ(item_texts(menu_named(window, "&File")),
              (QStringList{"New Do-file", "Open Do-file...", "Save Do-file", "Save Do-file As...",
                           "-", "Open Data...", "Save Data As...", "-",
                           "Change Working Directory...", "-", "Quit"}));
    EXPECT_EQ(item_texts(menu_named(window, "&Help")),
              (QStringList{"Manual", "Chart Gallery", "-", "Commands", "-", "Request a Feature...",
                           "Show Notices from the Author", "-", "About"}));
    QAction* save_as = item(menu_named(window, "&File"), "Save Do-file As...");
    // Ctrl+Shift+S belongs to "Save Data As...", though it is the usual key for saving under a new
    // name. The check covers all keys of the action, not just the first.
    EXPECT_FALSE(save_as->shortcuts().contains(QKeySequence("Ctrl+Shift+S")));
    QAction* notices = item(menu_named(window, "&Help"), "Show Notices from the Author");
    EXPECT_TRUE(notices->isCheckable());
    EXPECT_TRUE(notices->isChecked());
}

TEST(StudioMenus, NoTwoActionsShareAShortcut) {
    StudioWindow window;
    QSet<QString> seen;
    // The search goes down through all children of the window, so it reaches actions inside menus
    // and those on the window alone. When two active actions share a key, Qt finds it ambiguous
    // and triggers neither.
    for (QAction* action : window.findChildren<QAction*>())
        for (const QKeySequence& key : action->shortcuts()) {
            const QString text = key.toString(QKeySequence::PortableText);
            EXPECT_FALSE(seen.contains(text)) << text.toStdString();
            seen.insert(text);
        }
    // Guards against an empty pass: had the search found no shortcuts, the loop above would have
    // had nothing to object to.
    EXPECT_TRUE(seen.contains("Ctrl+Shift+S"));
}

TEST(StudioMenus, DataWindowAndBrowseActions) {
    StudioWindow window;
    QMenu* data = menu_named(window, "&Data");
    ASSERT_NE(data, nullptr);
    const auto items = data->actions();
    // The checks below take the last two entries, so there must be at least two.
    ASSERT_GE(items.size(), 2);
    EXPECT_EQ(items.back(), window.data_action);
    EXPECT_TRUE(items[items.size() - 2]->isSeparator());
    EXPECT_EQ(window.data_action->text(), "Open Data in a separate window");
    EXPECT_EQ(window.data_action->shortcut(), QKeySequence("Ctrl+Shift+B"));
    QAction* browse = nullptr;
    // Searched among the window's own actions, because this one has its shortcut there and no
    // place in a menu.
    for (QAction* action : window.actions())
        if (action->text() == "Browse Data") browse = action;
    ASSERT_NE(browse, nullptr);
    EXPECT_EQ(browse->shortcut(), QKeySequence("Ctrl+B"));
    EXPECT_TRUE(browse->associatedObjects().size() == 1);  // the window alone, no menu
}

TEST(StudioMenus, HelpItemsRunOnTheCommandRoad) {
    StudioWindow window;
    // A menu item takes the same way as a typed command: it is recorded in the history and echoed
    // in the results after ". ".
    item(menu_named(window, "&Help"), "Commands")->trigger();
    EXPECT_EQ(history(window), QStringList{"help"});
    EXPECT_TRUE(window.results->toPlainText().contains("\n. help"));
}

TEST(StudioMenus, WalkOverMadeUpEntries) {
    using controller::Entry;
    StudioWindow window;
    auto& dialogs = script(window);
    auto fields =
        std::make_shared<const controller::FieldList>(controller::FieldList{controller::Vars{}});
    // One entry of each kind: a command that runs at once, a separator, submenus with and without
    // content, and a command that opens a dialog first.
    const std::vector<Entry> entries = {
        Entry::immediate("Show one", "display 1"),
        Entry::separator(),
        Entry::submenu("Empty", {}),
        Entry::submenu("Inner", {Entry::dialog("Sort...", "sort", fields)}),
    };
    QMenu menu;
    window.build_spec_menu(&menu, entries);
    EXPECT_EQ(item_texts(&menu), (QStringList{"Show one", "-", "Empty", "Inner"}));
    // An empty submenu is still built, as a menu without items, and is not left out.
    QMenu* empty = menu.actions()[2]->menu();
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->actions().isEmpty());
    QMenu* inner = menu.actions()[3]->menu();
    ASSERT_NE(inner, nullptr);
    ASSERT_EQ(inner->actions().size(), 1);
    EXPECT_TRUE(inner->actions()[0]->isEnabled());

    menu.actions()[0]->trigger();
    EXPECT_EQ(history(window), QStringList{"display 1"});

    // Loaded after the menu was built, so the names offered below can only be right if the dialog
    // reads the variables when it opens.
    window.run_command("sysuse quob.sample01, clear");
    QStringList names;
    for (const auto& row : window.studio->variables()) names << QString::fromStdString(row.name);
    ASSERT_FALSE(names.isEmpty());
    // The first opening is cancelled and the second confirmed.
    dialogs.accept = {false, true};
    inner->actions()[0]->trigger();  // cancelled
    // Still two entries, "display 1" and the sysuse line: the cancelled dialog added none.
    EXPECT_EQ(history(window).size(), 2);
    EXPECT_EQ(dialogs.offered, names);
    inner->actions()[0]->trigger();  // OK
    EXPECT_EQ(history(window).back(), "sort " + names[0]);
    // The dialog title is the menu text without its three dots.
    EXPECT_EQ(dialogs.asked, (QStringList{"Sort", "Sort"}));
}

TEST(StudioToolbar, RunButtonsOffWithoutADoFile) {
    StudioWindow window;
    // Neither of the first two tabs is a do-file, so both buttons must be off whichever is in
    // front.
    for (int index : {0, 1}) {
        window.tabs->setCurrentIndex(index);
        EXPECT_FALSE(window.run_action->isEnabled());
        EXPECT_FALSE(window.run_selection_action->isEnabled());
    }
    EXPECT_EQ(window.run_action->text(), QString::fromUtf8("\u25b6  Run"));
    EXPECT_EQ(window.run_action->toolTip(), "Run the whole do-file");
    EXPECT_EQ(window.run_selection_action->toolTip(),
              "Run the selected lines, or the line the cursor is on");
    QAction* run = item(menu_named(window, "&Run"), "Run Do-file");
    // The menu item stays enabled where the toolbar button is off, so triggering it has to answer
    // with a message in the status bar.
    EXPECT_TRUE(run->isEnabled());
    run->trigger();
    EXPECT_EQ(window.status->currentMessage(), "no do-file open");
}

TEST(StudioDataActions, CommandsBuiltFromThePathChosen) {
    StudioWindow window;
    auto& dialogs = script(window);
    // One path for each call below, in the same order. The spaces in the first and last show why
    // the commands put the path in quotes, and the second shows that no extension is added.
    dialogs.paths = {"/tmp/my data/file one.dta", "/tmp/out/plain", "/tmp/some dir"};
    window.open_data();
    window.save_data();
    window.change_directory();
    EXPECT_EQ(dialogs.asked, (QStringList{"Open data", "Save data", "Change working directory"}));
    EXPECT_EQ(history(window),
              (QStringList{"use \"/tmp/my data/file one.dta\", clear",
                           "save \"/tmp/out/plain\", replace", "cd \"/tmp/some dir\""}));
    EXPECT_TRUE(
        window.results->toPlainText().contains(". use \"/tmp/my data/file one.dta\", clear"));
}

TEST(StudioDataActions, CancelledAndRefusedPathsRunNothing) {
    StudioWindow window;
    auto& dialogs = script(window);
    const QString before = window.results->toPlainText();
    // The empty path is a cancelled picker; the other five hold characters that a quoted path
    // cannot carry. A double quote would end the string early, a line break would split the
    // command in two, and "$" or a backquote would start a macro expansion.
    dialogs.paths = {"",          "/tmp/a\"b.dta", "/tmp/a\nb.dta",
                     "/tmp/a\rb", "/tmp/$x.dta",   "/tmp/`x'.dta"};
    window.open_data();
    window.open_data();
    window.save_data();
    window.change_directory();
    window.open_data();
    window.save_data();
    // All six pickers were shown, so each path was turned down after it was chosen. Nothing
    // reached the history or the results, not even an echo.
    EXPECT_EQ(dialogs.asked.size(), 6);
    EXPECT_TRUE(history(window).isEmpty());
    EXPECT_EQ(window.results->toPlainText(), before);
}

TEST(StudioDataActions, JoinAnOpenBlock) {
    StudioWindow window;
    auto& dialogs = script(window);
    // The open brace makes the window hold the lines back until the block is closed.
    window.run_command("foreach x in 1 {");
    dialogs.paths = {"/tmp/q"};
    window.change_directory();
    EXPECT_TRUE(history(window).isEmpty());
    // The cd command joins the open block as its next line. It has not run, so the history stays
    // empty.
    EXPECT_EQ(window.pending, "foreach x in 1 {\ncd \"/tmp/q\"");
}

TEST(StudioCommandDialog, PreviewButtonsAndLine) {
    using namespace controller;
    // Four kinds of field together, so the test can see where each one lands in the finished
    // command.
    auto fields = std::make_shared<const FieldList>(
        FieldList{Vars{"Variables", false, false}, Flag{"detail", "Detail"}, IfIn{},
                  Text{"by", "Group", "", true, "", false}});
    CommandDialog dialog(nullptr, "Summarize...", "summarize", fields, {"age", "wage"});
    EXPECT_EQ(dialog.windowTitle(), "Summarize");
    EXPECT_GE(dialog.minimumWidth(), 420);
    EXPECT_EQ(dialog.preview->objectName(), "commandPreview");
    // While a needed field is empty the preview names it in place of a command, and OK and Copy
    // stay off.
    EXPECT_EQ(dialog.preview->text(), "needs: Variables");
    QPushButton* ok = dialog.buttons->button(QDialogButtonBox::Ok);
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(dialog.copy_button->isEnabled());
    EXPECT_TRUE(dialog.buttons->button(QDialogButtonBox::Cancel)->isEnabled());

    auto* list = dialog.findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    // Row 1 is "wage", as the rows follow the order of the names passed in.
    list->item(1)->setSelected(true);
    dialog.findChild<QCheckBox*>()->setChecked(true);
    const auto edits = dialog.findChildren<QLineEdit*>();
    // The dialog holds several line edits, and the one for the condition is told apart by its
    // placeholder. The outer spaces in the typed text must not reach the command.
    for (QLineEdit* edit : edits)
        if (edit->placeholderText().startsWith("e.g. age")) edit->setText(" age > 3 ");
    dialog.findChild<QComboBox*>()->setCurrentText("age");
    EXPECT_TRUE(ok->isEnabled());
    // The line follows the command syntax and not the order of the fields: "detail" is declared
    // before the condition but comes after it, behind the comma. The combo box supplies by(age).
    EXPECT_EQ(dialog.line(), "summarize wage if age > 3, detail by(age)");
    EXPECT_EQ(dialog.preview->text(), dialog.line());
    dialog.copy_button->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), dialog.line());
}

TEST(StudioCommandDialog, OkAcceptsCancelRejects) {
    using namespace controller;
    auto fields = std::make_shared<const FieldList>(FieldList{Vars{"Variable", true, false}});
    // Each round builds a new dialog, so the result of the first cannot be taken for that of the
    // second.
    for (auto which : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel}) {
        CommandDialog dialog(nullptr, "Sort...", "sort", fields, {"b"});
        // Nothing was picked by hand: the one variable on offer is already chosen when the dialog
        // opens, so OK is enabled for the click below.
        EXPECT_EQ(dialog.line(), "sort b");
        dialog.buttons->button(which)->click();
        EXPECT_EQ(dialog.result(),
                  which == QDialogButtonBox::Ok ? QDialog::Accepted : QDialog::Rejected);
    }
}

}  // namespace
}  // namespace quobel::studio
