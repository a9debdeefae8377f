/*
 * Fills one registry with the builders, first family by family, then the survey, survival and
 * time-series commands one at a time. The order of the calls is the order Builders::names()
 * reports, and a name added twice keeps only the later entry.
 */
#include "equivalents/r_builders.h"

namespace quobel::equivalents {

void register_builders(Builders& registry) {
    const std::vector<std::string> survey = {"survey"};
    const std::vector<std::string> survival = {"survival"};

    register_file_builders(registry);
    register_variable_builders(registry);
    register_value_builders(registry);
    register_collapse_builders(registry);
    register_combine_builders(registry);
    register_descriptive_builders(registry);
    register_model_builders(registry);
    registry.add({"svyset"}, r_svyset, survey);
    registry.add({"svy_mean"}, r_svy_mean, survey);
    registry.add({"svy_total"}, r_svy_total, survey);
    registry.add({"svy_proportion"}, r_svy_proportion, survey);
    registry.add({"svy_regress"}, r_svy_regress, survey);
    registry.add({"stset"}, r_stset, survival);
    registry.add({"sts"}, r_sts, survival);
    // Added without a package list, so this entry asks for no library() line.
    registry.add({"tsdecomp"}, r_tsdecomp);
    registry.add({"tssmooth"}, r_tssmooth, {"dplyr"});
    registry.add({"tsset"}, r_tsset);
    registry.add({"stcox"}, r_stcox, survival);
    registry.add({"svy_tabulate"}, r_svy_tabulate, survey);
    registry.add({"svy_ratio"}, r_svy_ratio, survey);
}

}  // namespace quobel::equivalents
