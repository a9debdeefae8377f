#include "studio/window.h"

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
#include <QPlainTextEdit>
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
#include <exception>
#include <functional>
#include <string>

#include "graph/page_files.h"
#include "lang/program.h"
#include "session/error_report.h"
#include "session/version.h"
#include "studio/command_dialog.h"
#include "studio/command_line.h"
#include "studio/data_window.h"
#include "studio/datamodel.h"
#include "studio/dofile_editor.h"
#include "studio/highlighter.h"
#include "studio/maker.h"
#include "studio/python_stop_keys.h"
#include "text/number_text.h"
#include "text/pystring.h"

namespace quobel::studio {

namespace {

QString from_std(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string to_std(const QString& text) {
    return text.toUtf8().toStdString();
}

#ifdef Q_OS_MACOS
const QString shortcut_key = "Cmd";
#else
const QString shortcut_key = "Ctrl";
#endif

QString grouped(int64_t count) {
    return from_std(text::group_thousands(std::to_string(count)));
}

// Restores the cursor however the call it guards ends.
struct WaitCursor {
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The platform's Save As keys less Ctrl+Shift+S, which Save Data As... carries: Qt fires
// neither action of a key two actions share.
QList<QKeySequence> save_as_keys() {
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::SaveAs);
    keys.removeAll(QKeySequence("Ctrl+Shift+S"));
    return keys;
}

// What Results shows for a failure that escaped the controller.
QString escaped_failure_text(const std::exception& error) {
    return from_std("unexpected error: " + failure_type(error) + ": " + error.what() +
                    "\nr(999);\n");
}

}  // namespace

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

QString state_line(const controller::Status& status) {
    QString name = "no data";
    if (status.file && !status.file->empty()) name = QFileInfo(from_std(*status.file)).fileName();
    return name + "    " + grouped(status.obs) + " obs    " + grouped(status.vars) + " vars    " +
           from_std(status.cwd);
}

StudioWindow::StudioWindow(std::unique_ptr<controller::Studio> given)
    : studio(given ? std::move(given) : std::make_unique<controller::Studio>()) {
    setWindowTitle(WINDOW_TITLE);
    resize(1180, 760);
    build_panes();
    build_menus();
    build_toolbar();
    apply_theme();
    follow_system_theme();
    refresh_state();
    command_line->setFocus();
    stop_python_lines_with_keys();
    write(from_std("Quobel " + std::string(VERSION) +
                   "\nType a command below, or open a do-file with ") +
          shortcut_key + "+O.\n\n");
}

StudioWindow::~StudioWindow() {
    // A quit during the fetch must not destroy a running thread: abort the request and wait.
    if (fetcher) fetcher->stop();
}

void StudioWindow::check_for_notices() {
    if (!notices_enabled()) return;
    fetcher = new NoticeFetcher(this);
    connect(fetcher, &NoticeFetcher::arrived, this, &StudioWindow::show_notices);
    fetcher->start();
}

void StudioWindow::show_notices(const QList<Notice>& items) {
    const std::set<std::string> closed = dismissed();
    for (const Notice& notice : items)
        if (!closed.count(notice.id)) notice_area->addWidget(new NoticeBar(notice));
}

void StudioWindow::request_feature() {
    FeatureRequestDialog dialog(this);
    dialogs->run(dialog);
}

QString StudioWindow::about_text() const {
    const QString web = web_address().toHtmlEscaped();
    return "<b>quobel " + from_std(full_version()) +
           "</b><br><br>Stata syntax, C++ engine.<br>Its own data frame and models, and a "
           "linearised survey estimator.<br><br>Checked against R, never against Stata -- see "
           "docs/semantics.md for where the two differ.<br><br>Built on Qt, Eigen, Boost.Math, "
           "ReadStat, CPython with pandas for Python mode, and D3. THIRD-PARTY-NOTICES.md, "
           "beside this program, lists what it uses and under what terms.<br><br><a href=\"" +
           web + "\">" + web + "</a> &middot; " + support_email().toHtmlEscaped();
}

void StudioWindow::about() {
    dialogs->about(this, "About quobel", about_text());
}

void StudioWindow::build_panes() {
    history_list = new QListWidget;
    history_list->setFont(ui_font(11));
    connect(history_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { command_line->setText(item->text()); });
    connect(history_list, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { run_command(item->text()); });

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
    variable_filter->setFixedWidth(130);
    connect(variable_filter, &QLineEdit::textChanged, this, &StudioWindow::filter_variables);

    auto* left = new QSplitter(Qt::Vertical);
    left->addWidget(titled("History", history_list));
    left->addWidget(titled("Variables", variable_table, variable_filter));
    left->setSizes({260, 460});

    results = new QPlainTextEdit;
    results->setReadOnly(true);
    results->setFont(mono_font());
    results->setLineWrapMode(QPlainTextEdit::NoWrap);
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

    data_pane = new QWidget;
    auto* data_layout = new QVBoxLayout(data_pane);
    data_layout->setContentsMargins(0, 0, 0, 0);
    data_layout->setSpacing(4);
    data_layout->addWidget(data_note);
    data_layout->addWidget(data_view);

    tabs->addTab(results, "Results");
    tabs->addTab(data_pane, "Data");
    for (int index : {0, 1}) {
        for (auto side : {QTabBar::LeftSide, QTabBar::RightSide}) {
            if (QWidget* button = tabs->tabBar()->tabButton(index, side)) button->deleteLater();
            tabs->tabBar()->setTabButton(index, side, nullptr);
        }
    }

    auto* main_splitter = new QSplitter(Qt::Horizontal);
    main_splitter->addWidget(left);
    main_splitter->addWidget(tabs);
    main_splitter->setSizes({300, 880});

    command_line = new CommandLine;
    connect(command_line, &CommandLine::submitted, this, &StudioWindow::run_command);
    pending.clear();

    auto* prompt_row = new QHBoxLayout;
    prompt_row->setContentsMargins(6, 2, 6, 2);
    prompt_label = new QLabel(".");
    prompt_label->setFont(mono_font());
    prompt_row->addWidget(prompt_label);
    prompt_row->addWidget(command_line);

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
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
    build_data_browser();
}

void StudioWindow::run_command(const QString& line) {
    pending = pending.isEmpty() ? line : pending + "\n" + line;
    if (program::needs_more_lines(to_std(pending))) {
        prompt_label->setText(">");
        status->showMessage("block open -- close it with }", 4000);
        return;
    }
    const QString text = pending;
    pending.clear();
    prompt_label->setText(".");
    controller::Result result;
    try {
        WaitCursor wait;
        result = studio->run_command(to_std(text));
    } catch (const std::exception& error) {
        // Nothing may end the program from a slot: the failure is shown like any other.
        write(escaped_failure_text(error), true);
        refill_data_view_if_changed();
        refresh_state();
        return;
    }
    if (result.quit) {
        close();
        return;
    }
    write(from_std(result.text), !result.ok);
    take_data_reply(text, result);
    refresh_state();
}

void StudioWindow::run_text(const QString& script, const std::optional<QString>& name) {
    controller::Result result;
    try {
        WaitCursor wait;
        const std::string name_text = name ? to_std(*name) : std::string();
        result = name ? studio->run_script(to_std(script), std::string_view(name_text))
                      : studio->run_script(to_std(script));
    } catch (const std::exception& error) {
        write(escaped_failure_text(error), true);
        refill_data_view_if_changed();
        refresh_state();
        return;
    }
    tabs->setCurrentWidget(results);
    write(from_std(result.text), !result.ok);
    refill_data_view_if_changed();
    refresh_state();
}

void StudioWindow::write(const QString& text, bool failed) {
    if (text.isEmpty()) return;
    QTextCursor cursor = results->textCursor();
    cursor.movePosition(QTextCursor::End);
    const std::string whole = to_std(text);
    for (std::string_view piece : text::py_splitlines(whole, true)) {
        const QString line = from_std(piece);
        QTextCharFormat format;
        if (const auto colour = line_colour(line, failed)) format.setForeground(*colour);
        cursor.insertText(line, format);
    }
    results->setTextCursor(cursor);
    results->ensureCursorVisible();
}

std::optional<QColor> StudioWindow::line_colour(const QString& line, bool failed) const {
    if (line.startsWith(". ")) return token("echo");
    if (failed) {
        const std::string text = to_std(line);
        const std::string_view trimmed = text::py_rstrip(text);
        if (line.startsWith("r(") || text::py_lower(text).find("error") != std::string::npos ||
            (!trimmed.empty() && trimmed.back() == ';'))
            return token("error");
    }
    return std::nullopt;
}

void StudioWindow::recolour_results() {
    QTextDocument* document = results->document();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next()) {
        const QString line = block.text();
        cursor.setPosition(block.position());
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        QTextCharFormat format;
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

void StudioWindow::refresh_state() {
    const auto rows = studio->variables();
    variable_table->setRowCount(static_cast<int>(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        const int row = static_cast<int>(r);
        variable_table->setItem(row, 0, new QTableWidgetItem(from_std(rows[r].name)));
        variable_table->setItem(row, 1, new QTableWidgetItem(from_std(rows[r].type)));
        variable_table->setItem(row, 2, new QTableWidgetItem(from_std(rows[r].label)));
    }
    variable_table->resizeColumnToContents(0);
    variable_table->resizeColumnToContents(1);
    filter_variables(variable_filter->text());

    history_list->clear();
    for (const auto& entry : studio->history()) {
        auto* item = new QListWidgetItem(from_std(entry.command));
        item->setToolTip(item->text());
        if (!entry.ok) item->setForeground(token("error"));
        history_list->addItem(item);
    }
    history_list->scrollToBottom();

    state_label->setText(state_line(studio->status()));
}

void StudioWindow::filter_variables(const QString& text) {
    const std::string needle = text::py_lower(text::py_strip(to_std(text)));
    for (int row = 0; row < variable_table->rowCount(); ++row) {
        std::string haystack;
        if (const auto* name = variable_table->item(row, 0)) haystack += to_std(name->text());
        haystack += " ";
        if (const auto* label = variable_table->item(row, 2)) haystack += to_std(label->text());
        const bool hide =
            !needle.empty() && text::py_lower(haystack).find(needle) == std::string::npos;
        variable_table->setRowHidden(row, hide);
    }
}

void StudioWindow::insert_variable(QTableWidgetItem* item) {
    if (const auto* name = variable_table->item(item->row(), 0))
        command_line->insert_word(name->text());
}

void StudioWindow::apply_theme() {
    tokens = studio::tokens();
    setStyleSheet(from_std(stylesheet(tokens)));
    set_palette(tokens);
    recolour_results();
    for (int index = 0; index < tabs->count(); ++index)
        if (auto* pane = qobject_cast<DoFilePane*>(tabs->widget(index)))
            pane->editor->highlighter->restyle();
}

void StudioWindow::follow_system_theme() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, this,
            [this](Qt::ColorScheme) { apply_theme(); });
#endif
}

QColor StudioWindow::token(const char* name) const {
    return QColor(from_std(colour_of(tokens, name).value_or("")));
}

void StudioWindow::build_menus() {
    using Slot = std::function<void()>;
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
        addAction(data_action);
    }
    addAction(action(
        "Browse Data", [this] { browse_data(); }, "Ctrl+B"));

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
    connect(notices_action, &QAction::toggled, this,
            [](bool on) { set_notices_enabled(QVariant(on)); });
    help->addAction(notices_action);
    help->addSeparator();
    help->addAction(action("About", [this] { about(); }));
}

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
                menu->addAction(title, this, [this, title, command, fields = entry.fields] {
                    open_dialog(title, command, fields);
                });
                break;
        }
    }
}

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
    connect(tabs, &QTabWidget::currentChanged, this, [this](int) { refresh_run_buttons(); });
    refresh_run_buttons();
}

