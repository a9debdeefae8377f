#pragma once
// The registration of every R builder, in the order their commands are listed: file and
// inspection commands, variable commands, collapse and contract, combining commands,
// descriptive statistics, models, survey, survival and time series.

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "equivalents/r_block.h"

namespace quobel::equivalents {

void register_builders(Builders& registry);

// Each family's registrations, in the order register_builders makes them.
void register_file_builders(Builders& registry);
void register_variable_builders(Builders& registry);
void register_collapse_builders(Builders& registry);
void register_combine_builders(Builders& registry);
void register_descriptive_builders(Builders& registry);
void register_model_builders(Builders& registry);
void register_value_builders(Builders& registry);

// The builders themselves, callable by name.
std::vector<std::string> r_use(const Command& command, const Session& session);
std::vector<std::string> r_save(const Command& command, const Session& session);
std::vector<std::string> r_sysuse(const Command& command, const Session& session);
std::vector<std::string> r_clear(const Command& command, const Session& session);
std::vector<std::string> r_describe(const Command& command, const Session& session);
std::vector<std::string> r_count(const Command& command, const Session& session);
std::vector<std::string> r_list(const Command& command, const Session& session);
std::vector<std::string> r_codebook(const Command& command, const Session& session);
std::vector<std::string> r_generate(const Command& command, const Session& session);
std::vector<std::string> r_replace(const Command& command, const Session& session);
std::vector<std::string> r_rename(const Command& command, const Session& session);
std::vector<std::string> r_drop(const Command& command, const Session& session);
std::vector<std::string> r_keep(const Command& command, const Session& session);
std::vector<std::string> r_sort(const Command& command, const Session& session);
std::vector<std::string> r_gsort(const Command& command, const Session& session);
std::vector<std::string> r_egen(const Command& command, const Session& session);
std::vector<std::string> r_encode(const Command& command, const Session& session);
std::vector<std::string> r_decode(const Command& command, const Session& session);
std::vector<std::string> r_destring(const Command& command, const Session& session);
std::vector<std::string> r_tostring(const Command& command, const Session& session);
std::vector<std::string> r_recode(const Command& command, const Session& session);
std::vector<std::string> r_order(const Command& command, const Session& session);
std::vector<std::string> r_preserve(const Command& command, const Session& session);
std::vector<std::string> r_restore(const Command& command, const Session& session);
std::vector<std::string> r_collapse(const Command& command, const Session& session);
std::vector<std::string> r_contract(const Command& command, const Session& session);
std::vector<std::string> r_merge(const Command& command, const Session& session);
std::vector<std::string> r_append(const Command& command, const Session& session);
std::vector<std::string> r_reshape(const Command& command, const Session& session);
std::vector<std::string> r_cross(const Command& command, const Session& session);
std::vector<std::string> r_joinby(const Command& command, const Session& session);
std::vector<std::string> r_summarize(const Command& command, const Session& session);
std::vector<std::string> r_tabulate(const Command& command, const Session& session);
std::vector<std::string> r_tabstat(const Command& command, const Session& session);
std::vector<std::string> r_correlate(const Command& command, const Session& session);
std::vector<std::string> r_pwcorr(const Command& command, const Session& session);
std::vector<std::string> r_ttest(const Command& command, const Session& session);
std::vector<std::string> r_regress(const Command& command, const Session& session);
std::vector<std::string> r_glm(const Command& command, const Session& session);
std::vector<std::string> r_nbreg(const Command& command, const Session& session);
std::vector<std::string> r_ordered(const Command& command, const Session& session);
std::vector<std::string> r_mlogit(const Command& command, const Session& session);

// Survey: svyset makes `design`; the svy: forms read it. svy_call is the shared body of
// svy: mean and svy: total, for the R function named.
std::vector<std::string> r_svyset(const Command& command, const Session& session);
std::vector<std::string> svy_call(const Command& command, const Session& session,
                                  const std::string& r_function);
std::vector<std::string> r_svy_mean(const Command& command, const Session& session);
std::vector<std::string> r_svy_total(const Command& command, const Session& session);
std::vector<std::string> r_svy_proportion(const Command& command, const Session& session);
std::vector<std::string> r_svy_regress(const Command& command, const Session& session);
std::vector<std::string> r_svy_tabulate(const Command& command, const Session& session);
std::vector<std::string> r_svy_ratio(const Command& command, const Session& session);

// Refuses (NoRForm) a model term that names no column of the dataset as typed: R reads no
// abbreviation. The terms are factor-variable words ("i.a#c.b"); nothing is checked without data.
void check_term_columns(const std::vector<std::string>& words, const Session& session);

// Survival and time series. r_surv is the survival object of the session's stset settings.
std::string r_surv(const Session& session);
std::vector<std::string> r_stset(const Command& command, const Session& session);
std::vector<std::string> r_sts(const Command& command, const Session& session);
std::vector<std::string> r_stcox(const Command& command, const Session& session);
std::vector<std::string> r_tsdecomp(const Command& command, const Session& session);
std::vector<std::string> r_tssmooth(const Command& command, const Session& session);
std::vector<std::string> r_tsset(const Command& command, const Session& session);

// The name and the expression text of a `name = expression` body (a storage type before the
// name falls away). NoRForm "no = in the command".
std::pair<std::string, std::string> assignment(const Command& command);

// egen functions written as one R summary function (count has a rule of its own).
extern const std::map<std::string, std::string, std::less<>> EGEN_STATISTICS;
// collapse statistics that have an R form (count has a rule of its own).
extern const std::map<std::string, std::string, std::less<>> COLLAPSE_STATISTICS;

// tabstat statistics that have an R form, in lower case.
extern const std::vector<std::string> TABSTAT_R_STATISTICS;
// Model command -> the family argument of its glm(), in the order the keys are tried.
extern const std::vector<std::pair<std::string, std::string>> GLM_FAMILIES;
// The key of GLM_FAMILIES for the command word: the word itself, or the first key that begins
// with it; NoRForm "no R family for <word>" when none does.
std::string resolve_glm(const Command& command);

// One "(statistic) names" group of a collapse body.
struct StatisticPair {
    std::string statistic;  // lower case, blanks removed
    std::vector<std::string> names;
    bool operator==(const StatisticPair&) const = default;
};
// The groups of the body before its first comma, in order; words before the first "(" belong
// to none. A "(" without a ")" after it is an ordinary failure (std::invalid_argument).
std::vector<StatisticPair> statistic_pairs(std::string_view body);

}  // namespace quobel::equivalents
