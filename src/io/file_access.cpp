#include "io/file_access.h"

#include "frame/large_vector.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quobel::io {

namespace {

const char* python_os_error_type(int error_number) {
    switch (error_number) {
        case ENOENT:
            return "FileNotFoundError";
        case EACCES:
        case EPERM:
            return "PermissionError";
        case EISDIR:
            return "IsADirectoryError";
        case ENOTDIR:
            return "NotADirectoryError";
        case EEXIST:
            return "FileExistsError";
        default:
            return "OSError";
    }
}

std::string python_quoted(const std::string& text) {
    // Python's repr of a path: single quotes unless the text holds one and no double quote.
    const bool single = text.find('\'') == std::string::npos || text.find('"') != std::string::npos;
    const char quote = single ? '\'' : '"';
    std::string out(1, quote);
    for (char c : text) {
        if (c == '\\' || c == quote) out += '\\';
        out += c;
    }
    return out + quote;
}

}  // namespace

UnexpectedError os_error(int error_number, const std::string& path) {
    return UnexpectedError(python_os_error_type(error_number),
                           "[Errno " + std::to_string(error_number) + "] " +
                               std::strerror(error_number) + ": " + python_quoted(path));
}

std::string read_whole_file(const std::string& path, uint64_t limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw os_error(errno, path);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int e = errno;
        ::close(fd);
        throw os_error(e, path);
    }
    if (S_ISDIR(info.st_mode)) {
        ::close(fd);
        throw os_error(EISDIR, path);
    }
    if (static_cast<uint64_t>(info.st_size) > limit) {
        ::close(fd);
        throw UnexpectedError("MemoryError", "the file " + path + " is too large to read");
    }
    std::string content;
    content.reserve(static_cast<size_t>(info.st_size));
    prefer_huge_pages(content.data(), static_cast<size_t>(info.st_size));
    content.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (true) {
        if (done == content.size()) {
            // The file may have grown since fstat; read on in steps, within the limit.
            if (content.size() >= limit) break;
            content.resize(std::min<uint64_t>(limit, content.size() + (size_t{1} << 16)));
        }
        const ssize_t n = ::read(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            ::close(fd);
            throw os_error(e, path);
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    content.resize(done);
    return content;
}

std::string resolve_links(const std::string& path) {
    namespace fs = std::filesystem;
    refuse_nul_in_name(path);
    std::string current = path;
    // As the system's own limit on links followed in one lookup.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        std::error_code failure;
        const fs::path link = fs::read_symlink(current, failure);
        if (failure) throw os_error(failure.value(), path);
        current =
            link.is_absolute() ? link.string() : (fs::path(current).parent_path() / link).string();
    }
    throw os_error(ELOOP, path);
}

void refuse_nul_in_name(std::string_view path) {
    if (path.find('\0') == std::string_view::npos) return;
    std::string shown;
    for (char c : path) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    throw StataError("the file name " + shown +
                     " holds a NUL character, which no file name can hold");
}

int open_for_appending(const std::string& path) {
    refuse_nul_in_name(path);
    // Looked at before it is opened, so that a pipe is never waited on and a device never
    // touched; opened without waiting and looked at again, in case it changed in between.
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) throw os_error(EISDIR, path);
        if (!S_ISREG(existing.st_mode)) throw StataError(path + " is not a regular file");
    }
    const int fd = ::open(path.c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) throw os_error(errno, path);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        throw StataError(path + " is not a regular file");
    }
    ::fcntl(fd, F_SETFL, O_WRONLY | O_APPEND);
    return fd;
}

AtomicFile::AtomicFile(const std::string& requested) : target_(resolve_links(requested)) {
    const std::string& target = target_;
    namespace fs = std::filesystem;
    // Only a regular file is ever replaced: renaming over a device, a pipe or a socket would
    // put a plain file in its place, and a folder cannot be.
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) throw os_error(EISDIR, target);
    if (exists && !S_ISREG(existing.st_mode))
        throw StataError(requested + " is not a regular file");
    const fs::path t(target);
    const fs::path folder = t.parent_path().empty() ? fs::path(".") : t.parent_path();
    const std::string name = t.filename().string();
    std::string buffer = folder.string() + "/." + name + ".tmp-XXXXXX";
    fd_ = ::mkstemp(buffer.data());
    if (fd_ < 0) {
        const int error = errno;
        // The file may well be writable; what cannot be written is its folder, where the new
        // version is made before it replaces the old.
        if (error == EACCES || error == EPERM || error == EROFS)
            throw UnexpectedError("PermissionError", "cannot write " + requested + ": the folder " +
                                                         folder.string() + " is not writable");
        throw os_error(error, target);
    }
    temp_ = buffer;
    // mkstemp makes the file private; give it the mode of the file it replaces, or the mode a
    // newly created file would have.
    if (exists && S_ISREG(existing.st_mode)) {
        ::fchmod(fd_, existing.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, 0666 & ~mask);
    }
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void AtomicFile::write(std::string_view bytes) {
    if (fd_ < 0) throw UnexpectedError("OSError", "the temporary file is closed");
    constexpr size_t kBuffer = size_t{1} << 20;
    if (buffer_.size() + bytes.size() <= kBuffer) {
        buffer_.append(bytes);
        return;
    }
    flush();
    if (bytes.size() < kBuffer) {
        buffer_.append(bytes);
        return;
    }
    const size_t size = bytes.size();
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw os_error(errno, target_);
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
#ifdef __linux__
    // The disk starts on a large piece now, while the writer prepares the next, rather than on
    // everything at once when the file is made durable.
    const off_t end = ::lseek(fd_, 0, SEEK_CUR);
    if (end >= static_cast<off_t>(size))
        ::sync_file_range(fd_, end - static_cast<off_t>(size), static_cast<off_t>(size),
                          SYNC_FILE_RANGE_WRITE);
#endif
}

void AtomicFile::flush() {
    std::string_view bytes = buffer_;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            buffer_.clear();
            throw os_error(errno, target_);
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    buffer_.clear();
}

void AtomicFile::close() {
    if (fd_ < 0) return;
    flush();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw os_error(errno, target_);
}

void AtomicFile::commit() {
    if (fd_ >= 0) {
        flush();
        if (::fsync(fd_) != 0 && errno != EINVAL) throw os_error(errno, target_);
        close();
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) throw os_error(errno, target_);
    committed_ = true;
}

int AtomicFile::commit_keeping_open() {
    if (fd_ < 0) throw UnexpectedError("OSError", "the temporary file is closed");
    flush();
    if (::rename(temp_.c_str(), target_.c_str()) != 0) throw os_error(errno, target_);
    committed_ = true;
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void write_file_atomically(const std::string& path, std::string_view bytes) {
    AtomicFile file(path);
    file.write(bytes);
    file.commit();
}

}  // namespace quobel::io
