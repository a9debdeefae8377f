#include "estimation/register_commands.h"

#include "estimation/correlate.h"
#include "estimation/summarize.h"
#include "estimation/tabstat.h"
#include "estimation/tabulate.h"
#include "estimation/ttest.h"
#include "session/registry.h"

namespace quobel::estimation {

const std::set<std::string> TABSTAT_STATISTICS = {"n",   "count", "mean",   "sd", "min",
                                                  "max", "sum",   "median", "p50"};

void register_commands(Registry& registry) {
    // Each handler takes the place of its placeholder as it is built, in the order of the
    // command table; until then the placeholder answers "<name> is not supported yet".
    registry.register_command("summarize", do_summarize, 2);
    registry.register_command("tabstat", do_tabstat, 7);
    registry.register_command("tabulate", do_tabulate, 3);
    registry.register_command("correlate", do_correlate, 3);
    registry.register_command("pwcorr", do_pwcorr, 6);
    registry.register_command("ttest", do_ttest, 5);
}

}  // namespace quobel::estimation
