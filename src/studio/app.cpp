/*
 * Carries a launch from raw arguments to the event loop. run_studio copies the paths and prepares
 * the application object; start_studio then claims the single-instance server, handles a move to
 * another copy, settles the working directory and builds the window, in that order, so a launch
 * that ends early never shows one. `application.window` links the parts: while it is null,
 * FileOpen paths are queued and forwarded paths are dropped; once it is set, both go straight to
 * the window.
 */
#include "studio/app.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QSettings>
#include <QUrl>
#include <memory>

#include "graph/page_files.h"
#include "studio/window.h"

namespace quobel::studio {

namespace {

QString from_std(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

StudioApplication::StudioApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool StudioApplication::event(QEvent* incoming) {
    if (incoming->type() != QEvent::FileOpen) return QApplication::event(incoming);
    const QString path = static_cast<QFileOpenEvent*>(incoming)->file();
    if (window)
        window->open_path(path);
    else
        waiting.append(path);
    return true;
}

void bring_existing_window_forward(StudioApplication& application,
                                   const std::vector<std::string>& paths) {
    StudioWindow* window = application.window;
    if (!window) return;
    window->raise();
    window->activateWindow();
    for (const std::string& path : paths) window->open_path(from_std(path));
}

// With `here` as /home/a/c, "../b.do" becomes /home/a/b.do, while an absolute path passes through
// untouched. The result keeps the order and length of the input.
std::vector<std::string> absolute_paths(const std::vector<std::string>& paths,
                                        const QString& here) {
    std::vector<std::string> absolute;
    absolute.reserve(paths.size());
    for (const std::string& path : paths) {
        // An empty argument stays empty: it names no file here or there.
        if (path.empty() || QDir::isAbsolutePath(from_std(path)))
            absolute.push_back(path);
        else
            absolute.push_back(
                QDir::cleanPath(QDir(here).absoluteFilePath(from_std(path))).toStdString());
    }
    return absolute;
}

int start_studio(StudioApplication& application, const std::vector<std::string>& paths,
                 StartServices services) {
    Placement module_placement;
    Dialogs qt_dialogs;
    Placement& placement = services.placement ? *services.placement : module_placement;
    Dialogs& dialogs = services.dialogs ? *services.dialogs : qt_dialogs;

    const PathsCallback on_message = [&application](const std::vector<std::string>& forwarded) {
        bring_existing_window_forward(application, forwarded);
    };
    SingleInstance single(services.server_name);
    if (!single.claim(on_message)) {
        // The running studio resolves nothing against our directory, so it gets full paths.
        SingleInstance::forward(absolute_paths(paths, QDir::currentPath()), services.server_name);
        return 0;
    }
    if (moved_to_applications(single, on_message, placement, dialogs)) return 0;

    // Read before settle_working_directory, which may change it; afterwards the launch directory
    // could no longer be asked for.
    const QString started_in = QDir::currentPath();
    const std::unique_ptr<QSettings> store = settle_working_directory();
    // Paths named relative to the directory the launch was made from still mean those files
    // when the start directory has changed.
    const std::vector<std::string> to_open =
        QDir::currentPath() == started_in ? paths : absolute_paths(paths, started_in);

    StudioWindow window;
    application.window = &window;
    window.show();
    window.raise();
    window.activateWindow();
    window.check_for_notices();
    // As the connection's context object, the settings end the connection when `store` is
    // destroyed, so the lambda cannot run on a dangling pointer.
    QSettings* settings = store.get();
    QObject::connect(&application, &QCoreApplication::aboutToQuit, settings,
                     [settings] { settings->setValue("working_directory", QDir::currentPath()); });

    for (const std::string& path : to_open) window.open_path(from_std(path));
    // With application.window set, new events bypass the queue, so draining it once is enough.
    // Command-line paths have been opened first.
    const QStringList queued = application.waiting;
    application.waiting.clear();
    for (const QString& path : queued) window.open_path(path);

    const int status = services.exec();
    // The window is a local that dies on return, while the application object lives on in the
    // caller. Clearing the pointer makes late messages and FileOpen events take the no-window
    // path.
    application.window = nullptr;
    return status;
}

int run_studio(int argc, char** argv) {
    // The paths as given: the application object takes Qt's own options out of argv.
    const std::vector<std::string> paths(argv + (argc > 0 ? 1 : 0), argv + argc);
    StudioApplication application(argc, argv);
    // Both names must be set before start_studio runs, since a QSettings built without explicit
    // names is located by them.
    QApplication::setApplicationName(WINDOW_TITLE);
    QApplication::setOrganizationName("quobel");
    // Chart and manual pages open in the user's browser through the desktop.
    graph::set_url_opener([](const std::string& url) {
        QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
    });
    return start_studio(application, paths);
}

}  // namespace quobel::studio
