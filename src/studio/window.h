#pragma once
// The studio's main window: History over Variables on the left, the Results and Data tabs on
// the right, the prompt along the bottom and the state line in the status bar. It computes
// nothing itself: every command goes as text through the controller, and the window shows
// what comes back.

#include <QColor>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "controller/data_mark.h"
#include "controller/menus.h"
#include "controller/studio.h"
#include "core/break_check.h"
#include "studio/dialogs.h"
#include "studio/feedback.h"
#include "studio/theme.h"

class QFrame;
class QAction;
class QCloseEvent;
class QEvent;
class QResizeEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPlainTextEdit;
class QStatusBar;
class QTabWidget;
class QTableView;
class QTableWidget;
class QTableWidgetItem;
class QVBoxLayout;

namespace quobel::studio {

class CommandLine;
class DataFrameModel;
class QueuedInputGuard;
class DataWindow;
class DoFileEditor;

inline constexpr const char* WINDOW_TITLE = "Quobel";
// The most lines the Results pane keeps.
inline constexpr int RESULTS_LIMIT = 200000;
// The most entries the History pane keeps; older ones leave from the top, as Results' lines do.
inline constexpr int HISTORY_LIMIT = 10000;
// The prompt's sign while a { block is open (the languages' own prompts are ". ", "> " and
// ">>> ").
inline constexpr const char* BLOCK_PROMPT = "{ ";
// Said in the status bar for as long as a { block stays open.
inline constexpr const char* BLOCK_OPEN = "block open -- close it with }";
// Said in the status bar while a command runs.
inline constexpr const char* RUNNING_NOTE =
    "a command is running -- Escape stops it; what you type goes to the prompt, clicks are ignored";
// The Results tab's text while it holds output that came while another tab was in front.
inline constexpr const char* RESULTS_MARKED = "Results \u2022";

// A captioned pane: the title upper-cased above the widget, an optional control at the right
// end of the caption row.
QFrame* titled(const QString& title, QWidget* widget, QWidget* extra = nullptr);

// The status line: the data file's base name ("unsaved" for data read from no file, "no data"
// without data), the counts and the directory.
QString state_line(const controller::Status& status);

class StudioWindow : public QMainWindow {
    Q_OBJECT

  public:
    // A window over the controller given, or over a new one.
    explicit StudioWindow(std::unique_ptr<controller::Studio> studio = nullptr);
    ~StudioWindow() override;

    // Runs one line as typed (or collects it into an open { block).
    void run_command(const QString& line);
    // Runs a do-file text and brings Results to the front.
    void run_text(const QString& script, const std::optional<QString>& name = std::nullopt);
    // Runs a History entry again in the language it first ran in (or adds it to an open block).
    void run_history_item(QListWidgetItem* item);
    // A single click on a History entry: one line goes into the prompt, to run in its own
    // language; several lines open in a new do-file tab.
    void recall_history_item(QListWidgetItem* item);
    // True while a command or do-file runs.
    bool command_running() const { return running_; }
    // Appends text to Results, colouring echo lines and, for a failure, error lines.
    void write(const QString& text, bool failed = false);
    // The colour of one Results line, or none for ordinary text.
    std::optional<QColor> line_colour(const QString& line, bool failed = false) const;
    void recolour_results();
    void copy_results();
    void clear_results();

    // Variables, History and the state line rebuilt from the controller.
    void refresh_state();
    void filter_variables(const QString& text);
    void insert_variable(QTableWidgetItem* item);

    // Paints the window in the palette the system setting calls for.
    void apply_theme();
    // Paints it again when the system setting now calls for the other palette; either way the
    // data view's rows keep the theme's colours.
    void follow_theme_change();
    // The data view's row colours from the theme: the card for rows, the soft rule over it for
    // every other row.
    void paint_data_rows();

    // Starts the one notice fetch of this run, unless notices are switched off. Start-up calls
    // it once the window is shown; building a window never reaches the network.
    void check_for_notices();
    // A bar in notice_area for each notice that was not dismissed, in the order given.
    void show_notices(const QList<Notice>& items);
    void request_feature();
    void about();
    // The About box's rich text.
    QString about_text() const;

