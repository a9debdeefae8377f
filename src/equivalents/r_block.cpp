/*
 * Produces the R equivalent of a command and says whether that R has been run. A registry maps
 * command names to builders; r_parts runs the builder and works out the libraries and helper its
 * statements need, and r_for flattens the result into printable lines. Refusals and builder
 * failures come back as comment lines instead of exceptions. The note printed with the R is
 * decided separately, by comparing the command name, the forms and the shapes in its lines with
 * fixed lists.
 */
#include "equivalents/r_block.h"

#include <algorithm>
#include <set>

#include "core/errors.h"
#include "equivalents/r_builders.h"
#include "equivalents/r_forms.h"
#include "equivalents/r_shapes.h"
#include "equivalents/r_wrap.h"
#include "lang/command.h"
#include "session/error_report.h"

namespace quobel::equivalents {

// Gives several names the same builder, each with its own copy of the entry. Adding a name again
// replaces its entry in place, so names stay unique and keep the position of their first
// registration.
void Builders::add(std::initializer_list<std::string_view> names, Builder build,
                   std::vector<std::string> libraries) {
    for (const std::string_view name : names) {
        BuilderEntry entry{build, libraries};
        const auto found = std::find_if(entries_.begin(), entries_.end(),
                                        [&](const auto& stored) { return stored.first == name; });
        if (found != entries_.end())
            found->second = std::move(entry);
        else
            entries_.emplace_back(std::string(name), std::move(entry));
    }
}

// Returns a pointer into the registry's own storage, or nullptr for an unknown name. Do not keep
// it across a later add, which may replace or move the entry.
const BuilderEntry* Builders::find(std::string_view name) const {
    for (const auto& [stored, entry] : entries_)
        if (stored == name) return &entry;
    return nullptr;
}

std::vector<std::string> Builders::names() const {
    std::vector<std::string> out;
    for (const auto& entry : entries_) out.push_back(entry.first);
    return out;
}

// The registry is filled on the first call and is constant afterwards, so register_builders runs
// once for the shared registry.
const Builders& builders() {
    static const Builders registry = [] {
        Builders made;
        register_builders(made);
        return made;
    }();
    return registry;
}

// The R counterpart of the pandas helper: a missing number becomes Inf and so exceeds any finite
// number, and missing text becomes "".
const std::vector<std::string> MISSING_HELPER = {
    "stata_missing <- function(x)",
    "    if (is.numeric(x)) ifelse(is.na(x), Inf, x) else ifelse(is.na(x), \"\", x)",
};

// Survey commands are shown the way a user types them: "svy_mean" appears as "svy: mean".
std::string no_r_form_line(std::string_view name) {
    std::string shown(name);
    // The replacement is five characters long, so the search resumes just after it.
    for (size_t at = shown.find("svy_"); at != std::string::npos; at = shown.find("svy_", at)) {
        shown.replace(at, 4, "svy: ");
        at += 5;
    }
    return "# no R form for `" + shown + "` yet -- see `manual r-equivalents`";
}

namespace {

// Must keep beginning with "# no R form", because is_refusal_line recognises refusals by that
// prefix. FAILED has another beginning and is tested there by its own text.
const std::string REFUSED = "# no R form for this one: ";
const std::string FAILED = "# the R for this could not be worked out: ";

// Leaves the preamble absent, which marks the result as a comment and not R code. A preamble that
// is present but empty means R code that needs no libraries.
RParts comment(std::string line) {
    return {std::nullopt, {std::move(line)}};
}

}  // namespace

// The checks run from cheap to costly: an unknown name, then a by prefix, then the builder itself.
// Only a builder that returns statements leads to a preamble.
RParts r_parts(const Builders& registry, std::string_view name, const Command& command,
               const Session& session) {
    const BuilderEntry* entry = registry.find(name);
    if (!entry) return comment(no_r_form_line(name));
    // No builder writes the groups of a by prefix, so none is asked to.
    if (!command.by_vars.empty()) return comment(REFUSED + "the by prefix has no R form here");
    std::vector<std::string> body;
    // A builder that throws must not stop the command, so every exception becomes a comment line.
    // NoRForm is caught first because it is a deliberate refusal and gets different words from an
    // unexpected failure.
    try {
        body = entry->build(command, session);
    } catch (const NoRForm& refusal) {
        return comment(REFUSED + refusal.what());
    } catch (const std::exception& failure) {
        return comment(FAILED + failure_words(failure));
    } catch (...) {
        return comment(FAILED + "an unknown failure");
    }
    // A builder that returns no statements is reported like a command without a builder, so the
    // block does not come out blank.
    if (body.empty()) return comment(no_r_form_line(name));
    // Order matters here: library calls come first, then the helper definition, and the body that
    // uses both follows.
    std::vector<std::string> preamble;
    for (const std::string& library : entry->libraries)
        preamble.push_back("library(" + library + ")");
    // A source filtered with the pipe needs dplyr, whatever else the command's R needs.
    if (std::find(entry->libraries.begin(), entry->libraries.end(), "dplyr") ==
            entry->libraries.end() &&
        std::any_of(body.begin(), body.end(), [](const std::string& statement) {
            return statement.find("%>%") != std::string::npos;
        }))
        preamble.push_back("library(dplyr)");
    // The helper is printed once, however many statements call it.
    if (std::any_of(body.begin(), body.end(), [](const std::string& statement) {
            return statement.find("stata_missing(") != std::string::npos;
        }))
        preamble.insert(preamble.end(), MISSING_HELPER.begin(), MISSING_HELPER.end());
    return {std::move(preamble), std::move(body)};
}

RParts r_parts(std::string_view name, const Command& command, const Session& session) {
    return r_parts(builders(), name, command, session);
}

// Joins preamble and body into the lines to print. Each statement is wrapped on its own, while
// library lines and the helper are added as they are.
std::vector<std::string> r_for(const Builders& registry, std::string_view name,
                               const Command& command, const Session& session) {
    RParts parts = r_parts(registry, name, command, session);
    // An absent preamble means the body is only a comment, which is returned without wrapping.
    if (!parts.preamble) return std::move(parts.body);
    std::vector<std::string> lines = std::move(*parts.preamble);
    for (const std::string& statement : parts.body) {
        std::vector<std::string> wrapped = wrap(statement);
        lines.insert(lines.end(), wrapped.begin(), wrapped.end());
    }
    return lines;
}

std::vector<std::string> r_for(std::string_view name, const Command& command,
                               const Session& session) {
    return r_for(builders(), name, command, session);
}

// Recognises the comments made by r_parts from their opening words, so the wording of those
// comments and this test must change together.
bool is_refusal_line(std::string_view line) {
    return line.starts_with("# no R form") || line.starts_with(FAILED);
}

// The registry keeps names in registration order, so the copy is sorted here to give a listing
// that does not depend on it.
std::vector<std::string> covered() {
    std::vector<std::string> names = builders().names();
    std::sort(names.begin(), names.end());
    return names;
}

// Maps a command name to the R version its cases ran in. A name missing here gets the warning note
// even when every form it uses is listed below.
const std::map<std::string, std::string, std::less<>>& checked_against_r() {
    // Kept in step with the passing cases of tests/equivalents/r by a test there.
    static const std::vector<std::string> names = {
        "append",
        "collapse",
        "contract",
        "count",
        "drop",
        "egen",
        "generate",
        "gsort",
        "keep",
        "merge",
        "rename",
        "replace",
        "reshape",
        "sort",
        // the commands that change how values are stored or arranged, and tssmooth
        "cross",
        "decode",
        "destring",
        "encode",
        "joinby",
        "order",
        "recode",
        "tostring",
        "tssmooth",
        "tsset",
        // survey, survival and time series
        "svyset",
        "svy_mean",
        "svy_total",
        "svy_proportion",
        "svy_regress",
        "svy_tabulate",
        "svy_ratio",
        "stset",
        "sts",
        "stcox",
        "tsdecomp",
    };
    // The descriptive and model commands (probit's and nbreg's errors come out differently
    // in R).
    static const std::vector<std::string> statistics = {
        "correlate", "logit",   "mlogit",    "ologit",  "oprobit",  "poisson",
        "pwcorr",    "regress", "summarize", "tabstat", "tabulate", "ttest",
    };
    // Both lists receive the same version, so changing R_CHECKED_VERSION claims a new run for
    // every command named above.
    static const std::map<std::string, std::string, std::less<>> checked = [] {
        std::map<std::string, std::string, std::less<>> made;
        for (const std::string& name : names) made.emplace(name, R_CHECKED_VERSION);
        for (const std::string& name : statistics) made.emplace(name, R_CHECKED_VERSION);
        return made;
    }();
    return checked;
}

// The R forms covered by the command cases. The prefix keeps kinds apart, as in "a:weights" for an
// argument, "f:mean" for a function and "o:+" for an operator, so a name in one kind does not
// vouch for the same name in another. Entries must be spelled exactly as r_forms writes them.
// Adding one widens what the note may claim, so it belongs here only once a case has run it.
const std::vector<std::string> COMMAND_CASE_R_FORMS = {
    "a:.after",
    "a:.before",
    "a:.direction",
    "a:by",
    "a:correct",
    "a:data",
    "a:decreasing",
    "a:each",
    "a:family",
    "a:fixed",
    "a:levels",
    "a:link",
    "a:method",
    "a:mu",
    "a:na.rm",
    "a:name",
    "a:names_from",
    "a:names_prefix",
    "a:names_sort",
    "a:ref",
    "a:suffix",
    "a:times",
    "a:tz",
    "a:type",
    "a:units",
    "a:use",
    "a:values_from",
    "a:var.equal",
    "a:vcov",
    "a:weights",
    "f:I",
    "f:abs",
    "f:all",
    "f:any_of",
    "f:as.Date",
    "f:as.POSIXct",
    "f:as.character",
    "f:as.integer",
    "f:as.numeric",
    "f:bind_cols",
    "f:bind_rows",
    "f:binomial",
    "f:c",
    "f:case_when",
    "f:ceiling",
    "f:chisq.test",
    "f:cor",
    "f:count",
    "f:cur_group_id",
    "f:difftime",
    "f:exp",
    "f:factor",
    "f:filter",
    "f:floor",
    "f:for",
    "f:full_join",
    "f:function",
    "f:glm",
    "f:group_by",
    "f:gsub",
    "f:if",
    "f:ifelse",
    "f:inner_join",
    "f:is.character",
    "f:is.na",
    "f:is.numeric",
    "f:lag",
    "f:last_col",
    "f:lead",
    "f:library",
    "f:lm",
    "f:lmtest::coeftest",
    "f:log",
    "f:log10",
    "f:margin.table",
    "f:match",
    "f:max",
    "f:mean",
    "f:median",
    "f:min",
    "f:multinom",
    "f:mutate",
    "f:n",
    "f:names",
    "f:nchar",
    "f:nrow",
    "f:order",
    "f:ordinal::clm",
    "f:paste0",
    "f:pivot_wider",
    "f:pmax",
    "f:pmin",
    "f:poisson",
    "f:prop.table",
    "f:quantile",
    "f:read_dta",
    "f:relevel",
    "f:relocate",
    "f:rename",
    "f:rep",
    "f:round",
    "f:row_number",
    "f:sandwich::vcovHC",
    "f:sd",
    "f:select",
    "f:seq_len",
    "f:setdiff",
    "f:sort",
    "f:sprintf",
    "f:sqrt",
    "f:stata_missing",
    "f:substr",
    "f:sum",
    "f:summarise",
    "f:summary",
    "f:suppressWarnings",
    "f:t.test",
    "f:table",
    "f:tidyr::fill",
    "f:tolower",
    "f:toupper",
    "f:trimws",
    "f:trunc",
    "f:ungroup",
    "f:unique",
    "f:unname",
    "f:weighted.mean",
    "f:with",
    "o:!",
    "o:!=",
    "o:$",
    "o:%%",
    "o:%>%",
    "o:%in%",
    "o:&",
    "o:*",
    "o:+",
    "o:-",
    "o:/",
    "o::",
    "o:<",
    "o:<-",
    "o:<=",
    "o:==",
    "o:>",
    "o:>=",
    "o:[",
    "o:[[",
    "o:^",
    "o:|",
    "o:~",
};

// Further forms that come from the survey cases. checked_r_form merges both lists, so a form needs
// to stand in only one of them.
const std::vector<std::string> SURVEY_CASE_R_FORMS = {
    "a:FUN",       "a:conf.type", "a:design",
    "a:extend",    "a:frequency", "a:ids",
    "a:nest",      "a:strata",    "a:survey.lonely.psu",
    "a:ties",      "f:Surv",      "f:ave",
    "f:coxph",     "f:cumsum",    "f:data.frame",
    "f:decompose", "f:head",      "f:is.null",
    "f:length",    "f:options",   "f:subset",
    "f:survdiff",  "f:survfit",   "f:svyby",
    "f:svychisq",  "f:svydesign", "f:svyglm",
    "f:svymean",   "f:svyratio",  "f:svytable",
    "f:svytotal",  "f:ts",
};

// Merges the two lists into a set on the first call; later calls only look up. The comparison is
// exact, prefix included.
bool checked_r_form(std::string_view form) {
    static const std::set<std::string, std::less<>> checked = [] {
        std::set<std::string, std::less<>> made(COMMAND_CASE_R_FORMS.begin(),
                                                COMMAND_CASE_R_FORMS.end());
        made.insert(SURVEY_CASE_R_FORMS.begin(), SURVEY_CASE_R_FORMS.end());
        return made;
    }();
    return checked.find(form) != checked.end();
}

// Claims a real run only if three things hold: every form in the lines is listed, every shape is
// listed, and the name is in checked_against_r. A listed command such as regress therefore still
// gets the warning when an option brings in one form outside the lists.
std::string checked_note(std::string_view name, const std::vector<std::string>& lines,
                         const std::set<std::string>& shapes) {
    const std::set<std::string> forms = r_forms(lines);
    std::set<std::string> checked_shapes(COMMAND_CASE_R_SHAPES.begin(),
                                         COMMAND_CASE_R_SHAPES.end());
    checked_shapes.insert(SURVEY_CASE_R_SHAPES.begin(), SURVEY_CASE_R_SHAPES.end());
    // std::includes needs both ranges sorted in the same order, which the two std::sets provide.
    // Empty sets of forms and shapes pass both tests, which leaves the decision to the name.
    if (std::all_of(forms.begin(), forms.end(),
                    [](const std::string& form) { return checked_r_form(form); }) &&
        std::includes(checked_shapes.begin(), checked_shapes.end(), shapes.begin(), shapes.end()))
        return checked_note(name);
    // The empty name is not in the table, so this picks the warning sentence without repeating its
    // text.
    return checked_note("");
}

// Judges by the name alone. Where the lines are at hand, the longer overload is the stricter test,
// since it also looks at what they contain.
std::string checked_note(std::string_view name) {
    const auto checked = checked_against_r().find(name);
    if (checked == checked_against_r().end())
        return "This R has NOT been run against a real R yet: read it as documentation.";
    return "This R was run in a real R (" + checked->second + ") and gave the same numbers.";
}

}  // namespace quobel::equivalents
