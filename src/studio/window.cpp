// The session header comes before Qt's, whose `emit` keyword would clash with its names.
#include "session/session.h"
// clang-format off
#include "studio/window.h"
// clang-format on

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPalette>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyleHints>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <functional>
#include <string>

#include "core/break_check.h"
#include "graph/page_files.h"
#include "lang/program.h"
#include "session/error_report.h"
#include "session/python_interrupt.h"
#include "session/version.h"
#include "studio/command_dialog.h"
#include "studio/command_line.h"
#include "studio/data_window.h"
#include "studio/datamodel.h"
#include "studio/dofile_editor.h"
#include "studio/highlighter.h"
#include "studio/maker.h"
#include "studio/queued_input.h"
#include "studio/run_input.h"
#include "text/number_text.h"
#include "text/pystring.h"

namespace quobel::studio {

namespace {

// The length goes along because a string_view need not end in a null character.
QString from_std(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// UTF-8 in both directions, whatever the locale, so text that passes through from_std and back
// keeps its characters.
std::string to_std(const QString& text) {
    return text.toUtf8().toStdString();
}

#ifdef Q_OS_MACOS
// Only for texts shown to the user. Qt itself maps "Ctrl" in a key sequence to the Command key on
// macOS, so the shortcuts below are written once for all platforms.
const QString shortcut_key = "Cmd";
#else
const QString shortcut_key = "Ctrl";
#endif

QString grouped(int64_t count) {
    return from_std(text::group_thousands(std::to_string(count)));
}

constexpr int MESSAGE_MS = 6000;

// The main splitter's first sizes: the left column and the tab area.
constexpr int LEFT_WIDTH = 300;
// 300 and 880 add up to the 1180 pixels the window is first given.
constexpr int TABS_WIDTH = 880;

// The splitter between the left column and the tab area. The left column keeps the width it
// started with or was dragged to, but never more than a third of the splitter (nor less than
// its least width): in a small window the room goes to Results, and it comes back to the left
// column when the window widens again.
class MainSplitter : public QSplitter {
  public:
    // splitterMoved reports drags of the handle, while the setSizes call in resizeEvent does not
    // emit it. A width that was merely cut down for a small window is therefore not taken for the
    // user's wish.
    MainSplitter() : QSplitter(Qt::Horizontal) {
        connect(this, &QSplitter::splitterMoved, this,
                [this] { wanted_ = sizes().value(0, wanted_); });
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QSplitter::resizeEvent(event);
        const QList<int> parts = sizes();
        if (parts.size() != 2 || parts[0] + parts[1] <= 0) return;
        const int total = parts[0] + parts[1];
        // At a total of 1180 a third is 393, so the wanted 300 stands; at 600 the column is cut to
        // 200. wanted_ itself is not touched, which is what brings the 300 back later.
        const int left = std::min(wanted_, total / 3);
        if (left != parts[0]) setSizes({left, total - left});
    }

  private:
    int wanted_ = LEFT_WIDTH;
};
// The least time between two looks at the window's events for the sake of a run's output.
constexpr qint64 OUTPUT_LOOK_MS = 10;

// Where History keeps an entry's input language and whether it worked.
constexpr int LANGUAGE_ROLE = Qt::UserRole;
constexpr int OK_ROLE = Qt::UserRole + 1;

// The window's own palette for a set of tokens: what the style sheet leaves to the palette
// (placeholder texts, disabled texts, tool bars, selections) takes the same colours.
QPalette window_palette(const Palette& tokens) {
    // A token the palette lacks becomes an invalid colour here, not an exception. Only tokens
    // written as "#rrggbb" may be asked for, since QColor does not read the rgba texts.
    const auto get = [&tokens](const char* name) {
        return QColor(from_std(colour_of(tokens, name).value_or("")));
    };
    QPalette palette;
    // Each group is filled separately because Disabled differs from the other two in its text
    // colour.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, get("paper"));
        palette.setColor(group, QPalette::Base, get("card"));
        palette.setColor(group, QPalette::AlternateBase, get("card"));
        palette.setColor(group, QPalette::Button, get("card"));
        palette.setColor(group, QPalette::ToolTipBase, get("card"));
        palette.setColor(group, QPalette::Highlight, get("accent"));
        palette.setColor(group, QPalette::Link, get("accent"));
        palette.setColor(group, QPalette::PlaceholderText, get("ink_faint"));
        const QColor text = group == QPalette::Disabled ? get("ink_faint") : get("ink");
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                          QPalette::ToolTipText, QPalette::BrightText})
            palette.setColor(group, role, text);
        palette.setColor(group, QPalette::HighlightedText, get("paper"));
    }
    return palette;
}

// The platform's Save As keys less Ctrl+Shift+S, which Save Data As... carries: Qt fires
// neither action of a key two actions share.
QList<QKeySequence> save_as_keys() {
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::SaveAs);
    keys.removeAll(QKeySequence("Ctrl+Shift+S"));
    return keys;
}

// What Results shows for a failure that escaped the controller.
QString escaped_failure_text(const std::exception& error) {
    // Both lines come out in the error colour: line_colour finds "error" in the first and the
    // leading "r(" in the second.
    return from_std("unexpected error: " + failure_type(error) + ": " + error.what() +
                    "\nr(999);\n");
}

}  // namespace

// The frame is made without a parent and takes over widget and extra through its layout; the
// caller hands the frame to a splitter or layout that then owns it all. The object names "pane"
// and "paneCaption" are what the style sheet selects by, so they have to change together with it.
QFrame* titled(const QString& title, QWidget* widget, QWidget* extra) {
    auto* frame = new QFrame;
    frame->setObjectName("pane");
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(10, 8, 10, 6);
    layout->setSpacing(5);
    auto* caption_row = new QHBoxLayout;
    caption_row->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(title.toUpper());
    caption->setObjectName("paneCaption");
    QFont font = ui_font(10, QFont::DemiBold);
    font.setLetterSpacing(QFont::PercentageSpacing, 108);
    caption->setFont(font);
    caption_row->addWidget(caption);
    caption_row->addStretch(1);
    if (extra) caption_row->addWidget(extra);
    layout->addLayout(caption_row);
    layout->addWidget(widget);
    return frame;
}

// The file's name wins whenever there is one; without it, variables in memory mean "unsaved" and
// none mean "no data". For /work/auto.dta with 74 observations and 12 variables the line begins
// "auto.dta    74 obs    12 vars".
QString state_line(const controller::Status& status) {
    QString name = status.vars > 0 ? "unsaved" : "no data";
    if (status.file && !status.file->empty()) name = QFileInfo(from_std(*status.file)).fileName();
    return name + "    " + grouped(status.obs) + " obs    " + grouped(status.vars) + " vars    " +
           from_std(status.cwd);
}

