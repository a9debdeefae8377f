/*
 * Keeps one sample command line for each command key in a fixed, read-only map that callers share.
 * A key is usually the command word, while the svy forms join prefix and subcommand with an
 * underscore, as svy_mean does for `svy: mean mpce, over(sector)`. The lines are plain text that
 * nothing here parses or runs. Some lean on others: destring reads the hhsize_text that the
 * tostring line makes, and the sts and stcox lines need the declaration made by stset. The map
 * iterates in key order, which puts stcox and sts before stset, so walking it is not a usable
 * running order.
 */
#include "equivalents/r_block.h"

namespace quobel::equivalents {

// The map is built on the first call and the language makes that initialisation thread-safe.
// std::less<> allows find() with a string_view without building a std::string. The map is const,
// so operator[] is not available and an absent key has to be handled through find() or at(). A key
// listed twice would leave a single entry and raise no error.
const std::map<std::string, std::string, std::less<>>& examples() {
    // quob.sample01 for the data and descriptive commands, quob.sample02 (survey design and
    // weights) for collapse, regress and svy, quob.sample03 for the models of a binary or
    // ordered outcome and for survival, quob.sample04 for the monthly series.
    static const std::map<std::string, std::string, std::less<>> lines = {
        {"use", "use \"quob.sample01.dta\", clear"},
        {"save", "save \"sample01_copy.dta\", replace"},
        {"sysuse", "sysuse quob.sample01, clear"},
        {"clear", "clear"},
        {"describe", "describe state sector mpce"},
        {"count", "count if age >= 60"},
        {"list", "list state sector mpce in 1/10"},
        {"codebook", "codebook sector"},
        {"generate", "generate double lnmpce = ln(mpce)"},
        {"replace", "replace hhsize = 10 if hhsize > 10"},
        {"rename", "rename mpce consumption"},
        {"drop", "drop if age < 18"},
        {"keep", "keep state sector mpce weight"},
        {"sort", "sort state sector"},
        {"gsort", "gsort -mpce"},
        {"egen", "egen double statemean = mean(mpce), by(state)"},
        {"encode", "encode state, generate(state_code)"},
        {"decode", "decode sector, generate(sector_name)"},
        {"destring", "destring hhsize_text, generate(hhsize_again)"},
        {"tostring", "tostring hhsize, generate(hhsize_text)"},
        {"recode", "recode hhsize (1/2 = 1) (3/5 = 2) (else = 3), generate(sizeband)"},
        {"order", "order mpce state"},
        {"preserve", "preserve"},
        {"restore", "restore"},
        {"collapse", "collapse (mean) mpce (sum) hhsize [pw=multiplier], by(state)"},
        {"contract", "contract state sector"},
        {"merge", "merge m:1 state using \"statenames.dta\""},
        {"append", "append using \"sample01_extra.dta\""},
        {"reshape", "reshape wide visitors, i(year) j(monthofyear)"},
        {"cross", "cross using \"small.dta\""},
        {"joinby", "joinby dept using \"depts.dta\""},
        {"summarize", "summarize mpce age"},
        {"tabulate", "tabulate sector sex, chi2"},
        {"tabstat", "tabstat mpce, statistics(mean sd) by(sector)"},
        {"correlate", "correlate mpce age education"},
        {"pwcorr", "pwcorr mpce age education"},
        {"ttest", "ttest mpce, by(sector)"},
        {"regress", "regress mpce age i.sector [pw=multiplier]"},
        {"logit", "logit left rating level age"},
        {"probit", "probit left rating level age"},
        {"poisson", "poisson hhsize age i.sector"},
        {"nbreg", "nbreg tenure_months age level"},
        {"ologit", "ologit rating age tenure_months"},
        {"oprobit", "oprobit rating age tenure_months"},
        {"mlogit", "mlogit level age tenure_months"},
        {"svyset", "svyset village [pw=multiplier], strata(stratum)"},
        {"svy_mean", "svy: mean mpce, over(sector)"},
        {"svy_total", "svy: total hhsize"},
        {"svy_proportion", "svy: proportion sector"},
        {"svy_regress", "svy: regress mpce age i.sector"},
        {"stset", "stset tenure_months, failure(left)"},
        {"sts", "sts test dept"},
        {"tsset", "tsset month"},
        {"tsdecomp", "tsdecomp visitors, period(12)"},
        {"tssmooth", "tssmooth ma visitors_ma = visitors, window(2 1 2)"},
        {"stcox", "stcox age rating"},
        {"svy_tabulate", "svy: tabulate sector"},
        {"svy_ratio", "svy: ratio mpce/hhsize"},
    };
    // The reference stays valid after the call because the map is static; every caller sees the
    // same object, not a copy.
    return lines;
}

}  // namespace quobel::equivalents
