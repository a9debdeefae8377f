#include "studio/data_window.h"

#include <QCloseEvent>
#include <QSettings>

#include "studio/feedback.h"

namespace quobel::studio {

DataWindow::DataWindow(QWidget* pane, QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(DATA_WINDOW_TITLE);
    setCentralWidget(pane);
    // A page taken out of a tab widget was hidden there.
    if (pane) pane->show();
    resize(900, 600);
    const QVariant stored = settings()->value(DATA_WINDOW_KEY);
    // A value that does not restore leaves the window at 900 x 600.
    if (stored.isValid()) restoreGeometry(stored.toByteArray());
}

void DataWindow::closeEvent(QCloseEvent* event) {
    settings()->setValue(DATA_WINDOW_KEY, saveGeometry());
    emit closed();
    event->accept();
}

}  // namespace quobel::studio
