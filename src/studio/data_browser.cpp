// The main window's data browser: filling the data view for browse, edit and Ctrl+B, keeping it
// in step with the data, turning typed-in values into replace commands, explaining refusals,
// and moving the data pane between its tab and a window of its own.
#include "session/session.h"
// clang-format off
#include "studio/window.h"
// clang-format on

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <map>

#include "controller/cell_edit.h"
#include "studio/cell_delegate.h"
#include "studio/data_window.h"
#include "studio/datamodel.h"
#include "text/number_text.h"

namespace quobel::studio {

namespace {

constexpr int MESSAGE_MS = 6000;
const char* const OPEN_SEPARATELY = "Open Data in a separate window";
const char* const CLOSE_SEPARATE = "Close the separate Data window";

QString from_std(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string to_std(const QString& text) {
    return text.toUtf8().toStdString();
}

// The tab at `index` shows no close button on either side.
void drop_close_buttons(QTabWidget* tabs, int index) {
    for (auto side : {QTabBar::LeftSide, QTabBar::RightSide}) {
        if (QWidget* button = tabs->tabBar()->tabButton(index, side)) button->deleteLater();
        tabs->tabBar()->setTabButton(index, side, nullptr);
    }
}

// The rows whose cells size a column: the first rows, the last rows and rows spread evenly
// between, about `wanted` in all. Qt's own sizing reads every row of a view that is not on
// screen; this costs the same on ten rows as on ten million.
std::vector<int> sample_rows(int rows, int wanted) {
    std::vector<int> sample;
    if (rows <= wanted) {
        for (int row = 0; row < rows; ++row) sample.push_back(row);
        return sample;
    }
    const int head = wanted / 3;
    const int tail = wanted / 3;
    for (int row = 0; row < head; ++row) sample.push_back(row);
    const int spread = wanted - head - tail;
    const double step = static_cast<double>(rows - head - tail) / spread;
    for (int k = 0; k < spread; ++k) {
        const int row = head + static_cast<int>(k * step);
        if (row != sample.back()) sample.push_back(row);
    }
    for (int row = rows - tail; row < rows; ++row)
        if (row > sample.back()) sample.push_back(row);
    return sample;
}

}  // namespace

void StudioWindow::build_data_browser() {
    data_model = std::make_unique<DataFrameModel>();
    data_model->apply_edit = [this](int64_t label, const QString& column, const QString& text) {
        return edit_cell(label, column, text);
    };
    data_view->setModel(data_model.get());
    auto* delegate = new CellDelegate(data_view);
    // Asked while painting: the column widens once the paint is over.
    delegate->too_narrow = [this](int column, int width) {
        QTimer::singleShot(0, this, [this, column, width] { widen_data_column(column, width); });
    };
    data_view->setItemDelegate(delegate);
    connect(data_view, &QTableView::doubleClicked, this, &StudioWindow::explain_read_only);
    connect(tabs, &QTabWidget::tabBarDoubleClicked, this, &StudioWindow::tab_double_clicked);
    data_window = nullptr;
}

// Brings the data to the front: its own window, or its tab.
void StudioWindow::present_data() {
    if (data_window) {
        data_window->raise();
        data_window->activateWindow();
    } else {
        tabs->setCurrentIndex(tabs->indexOf(data_pane));
    }
}

// The whole dataset as the view holds it: the dataset's own columns, shared (no value is
// copied), in a frame of the view's own that stays whole whatever the next command does to
// the dataset.
std::shared_ptr<const Frame> StudioWindow::whole_dataset() const {
    const Frame& data = studio->data_frame();
    return std::make_shared<const Frame>(data.select(data.names()));
}

void StudioWindow::browse_data() {
    data_request = DataRequest{std::nullopt, true, false};
    show_data(whole_dataset(), std::nullopt, false);
    present_data();
}

void StudioWindow::browse_data(data::BrowseView view, bool editable,
                               const std::optional<QString>& request) {
    std::optional<std::string> line = request ? std::optional(to_std(*request)) : std::nullopt;
    if (!view.rows && studio->has_data() && view.columns.names() == studio->data_frame().names()) {
        // Every row and every column: the dataset itself, as Ctrl+B shows it.
        data_request = DataRequest{std::move(line), true, editable};
        show_data(whole_dataset(), std::nullopt, editable);
    } else {
        data_request = DataRequest{std::move(line), false, editable};
        show_data(std::make_shared<const Frame>(std::move(view.columns)), std::move(view.rows),
                  editable);
    }
    present_data();
}

void StudioWindow::show_data(std::shared_ptr<const Frame> frame,
                             std::optional<std::vector<int64_t>> rows, bool editable) {
    data_model->show_rows(std::move(frame), std::move(rows), &studio->session().value_labels,
                          editable);
    note_shown_rows();
    size_data_columns(false);
    // A new view starts at its first row and column.
    data_view->scrollToTop();
    data_view->horizontalScrollBar()->setValue(0);
    if (data_model->rowCount() > 0 && data_model->columnCount() > 0)
        data_view->selectionModel()->setCurrentIndex(data_model->index(0, 0),
                                                     QItemSelectionModel::NoUpdate);
}

void StudioWindow::note_shown_rows() {
    const int64_t shown = data_model->rowCount();
    const int64_t total = studio->status().obs;
    if (shown < total) {
        data_note->setText(from_std("showing " + text::thousands(shown) + " of " +
                                    text::thousands(total) + " observations"));
        data_note->show();
    } else {
        data_note->hide();
    }
    data_seen.emplace(studio->session());
}

void StudioWindow::size_data_columns(bool keep) {
    const int rows = data_model->rowCount();
    const int columns = data_model->columnCount();
    if (columns == 0) return;
    const std::vector<int> sample = sample_rows(rows, std::clamp(20000 / columns, 30, 400));
    const int grid = data_view->showGrid() ? 1 : 0;
    // One long text must not make its column screens wide and push the others out of sight:
    // a column is at most about TEXT_COLUMN_CHARACTERS wide (its cells' tool tips hold the rest).
    const int widest =
        data_view->fontMetrics().horizontalAdvance(QString(TEXT_COLUMN_CHARACTERS, QChar('x'))) +
        2 * data_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
    for (int column = 0; column < columns; ++column) {
        int width = data_view->horizontalHeader()->sectionSizeHint(column);
        for (int row : sample)
            width = std::max(
                width, data_view->sizeHintForIndex(data_model->index(row, column)).width() + grid);
        width = std::min(width, widest);
        if (keep) width = std::max(width, data_view->columnWidth(column));
        data_view->setColumnWidth(column, width);
    }
}

void StudioWindow::widen_data_column(int column, int width) {
    if (column < 0 || column >= data_model->columnCount()) return;
    const int wanted = width + (data_view->showGrid() ? 1 : 0);
    if (data_view->columnWidth(column) < wanted) data_view->setColumnWidth(column, wanted);
}

void StudioWindow::take_data_reply(const QString& line, controller::Result& result) {
    if (result.browse && result.frame) {
        browse_data(data::BrowseView{std::move(*result.frame), std::move(result.rows)},
                    result.editable, line);
        return;
    }
    refill_data_view_if_changed();
}

void StudioWindow::refill_data_view_if_changed() {
    // Not in the middle of a command (a timer that fires while the window looks at its
    // events): the data may be half made.
    if (running_) {
        QTimer::singleShot(0, this, [this] { refill_data_view_if_changed(); });
        return;
    }
    if (data_request && data_seen && data_seen->changed(studio->session())) refill_data_view();
}

void StudioWindow::refill_data_view(const QModelIndex& changed) {
    if (!data_request) return;
    std::shared_ptr<const Frame> frame;
    std::optional<std::vector<int64_t>> rows;
    if (data_request->whole) {
        frame = whole_dataset();
    } else if (auto view =
                   data_request->line ? studio->view_rows(*data_request->line) : std::nullopt) {
        frame = std::make_shared<const Frame>(std::move(view->columns));
        rows = std::move(view->rows);
    }
    // When the request no longer works (a variable gone, no data), nothing is left to show.
    if (!frame) frame = std::make_shared<const Frame>();

    const auto* labels = &studio->session().value_labels;
    if (data_model->shows_same(*frame, rows)) {
        data_model->refresh(std::move(frame), labels, changed);
        note_shown_rows();
        size_data_columns(true);
        return;
    }
    if (editing_cell_) {
        // A reset now would take the model from under the editor that is committing.
        QTimer::singleShot(0, this, [this] { refill_data_view_if_changed(); });
        return;
    }
    // The place in the view, by row and column name, to come back to.
    const QModelIndex current = data_view->currentIndex();
    const std::string column_name =
        current.isValid() ? data_model->frame().name(static_cast<size_t>(current.column())) : "";
    std::map<std::string, int> widths;
    for (int column = 0; column < data_model->columnCount(); ++column)
        widths[data_model->frame().name(static_cast<size_t>(column))] =
            data_view->columnWidth(column);
    const int vertical = data_view->verticalScrollBar()->value();
    const int horizontal = data_view->horizontalScrollBar()->value();

    data_model->show_rows(std::move(frame), std::move(rows), labels, data_request->editable);
    note_shown_rows();
    for (int column = 0; column < data_model->columnCount(); ++column) {
        const auto kept = widths.find(data_model->frame().name(static_cast<size_t>(column)));
        if (kept != widths.end()) data_view->setColumnWidth(column, kept->second);
    }
    size_data_columns(true);
    data_view->doItemsLayout();
    const int row_count = data_model->rowCount();
    const int column_count = data_model->columnCount();
    if (current.isValid() && row_count > 0 && column_count > 0) {
        const auto named = data_model->frame().find(column_name);
        const int column =
            named ? static_cast<int>(*named) : std::min(current.column(), column_count - 1);
        data_view->selectionModel()->setCurrentIndex(
            data_model->index(std::min(current.row(), row_count - 1), column),
            QItemSelectionModel::NoUpdate);
    }
    data_view->verticalScrollBar()->setValue(vertical);
    data_view->horizontalScrollBar()->setValue(horizontal);
}

bool StudioWindow::edit_cell(int64_t label, const QString& column, const QString& text) {
    const controller::CellEdit edit =
        controller::plan_cell_edit(studio->session(), label, to_std(column), to_std(text));
    if (!edit.command) {
        if (!edit.message.empty()) status->showMessage(from_std(edit.message), MESSAGE_MS);
        return false;
    }
    // The cell being edited, which alone is repainted when the edit works.
    QModelIndex edited = data_view->currentIndex();
    if (!edited.isValid() || data_model->row_label(edited.row()) != label ||
        data_model->frame().name(static_cast<size_t>(edited.column())) != to_std(column))
        edited = QModelIndex();
    editing_cell_ = true;
    const controller::Result result =
        run_guarded([this, &edit] { return studio->run_command(*edit.command); });
    show_reply(result);
    if (result.ok && data_seen && data_seen->changed(studio->session()))
        refill_data_view(edited);
    else
        refill_data_view_if_changed();
    refresh_state();
    editing_cell_ = false;
    if (!result.ok)
        status->showMessage(from_std(controller::edit_not_applied(result.error)), MESSAGE_MS);
    return result.ok;
}

void StudioWindow::explain_read_only(const QModelIndex& index) {
    if (!data_model->editable()) {
        status->showMessage(from_std(controller::READ_ONLY_NOTE), MESSAGE_MS);
        return;
    }
    const Frame& frame = data_model->frame();
    if (!index.isValid() || index.column() < 0 ||
        static_cast<size_t>(index.column()) >= frame.ncols())
        return;
    const std::string& name = frame.name(static_cast<size_t>(index.column()));
    if (data_model->value_labels().count(name))
        status->showMessage(from_std(controller::shown_by_label(name)), MESSAGE_MS);
}

void StudioWindow::tab_double_clicked(int index) {
    if (index >= 0 && tabs->widget(index) == data_pane) detach_data();
}

void StudioWindow::detach_data() {
    if (data_window) {
        data_window->raise();
        data_window->activateWindow();
        return;
    }
    const int index = tabs->indexOf(data_pane);
    if (index >= 0) tabs->removeTab(index);
    data_window = new DataWindow(data_pane, this);
    // Ctrl+B and Ctrl+Shift+B work while this window has the focus too.
    data_window->addAction(browse_action);
    data_window->addAction(data_action);
    data_window->setPalette(palette());
    connect(data_window, &DataWindow::closed, this, &StudioWindow::attach_data,
            Qt::DirectConnection);
    data_window->show();
    data_window->raise();
    data_action->setText(CLOSE_SEPARATE);
}

void StudioWindow::attach_data() {
    if (!data_window) return;
    DataWindow* window = data_window;
    data_window = nullptr;
    QWidget* pane = window->takeCentralWidget();
    window->setCentralWidget(new QWidget);
    if (pane) {
        tabs->insertTab(1, pane, "Data");
        // Closing acts on do-file tabs only, so the Data tab offers no close button.
        drop_close_buttons(tabs, 1);
    }
    data_action->setText(OPEN_SEPARATELY);
    window->deleteLater();
}

void StudioWindow::toggle_data_window() {
    if (data_window)
        attach_data();
    else
        detach_data();
}

}  // namespace quobel::studio
