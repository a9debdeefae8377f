#include "equivalents/r_builders.h"

namespace quobel::equivalents {

namespace {

// The builder of a command whose R is not written yet: nothing to show, so the block is the
// "no R form ... yet" line, as for a command without a builder.
std::vector<std::string> not_written_yet(const Command&, const Session&) {
    return {};
}

}  // namespace

void register_builders(Builders& registry) {
    const std::vector<std::string> dplyr = {"dplyr"};
    const std::vector<std::string> mass = {"MASS"};
    const std::vector<std::string> survey = {"survey"};
    const std::vector<std::string> survival = {"survival"};

    register_file_builders(registry);
    register_variable_builders(registry);
    register_collapse_builders(registry);
    register_combine_builders(registry);
    registry.add({"summarize"}, not_written_yet, dplyr);
    registry.add({"tabulate"}, not_written_yet, dplyr);
    registry.add({"tabstat"}, not_written_yet, dplyr);
    registry.add({"correlate"}, not_written_yet);
    registry.add({"pwcorr"}, not_written_yet);
    registry.add({"ttest"}, not_written_yet);
    registry.add({"regress"}, not_written_yet);
    registry.add({"logit", "probit", "poisson"}, not_written_yet);
    registry.add({"nbreg"}, not_written_yet, mass);
    registry.add({"ologit", "oprobit"}, not_written_yet, mass);
    registry.add({"mlogit"}, not_written_yet, {"nnet"});
    registry.add({"svyset"}, r_svyset, survey);
    registry.add({"svy_mean"}, r_svy_mean, survey);
    registry.add({"svy_total"}, r_svy_total, survey);
    registry.add({"svy_proportion"}, r_svy_proportion, survey);
    registry.add({"svy_regress"}, r_svy_regress, survey);
    registry.add({"stset"}, r_stset, survival);
    registry.add({"sts"}, r_sts, survival);
    registry.add({"tsdecomp"}, r_tsdecomp);
    registry.add({"stcox"}, r_stcox, survival);
    registry.add({"svy_tabulate"}, r_svy_tabulate, survey);
    registry.add({"svy_ratio"}, r_svy_ratio, survey);
}

}  // namespace quobel::equivalents