// The order of the calls matters. build_panes makes the widgets the later steps use: the prompt
// for the input guard, the tabs for the tool bar, the lists for the theme. apply_theme fills
// tokens before refresh_state colours failed History entries from it, and the greeting is written
// last, when Results is ready for it.
StudioWindow::StudioWindow(std::unique_ptr<controller::Studio> given)
    : studio(given ? std::move(given) : std::make_unique<controller::Studio>()) {
    setWindowTitle(WINDOW_TITLE);
    resize(1180, 760);
    input_guard = new QueuedInputGuard(this);
    build_panes();
    input_guard->set_prompt(command_line);
    build_menus();
    build_toolbar();
    apply_theme();
    follow_system_theme();
    refresh_state();
    command_line->setFocus();
    write(from_std("Quobel " + std::string(VERSION) +
                   "\nType a command below, or open a do-file with ") +
          shortcut_key + "+O.\n\n");
}

StudioWindow::~StudioWindow() {
    // A quit during the fetch must not destroy a running thread: abort the request and wait.
    if (fetcher) fetcher->stop();
}

// The connection is made before the start, so a quick answer is not missed. The fetcher works on
// its own thread and its signal is queued to the window, which lets show_notices create widgets.
void StudioWindow::check_for_notices() {
    if (!notices_enabled()) return;
    fetcher = new NoticeFetcher(this);
    connect(fetcher, &NoticeFetcher::arrived, this, &StudioWindow::show_notices);
    fetcher->start();
}

// The closed ids are read once for the whole list. Each bar becomes a child of the window through
// the layout it is added to.
void StudioWindow::show_notices(const QList<Notice>& items) {
    const std::set<std::string> closed = dismissed();
    for (const Notice& notice : items)
        if (!closed.count(notice.id)) notice_area->addWidget(new NoticeBar(notice));
}

void StudioWindow::request_feature() {
    FeatureRequestDialog dialog(this);
    dialogs->run(dialog);
}

// The text is shown as HTML, so the addresses are escaped before they go into the markup; the web
// address stands in it twice, as the link's target and as its text.
QString StudioWindow::about_text() const {
    const QString web = web_address().toHtmlEscaped();
    return "<b>quobel " + from_std(full_version()) +
           "</b><br><br>Stata syntax, C++ engine.<br>Its own data frame and models, and a "
           "linearised survey estimator.<br><br>Checked against R, never against Stata -- see "
           "<code>manual semantics</code> for where the two differ.<br><br>Built on Qt, Eigen, "
           "Boost.Math, "
           "ReadStat, CPython with pandas for Python mode, and D3. THIRD-PARTY-NOTICES.md, "
           "beside this program, lists what it uses and under what terms.<br><br><a href=\"" +
           web + "\">" + web + "</a> &middot; " + support_email().toHtmlEscaped();
}

void StudioWindow::about() {
    dialogs->about(this, "About quobel", about_text());
}

// Widgets are made without parents here; the splitters, the tabs, the layouts and setCentralWidget
// adopt them. A new widget that is added to none of these would have no owner and would not appear
// in the window.
void StudioWindow::build_panes() {
    history_list = new QListWidget;
    history_list->setFont(ui_font(11));
    // Qt sends itemClicked for the first click of a double click too, so recall_history_item runs
    // before run_history_item does.
    connect(history_list, &QListWidget::itemClicked, this, &StudioWindow::recall_history_item);
    connect(history_list, &QListWidget::itemDoubleClicked, this, &StudioWindow::run_history_item);
    // Lets the list measure one row instead of each of them, which keeps a long History quick.
    history_list->setUniformItemSizes(true);

    // The column order is relied on elsewhere: filter_variables reads columns 0 and 2, and
    // insert_variable reads column 0.
    variable_table = new QTableWidget(0, 3);
    variable_table->setHorizontalHeaderLabels({"Variable", "Type", "Label"});
    variable_table->verticalHeader()->hide();
    variable_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    variable_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    variable_table->horizontalHeader()->setStretchLastSection(true);
    connect(variable_table, &QTableWidget::itemDoubleClicked, this, &StudioWindow::insert_variable);
    variable_table->setFont(ui_font(11));

    variable_filter = new QLineEdit;
    variable_filter->setPlaceholderText("filter");
    variable_filter->setFont(ui_font(11));
    variable_filter->setClearButtonEnabled(true);
    // 130 wide while there is room; narrower rather than holding the left column wide in a
    // small window.
    variable_filter->setMaximumWidth(130);
    variable_filter->setMinimumWidth(60);
    variable_filter->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(variable_filter, &QLineEdit::textChanged, this, &StudioWindow::filter_variables);

    auto* left = new QSplitter(Qt::Vertical);
    left->addWidget(titled("History", history_list));
    left->addWidget(titled("Variables", variable_table, variable_filter));
    left->setSizes({260, 460});

    results = new QPlainTextEdit;
    results->setReadOnly(true);
    results->setFont(mono_font());
    results->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Beyond the limit the pane drops its oldest lines. write counts with the same constant to
    // leave out lines that would be dropped at once.
    results->setMaximumBlockCount(RESULTS_LIMIT);

    data_note = new QLabel;
    data_note->setObjectName("dataNote");
    data_note->setFont(ui_font(11));
    data_note->hide();

    data_view = new QTableView;
    data_view->setFont(mono_font(11));
    data_view->setAlternatingRowColors(true);
    data_view->setToolTip("Read-only. Change values with replace, generate or recode.");

    tabs = new QTabWidget;
    tabs->setTabsClosable(true);
    connect(tabs, &QTabWidget::tabCloseRequested, this, &StudioWindow::close_tab);
    // The mark set for unseen output goes away as soon as Results is the current tab.
    connect(tabs, &QTabWidget::currentChanged, this, [this](int) {
        if (tabs->currentWidget() == results) mark_results(false);
    });

    data_pane = new QWidget;
    auto* data_layout = new QVBoxLayout(data_pane);
    data_layout->setContentsMargins(0, 0, 0, 0);
    data_layout->setSpacing(4);
    data_layout->addWidget(data_note);
    data_layout->addWidget(data_view);

    tabs->addTab(results, "Results");
    tabs->addTab(data_pane, "Data");
    // Results and Data cannot be closed, so their close buttons go. Which side the button is on
    // depends on the platform's style, so both are cleared; setTabButton merely hides the old
    // button, hence the deleteLater.
    for (int index : {0, 1}) {
        for (auto side : {QTabBar::LeftSide, QTabBar::RightSide}) {
            if (QWidget* button = tabs->tabBar()->tabButton(index, side)) button->deleteLater();
            tabs->tabBar()->setTabButton(index, side, nullptr);
        }
    }

    auto* main_splitter = new MainSplitter;
    main_splitter->addWidget(left);
    main_splitter->addWidget(tabs);
    main_splitter->setSizes({LEFT_WIDTH, TABS_WIDTH});
    // Stretch 0 against 1 gives added width to the tabs; MainSplitter then corrects the left
    // column where its limit calls for it.
    main_splitter->setStretchFactor(0, 0);
    main_splitter->setStretchFactor(1, 1);

    command_line = new CommandLine;
    connect(command_line, &CommandLine::submitted, this, [this](const QString& line) {
        // A recalled History entry runs in its own language, unless it joins an open block.
        if (command_line->submitted_language && pending.isEmpty())
            run_line(line, command_line->submitted_language);
        else
            run_command(line);
    });
    // Stepping through recalled entries can change the language the prompt stands for, so the
    // label follows at once.
    connect(command_line, &CommandLine::recall_changed, this, [this] { refresh_prompt(); });
    pending.clear();

    auto* prompt_row = new QHBoxLayout;
    prompt_row->setContentsMargins(6, 2, 6, 2);
    prompt_label = new QLabel(". ");
    prompt_label->setFont(mono_font());
    prompt_row->addWidget(prompt_label);
    prompt_row->addWidget(command_line);

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    // Empty at first and so without height; show_notices fills it, and the bars then push the
    // splitter down.
    notice_area = new QVBoxLayout;
    notice_area->setContentsMargins(0, 0, 0, 0);
    notice_area->setSpacing(0);
    layout->addLayout(notice_area, 0);
    layout->addWidget(main_splitter, 1);
    layout->addLayout(prompt_row);
    setCentralWidget(central);

    status = statusBar();
    state_label = new QLabel;
    state_label->setFont(ui_font(11));
    status->addPermanentWidget(state_label);
    // A temporary message takes room from the permanent label, so the state line is fitted again
    // when one comes or goes.
    connect(status, &QStatusBar::messageChanged, this,
            [this](const QString&) { fit_state_line(); });
    build_data_browser();
}

