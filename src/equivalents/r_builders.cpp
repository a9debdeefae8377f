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
    register_descriptive_builders(registry);
    register_model_builders(registry);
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
