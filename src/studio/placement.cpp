/*
 * Finds the application bundle a process runs from, tells whether it lies on a mounted volume, and
 * copies it into an applications folder. Candidate paths pass from running_bundle through
 * bundle_among to bundle_of, and the bundle found decides the volume. An install builds a complete
 * staging copy before it touches the old one, so a failed copy leaves the old application where it
 * was. Programs are started through one helper, and no state is kept between calls.
 */
#include "studio/placement.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <plist/plist.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "studio/notices.h"

extern char** environ;

namespace quobel::studio::placement {

namespace fs = std::filesystem;

namespace {

bool ends_with(const std::string& text, const std::string& tail) {
    // The size test comes first because the subtraction is unsigned: for "/A" and ".app", 2 - 4
    // would wrap to a huge position and compare would throw.
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string normalised_absolute(const std::string& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(fs::path(path), error);
    if (error) absolute = fs::path(path);
    std::string text = absolute.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

std::string parent_of(const std::string& path) {
    return fs::path(path).parent_path().string();
}

std::string reason(int error) {
    return std::strerror(error);
}

// Starts `program` (looked up on the search path unless it holds a "/") with `args`; its pid.
pid_t start(const std::string& program, const std::vector<std::string>& args, bool detached,
            bool quiet) {
    std::vector<char*> argv;
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    // Pointers are taken only once `all` is complete, since a growing vector may move its strings.
    // `all` must also outlive the spawn call below.
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A session of its own keeps the child apart from this process's terminal and process group.
    if (detached) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, so the result, not errno, goes to reason().
    const int failed =
        posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    // Both objects are released before the check, so the throw leaks neither.
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) throw PlacementError("could not start " + program + ": " + reason(failed));
    return pid;
}

// A rename, or a copy and a delete where the two places lie on different volumes.
void move(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::rename(from, to, error);
    if (!error) return;
    // Only a cross-volume failure is answered with a copy; any other error, such as a denied
    // permission, is thrown.
    if (error != std::errc::cross_device_link)
        throw fs::filesystem_error("rename", from, to, error);
    // Links are copied as links, not followed, so the bundle keeps its structure. A failed copy
    // throws here, before the source is deleted.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    fs::remove_all(from);
}

}  // namespace

std::optional<std::string> bundle_of(const std::string& path) {
    std::string current = normalised_absolute(path);
    // Climbs one folder at a time. The root is its own parent and a relative path shrinks to
    // nothing, so either ends the loop. From "/X/A.app/B.app/run" the result is "/X/A.app/B.app",
    // the innermost match.
    while (!current.empty() && current != parent_of(current)) {
        if (ends_with(current, ".app")) return current;
        current = parent_of(current);
    }
    return std::nullopt;
}

std::optional<std::string> bundle_among(const std::vector<std::string>& starting_points) {
    for (const std::string& point : starting_points) {
        const std::optional<std::string> found = bundle_of(point);
        // A point inside some other bundle is passed over and the next one is tried.
        if (found && fs::path(*found).filename() == APP_NAME) return found;
    }
    return std::nullopt;
}

std::optional<std::string> running_bundle() {
    std::vector<std::string> points;
    Dl_info info{};
    // Asks the loader which file holds this very function, which differs from the executable when
    // the code sits in a shared library.
    if (dladdr(reinterpret_cast<void*>(&running_bundle), &info) && info.dli_fname)
        points.emplace_back(info.dli_fname);
    std::error_code error;
    // Where /proc does not exist the read fails and this point is simply left out.
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (!error) points.push_back(executable.string());
    return bundle_among(points);
}

std::optional<std::string> disk_image_volume(const std::optional<std::string>& bundle) {
    if (!bundle) return std::nullopt;
    std::vector<std::string> pieces;
    size_t start = 0;
    // Splits at each slash, keeping the empty piece before the first: "/Volumes/Disk/Quobel.app"
    // gives "", "Volumes", "Disk" and "Quobel.app", and the first three are joined again as
    // "/Volumes/Disk".
    while (true) {
        const size_t slash = bundle->find('/', start);
        pieces.push_back(
            bundle->substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    if (pieces.size() > 2 && pieces[1] == "Volumes")
        return pieces[0] + "/" + pieces[1] + "/" + pieces[2];
    // The empty string means a disk image whose volume is not known: on_disk_image still says yes,
    // while relaunch has nothing to detach.
    if (bundle->find("/AppTranslocation/") != std::string::npos) return std::string();
    return std::nullopt;
}

bool on_disk_image(const std::optional<std::string>& bundle) {
    return disk_image_volume(bundle).has_value();
}

std::optional<std::vector<std::string>> version_of(const std::string& bundle) {
    std::ifstream file(fs::path(bundle) / "Contents" / "Info.plist", std::ios::binary);
    if (!file) return std::nullopt;
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    // The parser takes a 32-bit length, so a larger file is refused rather than cut short by the
    // cast below.
    if (file.bad() || bytes.empty() || bytes.size() > UINT32_MAX) return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root) return std::nullopt;
    // Frees the whole tree on every return. Items fetched from the dictionary belong to it and
    // must not be freed on their own.
    std::unique_ptr<void, void (*)(plist_t)> owned(root, plist_free);
    if (plist_get_node_type(root) != PLIST_DICT) return std::nullopt;
    std::string text;
    if (plist_t value = plist_dict_get_item(root, "CFBundleShortVersionString")) {
        switch (plist_get_node_type(value)) {
            case PLIST_STRING: {
                char* chars = nullptr;
                // The library hands out a copy of the string, which the caller has to free.
                plist_get_string_val(value, &chars);
                if (chars) text = chars;
                std::free(chars);
                break;
            }
            case PLIST_UINT: {
                uint64_t number = 0;
                plist_get_uint_val(value, &number);
                text = std::to_string(number);
                break;
            }
            case PLIST_REAL: {
                double number = 0;
                plist_get_real_val(value, &number);
                text = std::to_string(number);
                break;
            }
            default:
                break;
        }
    }
    // A missing key or an unhandled node type arrives here as empty text, not as an early none.
    return version_tuple(text);
}

std::string home_folder() {
    if (const char* home = std::getenv("HOME")) return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/";
}

std::string install_folder(const std::string& system) {
    // A system folder that does not exist fails this test too. The fallback folder is only named
    // here; install creates it.
    if (access(system.c_str(), W_OK) == 0) return system;
    return (fs::path(home_folder()) / "Applications").string();
}

std::string decide(const std::string& running, const std::string& installed) {
    std::error_code error;
    if (!fs::is_directory(installed, error)) return "install";
    const auto have = version_of(installed);
    const auto running_version = version_of(running);
    // Equal versions open the installed copy. If either version is unknown, the answer is
    // "install".
    if (have && running_version && compare_versions(*have, *running_version) >= 0)
        return "open-installed";
    return "install";
}

std::string replaced_name(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    // The stamp takes 17 characters and a terminator for a four-digit year.
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H%M%S", &local);
    return std::string("Quobel (replaced ") + stamp + ").app";
}

std::string install(const std::string& running, const std::string& folder,
                    const std::function<std::time_t()>& now) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) throw PlacementError("could not create " + folder + ": " + error.message());
    const fs::path target = fs::path(folder) / APP_NAME;
    // Staging sits in the same folder as the target, so the last step is a plain rename and a
    // half-copied bundle never bears the final name.
    const fs::path staging = fs::path(folder) / STAGING_NAME;
    // Clears what an interrupted install left behind, because ditto merges into an existing folder
    // and would mix old files with new.
    fs::remove_all(staging, error);

