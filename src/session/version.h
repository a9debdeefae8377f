#pragma once
// The program's release number and build stamp, as shown in the studio and in fault reports.

#include <optional>
#include <string>
#include <string_view>

namespace quobel {

// The release number (the project version set in CMakeLists.txt).
inline constexpr std::string_view VERSION = QUOBEL_VERSION;

// The stamp the packaging step left in the package this program runs from: the build date
// (YYYY-MM-DD), a blank and the abbreviated commit; "source" for a build from the source tree.
std::string build_stamp();
// VERSION, " (", the build stamp, ")".
std::string full_version();

// The stamp for a raw stamp as the build wrote it: absent or empty gives "source".
std::string stamp_or_source(std::optional<std::string_view> raw);

}  // namespace quobel
