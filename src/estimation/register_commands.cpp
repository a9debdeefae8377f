#include "estimation/register_commands.h"

#include "session/registry.h"

namespace quobel::estimation {

const std::set<std::string> TABSTAT_STATISTICS = {"n",   "count", "mean",   "sd", "min",
                                                  "max", "sum",   "median", "p50"};

void register_commands(Registry& registry) {
    // Each handler takes the place of its placeholder as it is built, in the order of the
    // command table; until then the placeholder answers "<name> is not supported yet".
    (void)registry;
}

}  // namespace quobel::estimation