// Marks the window as busy for as long as one run lasts. The constructor installs the hooks
// through which output and events reach the window, and the destructor removes them even when the
// run throws. run_guarded keeps one of these on the stack around each run.
class StudioWindow::Running {
  public:
    explicit Running(StudioWindow& window)
        : window_(window), poll_([&window] { window.look_while_running(); }) {
        window_.running_ = true;
        window_.run_poll_ = &poll_;
        // Cleared for each run, so that its first piece of output is shown without waiting for
        // OUTPUT_LOOK_MS.
        window_.output_shown_once_ = false;
        window_.since_look_.start();
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        window_.status->showMessage(RUNNING_NOTE);
        // The run's text reaches Results while it runs, the first piece (the echo) at once.
        window_.studio->set_progress(
            [&window](std::string_view text, bool failed) { window.take_output(text, failed); });
        python::set_poll_while_running([this] {
            poll_.poll_now();
            // A stop asked for before the line began (Escape while its echo was shown) stops
            // the line too.
            if (break_requested()) python::interrupt_running_line();
        });
    }
    // The hooks go first, so that no poll or output arrives while the rest is taken down.
    // flush_output then writes what came in after the last look; without it the end of a run's
    // output would wait for the next run.
    ~Running() {
        python::set_poll_while_running({});
        window_.studio->set_progress({});
        window_.run_poll_ = nullptr;
        window_.flush_output();
        QGuiApplication::restoreOverrideCursor();
        // A message that something else put up during the run is left standing.
        if (window_.status->currentMessage() == RUNNING_NOTE) window_.status->clearMessage();
        window_.input_guard->run_ended();
        window_.running_ = false;
    }
    // run_poll_ and Python's poll hook hold addresses inside this object, so a copy or a move
    // would leave them pointing at the wrong one.
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

  private:
    StudioWindow& window_;
    // The window looks at its events at the run's checks, at its output, and, for a Python
    // line, from Python's own poll.
    BreakPoll poll_;
};

// Collects output instead of writing it, and joins neighbours with the same failed flag: "a" and
// "b" from normal output, then "c" from a failure, become the two pieces "ab" and "c" in their
// order. Outside a run run_poll_ is null, and the text just waits for flush_output.
void StudioWindow::take_output(std::string_view text, bool failed) {
    if (text.empty()) return;
    const QString piece = from_std(text);
    if (!pending_output_.empty() && pending_output_.back().second == failed)
        pending_output_.back().first += piece;
    else
        pending_output_.emplace_back(piece, failed);
    // The first piece (the echo of the command about to run) shows before it runs; later ones
    // at most every OUTPUT_LOOK_MS, so a loop of a million short commands costs no repaint
    // each. (A long command shows its echo at its first check.)
    if (run_poll_ && (!output_shown_once_ || since_look_.elapsed() >= OUTPUT_LOOK_MS)) {
        output_shown_once_ = true;
        run_poll_->poll_now();
    }
}

// The list is swapped out before it is written, so text that arrives meanwhile starts a new list
// instead of changing the one being walked.
void StudioWindow::flush_output() {
    std::vector<std::pair<QString, bool>> pieces;
    pieces.swap(pending_output_);
    for (const auto& [text, failed] : pieces) write(text, failed);
}

// The output is written before the events are processed, so that the repaint among them already
// shows it.
void StudioWindow::look_while_running() {
    flush_output();
    // Repaints, the stop keys and typing into the prompt; no other input, and no second launch
    // handing over files to open.
    const RunInput input(command_line);
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    // Started after the events, so the time a slow repaint took does not count towards the pause
    // before the next look.
    since_look_.start();
}

// Gathers lines until they form a whole. The first line of an open block is kept in pending, each
// further line is joined to it with a line break, and the line that closes the block sends all of
// them to run_line as one text.
void StudioWindow::run_command(const QString& line) {
    pending = pending.isEmpty() ? line : pending + "\n" + line;
    if (program::needs_more_lines(to_std(pending))) {
        refresh_prompt();
        status->showMessage(BLOCK_OPEN, 4000);
        return;
    }
    // pending is emptied before the run, so the usual prompt is back while it goes on, and a run
    // that fails leaves no half-finished block behind.
    const QString text = pending;
    pending.clear();
    refresh_prompt();
    // The block this line closed is no longer open.
    if (status->currentMessage() == BLOCK_OPEN) status->clearMessage();
    run_line(text, std::nullopt);
}

