#pragma once
// The application's resource folders (datasets, recipes, manual, vendor). In order: under the
// resource root named by QUOBEL_RESOURCE_ROOT when it is set, under the installed package's
// resource root when the program runs from a package, else the folder of that name in the
// source tree's resources/. Each resource root holds its folders in "quobel/<name>".

#include <optional>
#include <string>
#include <string_view>

namespace quobel {

// The file in a package's resource root that holds the build stamp; its presence marks the
// root as a package's.
inline constexpr const char* STAMP_FILE = "build-stamp";

// The package's resource root for a program at `executable`: "share/quobel" in the folder above
// the program's own, when the stamp file is there; none otherwise.
std::optional<std::string> package_root_for(const std::string& executable);
// The resource root of the package this program runs from, or none (an ordinary build).
// Worked out once.
const std::optional<std::string>& package_root();

// The stamp a package's resource root holds: the stamp file's first line, or none when there
// is no such file or it is empty.
std::optional<std::string> stamp_in(const std::string& root);

// The folder's absolute path, worked out afresh at every call.
std::string resource_folder(std::string_view name);

// Whether the file at `path` (which need not exist) lies in one of the resource folders, its
// folder's symbolic links followed: the program's own files, which commands never write.
bool in_resource_folders(const std::string& path);
// StataError "PATH is among the program's own files, which are read-only; save it under a name
// of your own" for such a path; the commands that write files call it before writing.
void refuse_writing_resources(const std::string& path);

}  // namespace quobel
