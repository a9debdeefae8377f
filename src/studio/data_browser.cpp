// The main window's data browser: filling the data view for browse, edit and Ctrl+B, keeping it
// in step with the data, turning typed-in values into replace commands, explaining refusals,
// and moving the data pane between its tab and a window of its own.
#include "session/session.h"
// clang-format off
#include "studio/window.h"
// clang-format on

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <algorithm>

#include "controller/cell_edit.h"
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

// Each column as wide as the widest of its header and a sample of its cells: the first rows
// and rows spread evenly over the rest. Qt's own sizing reads every row of a view that is not
// on screen; this one costs the same on ten rows as on ten million.
void size_columns_to_contents(QTableView* view) {
    const QAbstractItemModel* model = view->model();
    const int rows = model->rowCount();
    const int columns = model->columnCount();
    if (columns == 0) return;
    const int wanted = std::clamp(20000 / columns, 20, 400);
    std::vector<int> sample;
    const int head = std::min(rows, wanted / 2);
    for (int row = 0; row < head; ++row) sample.push_back(row);
    const int spread = wanted - head;
    if (rows > head && spread > 0) {
        const double step = static_cast<double>(rows - head) / spread;
        for (int k = 0; k < spread; ++k) {
            const int row = head + static_cast<int>(k * step);
            if (row < rows && (sample.empty() || row != sample.back())) sample.push_back(row);
        }
    }
    const int grid = view->showGrid() ? 1 : 0;
    for (int column = 0; column < columns; ++column) {
        int width = view->horizontalHeader()->sectionSizeHint(column);
        for (int row : sample)
            width =
                std::max(width, view->sizeHintForIndex(model->index(row, column)).width() + grid);
        view->setColumnWidth(column, width);
    }
}

}  // namespace

void StudioWindow::build_data_browser() {
    data_model = std::make_unique<DataFrameModel>();
    data_model->apply_edit = [this](int64_t label, const QString& column, const QString& text) {
        return edit_cell(label, column, text);
    };
    data_view->setModel(data_model.get());
    connect(data_view, &QTableView::doubleClicked, this, &StudioWindow::explain_read_only);
    connect(tabs, &QTabWidget::tabBarDoubleClicked, this, &StudioWindow::tab_double_clicked);
    data_window = nullptr;
}

// Sizes the columns and brings the data to the front: its own window, or its tab.
void StudioWindow::present_data() {
    size_columns_to_contents(data_view);
    if (data_window) {
        data_window->raise();
        data_window->activateWindow();
    } else {
        tabs->setCurrentIndex(tabs->indexOf(data_pane));
    }
}

void StudioWindow::browse_data() {
    data_request = DataRequest{std::nullopt, true, false};
    show_data(DataFrameModel::borrowed(studio->data_frame()), std::nullopt, false);
    present_data();
}

void StudioWindow::browse_data(data::BrowseTable table, bool editable,
                               const std::optional<QString>& request) {
    data_request =
        DataRequest{request ? std::optional(to_std(*request)) : std::nullopt, false, editable};
    show_data(std::make_shared<const Frame>(std::move(table.frame)), std::move(table.rows),
              editable);
    present_data();
}

void StudioWindow::show_data(std::shared_ptr<const Frame> frame,
                             std::optional<std::vector<int64_t>> rows, bool editable) {
    const int64_t shown = static_cast<int64_t>(frame ? frame->nrows() : 0);
    if (data_request) data_request->columns = frame ? frame->names() : std::vector<std::string>();
    data_model->set_frame(std::move(frame), &studio->session().value_labels, editable,
                          std::move(rows));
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

void StudioWindow::take_data_reply(const QString& line, controller::Result& result) {
    if (result.browse && result.frame) {
        browse_data(data::BrowseTable{std::move(*result.frame), std::move(result.rows)},
                    result.editable, line);
        return;
    }
    refill_data_view_if_changed();
}

void StudioWindow::refill_data_view_if_changed() {
    if (data_request && data_seen && data_seen->changed(studio->session())) refill_data_view();
}

void StudioWindow::refill_data_view() {
    if (!data_request) return;
    // The frame shown may be gone already (the dataset was cleared): it is not read here.
    const std::vector<std::string> names_before = data_request->columns;
    const bool editable = data_request->editable;
    if (data_request->whole) {
        show_data(DataFrameModel::borrowed(studio->data_frame()), std::nullopt, editable);
    } else if (auto table =
                   data_request->line ? studio->view_rows(*data_request->line) : std::nullopt) {
        show_data(std::make_shared<const Frame>(std::move(table->frame)), std::move(table->rows),
                  editable);
    } else {
        // The request no longer works (a variable gone, no data): nothing is left to show.
        show_data(nullptr, std::nullopt, editable);
    }
    if (data_model->frame().names() != names_before) size_columns_to_contents(data_view);
}

bool StudioWindow::edit_cell(int64_t label, const QString& column, const QString& text) {
    const controller::CellEdit edit =
        controller::plan_cell_edit(studio->session(), label, to_std(column), to_std(text));
    if (!edit.command) {
        if (!edit.message.empty()) status->showMessage(from_std(edit.message), MESSAGE_MS);
        return false;
    }
    run_command(from_std(*edit.command));
    return true;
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