void StudioWindow::run_history_item(QListWidgetItem* item) {
    if (!item) return;
    const QString language = item->data(LANGUAGE_ROLE).toString();
    // With a block open the entry joins it, and its own language is set aside. An entry stored
    // without a language also takes this way and runs in the session's current one.
    if (!pending.isEmpty() || language.isEmpty()) {
        run_command(item->text());
        return;
    }
    run_line(item->text(), to_std(language));
}

// The common way into the controller for lines and scripts. The caller gets a Result either way:
// the controller's own, or a failed one built from the exception.
controller::Result StudioWindow::run_guarded(const std::function<controller::Result()>& call) {
    try {
        // Lives inside the try block on purpose: unwinding destroys it before the handler runs, so
        // the output collected so far is in Results ahead of the failure's text.
        const Running running(*this);
        return call();
    } catch (const std::exception& error) {
        // Nothing may end the program from a slot: the failure is shown like any other.
        controller::Result failed;
        failed.ok = false;
        failed.text = to_std(escaped_failure_text(error));
        // The text goes to Results, while this one-line form is what show_reply puts in the status
        // bar when another tab is in front.
        failed.error = "unexpected error: " + failure_type(error) + ": " + error.what();
        write(from_std(failed.text), true);
        return failed;
    }
}

// Without a language the line runs in the session's current one. Its output has reached Results by
// the time run_guarded returns; what follows brings the rest of the window up to date.
void StudioWindow::run_line(const QString& text, const std::optional<std::string>& language) {
    const std::string line = to_std(text);
    controller::Result result = run_guarded([&] {
        return language ? studio->run_command_in(line, *language) : studio->run_command(line);
    });
    if (result.quit) {
        // exit, clear leaves the data unsaved without a question.
        leaving_drops_data_ = result.discard_data;
        close();
        // closeEvent runs inside close(), so the flag is needed for that call alone. It is reset
        // because the user may cancel over an unsaved do-file and go on working, and a later close
        // has to ask about the data again.
        leaving_drops_data_ = false;
        return;
    }
    show_reply(result);
    take_data_reply(text, result);
    refresh_state();
}

// The public form always brings Results to the front.
void StudioWindow::run_text(const QString& script, const std::optional<QString>& name) {
    run_script_text(script, name, true);
}

void StudioWindow::run_script_text(const QString& script, const std::optional<QString>& name,
                                   bool front) {
    const std::string text = to_std(script);
    // The string_view passed to run_script points into this string, so it is declared outside the
    // lambda and lives until the run is over.
    const std::string name_text = name ? to_std(*name) : std::string();
    // Results is in front before the run, so that its output can be watched as it comes.
    if (front) tabs->setCurrentWidget(results);
    const controller::Result result = run_guarded([&] {
        return name ? studio->run_script(text, std::string_view(name_text))
                    : studio->run_script(text);
    });
    show_reply(result);
    refill_data_view_if_changed();
    refresh_state();
}

// Does nothing when Results is in front. Behind another tab, new output marks the Results tab, and
// a failure also shows its message for MESSAGE_MS.
void StudioWindow::show_reply(const controller::Result& result) {
    // The text is in Results already: it was written while the command ran.
    const bool unseen = tabs->currentWidget() != results;
    if (!unseen) return;
    if (!result.text.empty()) mark_results(true);
    if (!result.ok && !result.error.empty())
        status->showMessage(from_std(result.error), MESSAGE_MS);
}

void StudioWindow::mark_results(bool marked) {
    const int index = tabs->indexOf(results);
    if (index >= 0) tabs->setTabText(index, marked ? RESULTS_MARKED : "Results");
}

void StudioWindow::write(const QString& text, bool failed) {
    if (text.isEmpty()) return;
    // This is a copy of the pane's cursor. Moving it to the end appends the text there even if the
    // user has clicked or selected something further up.
    QTextCursor cursor = results->textCursor();
    cursor.movePosition(QTextCursor::End);
    const std::string whole = to_std(text);
    // The pieces keep their line breaks, so putting them back together gives the text as it came,
    // and a piece without a break is continued by the next write.
    const std::vector<std::string_view> pieces = text::py_splitlines(whole, true);
    // Lines the pane would drop at once are not written at all, and neighbours of one colour
    // go in together: a loop's output of millions of lines stays quick to show.
    const size_t first = pieces.size() > static_cast<size_t>(RESULTS_LIMIT)
                             ? pieces.size() - static_cast<size_t>(RESULTS_LIMIT)
                             : 0;
    QString run;
    std::optional<QColor> run_colour;
    // Inserts the lines gathered so far with one format. Without a colour the format stays empty
    // and the text follows the palette.
    const auto flush = [&] {
        if (run.isEmpty()) return;
        QTextCharFormat format;
        if (run_colour) format.setForeground(*run_colour);
        cursor.insertText(run, format);
        run.clear();
    };
    for (size_t at = first; at < pieces.size(); ++at) {
        const QString line = from_std(pieces[at]);
        const std::optional<QColor> colour = line_colour(line, failed);
        // On the first coloured line run is still empty, so flush does nothing and just the colour
        // is taken over.
        if (colour != run_colour) {
            flush();
            run_colour = colour;
        }
        run += line;
    }
    // The loop flushes only when the colour changes, so the last group is still waiting here.
    flush();
    // Hands the moved cursor back to the pane, which then scrolls to the newest line.
    results->setTextCursor(cursor);
    results->ensureCursorVisible();
}

// The echo is tested first, so a failed command's own line keeps the echo colour. In failed
// output, "r(111);", a line that mentions an error in upper or lower case, and a line ending in a
// semicolon take the error colour; other lines stay plain.
std::optional<QColor> StudioWindow::line_colour(const QString& line, bool failed) const {
    if (line.startsWith(". ")) return token("echo");
    if (failed) {
        const std::string text = to_std(line);
        // write passes lines with their line breaks, so the end is stripped before the last
        // character is compared with a semicolon.
        const std::string_view trimmed = text::py_rstrip(text);
        if (line.startsWith("r(") || text::py_lower(text).find("error") != std::string::npos ||
            (!trimmed.empty() && trimmed.back() == ';'))
            return token("error");
    }
    return std::nullopt;
}

// The failed flag given to write is not stored with the text, so a line's own beginning stands in
// for it here: one that starts with "r(" is treated as failed output.
void StudioWindow::recolour_results() {
    QTextDocument* document = results->document();
    QTextCursor cursor(document);
    // Groups the changes, so the document is laid out once at the end and not after each line.
    cursor.beginEditBlock();
    for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next()) {
        const QString line = block.text();
        cursor.setPosition(block.position());
        // A block's length includes its separator; taking 1 off keeps the selection inside the
        // line.
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        // Lines without a colour of their own get ink explicitly, which also replaces what an
        // earlier call set under the other palette.
        format.setForeground(line_colour(line, line.startsWith("r(")).value_or(token("ink")));
        cursor.setCharFormat(format);
    }
    cursor.endEditBlock();
}