    // Fills a menu from entries of the command menus, submenus and all.
    void build_spec_menu(QMenu* menu, const std::vector<controller::Entry>& entries);
    // Asks for a command's arguments in its dialog, then runs the line built.
    void open_dialog(const QString& title, const QString& command,
                     std::shared_ptr<const controller::FieldList> fields);
    // The two toolbar actions are on only while a do-file is in front.
    void refresh_run_buttons();
    // The do-file editor in front, or none.
    DoFileEditor* current_editor() const;
    // The editor Run selection acts on: the one in front, or with Results in front the do-file
    // last in front while it is still open.
    DoFileEditor* selection_editor() const;

    // Opens a file of any kind: a .do file into a tab, anything else as data through use.
    void open_path(const QString& path);
    void add_editor(DoFileEditor* editor);
    void mark_tab(DoFileEditor* editor, bool changed);
    void close_tab(int index);

    void new_dofile();
    void open_dofile();
    void save_dofile();
    void save_dofile_as();
    void run_dofile();
    void run_selection();

    // The data and folder actions: ask for a path, then run use, save or cd with it.
    void open_data();
    void save_data();
    void change_directory();

    // The data browser (data_browser.cpp). The whole dataset, read-only (Ctrl+B).
    void browse_data();
    // The rows of a browse or edit reply; `request` is the line that asked for them, by which
    // the view is filled again whenever the data change. A view of every row and column
    // borrows the dataset as Ctrl+B does.
    void browse_data(data::BrowseView view, bool editable,
                     const std::optional<QString>& request = std::nullopt);
    // A value typed into a cell: true when the replace command it became did its work.
    bool edit_cell(int64_t label, const QString& column, const QString& text);
    // Says in the status bar why a double-clicked cell opens no editor.
    void explain_read_only(const QModelIndex& index);
    // The data browser in a window of its own, and back in its tab.
    void tab_double_clicked(int index);
    void detach_data();
    void attach_data();
    void toggle_data_window();

    std::unique_ptr<controller::Studio> studio;
    QListWidget* history_list = nullptr;
    QTableWidget* variable_table = nullptr;
    QLineEdit* variable_filter = nullptr;
    QPlainTextEdit* results = nullptr;
    QLabel* data_note = nullptr;
    QTableView* data_view = nullptr;
    std::unique_ptr<DataFrameModel> data_model;
    // The separate data window while the data pane is out of the tabs.
    DataWindow* data_window = nullptr;
    QTabWidget* tabs = nullptr;
    QWidget* data_pane = nullptr;
    CommandLine* command_line = nullptr;
    QLabel* prompt_label = nullptr;
    QString pending;
    QVBoxLayout* notice_area = nullptr;
    QStatusBar* status = nullptr;
    QLabel* state_label = nullptr;
    Palette tokens;
    // The notice fetch, once started; stopped and waited for when the window goes.
    NoticeFetcher* fetcher = nullptr;
    std::unique_ptr<Dialogs> dialogs = std::make_unique<Dialogs>();
    QAction* data_action = nullptr;
    QAction* browse_action = nullptr;
    QAction* run_action = nullptr;
    QAction* run_selection_action = nullptr;
    QAction* notices_action = nullptr;
    // Drops the input that came while a command ran.
    QueuedInputGuard* input_guard = nullptr;

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Marks one command's run: the wait cursor and the running note while it lasts; on the way
    // out, whatever the user typed or clicked meanwhile is dropped.
    class Running;
    void build_panes();
    // Runs a line through the controller, in `language` when given, and shows what came back.
    void run_line(const QString& text, const std::optional<std::string>& language);
    // Runs a do-file text; brings Results to the front when `front`.
    void run_script_text(const QString& script, const std::optional<QString>& name, bool front);
    // After a reply whose text is in Results already: when Results is not in front, marks its
    // tab and puts the first line of a failure into the status bar.
    void show_reply(const controller::Result& result);
    // A piece of a run's text, shown in Results while the run goes on.
    void take_output(std::string_view text, bool failed);
    void flush_output();
    // What the window does at the checks of a running command: shows the output so far, and
    // repaints; of the user's input only Escape (stop) and typing into the prompt are taken.
    void look_while_running();
    // Runs a call to the controller as one command run (see Running); a failure that escapes
    // it comes back as a failed reply.
    controller::Result run_guarded(const std::function<controller::Result()>& call);
    void mark_results(bool marked);
    // History gains the controller's new entries only, and keeps at most HISTORY_LIMIT.
    void refresh_history();
    void recolour_history();
    // The prompt's sign: the language's prompt (a recalled entry's), or BLOCK_PROMPT while a
    // block is open.
    void refresh_prompt();
    static QString prompt_of(const std::string& language);
    // The state line, shortened so that a status message beside it is never cut.
    void fit_state_line();
    // Makes an editor for a file; a failure is shown in a warning box and gives none.
    DoFileEditor* editor_for(const QString& path);
    // Saves the editor in front as the menu does; true when it is left unmodified.
    bool save_current();
    bool save_current_as();
    // Saves one editor, to `path` when given; a failed write is shown and gives false.
    bool save_editor(DoFileEditor* editor, const std::optional<QString>& path);
    // Asks, when the data in memory have changed since they were last read or saved, whether
    // to save them before leaving; true when leaving may go on.
    bool keep_changed_data();
    void build_menus();
    void build_toolbar();
    // Runs a data or folder command on a path a dialog returned; refuses a path the command
    // language would read differently.
    void run_on_path(const QString& path, const QString& before, const QString& after);
    void follow_system_theme();
    QColor token(const char* name) const;

