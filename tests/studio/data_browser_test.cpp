// The main window's data browser on a real controller, offscreen: browse, edit and Ctrl+B
// filling the view, typed values becoming replace commands, the view kept in step with the
// data, the note, the double-click messages, and the separate data window.
// The session header comes before Qt's, whose `emit` keyword would clash with its names.
#include "session/session.h"
// clang-format off
#include "studio/window.h"
// clang-format on

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "controller/cell_edit.h"
#include "controller/studio.h"
#include "data/cell_text.h"
#include "studio/command_line.h"
#include "studio/data_window.h"
#include "studio/datamodel.h"
#include "studio/dofile_editor.h"
#include "studio/feedback.h"

namespace quobel::studio {
namespace {

// price and rep78 (labelled) as doubles, region as text: eight rows.
Frame cars() {
    Frame frame;
    frame.set("price", Column(std::vector<double>{30, 10, 20, 40, 50, 60, 70, 80}));
    frame.set("region", Column(std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h"}));
    frame.set("rep78", Column(std::vector<double>{1, 2, 1, 2, 1, 2, 1, 2}));
    return frame;
}

void load(StudioWindow& window, Frame frame) {
    window.studio->session().df = std::move(frame);
    window.studio->session().value_labels["rep78"] = {{1.0, "Poor"}, {2.0, "Good"}};
    window.refresh_state();
}

QModelIndex cell(const StudioWindow& window, int row, const char* column) {
    const auto position = window.data_model->frame().find(column);
    if (!position) return {};
    return window.data_model->index(row, static_cast<int>(*position));
}

QString shown(const StudioWindow& window, int row, const char* column) {
    return window.data_model->data(cell(window, row, column)).toString();
}

std::string last_command(const StudioWindow& window) {
    const auto& history = window.studio->history();
    return history.empty() ? std::string() : history.back().command;
}

QAction* action_named(StudioWindow& window, const QString& text) {
    for (QAction* action : window.findChildren<QAction*>())
        if (action->text() == text) return action;
    return nullptr;
}

TEST(DataBrowser, TypedValuesBecomeReplaceCommandsOrMessages) {
    StudioWindow window;
    load(window, cars());
    window.run_command("edit");
    ASSERT_TRUE(window.data_model->editable());
    struct Case {
        int row;
        const char* column;
        const char* typed;
        const char* command;  // the History line, or nullptr when nothing is sent
        bool ok;              // whether replace took it
        std::string message;
        const char* shown_after;  // the cell's text afterwards
    };
    const std::string quote(controller::QUOTE_REFUSED);
    const std::string macro(controller::MACRO_REFUSED);
    const std::vector<Case> cases = {
        {0, "price", "42", "replace price = 42 in 1", true, "", "42"},
        // The command language reads no exponents: the number is sent as its decimal.
        {1, "price", "3.5e2", "replace price = 350 in 2", true, "", "350"},
        {1, "price", "1e15", "replace price = 1000000000000000 in 2", true, "", "1e+15"},
        {1, "price", "inf", nullptr, false, "price holds numbers, and inf is not one", "1e+15"},
        {1, "price", "nan", "replace price = . in 2", true, "", "."},
        {2, "region", " North ", "replace region = \"North\" in 3", true, "", "North"},
        {3, "price", "", "replace price = . in 4", true, "", "."},
        {3, "region", "", "replace region = \"\" in 4", true, "", ""},
        {4, "price", ".", "replace price = . in 5", true, "", "."},
        {5, "price", "12 apples", nullptr, false, "price holds numbers, and 12 apples is not one",
         "60"},
        {6, "region", "a\"b", nullptr, false, quote, "g"},
        {6, "region", "$x", nullptr, false, macro, "g"},
        {6, "region", "Cost `x'", nullptr, false, macro, "g"},
        {7, "region", "  two  words ", "replace region = \"two  words\" in 8", true, "",
         "two  words"},
    };
    for (const Case& c : cases) {
        window.status->clearMessage();
        const size_t before = window.studio->history().size();
        const bool sent = window.data_model->setData(cell(window, c.row, c.column), c.typed);
        EXPECT_EQ(sent, c.command != nullptr && c.ok) << c.typed;
        if (c.command) {
            EXPECT_EQ(window.studio->history().size(), before + 1) << c.typed;
            EXPECT_EQ(last_command(window), c.command);
            EXPECT_EQ(window.studio->history().back().ok, c.ok) << c.typed;
        } else {
            EXPECT_EQ(window.studio->history().size(), before) << c.typed;
        }
        EXPECT_EQ(window.status->currentMessage().toStdString(), c.message) << c.typed;
        EXPECT_EQ(shown(window, c.row, c.column), c.shown_after) << c.typed;
    }
    // The command is echoed in Results like a typed one.
    EXPECT_NE(window.results->toPlainText().indexOf(". replace price = 42 in 1"), -1);
}

// An edit that cannot succeed is not reported as made: the status bar says why, whatever tab
// is in front, and the cell keeps its value.
TEST(DataBrowser, AFailingReplaceSaysSoAndLeavesTheCell) {
    StudioWindow window;
    load(window, cars());
    window.run_command("edit");
    for (QWidget* front : {window.data_pane, static_cast<QWidget*>(window.results)}) {
        load(window, cars());
        window.run_command("edit");
        // The dataset loses price behind the view's back: clearing the cell sends a replace
        // that fails.
        window.studio->session().df->drop("price");
        window.tabs->setCurrentWidget(front);
        window.status->clearMessage();
        EXPECT_FALSE(window.data_model->setData(cell(window, 0, "price"), "."));
        EXPECT_EQ(last_command(window), "replace price = . in 1");
        EXPECT_FALSE(window.studio->history().back().ok);
        EXPECT_EQ(window.status->currentMessage().toStdString(),
                  controller::edit_not_applied("variable price not found"));
    }
    load(window, cars());
    window.run_command("edit");
    // A cleared text cell becomes the empty text, which a text column can hold.
    EXPECT_TRUE(window.data_model->setData(cell(window, 0, "region"), ""));
    EXPECT_EQ(last_command(window), "replace region = \"\" in 1");
    EXPECT_TRUE(window.studio->history().back().ok);
    EXPECT_EQ(shown(window, 0, "region"), "");
}

// The rows of browse if are numbered by observation, the number replace ... in addresses.
TEST(DataBrowser, RowsAreNumberedByObservation) {
    StudioWindow window;
    load(window, cars());
    window.run_command("browse price if price > 35");
    ASSERT_EQ(window.data_model->rowCount(), 5);
    QStringList numbers;
    for (int row = 0; row < 5; ++row)
        numbers << window.data_model->headerData(row, Qt::Vertical).toString();
    EXPECT_EQ(numbers, (QStringList{"4", "5", "6", "7", "8"}));
    window.run_command("browse in 7/8");
    EXPECT_EQ(window.data_model->headerData(0, Qt::Vertical).toString(), "7");
}

// One long text does not make its column screens wide: the column is capped and the cell's
// tool tip holds the whole text; the Variables pane shows a date's format, not its storage.
TEST(DataBrowser, LongTextsAreCappedAndDatesShowTheirFormat) {
    StudioWindow window;
    Frame frame = cars();
    std::vector<std::string> notes(8, "short");
    notes[3] = std::string(30000, 'n');
    frame.set("note", Column(notes));
    frame.set("day", Column::datetimes(std::vector<int64_t>(8, 0)));
    frame.set("stamp", Column::datetimes(std::vector<int64_t>(8, 1500000000), "%tc"));
    load(window, std::move(frame));
    window.run_command("browse");
    const int note = static_cast<int>(*window.data_model->frame().find("note"));
    const int limit = window.data_view->fontMetrics().horizontalAdvance(
        QString(TEXT_COLUMN_CHARACTERS + 4, QChar('x')));
    EXPECT_LT(window.data_view->columnWidth(note), limit);
    EXPECT_GT(window.data_view->columnWidth(note), limit / 2);
    EXPECT_EQ(window.data_model->data(cell(window, 3, "note"), Qt::ToolTipRole).toString().size(),
              30000);
    QStringList types;
    for (int row = 0; row < window.variable_table->rowCount(); ++row)
        types << window.variable_table->item(row, 1)->text();
    EXPECT_EQ(types, (QStringList{"double", "str", "double", "str", "%td", "%tc"}));
}

TEST(DataBrowser, AfterASortTheFirstRowShownIsObservationOne) {
    StudioWindow window;
    load(window, cars());
    window.run_command("edit price");
    window.run_command("sort price");
    // The view follows the dataset's new order.
    EXPECT_EQ(shown(window, 0, "price"), "10");
    EXPECT_TRUE(window.data_model->setData(cell(window, 0, "price"), "11"));
    EXPECT_EQ(last_command(window), "replace price = 11 in 1");
    EXPECT_EQ(window.studio->data_frame().column("price").number(0), 11);
    EXPECT_EQ(shown(window, 0, "price"), "11");
}

TEST(DataBrowser, ASubsetEditNamesWholeDatasetObservations) {
    StudioWindow window;
    load(window, cars());
    window.run_command("edit price region if price > 35");
    ASSERT_EQ(window.data_model->rowCount(), 5);
    EXPECT_EQ(shown(window, 0, "price"), "40");
    EXPECT_TRUE(window.data_model->setData(cell(window, 1, "region"), "East"));
    EXPECT_EQ(last_command(window), "replace region = \"East\" in 5");
    EXPECT_EQ(shown(window, 1, "region"), "East");
    // After a sort the same request shows the rows in their new places.
    window.run_command("sort region");
    ASSERT_EQ(window.data_model->rowCount(), 5);
    EXPECT_EQ(shown(window, 0, "region"), "East");  // capitals sort first
    const auto label = window.data_model->row_label(0);
    ASSERT_TRUE(label.has_value());
    const std::string region = shown(window, 0, "region").toStdString();
    EXPECT_TRUE(window.data_model->setData(cell(window, 0, "price"), "99"));
    EXPECT_EQ(last_command(window), "replace price = 99 in " + std::to_string(*label + 1));
    const Frame& data = window.studio->data_frame();
    EXPECT_EQ(data::cell_general(data.column("region"), static_cast<size_t>(*label)), region);
    EXPECT_EQ(data.column("price").number(static_cast<size_t>(*label)), 99);
}

TEST(DataBrowser, TheViewFollowsTheDataAndEmptiesWhenTheRequestFails) {
    StudioWindow window;
    load(window, cars());
    window.browse_data();
    // The view holds the dataset's own columns, not copies of them.
    for (size_t index = 0; index < 3; ++index)
        EXPECT_EQ(&window.data_model->frame().column(index),
                  &window.studio->data_frame().column(index));
    EXPECT_EQ(window.data_model->columnCount(), 3);
    window.run_command("generate z = 1");
    EXPECT_EQ(window.data_model->columnCount(), 4);
    window.run_text("replace price = 5 in 2\ndrop in 8\n");
    EXPECT_EQ(shown(window, 1, "price"), "5");
    EXPECT_EQ(window.data_model->rowCount(), 7);
    window.run_command("clear");
    EXPECT_EQ(window.data_model->rowCount(), 0);
    EXPECT_EQ(window.data_model->columnCount(), 0);

    load(window, cars());
    window.run_command("browse price if price > 35");
    EXPECT_EQ(window.data_model->rowCount(), 5);
    window.run_command("replace price = 1 in 4");
    EXPECT_EQ(window.data_model->rowCount(), 4);
    window.run_command("drop price");
    EXPECT_EQ(window.data_model->rowCount(), 0);
    EXPECT_EQ(window.data_model->columnCount(), 0);
}

TEST(DataBrowser, AnEditorOpensOnTheValueAndAnUnchangedCommitSendsNothing) {
    StudioWindow window;
    load(window, cars());
    window.show();
    window.run_command("edit");
    const QModelIndex index = cell(window, 0, "price");
    const size_t before = window.studio->history().size();
    window.data_view->edit(index);
    auto* editor = qobject_cast<QLineEdit*>(window.data_view->indexWidget(index));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "30");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(window.studio->history().size(), before);
    EXPECT_EQ(shown(window, 0, "price"), "30");

    // Opened on a text, then left by a click elsewhere: the text stays, nothing is sent.
    QApplication::setActiveWindow(&window);
    const QModelIndex text_cell = cell(window, 1, "region");
    window.data_view->setCurrentIndex(text_cell);
    window.data_view->edit(text_cell);
    auto* text_editor = qobject_cast<QLineEdit*>(window.data_view->indexWidget(text_cell));
    ASSERT_NE(text_editor, nullptr);
    EXPECT_EQ(text_editor->text(), "b");
    text_editor->setFocus();
    QApplication::processEvents();
    window.command_line->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(window.data_view->indexWidget(text_cell), nullptr);
    EXPECT_EQ(window.studio->history().size(), before);
    EXPECT_EQ(shown(window, 1, "region"), "b");

    // A changed value goes through the view, which is filled again while it commits.
    window.data_view->edit(index);
    editor = qobject_cast<QLineEdit*>(window.data_view->indexWidget(index));
    ASSERT_NE(editor, nullptr);
    editor->setText("31");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(last_command(window), "replace price = 31 in 1");
    EXPECT_EQ(shown(window, 0, "price"), "31");
    EXPECT_EQ(window.data_view->indexWidget(index), nullptr);
}

TEST(DataBrowser, NotesSayHowManyObservationsAreShown) {
    StudioWindow window;
    window.browse_data();
    EXPECT_EQ(window.tabs->currentWidget(), window.data_pane);
    EXPECT_EQ(window.data_model->rowCount(), 0);
    EXPECT_EQ(window.data_model->columnCount(), 0);
    EXPECT_TRUE(window.data_note->isHidden());

    Frame frame;
    frame.set("x", Column(std::vector<double>(74, 1.0)));
    frame.set("y", Column(std::vector<double>(74, 2.0)));
    load(window, std::move(frame));
    window.run_command("browse in 1/10");
    EXPECT_FALSE(window.data_note->isHidden());
    EXPECT_EQ(window.data_note->text(), "showing 10 of 74 observations");
    window.run_command("browse");
    EXPECT_TRUE(window.data_note->isHidden());
    window.run_command("browse y");
    EXPECT_TRUE(window.data_note->isHidden());
    window.run_command("browse if _n > 70");
    EXPECT_EQ(window.data_note->text(), "showing 4 of 74 observations");
    // The note follows the view when the data change under it.
    window.run_command("browse in 1/10");
    window.run_command("drop in 31/74");
    EXPECT_EQ(window.data_note->text(), "showing 10 of 30 observations");
    window.run_command("keep in 1/10");
    EXPECT_TRUE(window.data_note->isHidden());

    Frame big;
    big.set("x", Column(std::vector<double>(1'500'000, 1.0)));
    load(window, std::move(big));
    window.run_command("browse in 1/12000");
    EXPECT_EQ(window.data_note->text(), "showing 12,000 of 1,500,000 observations");
    EXPECT_FALSE(window.data_note->isHidden());
}

TEST(DataBrowser, BrowseDataActionShowsTheWholeDatasetReadOnly) {
    StudioWindow window;
    load(window, cars());
    window.run_command("edit in 1/2");
    QAction* browse = action_named(window, "Browse Data");
    ASSERT_NE(browse, nullptr);
    EXPECT_EQ(browse->shortcut(), QKeySequence("Ctrl+B"));
    window.tabs->setCurrentIndex(0);
    browse->trigger();
    EXPECT_EQ(window.tabs->currentWidget(), window.data_pane);
    EXPECT_FALSE(window.data_model->editable());
    EXPECT_EQ(window.data_model->rowCount(), 8);
    EXPECT_TRUE(window.data_note->isHidden());
    EXPECT_EQ(window.studio->history().size(), 1u);
}

TEST(DataBrowser, DoubleClickMessages) {
    StudioWindow window;
    load(window, cars());
    window.run_command("browse");
    emit window.data_view->doubleClicked(cell(window, 0, "price"));
    EXPECT_EQ(window.status->currentMessage().toStdString(), controller::READ_ONLY_NOTE);

    window.run_command("edit");
    window.status->clearMessage();
    emit window.data_view->doubleClicked(cell(window, 0, "rep78"));
    EXPECT_EQ(window.status->currentMessage().toStdString(),
              "rep78 is shown by its value label \xe2\x80\x94 change it with replace, using the "
              "code rather than the label");
    window.status->clearMessage();
    emit window.data_view->doubleClicked(cell(window, 0, "price"));
    EXPECT_TRUE(window.status->currentMessage().isEmpty());
}

// n rows: id 1..n (integers), price 100, 101, ... (doubles) and a text per row.
Frame long_frame(int rows) {
    std::vector<int64_t> id(static_cast<size_t>(rows));
    std::vector<double> price(static_cast<size_t>(rows));
    std::vector<std::string> name(static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        id[static_cast<size_t>(row)] = row + 1;
        price[static_cast<size_t>(row)] = 100 + row;
        name[static_cast<size_t>(row)] = "n" + std::to_string(row + 1);
    }
    Frame frame;
    frame.set("id", Column(std::move(id)));
    frame.set("price", Column(std::move(price)));
    frame.set("name", Column(std::move(name)));
    return frame;
}

// Qt's warnings while the object lives.
class QtWarnings {
  public:
    QtWarnings() { previous_ = qInstallMessageHandler(&QtWarnings::take); }
    ~QtWarnings() { qInstallMessageHandler(previous_); }
    static QStringList& seen() {
        static QStringList lines;
        return lines;
    }

  private:
    static void take(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg) seen() << text;
    }
    QtMessageHandler previous_;
};

// Types into the editor of a cell through the view, as a user does, and commits with Return.
void type_into(StudioWindow& window, const QModelIndex& index, const QString& text) {
    window.data_view->setCurrentIndex(index);
    window.data_view->edit(index);
    auto* editor = qobject_cast<QLineEdit*>(window.data_view->indexWidget(index));
    ASSERT_NE(editor, nullptr);
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits from the event queue, and what the commit leaves for later runs
    // on the next round.
    QApplication::processEvents();
    QApplication::processEvents();
}

struct Place {
    int top;
    int row;
    std::string column;
};

Place place_of(const StudioWindow& window) {
    const QModelIndex current = window.data_view->currentIndex();
    return {window.data_view->verticalScrollBar()->value(), current.row(),
            current.isValid()
                ? window.data_model->frame().name(static_cast<size_t>(current.column()))
                : std::string()};
}

// After a change, typed into a cell or at the prompt, the view stays where it was, on the same
// cell; the model is never reset under an editor that is committing.
TEST(DataBrowser, AChangeKeepsTheScrollPositionAndTheCurrentCell) {
    QtWarnings warnings;
    QtWarnings::seen().clear();
    StudioWindow window;
    window.resize(1000, 600);
    window.show();
    load(window, long_frame(2000));
    window.run_command("edit");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QModelIndex target = cell(window, 1200, "price");
    window.data_view->scrollTo(target, QAbstractItemView::PositionAtTop);
    window.data_view->setCurrentIndex(target);
    const Place before = place_of(window);
    ASSERT_GT(before.top, 1000);

    QSignalSpy resets(window.data_model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(window.data_model.get(), &QAbstractItemModel::dataChanged);
    type_into(window, target, "7");
    EXPECT_EQ(last_command(window), "replace price = 7 in 1201");
    EXPECT_EQ(shown(window, 1200, "price"), "7");
    // The edit repaints that cell only.
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<QModelIndex>(), target);
    EXPECT_EQ(changes.at(0).at(1).value<QModelIndex>(), target);
    const Place after_edit = place_of(window);
    EXPECT_EQ(after_edit.top, before.top);
    EXPECT_EQ(after_edit.row, before.row);
    EXPECT_EQ(after_edit.column, before.column);

    // Commands at the prompt: new values in place, and fewer rows, which resets the view.
    for (const char* line : {"replace price = price * 2", "drop in 1/5", "order name"}) {
        window.run_command(line);
        const Place now = place_of(window);
        EXPECT_EQ(now.top, before.top) << line;
        EXPECT_EQ(now.row, before.row) << line;
        EXPECT_EQ(now.column, "price") << line;
    }
    EXPECT_EQ(shown(window, 0, "price"), "210");
    for (const QString& line : QtWarnings::seen())
        EXPECT_EQ(line.indexOf("commitData"), -1) << line.toStdString();
}

// An edit that takes its row out of the subset shown needs a new view: it comes once the
// editor has closed, still near the same place.
TEST(DataBrowser, AnEditThatChangesTheSubsetRefillsOnceTheEditorHasClosed) {
    QtWarnings warnings;
    QtWarnings::seen().clear();
    StudioWindow window;
    window.show();
    load(window, cars());
    window.run_command("edit price region if price > 35");
    ASSERT_EQ(window.data_model->rowCount(), 5);
    type_into(window, cell(window, 1, "price"), "1");
    EXPECT_EQ(last_command(window), "replace price = 1 in 5");
    EXPECT_EQ(window.data_model->rowCount(), 4);
    EXPECT_EQ(shown(window, 1, "price"), "60");
    EXPECT_EQ(window.data_view->currentIndex().row(), 1);
    for (const QString& line : QtWarnings::seen())
        EXPECT_EQ(line.indexOf("commitData"), -1) << line.toStdString();
}

TEST(DataBrowser, ANewBrowseStartsAtItsFirstRow) {
    StudioWindow window;
    window.resize(1000, 600);
    window.show();
    load(window, long_frame(2000));
    window.run_command("browse");
    window.data_view->scrollTo(cell(window, 1500, "name"), QAbstractItemView::PositionAtTop);
    window.data_view->setCurrentIndex(cell(window, 1500, "name"));
    for (const char* line : {"browse", "edit id price", "browse if id > 10"}) {
        window.run_command(line);
        EXPECT_EQ(window.data_view->verticalScrollBar()->value(), 0) << line;
        EXPECT_EQ(window.data_view->horizontalScrollBar()->value(), 0) << line;
        EXPECT_EQ(window.data_view->currentIndex().row(), 0) << line;
        EXPECT_EQ(window.data_view->currentIndex().column(), 0) << line;
        window.data_view->scrollToBottom();
    }
}

// A column is as wide as what its first and last rows show, is sized again on every refill,
// and widens when a row painted between needs more: a number is never cut short.
TEST(DataBrowser, ColumnsFitTheirNumbers) {
    StudioWindow window;
    window.resize(1000, 600);
    window.show();
    Frame frame = long_frame(20000);
    frame.column("price").values<double>().back() = 123456789012.0;
    load(window, std::move(frame));
    window.run_command("browse");
    const auto fits = [&window](int row, const char* column) {
        const QModelIndex index = cell(window, row, column);
        return window.data_view->columnWidth(index.column()) >=
               window.data_view->sizeHintForIndex(index).width();
    };
    EXPECT_TRUE(fits(19999, "price"));
    window.run_command("replace id = 987654321 in 1");
    EXPECT_TRUE(fits(0, "id"));
    // A row no sample reads: once painted, its column has widened.
    window.run_command("replace id = 123456789012345 in 12345");
    EXPECT_FALSE(fits(12344, "id"));
    window.data_view->scrollTo(cell(window, 12344, "id"), QAbstractItemView::PositionAtCenter);
    window.data_view->viewport()->repaint();
    QApplication::processEvents();
    EXPECT_TRUE(fits(12344, "id"));
}

// The shortcuts of the data work in the data's own window as in the main window.
TEST(DataWindow, DataShortcutsWorkInTheDataWindow) {
    StudioWindow window;
    load(window, cars());
    window.show();
    window.detach_data();
    ASSERT_NE(window.data_window, nullptr);
    EXPECT_TRUE(window.data_window->actions().contains(window.browse_action));
    EXPECT_TRUE(window.data_window->actions().contains(window.data_action));
    window.run_command("browse in 1/2");
    QApplication::setActiveWindow(window.data_window);
    window.data_window->activateWindow();
    QApplication::processEvents();
    QTest::keyClick(window.data_window, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(window.data_model->rowCount(), 8);
    QTest::keyClick(window.data_window, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(window.data_window, nullptr);
    EXPECT_EQ(window.tabs->widget(1), window.data_pane);
}

QTabBar* bar(StudioWindow& window) {
    return window.tabs->tabBar();
}

int data_tabs(const StudioWindow& window) {
    int count = 0;
    for (int index = 0; index < window.tabs->count(); ++index)
        if (window.tabs->tabText(index) == "Data") ++count;
    return count;
}

TEST(DataWindow, DetachAndAttachCycles) {
    StudioWindow window;
    load(window, cars());
    window.new_dofile();
    window.new_dofile();
    ASSERT_EQ(window.tabs->count(), 4);
    QWidget* first = window.tabs->widget(2);
    QWidget* second = window.tabs->widget(3);
    QTableView* view = window.data_view;
    DataFrameModel* model = window.data_model.get();

    // Double-clicks on Results or a do-file tab change nothing.
    for (int index : {0, 2, -1}) {
        emit window.tabs->tabBarDoubleClicked(index);
        EXPECT_EQ(window.data_window, nullptr) << index;
        EXPECT_EQ(window.tabs->count(), 4);
    }
    for (int cycle = 0; cycle < 3; ++cycle) {
        window.tabs->setCurrentWidget(cycle == 1 ? window.results : second);
        QWidget* current = window.tabs->currentWidget();
        if (cycle == 0)
            emit window.tabs->tabBarDoubleClicked(1);
        else
            window.data_action->trigger();
        ASSERT_NE(window.data_window, nullptr);
        EXPECT_EQ(window.data_window->windowTitle(), "Quobel -- Data");
        EXPECT_EQ(window.data_window->centralWidget(), window.data_pane);
        EXPECT_FALSE(window.data_pane->isHidden());
        EXPECT_EQ(window.data_window->parent(), &window);
        EXPECT_EQ(window.tabs->count(), 3);
        EXPECT_EQ(window.tabs->indexOf(window.data_pane), -1);
        EXPECT_EQ(window.tabs->widget(1), first);
        EXPECT_EQ(window.tabs->widget(2), second);
        EXPECT_EQ(window.data_action->text(), "Close the separate Data window");
        // Detaching again only brings the window forward.
        DataWindow* open = window.data_window;
        window.detach_data();
        EXPECT_EQ(window.data_window, open);

        // A browse while detached fills the same model and leaves the tabs alone.
        window.tabs->setCurrentWidget(second);
        window.run_command("browse price in 1/3");
        EXPECT_EQ(window.tabs->currentWidget(), second);
        EXPECT_EQ(window.data_model->rowCount(), 3);

        window.tabs->setCurrentWidget(current);
        if (cycle == 2)
            window.data_window->close();
        else
            window.data_action->trigger();
        EXPECT_EQ(window.data_window, nullptr);
        EXPECT_EQ(window.tabs->count(), 4);
        EXPECT_EQ(window.tabs->widget(1), window.data_pane);
        EXPECT_EQ(window.tabs->tabText(1), "Data");
        EXPECT_EQ(window.tabs->currentWidget(), current);
        EXPECT_EQ(window.data_action->text(), "Open Data in a separate window");
        EXPECT_EQ(data_tabs(window), 1);
        EXPECT_EQ(window.data_view, view);
        EXPECT_EQ(window.data_view->model(), model);
        EXPECT_EQ(window.data_view->parentWidget(), window.data_pane);
        EXPECT_EQ(window.data_model->rowCount(), 3);
        // The Data tab offers no close button once it is back.
        QApplication::processEvents();
        for (auto side : {QTabBar::LeftSide, QTabBar::RightSide})
            EXPECT_EQ(bar(window)->tabButton(1, side), nullptr) << cycle;
        EXPECT_NE(bar(window)->tabButton(2, QTabBar::RightSide), nullptr);
    }
    // Attaching while attached does nothing; Data comes back at 1 after do-file tabs went.
    window.attach_data();
    EXPECT_EQ(window.tabs->count(), 4);
    window.detach_data();
    window.close_tab(window.tabs->indexOf(first));
    window.attach_data();
    EXPECT_EQ(window.tabs->count(), 3);
    EXPECT_EQ(window.tabs->widget(1), window.data_pane);
    QApplication::processEvents();
}

TEST(DataWindow, GeometryIsStoredOnlyWhenTheUserClosesIt) {
    settings()->remove(DATA_WINDOW_KEY);
    StudioWindow window;
    window.show();
    window.detach_data();
    ASSERT_NE(window.data_window, nullptr);
    EXPECT_EQ(window.data_window->size(), QSize(900, 600));
    window.data_window->resize(700, 450);
    window.toggle_data_window();
    EXPECT_FALSE(settings()->contains(DATA_WINDOW_KEY));

    window.detach_data();
    EXPECT_EQ(window.data_window->size(), QSize(900, 600));
    window.data_window->resize(640, 480);
    QApplication::processEvents();
    const QByteArray expected = window.data_window->saveGeometry();
    window.data_window->close();
    EXPECT_EQ(window.data_window, nullptr);
    EXPECT_EQ(settings()->value(DATA_WINDOW_KEY).toByteArray(), expected);

    window.detach_data();
    EXPECT_EQ(window.data_window->size(), QSize(640, 480));
    window.data_window->resize(500, 400);
    window.data_action->trigger();
    EXPECT_EQ(settings()->value(DATA_WINDOW_KEY).toByteArray(), expected);
    settings()->remove(DATA_WINDOW_KEY);
}

TEST(DataWindow, AStoredValueThatDoesNotRestoreLeavesTheDefaultSize) {
    settings()->setValue(DATA_WINDOW_KEY, QByteArray("not a geometry"));
    QWidget pane;
    DataWindow data_window(&pane);
    EXPECT_EQ(data_window.size(), QSize(900, 600));
    EXPECT_EQ(data_window.centralWidget(), &pane);
    settings()->remove(DATA_WINDOW_KEY);
    data_window.takeCentralWidget();
}

TEST(DataBrowser, Screenshots) {
    const std::filesystem::path folder = std::filesystem::path(QUOBEL_BUILD_DIR) / "screenshots";
    std::filesystem::create_directories(folder);
    StudioWindow window;
    load(window, cars());
    window.show();
    window.run_command("browse in 1/5");
    EXPECT_TRUE(window.grab().toImage().save(
        QString::fromStdString((folder / "data_browser.png").string())));
    window.detach_data();
    EXPECT_TRUE(window.data_window->grab().toImage().save(
        QString::fromStdString((folder / "data_window.png").string())));
    window.attach_data();
}

}  // namespace
}  // namespace quobel::studio