void StudioWindow::copy_results() {
    QGuiApplication::clipboard()->setText(results->toPlainText());
    status->showMessage("results copied", 3000);
}

void StudioWindow::clear_results() {
    results->clear();
}

// Rebuilds what the window shows of the session after a run: the variables, History, the prompt
// and the state line.
void StudioWindow::refresh_state() {
    const auto rows = studio->variables();
    variable_table->setRowCount(static_cast<int>(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        const int row = static_cast<int>(r);
        int column = 0;
        for (const std::string* text : {&rows[r].name, &rows[r].type, &rows[r].label}) {
            // A label cut by the pane's edge can still be read whole.
            auto* item = new QTableWidgetItem(from_std(*text));
            item->setToolTip(item->text());
            // The table owns its items and deletes the one that was in the cell before.
            variable_table->setItem(row, column++, item);
        }
    }
    variable_table->resizeColumnToContents(0);
    variable_table->resizeColumnToContents(1);
    // Hiding belongs to the row, not to the variable in it, so the filter has to be applied again
    // to the new contents.
    filter_variables(variable_filter->text());

    refresh_history();
    refresh_prompt();
    state_text_ = state_line(studio->status());
    fit_state_line();
}

// Adds just the entries that are new since the last call; history_taken_ counts how many have been
// dealt with, including those that no longer have a row.
void StudioWindow::refresh_history() {
    const auto& entries = studio->history();
    if (history_taken_ > entries.size()) {
        // Another history altogether: start again.
        history_list->clear();
        history_taken_ = 0;
    }
    const size_t fresh = entries.size() - history_taken_;
    if (fresh == 0) return;
    const auto limit = static_cast<size_t>(HISTORY_LIMIT);
    // With a limit of 1000, 990 entries taken and 1005 now, from is 990 and keep is 985: old rows
    // are trimmed to 985 and 15 are added. With more than 1000 new entries keep is 0, and the last
    // 1000 replace all rows.
    const size_t from = fresh > limit ? entries.size() - limit : history_taken_;
    const int keep = static_cast<int>(limit - std::min(limit, entries.size() - from));
    // Rows go from the front, where the oldest entries are, and in one call rather than one by
    // one.
    if (history_list->count() > keep)
        history_list->model()->removeRows(0, history_list->count() - keep);
    for (size_t at = from; at < entries.size(); ++at) {
        const controller::HistoryEntry& entry = entries[at];
        auto* item = new QListWidgetItem(from_std(entry.command));
        item->setToolTip(item->text());
        item->setData(LANGUAGE_ROLE, from_std(entry.language));
        item->setData(OK_ROLE, entry.ok);
        if (!entry.ok) item->setForeground(token("error"));
        history_list->addItem(item);
    }
    history_taken_ = entries.size();
    history_list->scrollToBottom();
}

// Only failed entries carry a colour of their own; the others follow the window's palette without
// help.
void StudioWindow::recolour_history() {
    for (int row = 0; row < history_list->count(); ++row) {
        QListWidgetItem* item = history_list->item(row);
        if (!item->data(OK_ROLE).toBool()) item->setForeground(token("error"));
    }
}

// An open block's prompt comes before all else, then the language of a recalled entry, then the
// session's own prompt.
void StudioWindow::refresh_prompt() {
    QString prompt = from_std(studio->session().prompt());
    if (const auto& recalled = command_line->recalled_language()) prompt = prompt_of(*recalled);
    prompt_label->setText(pending.isEmpty() ? prompt : BLOCK_PROMPT);
    command_line->show_language(studio->session().language);
}

QString StudioWindow::prompt_of(const std::string& language) {
    if (language == "python") return ">>> ";
    if (language == "r") return "> ";
    return ". ";
}

// A single line goes into the prompt for editing and is not run. An entry without a stored
// language is taken to be in the session's current one.
void StudioWindow::recall_history_item(QListWidgetItem* item) {
    if (!item) return;
    const QString text = item->text();
    std::string language = to_std(item->data(LANGUAGE_ROLE).toString());
    if (language.empty()) language = studio->session().language;
    if (!text.contains('\n')) {
        command_line->recall(text, language);
        return;
    }
    // Several lines do not fit the prompt: they open as a do-file, in their own language.
    auto* editor = new DoFileEditor;
    // A do-file starts out in Stata syntax, so other languages are wrapped: the Python lines "x =
    // 1" and "y = 2" get "set language python" before them and "set language stata" after them.
    editor->setPlainText(language == "stata" ? text + "\n"
                                             : "set language " + from_std(language) + "\n" + text +
                                                   "\nset language stata\n");
    // Has to come before the text is marked as modified: add_editor makes the connection through
    // which the tab gets its star.
    add_editor(editor);
    // Text that is in no file yet is asked about before it is closed.
    editor->document()->setModified(true);
}

// Shortens the state line to the room the status bar has left. In a bar 900 wide, room is 876
// without a message; a message 300 wide leaves 876 - 332 = 544.
void StudioWindow::fit_state_line() {
    // A resize or a message may come before build_panes has made the label.
    if (!state_label) return;
    const QString message = status->currentMessage();
    int room = status->width() - 24;
    if (!message.isEmpty()) room -= QFontMetrics(status->font()).horizontalAdvance(message) + 32;
    const QFontMetrics metrics(state_label->font());
    // The cut is made in the middle, so the file's name at the start and the end of the directory
    // stay readable; the tooltip holds the whole text.
    const QString shown = metrics.horizontalAdvance(state_text_) <= room
                              ? state_text_
                              : metrics.elidedText(state_text_, Qt::ElideMiddle, std::max(room, 0));
    state_label->setText(shown);
    state_label->setToolTip(state_text_);
}

void StudioWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    fit_state_line();
}

// Looks in names and labels, not in types, and ignores case and outer blanks. Rows are hidden, not
// removed, so an empty filter brings all of them back.
void StudioWindow::filter_variables(const QString& text) {
    const std::string needle = text::py_lower(text::py_strip(to_std(text)));
    for (int row = 0; row < variable_table->rowCount(); ++row) {
        std::string haystack;
        if (const auto* name = variable_table->item(row, 0)) haystack += to_std(name->text());
        // The space keeps the end of a name and the start of its label from forming a word that is
        // in neither.
        haystack += " ";
        if (const auto* label = variable_table->item(row, 2)) haystack += to_std(label->text());
        const bool hide =
            !needle.empty() && text::py_lower(haystack).find(needle) == std::string::npos;
        variable_table->setRowHidden(row, hide);
    }
}

