// Stand-ins for the help sources whose subsystems are not built yet: the chart help knows no
// topic. Each subsystem deletes its stand-in here when it lands.
#include "charts/chart_help.h"

namespace quobel {

std::optional<std::string> charts::help_text(std::string_view) {
    return std::nullopt;
}

}  // namespace quobel
