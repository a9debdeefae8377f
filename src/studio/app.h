#pragma once
// The windowed application's start: one studio per user (a later launch hands its files to the
// first and ends), the offer to leave a disk image, the start directory, the window, and the
// files to open, whether named on the command line or sent by the desktop as file-open events.

#include <QApplication>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "studio/dialogs.h"
#include "studio/singleton.h"
#include "studio/startup.h"

class QEvent;

namespace quobel::studio {

class StudioWindow;

// The application object. The desktop asks it to open files through FileOpen events, which can
// come before the window exists (while the disk-image question is shown): those wait in
// `waiting` until start-up opens them.
class StudioApplication : public QApplication {
  public:
    StudioApplication(int& argc, char** argv);

    bool event(QEvent* incoming) override;

    // The one window, once start-up has built it.
    StudioWindow* window = nullptr;
    // Paths of FileOpen events that came before the window, in arrival order.
    QStringList waiting;
};

// What a later launch handed over: the window comes to the front and opens each path. Before
// the window exists the paths are dropped.
void bring_existing_window_forward(StudioApplication& application,
                                   const std::vector<std::string>& paths);

// The paths as the first process must see them: each relative path made absolute against
// `here`, the directory this launch was started in.
std::vector<std::string> absolute_paths(const std::vector<std::string>& paths, const QString& here);

// The services start-up calls on, replaceable in tests.
struct StartServices {
    QString server_name = SERVER_NAME;
    Placement* placement = nullptr;  // the placement module when none
    Dialogs* dialogs = nullptr;      // Qt's own dialogs when none
    // Runs the event loop; its exit code.
    std::function<int()> exec = [] { return QApplication::exec(); };
};

// Start-up on an application object that exists: `paths` are the arguments after the program
// name. The exit status: the event loop's, or 0 when another process or another copy took over.
int start_studio(StudioApplication& application, const std::vector<std::string>& paths,
                 StartServices services = {});

// The program's start: makes the application from the process's arguments and runs start-up.
int run_studio(int argc, char** argv);

}  // namespace quobel::studio