// A double click on the type or label cell also inserts the name from that row.
void StudioWindow::insert_variable(QTableWidgetItem* item) {
    if (const auto* name = variable_table->item(item->row(), 0))
        command_line->insert_word(name->text());
}

void StudioWindow::apply_theme() {
    // Comes first, because token(), line_colour and paint_data_rows read this member. The studio::
    // is needed, since inside the class the member hides the function of the same name.
    tokens = studio::tokens();
    setPalette(window_palette(tokens));
    setStyleSheet(from_std(stylesheet(tokens)));
    // The style sheet reaches the data's own window through its parent; the palette does not.
    if (data_window) data_window->setPalette(window_palette(tokens));
    set_palette(tokens);
    // Colours already stored in text and list items do not follow a palette, so they are set again
    // here.
    recolour_results();
    recolour_history();
    for (int index = 0; index < tabs->count(); ++index)
        if (auto* pane = qobject_cast<DoFilePane*>(tabs->widget(index)))
            pane->editor->highlighter->restyle();
    paint_data_rows();
}

void StudioWindow::paint_data_rows() {
    // The style sheet gives alternate rows their colour through the view's palette, which a
    // desktop palette arriving later would replace: the view holds the theme's own.
    const QColor card = token("card");
    QPalette palette = data_view->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, card);
        // rule_soft is translucent, and a palette colour is wanted opaque, so it is mixed with the
        // card colour it would lie on.
        palette.setColor(group, QPalette::AlternateBase,
                         colour_over(colour_of(tokens, "rule_soft").value_or(""), card));
    }
    data_view->setPalette(palette);
}

// The palettes are compared by content. When light or dark has not changed, the costly restyling
// is left out and only the data view's rows are painted again, since the event may have replaced
// their colours.
void StudioWindow::follow_theme_change() {
    if (studio::tokens() != tokens)
        apply_theme();
    else
        paint_data_rows();
}

bool StudioWindow::event(QEvent* event) {
    // Qt 6.4 has no colour-scheme signal: a switch of the desktop's light or dark setting
    // arrives as a new application palette or a theme change.
    const bool palette_changed =
        event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::ThemeChange;
    // Qt handles the event first; the theme's colours are put back afterwards, over whatever the
    // new desktop palette brought along.
    const bool handled = QMainWindow::event(event);
    if (palette_changed) follow_theme_change();
    return handled;
}

void StudioWindow::follow_system_theme() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // A switch may then be reported twice, by this signal and through event(). The later of the
    // two finds the tokens equal and just repaints the rows.
    connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, this,
            [this](Qt::ColorScheme) { apply_theme(); });
#endif
}

// For tokens written as "#rrggbb"; the rgba ones would come out invalid and have to go through
// colour_over.
QColor StudioWindow::token(const char* name) const {
    return QColor(from_std(colour_of(tokens, name).value_or("")));
}

void StudioWindow::build_menus() {
    using Slot = std::function<void()>;
    // A standard key takes precedence over a shortcut text; with neither, the action has no key.
    // The window is the parent, so the actions live as long as it does.
    auto action = [this](const QString& text, Slot slot, const QString& shortcut = QString(),
                         std::optional<QKeySequence::StandardKey> standard = std::nullopt) {
        auto* made = new QAction(text, this);
        if (standard)
            made->setShortcut(*standard);
        else if (!shortcut.isEmpty())
            made->setShortcut(QKeySequence(shortcut));
        connect(made, &QAction::triggered, this, [slot = std::move(slot)] { slot(); });
        return made;
    };
    QMenuBar* bar = menuBar();
    // Keeps the menu bar inside the window on macOS too, instead of at the top of the screen.
    bar->setNativeMenuBar(false);

    QMenu* file = bar->addMenu("&File");
    file->addAction(action(
        "New Do-file", [this] { new_dofile(); }, {}, QKeySequence::New));
    file->addAction(action(
        "Open Do-file...", [this] { open_dofile(); }, {}, QKeySequence::Open));
    file->addAction(action(
        "Save Do-file", [this] { save_dofile(); }, {}, QKeySequence::Save));
    QAction* save_as = action("Save Do-file As...", [this] { save_dofile_as(); });
    save_as->setShortcuts(save_as_keys());
    file->addAction(save_as);
    file->addSeparator();
    file->addAction(action(
        "Open Data...", [this] { open_data(); }, "Ctrl+Shift+O"));
    file->addAction(action(
        "Save Data As...", [this] { save_data(); }, "Ctrl+Shift+S"));
    file->addSeparator();
    file->addAction(action("Change Working Directory...", [this] { change_directory(); }));
    file->addSeparator();
    file->addAction(action(
        "Quit", [this] { close(); }, {}, QKeySequence::Quit));

    QMenu* edit = bar->addMenu("&Edit");
    edit->addAction(action("Copy Results", [this] { copy_results(); }));
    edit->addAction(action("Clear Results", [this] { clear_results(); }));

    QMenu* run = bar->addMenu("&Run");
    run->addAction(action(
        "Run Do-file", [this] { run_dofile(); }, "Ctrl+Shift+D"));
    run->addAction(action(
        "Run Selection", [this] { run_selection(); }, "Ctrl+Return"));

    for (const auto& menu : controller::MENUS)
        build_spec_menu(bar->addMenu(from_std(menu.title)), menu.entries);

    QMenu* data_menu = nullptr;
    // The Data menu comes from controller::MENUS, so it is looked up by its title after those
    // menus have been added.
    for (QAction* top : bar->actions())
        if (top->text() == "&Data" && top->menu()) {
            data_menu = top->menu();
            break;
        }
    data_action = action(
        "Open Data in a separate window", [this] { toggle_data_window(); }, "Ctrl+Shift+B");
    if (data_menu) {
        data_menu->addSeparator();
        data_menu->addAction(data_action);
    } else {
        // An action's shortcut works only once the action belongs to a widget; without a Data menu
        // the window takes it.
        addAction(data_action);
    }
    browse_action = action(
        "Browse Data", [this] { browse_data(); }, "Ctrl+B");
    // Stands in no menu here; adding it to the window is what makes its shortcut work.
    addAction(browse_action);

    QMenu* help = bar->addMenu("&Help");
    help->addAction(action(
        "Manual", [this] { run_command("manual"); }, {}, QKeySequence::HelpContents));
    help->addAction(action("Chart Gallery", [this] { run_command("manual charts"); }));
    help->addSeparator();
    help->addAction(action("Commands", [this] { run_command("help"); }));
    help->addSeparator();
    help->addAction(action("Request a Feature...", [this] { request_feature(); }));
    // The toggle shows and stores the notices setting.
    notices_action = new QAction("Show Notices from the Author", this);
    notices_action->setCheckable(true);
    notices_action->setChecked(notices_enabled());
    // Connected after setChecked, so that showing the stored setting does not write it back.
    connect(notices_action, &QAction::toggled, this,
            [](bool on) { set_notices_enabled(QVariant(on)); });
    help->addAction(notices_action);
    help->addSeparator();
    help->addAction(action("About", [this] { about(); }));
}

