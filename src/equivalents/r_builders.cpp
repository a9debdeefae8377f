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
    const std::vector<std::string> haven = {"haven"};
    const std::vector<std::string> dplyr_haven = {"dplyr", "haven"};
    const std::vector<std::string> mass = {"MASS"};
    const std::vector<std::string> survey = {"survey"};
    const std::vector<std::string> survival = {"survival"};

    registry.add({"use"}, not_written_yet, haven);
    registry.add({"save"}, not_written_yet, haven);
    registry.add({"sysuse"}, not_written_yet, haven);
    registry.add({"clear"}, not_written_yet);
    registry.add({"describe"}, not_written_yet, dplyr);
    registry.add({"count"}, not_written_yet, dplyr);
    registry.add({"list"}, not_written_yet, dplyr);
    registry.add({"codebook"}, not_written_yet, dplyr);
    registry.add({"generate"}, not_written_yet, dplyr);
    registry.add({"replace"}, not_written_yet, dplyr);
    registry.add({"rename"}, not_written_yet, dplyr);
    registry.add({"drop"}, not_written_yet, dplyr);
    registry.add({"keep"}, not_written_yet, dplyr);
    registry.add({"sort"}, not_written_yet, dplyr);
    registry.add({"gsort"}, not_written_yet, dplyr);
    registry.add({"egen"}, not_written_yet, dplyr);
    registry.add({"collapse"}, not_written_yet, dplyr);
    registry.add({"contract"}, not_written_yet, dplyr);
    registry.add({"merge"}, not_written_yet, dplyr_haven);
    registry.add({"append"}, not_written_yet, dplyr_haven);
    registry.add({"reshape"}, not_written_yet, {"tidyr"});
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
