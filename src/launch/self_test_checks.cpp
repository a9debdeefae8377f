#include "launch/self_test_checks.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenuBar>
#include <QPluginLoader>
#include <QTabWidget>
#include <cerrno>
#include <cstring>
#include <exception>

#include "core/errors.h"
#include "session/error_report.h"
#include "studio/singleton.h"
#include "studio/window.h"
#include "text/pystring.h"

namespace quobel::launch {

namespace {

// Qt cannot give the checks what they need: a platform plug-in, or an application object for
// widgets.
class QtSetupError : public Error {
  public:
    using Error::Error;
    const char* type_name() const noexcept override { return "QtSetupError"; }
};

#ifdef Q_OS_MACOS
const char* const kDefaultPlatform = "cocoa";
#else
const char* const kDefaultPlatform = "xcb";
#endif

const char* const kWindowIncomplete = "window built but is missing panes or menus";

// The folders Qt looks in for platform plug-ins.
QStringList platform_folders() {
    QStringList folders;
    const QString own = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (!own.isEmpty()) folders.append(own);
    for (const QString& path : QCoreApplication::libraryPaths())
        folders.append(QDir(path).filePath("platforms"));
    return folders;
}

// Whether a plug-in file in `folder` serves the platform `name`.
bool folder_serves(const QString& folder, const QString& name) {
    const QDir dir(folder);
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files)) {
        const QJsonObject meta = QPluginLoader(file.absoluteFilePath()).metaData();
        for (const auto& key : meta.value("MetaData").toObject().value("Keys").toArray())
            if (key.toString().compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

// The process's application object, made with one argument when there is none: one that
// shows widgets when asked for, else one that needs no display. One made here serves the
// rest of the process, as an application object must.
QCoreApplication& application(bool for_widgets) {
    if (QCoreApplication* existing = QCoreApplication::instance()) {
        // A widget built on an application without widgets aborts inside Qt.
        if (for_widgets && !qobject_cast<QApplication*>(existing))
            throw QtSetupError("the application object of this process cannot show widgets");
        return *existing;
    }
    static int argc = 1;
    static char name[] = "quobel";
    static char* argv[] = {name, nullptr};
    if (!for_widgets) return *new QCoreApplication(argc, argv);
    if (const std::optional<std::string> missing =
            missing_platform_plugin(qEnvironmentVariable("QT_QPA_PLATFORM").toStdString()))
        throw QtSetupError(*missing);
    return *new QApplication(argc, argv);
}

// Builds the window and judges it, here.
Verdict window_check_here() {
    try {
        QCoreApplication& app = application(true);
        studio::StudioWindow window;
        const Verdict verdict = judge_window(window);
        window.close();
        app.processEvents();
        return verdict;
    } catch (const std::exception& error) {
        return {false, failure_type(error) + ": " + error.what()};
    }
}

#ifndef Q_OS_MACOS
// Everything a file descriptor gives until its end.
void drain(int from, std::string& into, bool& open) {
    char buffer[4096];
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got > 0)
        into.append(buffer, static_cast<size_t>(got));
    else if (got == 0 || errno != EINTR)
        open = false;
}

// Builds the window in a child process. Qt ends a process that cannot reach its display (or
// start its platform for any other reason) on the spot, so the check cannot run here; the
// child's report comes back through a pipe, and when the child dies instead, the reason is
// what Qt wrote on its way out.
Verdict window_check_in_child() {
    int verdict_pipe[2];
    int message_pipe[2];
    if (::pipe(verdict_pipe) != 0) return {false, std::string("no pipe: ") + std::strerror(errno)};
    if (::pipe(message_pipe) != 0) {
        ::close(verdict_pipe[0]);
        ::close(verdict_pipe[1]);
        return {false, std::string("no pipe: ") + std::strerror(errno)};
    }
    const pid_t child = ::fork();
    if (child < 0) {
        for (int end : {verdict_pipe[0], verdict_pipe[1], message_pipe[0], message_pipe[1]})
            ::close(end);
        return {false, std::string("no child process: ") + std::strerror(errno)};
    }
    if (child == 0) {
        ::close(verdict_pipe[0]);
        ::close(message_pipe[0]);
        ::dup2(message_pipe[1], STDERR_FILENO);
        const Verdict verdict = window_check_here();
        const std::string report = (verdict.first ? "1" : "0") + verdict.second;
        (void)!::write(verdict_pipe[1], report.data(), report.size());
        // Nothing of the parent's is to be flushed or destroyed here.
        ::_exit(0);
    }
    ::close(verdict_pipe[1]);
    ::close(message_pipe[1]);
    std::string report;
    std::string messages;
    bool report_open = true;
    bool messages_open = true;
    while (report_open || messages_open) {
        pollfd ends[2] = {{verdict_pipe[0], POLLIN, 0}, {message_pipe[0], POLLIN, 0}};
        if (::poll(ends, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (report_open && ends[0].revents) drain(verdict_pipe[0], report, report_open);
        if (messages_open && ends[1].revents) drain(message_pipe[0], messages, messages_open);
        if (!report_open) ends[0].fd = -1;
    }
    ::close(verdict_pipe[0]);
    ::close(message_pipe[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!report.empty()) return {report[0] == '1', report.substr(1)};
    return {false, qt_stop_reason(messages, status)};
}
#endif

Verdict failed_with(const std::exception& error) {
    return {false, failure_type(error) + ": " + error.what()};
}

}  // namespace

std::string why(const controller::Result& result) {
    std::vector<std::string_view> kept;
    for (std::string_view line : text::py_splitlines(text::py_strip(result.text)))
        if (!text::py_strip(line).empty()) kept.push_back(line);
    std::string joined;
    for (size_t i = kept.size() > 3 ? kept.size() - 3 : 0; i < kept.size(); ++i) {
        if (!joined.empty()) joined += "  |  ";
        joined += kept[i];
    }
    return joined;
}

void default_to_offscreen() {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

std::optional<std::string> missing_platform_plugin(const std::string& platform) {
    // "name:options", several separated by ";" (the first that loads wins); empty is Qt's own.
    QStringList names;
    for (const QString& entry : QString::fromStdString(platform).split(';', Qt::SkipEmptyParts))
        names.append(entry.section(':', 0, 0));
    if (names.isEmpty()) names.append(kDefaultPlatform);
    const QStringList folders = platform_folders();
    for (const QString& name : names)
        for (const QString& folder : folders)
            if (folder_serves(folder, name)) return std::nullopt;
    return "no Qt platform plug-in for \"" + names.join(';').toStdString() + "\" in " +
           (folders.isEmpty() ? QString("any plug-in folder") : folders.join(", ")).toStdString();
}

Verdict judge_window(studio::StudioWindow& window) {
    const bool ok = window.tabs && window.tabs->count() >= 2 &&
                    window.menuBar()->actions().size() >= 4 && window.command_line;
    return ok ? Verdict{true, ""} : Verdict{false, kWindowIncomplete};
}

std::string qt_stop_reason(const std::string& messages, int status) {
    std::vector<std::string> kept;
    for (std::string_view line : text::py_splitlines(messages)) {
        std::string_view text = text::py_strip(line);
        if (text.empty() || text.starts_with("Available platform plugins")) continue;
        // Qt's logging category ("qt.qpa.xcb: ") says nothing to the reader.
        if (text.starts_with("qt.")) {
            const size_t colon = text.find(": ");
            if (colon != std::string_view::npos) text.remove_prefix(colon + 2);
        }
        kept.emplace_back(text::py_strip(text));
        if (kept.size() == 2) break;
    }
    std::string reason;
    for (const std::string& line : kept) reason += (reason.empty() ? "" : "; ") + line;
    if (!reason.empty()) return "Qt could not start: " + reason;
    if (WIFSIGNALED(status))
        return "the window check ended by signal " + std::to_string(WTERMSIG(status));
    return "the window check ended with status " + std::to_string(WEXITSTATUS(status)) +
           " and no report";
}

Verdict qt_check() {
    default_to_offscreen();
    // With an application object already made, its platform is known to work.
    if (QCoreApplication::instance()) return window_check_here();
    if (const std::optional<std::string> missing =
            missing_platform_plugin(qEnvironmentVariable("QT_QPA_PLATFORM").toStdString()))
        return {false, "QtSetupError: " + *missing};
#ifdef Q_OS_MACOS
    // The desktop is always there, and a forked child may not use the system's frameworks.
    return window_check_here();
#else
    return window_check_in_child();
#endif
}

std::string messages_repr(const std::vector<std::vector<std::string>>& messages) {
    std::string text = "[";
    for (size_t i = 0; i < messages.size(); ++i)
        text += (i ? ", " : "") + text::python_list_repr(messages[i]);
    return text + "]";
}

std::string singleton_check_name() {
    return "quobel-selftest-" + std::to_string(::getpid());
}

Verdict singleton_check() {
    default_to_offscreen();
    try {
        QCoreApplication& app = application(false);
        const QString name = QString::fromStdString(singleton_check_name());
        std::vector<std::vector<std::string>> received;
        studio::SingleInstance first(name);
        if (!first.claim([&](const std::vector<std::string>& paths) { received.push_back(paths); }))
            return {false, "claim() found an instance already running"};
        studio::SingleInstance second(name);
        if (second.claim([](const std::vector<std::string>&) {}))
            return {false, "a second claim() on the same name succeeded"};
        if (!studio::SingleInstance::forward({"selftest.dta"}, name))
            return {false, "forward() could not reach the first instance"};
        for (int round = 0; round < 20; ++round) app.processEvents();
        if (received == std::vector<std::vector<std::string>>{{"selftest.dta"}}) return {true, ""};
        return {false, "the message never arrived: " + messages_repr(received)};
    } catch (const std::exception& error) {
        return failed_with(error);
    }
}

}  // namespace quobel::launch