// Turns a table of entries into menu items and calls itself for submenus, so they may nest to
// whatever depth the table has.
void StudioWindow::build_spec_menu(QMenu* menu, const std::vector<controller::Entry>& entries) {
    using Shape = controller::Entry::Shape;
    for (const auto& entry : entries) {
        const QString title = from_std(entry.title);
        const QString command = from_std(entry.command);
        switch (entry.shape) {
            case Shape::Separator:
                menu->addSeparator();
                break;
            case Shape::Submenu:
                build_spec_menu(menu->addMenu(title), entry.entries);
                break;
            case Shape::Immediate:
                menu->addAction(title, this, [this, command] { run_command(command); });
                break;
            case Shape::Dialog:
                // Captured by value because the item is chosen long after this loop has ended; the
                // fields are shared, not copied.
                menu->addAction(title, this, [this, title, command, fields = entry.fields] {
                    open_dialog(title, command, fields);
                });
                break;
        }
    }
}

// The variable names are read when the dialog opens, so it offers those now in memory. The line it
// composes goes the same way as a typed one.
void StudioWindow::open_dialog(const QString& title, const QString& command,
                               std::shared_ptr<const controller::FieldList> fields) {
    QStringList names;
    for (const auto& row : studio->variables()) names << from_std(row.name);
    CommandDialog dialog(this, title, command, std::move(fields), names);
    if (dialogs->run(dialog) == QDialog::Accepted) run_command(dialog.line());
}

void StudioWindow::build_toolbar() {
    QToolBar* bar = addToolBar("Run");
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    run_action = new QAction(QString::fromUtf8("\u25b6  Run"), this);
    run_action->setToolTip("Run the whole do-file");
    connect(run_action, &QAction::triggered, this, &StudioWindow::run_dofile);
    run_selection_action = new QAction("Run selection", this);
    run_selection_action->setToolTip("Run the selected lines, or the line the cursor is on");
    connect(run_selection_action, &QAction::triggered, this, &StudioWindow::run_selection);
    bar->addAction(run_action);
    bar->addAction(run_selection_action);
    // Whether the two buttons apply depends on the tab in front, so they are refreshed at each
    // change and once now for the first state.
    connect(tabs, &QTabWidget::currentChanged, this, [this](int) { refresh_run_buttons(); });
    refresh_run_buttons();
}

void StudioWindow::refresh_run_buttons() {
    // Remembered before the buttons are set, because selection_editor falls back on last_editor_
    // when Results is in front.
    if (DoFileEditor* editor = current_editor()) last_editor_ = editor;
    run_action->setEnabled(current_editor() != nullptr);
    run_selection_action->setEnabled(selection_editor() != nullptr);
}

DoFileEditor* StudioWindow::current_editor() const {
    if (auto* pane = qobject_cast<DoFilePane*>(tabs->currentWidget())) return pane->editor;
    return nullptr;
}

// The pane wraps the editor and becomes a page of tabs, which owns it from then on.
void StudioWindow::add_editor(DoFileEditor* editor) {
    const int index = tabs->addTab(new DoFilePane(editor, this), editor->name());
    tabs->setCurrentIndex(index);
    refresh_run_buttons();
    // The editor is the connection's context, so the connection ends with it and the captured
    // pointer is not used afterwards.
    connect(editor->document(), &QTextDocument::modificationChanged, editor,
            [this, editor](bool changed) { mark_tab(editor, changed); });
    editor->setFocus();
}

// Shows "fit.do *" while there are changes and "fit.do" after saving. A pane that is no longer
// among the tabs gives index -1 and is passed over.
void StudioWindow::mark_tab(DoFileEditor* editor, bool changed) {
    const int index = tabs->indexOf(editor->pane);
    if (index >= 0) tabs->setTabText(index, editor->name() + (changed ? " *" : ""));
}

// Null means the user has already been told why, so callers simply do nothing.
DoFileEditor* StudioWindow::editor_for(const QString& path) {
    try {
        return new DoFileEditor(path);
    } catch (const std::exception& error) {
        dialogs->warning(this, "Cannot open do-file", QString::fromUtf8(error.what()));
        return nullptr;
    }
}

void StudioWindow::new_dofile() {
    add_editor(new DoFileEditor);
}

void StudioWindow::open_dofile() {
    const QString path = dialogs->open_file(this, "Open do-file", QDir::currentPath(),
                                            "Do-files (*.do);;All files (*)");
    if (path.isEmpty()) return;
    if (DoFileEditor* editor = editor_for(path)) add_editor(editor);
}

// Without a path the editor writes to the file it already has. False means nothing more may be
// closed or dropped on the strength of this save.
bool StudioWindow::save_editor(DoFileEditor* editor, const std::optional<QString>& path) {
    try {
        editor->save(path);
    } catch (const std::exception& error) {
        dialogs->warning(this, "Cannot save do-file", QString::fromUtf8(error.what()));
        return false;
    }
    // Called directly as well as by the modification signal: after Save As the name has changed
    // even if the text had no unsaved changes.
    mark_tab(editor, false);
    status->showMessage("saved " + editor->path.value_or(QString()), 4000);
    return true;
}

// Works on the tab in front, so callers bring the right one there first. A do-file that has no
// path yet is sent on to the Save As dialog.
bool StudioWindow::save_current() {
    DoFileEditor* editor = current_editor();
    if (!editor) return false;
    if (!editor->path || editor->path->isEmpty()) return save_current_as();
    return save_editor(editor, std::nullopt);
}

bool StudioWindow::save_current_as() {
    DoFileEditor* editor = current_editor();
    if (!editor) return false;
    const QString proposal = QDir(QDir::currentPath()).filePath(editor->name());
    QString path =
        dialogs->save_file(this, "Save do-file", proposal, "Do-files (*.do);;All files (*)");
    if (path.isEmpty()) return false;
    // A name without an extension would later open as data: it becomes a .do file, and one
    // that is there already is replaced only when the user says so.
    if (QFileInfo(path).suffix().isEmpty()) {
        // "fit" becomes "fit.do", and "fit." becomes "fit.do" as well, without a second dot.
        path += path.endsWith('.') ? "do" : ".do";
        // The file dialog saw the name as it was typed, so the lengthened one needs its own
        // question.
        if (QFileInfo::exists(path) &&
            dialogs->question(this, "Replace do-file?",
                              QFileInfo(path).fileName() + " already exists. Replace it?",
                              QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) != QMessageBox::Yes)
            return false;
    }
    return save_editor(editor, path);
}

