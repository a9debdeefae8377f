#pragma once
// The data browser in a window of its own, beside the main window rather than in its tabs. It
// shows the very pane the Data tab held; closing it hands the pane back.

#include <QMainWindow>

class QCloseEvent;

namespace quobel::studio {

inline constexpr const char* DATA_WINDOW_TITLE = "Quobel -- Data";
// The settings key of the window's geometry, stored when the user closes it.
inline constexpr const char* DATA_WINDOW_KEY = "data_window";

class DataWindow : public QMainWindow {
    Q_OBJECT

  public:
    // Builds the window around `pane` at 900 x 600, or at the size and place it had when the
    // user last closed it.
    explicit DataWindow(QWidget* pane, QWidget* parent = nullptr);

  signals:
    // The user closed the window.
    void closed();

  protected:
    // Stores the geometry, then says so through `closed`, whose receiver takes the pane back
    // before the window goes.
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace quobel::studio
