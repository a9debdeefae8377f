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
    registry.add({"svyset"}, not_written_yet, survey);
    registry.add({"svy_mean"}, not_written_yet, survey);
    registry.add({"svy_total"}, not_written_yet, survey);
    registry.add({"svy_proportion"}, not_written_yet, survey);
    registry.add({"svy_regress"}, not_written_yet, survey);
    registry.add({"stset"}, not_written_yet, survival);
    registry.add({"sts"}, not_written_yet, survival);
    registry.add({"tsdecomp"}, not_written_yet);
    registry.add({"stcox"}, not_written_yet, survival);
    registry.add({"svy_tabulate"}, not_written_yet, survey);
    registry.add({"svy_ratio"}, not_written_yet, survey);
}

}  // namespace quobel::equivalents