void StudioWindow::save_dofile() {
    save_current();
}

void StudioWindow::save_dofile_as() {
    save_current_as();
}

void StudioWindow::close_tab(int index) {
    auto* pane = qobject_cast<DoFilePane*>(tabs->widget(index));
    // Results and Data are not do-file panes, so a request to close them ends here.
    if (!pane) return;
    if (pane->editor->document()->isModified()) {
        const auto answer = dialogs->question(
            this, "Save changes?",
            pane->editor->name() + " has unsaved changes. Save before closing?",
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::NoButton);
        if (answer == QMessageBox::Cancel) return;
        if (answer == QMessageBox::Save) {
            tabs->setCurrentIndex(index);
            // Unsaved text is never dropped: a cancelled dialog or a failed write keeps the tab.
            if (!save_current() || pane->editor->document()->isModified()) return;
        }
    }
    // The index is looked up again, because the dialogs above let events run and the tabs may have
    // shifted meanwhile.
    tabs->removeTab(tabs->indexOf(pane));
    // removeTab leaves the page alive. It is deleted later because its own signals may still be on
    // the call stack.
    pane->deleteLater();
}

// Asks about each changed do-file first and about the data last. Discard just moves on and closes
// no tab, so a Cancel at a later question leaves all the texts as they were.
void StudioWindow::closeEvent(QCloseEvent* event) {
    for (int index = tabs->count() - 1; index >= 0; --index) {
        auto* pane = qobject_cast<DoFilePane*>(tabs->widget(index));
        if (!pane || !pane->editor->document()->isModified()) continue;
        const auto answer = dialogs->question(
            this, "Save changes?",
            pane->editor->name() + " has unsaved changes. Save before leaving?",
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::NoButton);
        if (answer == QMessageBox::Discard) continue;
        if (answer == QMessageBox::Save) {
            // save_current works on the tab in front; this also shows the user which do-file is
            // meant.
            tabs->setCurrentIndex(index);
            if (save_current() && !pane->editor->document()->isModified()) continue;
        }
        // Reached by Cancel, and by a save that was called off or failed.
        event->ignore();
        return;
    }
    if (!leaving_drops_data_ && !keep_changed_data()) {
        event->ignore();
        return;
    }
    event->accept();
}

// True lets the window close: nothing was unsaved, the user gave the changes up, or the save went
// through. False keeps it open.
bool StudioWindow::keep_changed_data() {
    if (!studio->data_unsaved()) return true;
    const auto answer = dialogs->question(
        this, "Save data?", from_std(controller::LEAVE_QUESTION),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Discard) return true;
    if (answer != QMessageBox::Save) return false;
    // Back to the file they came from when save may write there; else the user picks one.
    if (studio->session().save_target)
        run_command("save, replace");
    else
        save_data();
    // Leaving goes on only once they are saved (a cancelled dialog or a failed save keeps the
    // window, and the failure is in Results).
    return !studio->data_unsaved();
}

void StudioWindow::run_dofile() {
    DoFileEditor* editor = current_editor();
    if (!editor) {
        status->showMessage("no do-file open", 4000);
        return;
    }
    // Runs the text as it stands in the editor, including changes not yet saved to its file.
    run_text(editor->toPlainText(), editor->name());
}

// A remembered do-file counts only while its pane is still among the tabs; with Data in front
// there is no choice, and the result is null.
DoFileEditor* StudioWindow::selection_editor() const {
    if (DoFileEditor* editor = current_editor()) return editor;
    // With Results in front, the do-file last in front: step after step can be run while its
    // output is in sight.
    if (tabs->currentWidget() == results && last_editor_ && tabs->indexOf(last_editor_->pane) >= 0)
        return last_editor_;
    return nullptr;
}

void StudioWindow::run_selection() {
    DoFileEditor* editor = selection_editor();
    if (!editor) return;
    const QString text = editor->selected_or_current_line();
    if (text::py_strip(to_std(text)).empty()) return;
    // The text was read above, so moving the cursor does not change what runs now. A selection
    // stays where it is and can be run again.
    if (!editor->textCursor().hasSelection()) editor->advance_one_line();
    // Results comes to the front to show the step's output; the next press runs the next line
    // of the same do-file.
    run_script_text(text, std::nullopt, true);
}

// Opens a file handed over from outside. "fit.do" and "FIT.DO" become editor tabs; another
// existing file is loaded as data, so /work/auto.dta runs use "/work/auto.dta", clear.
void StudioWindow::open_path(const QString& path) {
    if (path.isEmpty() || !QFileInfo::exists(path)) return;
    if (path.endsWith(".do", Qt::CaseInsensitive)) {
        if (DoFileEditor* editor = editor_for(path)) add_editor(editor);
        return;
    }
    run_on_path(path, "use \"", "\", clear");
}

// A cancelled dialog gives an empty path, which run_on_path turns into no command at all; the same
// holds for save_data and change_directory.
void StudioWindow::open_data() {
    run_on_path(dialogs->open_file(
                    this, "Open data", QDir::currentPath(),
                    "Stata (*.dta);;CSV (*.csv);;SPSS (*.sav);;Parquet (*.parquet);;All files (*)"),
                "use \"", "\", clear");
}

void StudioWindow::save_data() {
    run_on_path(
        dialogs->save_file(this, "Save data", QDir::currentPath(), "Stata (*.dta);;CSV (*.csv)"),
        "save \"", "\", replace");
}

// Goes through the cd command rather than changing the directory here, so the session handles it
// like a typed line.
void StudioWindow::change_directory() {
    run_on_path(dialogs->folder(this, "Change working directory", QDir::currentPath()), "cd \"",
                "\"");
}

// Puts the path between before and after, which supply the quotes around it. An empty path or a
// refused character ends the call with nothing run.
void StudioWindow::run_on_path(const QString& path, const QString& before, const QString& after) {
    if (path.isEmpty()) return;
    // A quote or line break would end the command early; $ and ` would be read as macros.
    for (QChar refused : {QChar('"'), QChar('\n'), QChar('\r'), QChar('$'), QChar('`')})
        if (path.contains(refused)) return;
    run_command(before + path + after);
}

}  // namespace quobel::studio
