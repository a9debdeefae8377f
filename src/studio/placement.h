#pragma once
// Where the application's bundle runs from, and moving it off a disk image: the file-system work
// behind the offer to install into Applications. Only macOS has bundles and disk images; on any
// other system the program never runs from inside "Quobel.app", so running_bundle gives none and
// nothing here is reached at start-up. Shows and asks nothing.

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"

namespace quobel::studio::placement {

inline constexpr const char* APP_NAME = "Quobel.app";
inline constexpr const char* SYSTEM_APPLICATIONS = "/Applications";
inline constexpr const char* STAGING_NAME = ".Quobel.app.installing";

// A failed install or relaunch; what() is one line for the user.
class PlacementError : public Error {
  public:
    using Error::Error;
    const char* type_name() const noexcept override { return "PlacementError"; }
};

// The nearest enclosing folder whose name ends in ".app", after making `path` absolute and
// normalising it as text (no link is resolved); none when there is none.
std::optional<std::string> bundle_of(const std::string& path);
// The "Quobel.app" bundle holding the first of `starting_points` that lies in one, or none.
std::optional<std::string> bundle_among(const std::vector<std::string>& starting_points);
// The bundle this process runs from: the program's code file, then the running executable.
std::optional<std::string> running_bundle();

// "/Volumes/<name>" for a bundle on a mounted volume, "" for an App Translocation mirror,
// none otherwise.
std::optional<std::string> disk_image_volume(const std::optional<std::string>& bundle);
bool on_disk_image(const std::optional<std::string>& bundle);

// The bundle's CFBundleShortVersionString as a version key (each piece's digits joined), or
// none when Contents/Info.plist cannot be read as an XML or binary property list.
std::optional<std::vector<std::string>> version_of(const std::string& bundle);

// The user's home folder: HOME, or the account's entry when HOME is not set.
std::string home_folder();
// `system` when this user may write to it, else the user's own Applications folder.
std::string install_folder(const std::string& system = SYSTEM_APPLICATIONS);

// "open-installed" when a copy at `installed` is at least as new as `running`, else "install".
std::string decide(const std::string& running, const std::string& installed);

// The name an old copy gets in the Trash: "Quobel (replaced YYYY-MM-DD HHMMSS).app", local time.
std::string replaced_name(std::time_t when);

// Copies `running` into `folder` as Quobel.app through a staging copy made by `ditto`, moving an
// old copy to the user's Trash first; the installed path. `now` gives the time for the Trash
// name. Throws PlacementError; when the final rename fails, the old copy is put back first.
std::string install(
    const std::string& running, const std::string& folder,
    const std::function<std::time_t()>& now = [] { return std::time(nullptr); });

// Starts `bundle` with `open`, and for a non-empty `volume` a detached shell that detaches the
// volume 3 seconds later. Throws PlacementError when a program cannot be started.
void relaunch(const std::string& bundle, const std::optional<std::string>& volume);

}  // namespace quobel::studio::placement
