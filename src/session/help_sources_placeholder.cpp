// Stand-ins for the help sources whose subsystems are not built yet: the manual knows no
// topic. Each subsystem deletes its stand-in here when it lands.
#include "help/manual_pages.h"

namespace quobel {

std::optional<std::string> help::page_for(std::string_view) {
    return std::nullopt;
}

bool help::exists(const std::optional<std::string>&) noexcept {
    return false;
}

}  // namespace quobel