void StudioWindow::refresh_run_buttons() {
    const bool editing = current_editor() != nullptr;
    run_action->setEnabled(editing);
    run_selection_action->setEnabled(editing);
}

DoFileEditor* StudioWindow::current_editor() const {
    if (auto* pane = qobject_cast<DoFilePane*>(tabs->currentWidget())) return pane->editor;
    return nullptr;
}

void StudioWindow::add_editor(DoFileEditor* editor) {
    const int index = tabs->addTab(new DoFilePane(editor, this), editor->name());
    tabs->setCurrentIndex(index);
    refresh_run_buttons();
    connect(editor->document(), &QTextDocument::modificationChanged, editor,
            [this, editor](bool changed) { mark_tab(editor, changed); });
    editor->setFocus();
}

void StudioWindow::mark_tab(DoFileEditor* editor, bool changed) {
    const int index = tabs->indexOf(editor->pane);
    if (index >= 0) tabs->setTabText(index, editor->name() + (changed ? " *" : ""));
}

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

bool StudioWindow::save_editor(DoFileEditor* editor, const std::optional<QString>& path) {
    try {
        editor->save(path);
    } catch (const std::exception& error) {
        dialogs->warning(this, "Cannot save do-file", QString::fromUtf8(error.what()));
        return false;
    }
    mark_tab(editor, false);
    status->showMessage("saved " + editor->path.value_or(QString()), 4000);
    return true;
}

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
    const QString path =
        dialogs->save_file(this, "Save do-file", proposal, "Do-files (*.do);;All files (*)");
    if (path.isEmpty()) return false;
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
    tabs->removeTab(tabs->indexOf(pane));
    pane->deleteLater();
}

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
            tabs->setCurrentIndex(index);
            if (save_current() && !pane->editor->document()->isModified()) continue;
        }
        event->ignore();
        return;
    }
    event->accept();
}

