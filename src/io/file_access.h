#pragma once
// Reading a whole file and writing one safely: user files are written to a temporary file in
// the target's folder and renamed over the target only when complete.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/errors.h"

namespace quobel::io {

// The failure of the operating system on a file, worded as Python words it:
// "FileNotFoundError: [Errno 2] No such file or directory: 'x.csv'".
UnexpectedError os_error(int error_number, const std::string& path);

// The whole content of a file; a file larger than limit bytes is refused.
std::string read_whole_file(const std::string& path,
                            uint64_t limit = uint64_t{16} << 30 /* 16 GiB */);

// The file a path names once its symbolic links are followed (the path itself when it is no
// link or nothing exists there), so that a write through a link replaces the link's target
// rather than the link. A name with a NUL character is refused (refuse_nul_in_name).
std::string resolve_links(const std::string& path);

// Refuses (StataError) a file name with a NUL character in it: the system would end the name
// there and write another file. Every writer makes this check, the session log too.
void refuse_nul_in_name(std::string_view path);

// Opens a file for appending, creating it when absent, through the checks every writer makes:
// no NUL in the name, and only a regular file (a pipe, a device or a socket is refused as
// "NAME is not a regular file" without being waited on). Returns the open descriptor.
int open_for_appending(const std::string& path);

// A temporary file beside the target. Write to path() (or through write()), then commit()
// to rename it over the target; a file that is never committed is removed. A target that is a
// symbolic link is followed: the file it points to is the one replaced.
class AtomicFile {
  public:
    explicit AtomicFile(const std::string& target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    const std::string& path() const { return temp_; }
    const std::string& target() const { return target_; }
    // Appends bytes to the temporary file (kept open from construction), through a buffer.
    void write(std::string_view bytes);
    // Closes the descriptor so that another writer can open path() by name.
    void close();
    // Flushes, closes and renames the temporary file over the target.
    void commit();
    // Flushes and renames the temporary file over the target, and hands its descriptor, still
    // open for writing at the file's end, to the caller, who closes it.
    int commit_keeping_open();

  private:
    void flush();

    std::string target_;
    std::string temp_;
    std::string buffer_;
    int fd_ = -1;
    bool committed_ = false;
};

// Writes text to path through an AtomicFile.
void write_file_atomically(const std::string& path, std::string_view bytes);

}  // namespace quobel::io
