#include "session/session_log.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include <unistd.h>

#include "core/errors.h"
#include "io/file_access.h"

namespace quobel {

namespace {

const std::string RULE(70, '-');

// The English month abbreviations, so the stamp never depends on the process locale.
const char* const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string os_error_text(int code, const std::string& path) {
    // Python's OSError subclasses, by errno.
    const char* type = code == ENOENT                    ? "FileNotFoundError"
                       : code == EACCES || code == EPERM ? "PermissionError"
                       : code == EISDIR                  ? "IsADirectoryError"
                                                         : "OSError";
    throw UnexpectedError(
        type, "[Errno " + std::to_string(code) + "] " + std::strerror(code) + ": '" + path + "'");
}

std::string trim_trailing_newlines(const std::string& text) {
    size_t end = text.size();
    while (end > 0 && text[end - 1] == '\n') --end;
    return text.substr(0, end);
}

}  // namespace

SessionLog::SessionLog(Clock clock) : clock_(std::move(clock)) {}

SessionLog::~SessionLog() {
    if (handle_) std::fclose(handle_);
}

std::string SessionLog::time_stamp() const {
    const std::time_t t = std::chrono::system_clock::to_time_t(clock_());
    std::tm local{};
    localtime_r(&t, &local);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02d %s %04d, %02d:%02d:%02d", local.tm_mday,
                  MONTHS[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min,
                  local.tm_sec);
    return buffer;
}

std::string SessionLog::open(const std::string& path, bool append) {
    // Through the checks every writer makes: a new log is made beside its name and renamed
    // over it (an old file stays until the new one is there), and one appended to must be a
    // regular file.
    int fd = -1;
    if (append) {
        fd = io::open_for_appending(path);
    } else {
        io::AtomicFile fresh(path);
        fd = fresh.commit_keeping_open();
    }
    std::FILE* file = ::fdopen(fd, "ab");
    if (!file) {
        const int error = errno;
        ::close(fd);
        os_error_text(error, path);
    }
    handle_ = file;
    path_ = path;
    const std::string stamp = time_stamp();
    write(RULE + "\n  log:  " + path + "\n opened on:  " + stamp + "\n" + RULE + "\n\n");
    return stamp;
}

std::pair<std::string, std::string> SessionLog::close() {
    const std::string stamp = time_stamp();
    std::string path = path_.value_or("");
    if (handle_) {
        write("\n" + RULE + "\n closed on:  " + stamp + "\n" + RULE + "\n");
        if (handle_) std::fclose(handle_);
    }
    handle_ = nullptr;
    path_.reset();
    return {path, stamp};
}

void SessionLog::write_entry(const std::string& prompt, const std::string& command,
                             const std::string& result) {
    if (!handle_ || paused_) return;
    std::string entry = prompt + command + "\n";
    if (!result.empty()) entry += trim_trailing_newlines(result) + "\n";
    write(entry);
}

bool SessionLog::write(const std::string& text) {
    if (!handle_) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), handle_) == text.size() &&
                    std::fflush(handle_) == 0;
    if (!ok) {
        // The file is no longer usable: forget the log without a footer.
        std::fclose(handle_);
        handle_ = nullptr;
        lost_path_ = path_;
    }
    return ok;
}

std::optional<std::string> SessionLog::take_failure_notice() {
    if (!lost_path_) return std::nullopt;
    std::string notice = "(log " + *lost_path_ + " could not be written and was closed)";
    lost_path_.reset();
    return notice;
}

std::string with_log_extension(const std::string& name) {
    // The extension is the last component's part from its last dot on, dots that begin the
    // component not counting ("..x" and ".hidden" have none; "out." has ".").
    const size_t slash = name.rfind('/');
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    while (start < name.size() && name[start] == '.') ++start;
    if (name.find('.', start) != std::string::npos) return name;
    return name + ".log";
}

}  // namespace quobel