void StudioWindow::run_dofile() {
    DoFileEditor* editor = current_editor();
    if (!editor) {
        status->showMessage("no do-file open", 4000);
        return;
    }
    run_text(editor->toPlainText(), editor->name());
}

void StudioWindow::run_selection() {
    DoFileEditor* editor = current_editor();
    if (!editor) return;
    const QString text = editor->selected_or_current_line();
    if (text::py_strip(to_std(text)).empty()) return;
    if (!editor->textCursor().hasSelection()) editor->advance_one_line();
    run_text(text, std::nullopt);
}

void StudioWindow::open_path(const QString& path) {
    if (path.isEmpty() || !QFileInfo::exists(path)) return;
    if (path.endsWith(".do", Qt::CaseInsensitive)) {
        if (DoFileEditor* editor = editor_for(path)) add_editor(editor);
        return;
    }
    run_on_path(path, "use \"", "\", clear");
}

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

void StudioWindow::change_directory() {
    run_on_path(dialogs->folder(this, "Change working directory", QDir::currentPath()), "cd \"",
                "\"");
}

void StudioWindow::run_on_path(const QString& path, const QString& before, const QString& after) {
    if (path.isEmpty()) return;
    // A quote or line break would end the command early; $ and ` would be read as macros.
    for (QChar refused : {QChar('"'), QChar('\n'), QChar('\r'), QChar('$'), QChar('`')})
        if (path.contains(refused)) return;
    run_command(before + path + after);
}

}  // namespace quobel::studio