    const pid_t ditto = start("ditto", {running, staging.string()}, false, false);
    int status = 0;
    // A signal may interrupt the wait, which is then taken up again.
    while (waitpid(ditto, &status, 0) < 0 && errno == EINTR) {
    }
    // Death by a signal is reported the way shells do it: signal 9 gives 128 + 9 = 137.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (code != 0)
        throw PlacementError("ditto " + running + " " + staging.string() +
                             " ended with exit status " + std::to_string(code));

    std::optional<fs::path> trashed;
    // The old copy has to leave first, as a rename cannot replace a folder that has contents. It
    // is moved only after ditto has succeeded.
    if (fs::exists(target, error)) {
        const fs::path trash = fs::path(home_folder()) / ".Trash";
        const fs::path place = trash / replaced_name(now());
        try {
            fs::create_directories(trash);
            move(target, place);
        } catch (const fs::filesystem_error& failure) {
            throw PlacementError("could not move the old copy to the Trash: " +
                                 failure.code().message());
        }
        trashed = place;
    }
    fs::rename(staging, target, error);
    if (error) {
        // Never leave no application: the old copy goes back before the error is raised.
        if (trashed) {
            // A failure to put the old copy back is swallowed, so the caller hears of the rename
            // error that came first.
            try {
                move(*trashed, target);
            } catch (const fs::filesystem_error&) {
            }
        }
        throw PlacementError("could not put the new copy in place: " + error.message());
    }
    return target.string();
}

void relaunch(const std::string& bundle, const std::optional<std::string>& volume) {
    start("open", {bundle}, false, false);
    // "eject" becomes the shell's $0 and the volume its $1, so spaces or quotes in a volume name
    // are not parsed as script. hdiutil refuses a volume still in use, hence the wait; the
    // separate session lets the shell outlast this process.
    if (volume && !volume->empty())
        start("/bin/sh", {"-c", "sleep 3; hdiutil detach \"$1\" -quiet", "eject", *volume}, true,
              true);
}

}  // namespace quobel::studio::placement