    // What the data view shows, so that it can be filled again when the data change: a browse
    // or edit line, the whole dataset, or a view given without its line.
    struct DataRequest {
        std::optional<std::string> line;
        bool whole = false;
        bool editable = false;
    };
    // The data model and its connections; after the panes are built.
    void build_data_browser();
    // After a command: opens the browser when the reply asks for it, else refills the view when
    // the data changed.
    void take_data_reply(const QString& line, controller::Result& result);
    void refill_data_view_if_changed();
    // Fills the view again from its request, keeping the scroll position and the current cell;
    // a view of the same rows and columns takes the new values without a reset (only
    // `changed` is repainted when it is valid). While a cell editor commits, a refill that
    // needs a reset waits until the editor has closed.
    void refill_data_view(const QModelIndex& changed = QModelIndex());
    void present_data();
    std::shared_ptr<const Frame> whole_dataset() const;
    // A new view: the model reset on it, the view at its first row, the columns sized.
    void show_data(std::shared_ptr<const Frame> frame, std::optional<std::vector<int64_t>> rows,
                   bool editable);
    // The note of how many observations are shown, and the mark of the data it shows.
    void note_shown_rows();
    // Each column at least as wide as its header and a sample of its cells (the first rows,
    // the last rows and rows spread between); never narrower than now when `keep`.
    void size_data_columns(bool keep);
    // Widens a column the view found too narrow for a number.
    void widen_data_column(int column, int width);
    std::optional<DataRequest> data_request;
    std::optional<controller::DataMark> data_seen;
    // True while a typed value's replace command runs from inside the model's setData.
    // The do-file editor last in front.
    QPointer<DoFileEditor> last_editor_;
    bool editing_cell_ = false;
    bool running_ = false;
    // While a command runs: the poll its checks call, the text not yet in Results, whether the
    // first piece has been shown, and the time since the window last looked at its events.
    BreakPoll* run_poll_ = nullptr;
    std::vector<std::pair<QString, bool>> pending_output_;
    bool output_shown_once_ = false;
    QElapsedTimer since_look_;
    // True while exit, clear closes the window: the data are not asked about.
    bool leaving_drops_data_ = false;
    // How many of the controller's history entries History has taken.
    size_t history_taken_ = 0;
    // The state line in full, before it is shortened to fit.
    QString state_text_;
};

}  // namespace quobel::studio
