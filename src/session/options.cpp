#include "session/options.h"

#include <algorithm>

#include "core/errors.h"

namespace quobel {

const OptionTable ALLOWED = {
    {"append", {"generate", "keep"}},
    {"coefplot", {"constant", "drop", "keep", "saving", "title", "xtitle", "ytitle"}},
    {"collapse", {"by"}},
    {"contract", {"freq", "percent"}},
    {"decode", {"generate"}},
    {"destring", {"dpcomma", "float", "force", "generate", "ignore", "percent", "replace"}},
    {"duplicates", {"force", "generate"}},
    {"egen", {"by"}},
    {"encode", {"generate", "replace"}},
    {"export", {"replace"}},
    {"graph",
     {"bin", "bwidth", "by", "donut", "fit", "fraction", "frequency", "over", "percent", "saving",
      "sort", "title", "xtitle", "ytitle"}},
    {"import", {"clear", "delimiters", "firstrow", "sheet"}},
    {"joinby", {"unmatched"}},
    {"label", {"add", "modify", "replace"}},
    {"log", {"append", "replace"}},
    {"mean", {"over"}},
    {"merge",
     {"assert", "diagnose", "generate", "keep", "keepusing", "nogen", "nogenerate", "replace",
      "update"}},
    {"mlogit", {"baseoutcome"}},
    {"order", {"after", "alphabetic", "before", "last"}},
    {"proportion", {"over"}},
    {"pwcorr", {"obs", "sig", "star"}},
    {"recode", {"generate"}},
    {"regress", {"robust"}},
    {"reshape", {"i", "j", "string"}},
    {"restore", {"not", "preserve"}},
    {"save", {"replace"}},
    {"stcox", {"breslow", "efron", "exactm", "robust", "strata", "tvc"}},
    {"sts",
     {"at", "by", "cox", "peto", "saving", "strata", "title", "tware", "wilcoxon", "xtitle",
      "ytitle"}},
    {"stset", {"enter", "exit", "failure", "id", "origin", "scale"}},
    {"summarize", {"detail"}},
    {"svy_mean", {"over"}},
    {"svy_proportion", {"over"}},
    {"svy_tabulate", {"ci", "column", "count", "row", "se"}},
    {"svy_total", {"over"}},
    {"svyset", {"singleunit", "strata"}},
    {"sysuse", {"clear"}},
    {"tabstat", {"by", "statistics", "stats"}},
    {"tabulate", {"chi2", "col", "column", "nolabel", "row"}},
    {"tostring", {"format", "generate", "replace"}},
    {"total", {"over"}},
    {"tsdecomp", {"generate", "multiplicative", "period"}},
    {"tsline", {"by", "saving", "title", "xtitle", "ytitle"}},
    {"tsset", {"daily", "delta", "format", "monthly", "quarterly", "yearly"}},
    {"tssmooth", {"parms", "window"}},
    {"ttest", {"by"}},
    {"use", {"clear", "expand"}},
};

void check_option_names(const std::vector<std::string>& given, std::string_view full_name) {
    static const std::set<std::string> none;
    auto entry = ALLOWED.find(full_name);
    const std::set<std::string>& accepted = entry == ALLOWED.end() ? none : entry->second;

    const std::string* refused = nullptr;
    for (const std::string& name : given)
        if (!accepted.count(name) && (!refused || name < *refused)) refused = &name;
    if (!refused) return;

    std::string message = "option " + *refused + " not allowed; " + std::string(full_name);
    if (accepted.empty()) {
        message += " takes no options";
    } else {
        message += " takes ";
        bool first = true;
        for (const std::string& name : accepted) {  // a std::set is in code-point order
            message += (first ? "" : ", ") + name;
            first = false;
        }
    }
    throw CommandError(message);
}

}  // namespace quobel
