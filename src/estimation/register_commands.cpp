/*
 * Connects the words of the statistical commands to the functions that run them and defines the
 * set of statistic words for tabstat. The registry is filled by one call, and the handlers
 * themselves run later, when a command is carried out.
 */
#include "estimation/register_commands.h"

#include "estimation/correlate.h"
#include "estimation/likelihood/likelihood_models.h"
#include "estimation/likelihood/mlogit.h"
#include "estimation/likelihood/ordered_models.h"
#include "estimation/mean.h"
#include "estimation/regress.h"
#include "estimation/summarize.h"
#include "estimation/svy_regress.h"
#include "estimation/tabstat.h"
#include "estimation/tabulate.h"
#include "estimation/ttest.h"
#include "session/registry.h"

namespace quobel::estimation {

// The extern declaration in the header gives this const set external linkage; without that include
// it would be private to this file and users elsewhere would not link. It is built during static
// initialisation, so other static initialisers must not rely on it.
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
    registry.register_command("logit", do_logit, 5);
    registry.register_command("probit", do_probit, 6);
    registry.register_command("poisson", do_poisson, 7);
    registry.register_command("nbreg", do_nbreg, 5);
    registry.register_command("ologit", do_ologit, 6);
    registry.register_command("oprobit", do_oprobit, 7);
    registry.register_command("mlogit", do_mlogit, 6);
    registry.register_command("ttest", do_ttest, 5);
    registry.register_command("mean", do_mean, 4);
    registry.register_command("total", do_total, 5);
    registry.register_command("proportion", do_proportion, 4);
    // The svy: forms are registered under names joined by an underscore, and they leave the third
    // argument at its default.
    registry.register_command("svy_mean", do_svy_mean);
    registry.register_command("svy_total", do_svy_total);
    registry.register_command("svy_proportion", do_svy_proportion);
    registry.register_command("svy_ratio", do_svy_ratio);
    registry.register_command("regress", do_regress, 3);
    registry.register_command("svy_regress", do_svy_regress);
}

}  // namespace quobel::estimation
