#pragma once
// The application's resource folders (datasets, recipes, manual, vendor): under the packaged
// application's resource root when one is set (QUOBEL_RESOURCE_ROOT + "/quobel/<name>"), else
// the folder of that name in the source tree's resources/.

#include <string>
#include <string_view>

namespace quobel {

// The folder's absolute path, worked out afresh at every call.
std::string resource_folder(std::string_view name);

}  // namespace quobel
