/*
 * Answers the commands that show or change the process's working directory and list files. Each
 * one returns the text to show, and a folder that cannot be entered raises a StataError. A listing
 * turns its argument into a glob pattern, collects the matching paths, orders them with folders
 * first, and looks each one up again for its size and time. Nothing is cached between commands, so
 * the file system is asked afresh each time.
 */
#include "data/files/workdir.h"

#include "data/files/file_paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include <fmt/format.h>
#include <glob.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/errors.h"
#include "lang/command.h"
#include "lang/scanning.h"
#include "output/text_table.h"
#include "text/pystring.h"

namespace quobel::data {

namespace {

// current_path throws a filesystem_error when the directory cannot be determined, for instance
// because it has been deleted.
std::string working_directory() {
    return std::filesystem::current_path().string();
}

// stat follows symbolic links, so a link to a folder counts as a folder. A path that does not
// exist or cannot be examined gives false, as does an empty one.
bool is_directory(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The final component of a path, as os.path.basename gives it.
std::string base_name(const std::string& path) {
    // A path that ends in a slash gives an empty name: "data/" has nothing after its last slash.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The paths a shell-style pattern matches within its directory levels, in code-point order.
// Names beginning with "." match only a pattern part that begins with "."; a backslash is an
// ordinary character. A folder that cannot be read contributes nothing. The "." and ".."
// entries that glob(3) gives for a pattern such as ".*" are not directory entries of their own
// and are left out, as a directory scan leaves them out.
std::vector<std::string> matching_paths(const std::string& pattern) {
    // Zeroed so that globfree has a defined structure to work on even when glob matches nothing or
    // fails.
    glob_t found{};
    std::vector<std::string> paths;
    if (::glob(pattern.c_str(), GLOB_NOESCAPE, nullptr, &found) == 0)
        for (size_t i = 0; i < found.gl_pathc; ++i) {
            const std::string path = found.gl_pathv[i];
            const std::string name = base_name(path);
            if (name == "." || name == "..") continue;
            paths.push_back(path);
        }
    ::globfree(&found);
    // glob orders names by the locale's collation. Comparing bytes instead gives code-point order
    // for UTF-8 names, the same on each machine.
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::string local_minute(time_t seconds) {
    std::tm parts{};
    ::localtime_r(&seconds, &parts);
    char text[32];
    // A minute such as "2024-05-01 09:30" takes 16 characters, well within the buffer. strftime
    // returns the length written, which sets the length of the result.
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
    return std::string(text, length);
}

}  // namespace

std::string human_size(uint64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes);
    const double size = static_cast<double>(bytes);
    const std::pair<double, const char*> steps[] = {
        {1024.0, "k"}, {1048576.0, "M"}, {1073741824.0, "G"}};
    // Each step serves sizes below 1024 times itself: 1536 is under 1048576 and becomes 1.5k,
    // while 1048576 is not and becomes 1.0M. Sizes from 1024 G on pass all three steps and are
    // written in T, which has no upper limit.
    for (const auto& [step, letter] : steps)
        if (size < step * 1024) return fmt::format("{:.1f}{}", size / step, letter);
    return fmt::format("{:.1f}T", size / 1099511627776.0);
}

std::string expand_user(const std::string& path) {
    return expand_home(path);
}

std::string do_pwd(Session&, const Command&) {
    return working_directory();
}

std::string do_cd(Session&, const Command& command) {
    std::string where = strip_quotes(command.body);
    // Without an argument nothing changes and the current directory is shown; it does not go to
    // the home directory.
    if (where.empty()) return working_directory();
    where = expand_user(where);
    if (!is_directory(where)) throw StataError(where + " is not a directory");
    // An existing folder can still refuse entry, for example for lack of search permission, so the
    // call's own error is reported as well.
    if (::chdir(where.c_str()) != 0)
        throw StataError("cannot change to " + where + ": " + std::strerror(errno));
    return working_directory();
}

std::string do_dir(Session&, const Command& command) {
    std::string pattern = strip_quotes(command.body);
    if (pattern.empty()) pattern = "*";
    const std::string expanded = expand_user(pattern);
    if (is_directory(expanded)) pattern = expanded.back() == '/' ? expanded + "*" : expanded + "/*";

    std::vector<std::string> paths = matching_paths(pattern);
    if (paths.empty()) return "(no files matching " + pattern + ")";

    struct Entry {
        std::string path;
        std::string sort_name;
        bool directory;
    };
    std::vector<Entry> entries;
    entries.reserve(paths.size());
    for (std::string& path : paths) {
        // Asked before the path is moved into its entry; the sort name is then taken from the
        // entry, since `path` no longer holds the text.
        const bool directory = is_directory(path);
        entries.push_back({std::move(path), "", directory});
        entries.back().sort_name = text::py_lower(base_name(entries.back().path));
    }
    // Folders come first, then names without regard to case. Names that differ in case alone tie,
    // and the stable sort keeps them in the order of matching_paths, so README stays before
    // readme.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.directory != b.directory) return a.directory;
        return a.sort_name < b.sort_name;
    });

    std::string out;
    for (const Entry& entry : entries) {
        struct stat status {};
        // An entry that cannot be looked up, such as a link whose target is gone, gets no line.
        if (::stat(entry.path.c_str(), &status) != 0) continue;
        const std::string size =
            S_ISDIR(status.st_mode) ? "<dir>" : human_size(static_cast<uint64_t>(status.st_size));
        if (!out.empty()) out += "\n";
        out += output::right_align(size, 8) + "  " + local_minute(status.st_mtime) + "  " +
               base_name(entry.path);
    }
    return out;
}

std::string do_ls(Session& session, const Command& command) {
    return do_dir(session, command);
}

}  // namespace quobel::data
