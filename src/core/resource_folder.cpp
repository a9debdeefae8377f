#include "core/resource_folder.h"

#include <cstdlib>
#include <filesystem>

namespace quobel {

std::string resource_folder(std::string_view name) {
    namespace fs = std::filesystem;
    if (const char* root = std::getenv("QUOBEL_RESOURCE_ROOT"); root && *root)
        return fs::absolute(fs::path(root) / "quobel" / name).string();
    return (fs::absolute(fs::path(QUOBEL_SOURCE_DIR)) / "resources" / name).string();
}

}  // namespace quobel
