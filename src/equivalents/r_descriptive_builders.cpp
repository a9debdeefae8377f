// The R of the descriptive commands: summarize, tabulate, tabstat, correlate, pwcorr and ttest.
// Each starts from the rows the command used (its if and in), and refuses what its R would
// count differently: weights it cannot carry, hidden cells, a comparison of two variables.
#include <algorithm>

#include "core/errors.h"
#include "equivalents/r_builder_text.h"
#include "equivalents/r_builders.h"
#include "equivalents/r_text.h"
#include "expr/parser.h"
#include "lang/command.h"
#include "session/session.h"
#include "text/number_parse.h"
#include "text/pystring.h"

namespace quobel::equivalents {

// r_tabstat looks up each lower-cased statistic here and throws NoRForm for a word outside the
// list. Apart from n, each word is also the name of the R function written into the call, so a new
// entry needs an R function of that name that accepts na.rm, or a branch of its own in r_tabstat.
const std::vector<std::string> TABSTAT_R_STATISTICS = {"n",   "mean", "sd", "median",
                                                       "min", "max",  "sum"};

namespace {

const std::string QUANTILES = "c(.01,.05,.10,.25,.50,.75,.90,.95,.99)";

void refuse_weight(const Command& command, std::string_view what, std::string_view why) {
    // Control comes back only when the command has no weight, so the code after a call can build
    // its R without looking at weight_exp again.
    if (command.weight_exp)
        throw NoRForm(std::string(what) +
                      " under a weight has no R form here: " + std::string(why));
}

// The typed names, checked and written as R reads them inside a verb.
std::vector<std::string> r_names(const Command& command) {
    std::vector<std::string> names;
    for (const std::string& name : plain_names(command)) names.push_back(r_name(name));
    return names;
}

// The text of an option given with parentheses, or nothing.
std::optional<std::string> option_text(const Command& command, std::string_view name) {
    const std::optional<OptionValue> value = command.option(name);
    // An option typed without parentheses gives nothing, just as an absent one does: a bare `by`
    // leaves r_tabstat ungrouped and sends r_ttest on to look for `==`.
    if (!value || value->is_bare()) return std::nullopt;
    return value->text();
}

// `call` evaluated over the rows the command used: `call` itself over df, or
// with(<filtered source>, call) when an if or in applies.
std::string over_rows(const Session& session, const Command& command, const std::string& call) {
    if (!row_selection(command, r_context(session))) return call;
    // with() is what lets `call` name columns bare. The early return above hands `call` back
    // unchanged, and R would then look for bare names outside df, so r_tabulate and r_ttest come
    // here only after finding a selection and use df_column otherwise.
    return "with(" + filtered(command, "df", r_context(session)) + ", " + call + ")";
}

// A column of df by name: "df$v" (the plain form, only without if and in).
std::string df_column(const std::string& name) {
    return "df$" + name;
}

}  // namespace

std::vector<std::string> r_summarize(const Command& command, const Session& session) {
    const std::vector<std::string> names = r_names(command);
    if (names.empty()) throw NoRForm("summarize needs a variable");
    refuse_weight(command, "summarize", "the R summarises without weights");
    const std::string source = filtered(command, "df", r_context(session));
    if (command.has("detail")) {
        const std::string& v = names.front();
        // quantile() returns nine values, which do not fit the single row of summarise(), so they
        // form a second statement. Outside a verb a column must be reached through with() when
        // rows are selected, or as df$v when they are not.
        const std::string quantile =
            row_selection(command, r_context(session))
                ? "with(" + source + ", quantile(" + v + ", " + QUANTILES + ", na.rm = TRUE))"
                : "quantile(" + df_column(v) + ", " + QUANTILES + ", na.rm = TRUE)";
        return {source + " %>% summarise(n = sum(!is.na(" + v + ")), mean = mean(" + v +
                    ", na.rm = TRUE), sd = sd(" + v + ", na.rm = TRUE))",
                quantile};
    }
    std::vector<std::string> terms;
    for (const std::string& typed : plain_names(command)) {
        const std::string v = r_name(typed);
        // The suffix joins the typed name before r_name sees it, so that the new column is written
        // as one R name. For mpce the terms are mpce_n, mpce_mean, mpce_sd, mpce_min and mpce_max,
        // with n counting the values that are not missing.
        terms.push_back(r_name(typed + "_n") + " = sum(!is.na(" + v + "))");
        for (const char* statistic : {"mean", "sd", "min", "max"})
            terms.push_back(r_name(typed + "_" + statistic) + " = " + statistic + "(" + v +
                            ", na.rm = TRUE)");
    }
    return {source + " %>% summarise(" + joined(terms) + ")"};
}

std::vector<std::string> r_tabulate(const Command& command, const Session& session) {
    const std::vector<std::string> typed = variables(command);
    // An if that has no R form is reported before a missing variable.
    std::optional<std::string> selection = row_selection(command, r_context(session));
    if (typed.empty()) throw NoRForm("tabulate needs a variable");
    const std::vector<std::string> names = r_names(command);
    refuse_weight(command, "tabulate", "the R counts rows");
    if (session.min_cell != 0) throw NoRForm("the R does not hide small cells");
    // The one-way table returns inside this branch, because the code below it reads names[1].
    if (names.size() == 1) {
        const std::string& v = names.front();
        std::vector<std::string> kept;
        if (selection) kept.push_back(*selection);
        // The table and its percentages leave out the rows where the variable is missing.
        if (!command.has("missing")) kept.push_back("!is.na(" + v + ")");
        const std::string source =
            kept.empty() ? "df" : "df %>% filter(" + joined(kept, " & ") + ")";
        // sum(n) runs over the rows kept by the filter above, so the percentages add up to 100:
        // counts of 30 and 10 give 75 and 25.
        return {source + " %>% count(" + v + ") %>% mutate(percent = 100 * n / sum(n))"};
    }
    const std::string& a = names[0];
    const std::string& b = names[1];
    // The table is stored first because the percentages and the test below all read `counts`. An
    // assignment prints nothing in R, hence the second statement that shows it.
    std::vector<std::string> statements = {
        "counts <- " + (selection ? over_rows(session, command, "table(" + a + ", " + b + ")")
                                  : "table(" + df_column(a) + ", " + df_column(b) + ")"),
        "counts"};
    // The percentages the table shows under its counts: of each row, of each column, and the
    // column percentages' Total column, each row's share of all.
    if (command.has("row")) statements.push_back("100 * prop.table(counts, 1)");
    if (command.has("col") || command.has("column")) {
        statements.push_back("100 * prop.table(counts, 2)");
        // margin.table(counts, 1) adds up each row, and prop.table() without a margin divides by
        // the grand total: row sums of 30 and 10 become 75 and 25.
        statements.push_back("100 * prop.table(margin.table(counts, 1))");
    }
    // chisq.test() applies a continuity correction to 2 by 2 tables by default; correct = FALSE
    // gives the plain Pearson statistic for tables of every size.
    if (command.has("chi2")) statements.push_back("chisq.test(counts, correct = FALSE)");
    return statements;
}

std::vector<std::string> r_tabstat(const Command& command, const Session& session) {
    const std::vector<std::string> names = r_names(command);
    if (names.empty()) throw NoRForm("tabstat needs a variable");
    std::vector<std::string> wanted;
    // `statistics` is tried first, and `stats` is read only when the first gives no words. If
    // neither gives one, the mean alone is reported.
    for (const char* option : {"statistics", "stats"}) {
        const std::optional<std::string> text = option_text(command, option);
        if (!text) continue;
        wanted = words_of(*text);
        if (!wanted.empty()) break;
    }
    if (wanted.empty()) wanted = {"mean"};
    std::vector<std::string> grouping;
    if (const std::optional<std::string> by = option_text(command, "by"))
        for (const std::string& word : words_of(*by)) {
            // The by() names come from option text and have not been through plain_names, so they
            // are checked here before they are written into the R.
            check_plain_name(word);
            grouping.push_back(r_name(word));
        }
    // The weight is turned into R once, and the same text then serves the weighted terms and the
    // row filter further down.
    const std::optional<std::string> weight =
        command.weight_exp
            ? std::optional<std::string>(
                  expr::parse_expression(*command.weight_exp)->to_r(r_context(session)))
            : std::nullopt;

    std::vector<std::string> terms;
    for (const std::string& typed : plain_names(command)) {
        const std::string v = r_name(typed);
        for (const std::string& word : wanted) {
            // Lower-casing comes before both the lookup and the naming, so `Mean` is accepted for
            // mpce and its column is mpce_mean.
            const std::string s = text::py_lower(word);
            const std::string result = r_name(typed + "_" + s);
            if (std::find(TABSTAT_R_STATISTICS.begin(), TABSTAT_R_STATISTICS.end(), s) ==
                TABSTAT_R_STATISTICS.end())
                throw NoRForm("tabstat statistic `" + s + "` is not covered yet");
            if (weight && (s == "sd" || s == "median"))
                throw NoRForm("tabstat statistic `" + s +
                              "` under a weight has no R form here: R's " + s +
                              "() takes no weights");
            // n stays a count of rows even under a weight: two values with weights 2 and 3 give n
            // = 2, not 5. The weight affects it only through the filter on positive weights.
            if (s == "n")
                terms.push_back(result + " = sum(!is.na(" + v + "))");
            else if (weight && s == "mean")
                terms.push_back(result + " = weighted.mean(" + v + ", " + *weight +
                                ", na.rm = TRUE)");
            else if (weight && s == "sum")
                terms.push_back(result + " = sum(" + v + " * " + *weight + ", na.rm = TRUE)");
            else if (s == "min" || s == "max")
                // R's max of nothing is -Inf; the command leaves a group without values missing.
                terms.push_back(result + " = if (all(is.na(" + v + "))) NA_real_ else " + s + "(" +
                                v + ", na.rm = TRUE)");
            else
                terms.push_back(result + " = " + s + "(" + v + ", na.rm = TRUE)");
        }
    }
    // Under a weight only the rows with a positive weight count, for every statistic.
    std::vector<std::string> kept;
    if (const std::optional<std::string> selection = row_selection(command, r_context(session)))
        kept.push_back(*selection);
    // filter() also drops rows whose weight is missing, since NA > 0 is not TRUE. That matters for
    // weighted.mean(), whose na.rm looks only at the values: one missing weight left in would turn
    // the mean into NA.
    if (weight) {
        // Text that r_name leaves unchanged, or that already opens and closes with a parenthesis,
        // is compared as it stands. Other text is wrapped first, so `a + b` is written as `(a + b)
        // > 0`.
        const bool bare =
            r_name(*weight) == *weight || (weight->starts_with('(') && weight->ends_with(')'));
        kept.push_back((bare ? *weight : "(" + *weight + ")") + " > 0");
    }
    const std::string source = kept.empty() ? "df" : "df %>% filter(" + joined(kept, " & ") + ")";
    const std::string summary = "summarise(" + joined(terms) + ")";
    if (grouping.empty()) return {source + " %>% " + summary};
    // With several by() variables, summarise() removes only the last grouping level. The closing
    // ungroup() clears the rest, so that later verbs work on the whole result.
    return {source + " %>% " + group_by(grouping) + " %>% " + summary + " %>% ungroup()"};
}

namespace {

std::vector<std::string> correlation(const Session& session, const Command& command,
                                     std::string_view what, std::string_view use) {
    const std::vector<std::string> names = plain_names(command);
    if (names.size() < 2) throw NoRForm(std::string(what) + " needs at least two variables");
    refuse_weight(command, what, "the R correlates without weights");
    std::vector<std::string> columns;
    // Columns are picked by position in `[, c(...)]`, which takes names as strings, so the typed
    // names are quoted here instead of being passed through r_name.
    for (const std::string& name : names) columns.push_back(quoted(name));
    // Indexing binds tighter than %>% in R. Without the parentheses, `[, c(...)]` would apply to
    // the last call of the pipeline and not to its result.
    const std::string data = row_selection(command, r_context(session))
                                 ? "(" + filtered(command, "df", r_context(session)) + ")"
                                 : "df";
    return {"cor(" + data + "[, c(" + joined(columns) + ")], use = \"" + std::string(use) + "\")"};
}

// A hypothesised value as R reads it: the number as typed when R reads that text as the same
// number, else nothing.
std::optional<std::string> r_number_text(std::string_view typed) {
    // The character check refuses spellings that a Python-style parse may take but R does not read
    // the same way, such as `1_000` or `nan`. Text like `1-2` passes it and is left to the parse
    // below, and the finite check refuses a value that overflows to infinity.
    if (typed.empty() || typed.find_first_not_of("0123456789.eE+-") != std::string_view::npos)
        return std::nullopt;
    const std::optional<double> number = text::parse_python_float(typed);
    if (!number || !std::isfinite(*number)) return std::nullopt;
    return std::string(typed);
}

}  // namespace

std::vector<std::string> r_correlate(const Command& command, const Session& session) {
    // complete.obs drops a row from every pair once any listed variable is missing in it: a row
    // without mpce is also lost to the pair age and education.
    return correlation(session, command, "correlate", "complete.obs");
}

std::vector<std::string> r_pwcorr(const Command& command, const Session& session) {
    // pairwise.complete.obs judges each pair alone, so a row without mpce still counts for age and
    // education, and the coefficients may rest on different numbers of rows.
    return correlation(session, command, "pwcorr", "pairwise.complete.obs");
}

std::vector<std::string> r_ttest(const Command& command, const Session& session) {
    const std::vector<std::string> names = variables(command);
    refuse_weight(command, "ttest", "the R tests without weights");
    // A by() with text in it decides the form: two groups are compared and any `==` is never
    // looked at. An empty or blank by() falls through to the one-sample test below.
    if (const std::optional<std::string> by = option_text(command, "by");
        by && !text::py_strip(*by).empty()) {
        if (names.empty()) throw NoRForm("ttest needs a variable");
        check_plain_name(names.front());
        const std::string group(text::py_strip(*by));
        check_plain_name(group);
        // var.equal = TRUE asks for the pooled-variance test; t.test() would otherwise run Welch's
        // test, with different degrees of freedom.
        return {"t.test(" + r_name(names.front()) + " ~ " + r_name(group) +
                ", data = " + filtered(command, "df", r_context(session)) + ", var.equal = TRUE)"};
    }
    // The body is split at the first `==`: in `mpce == 100` it stands at 5, so the name is `mpce`
    // and the value, read from position 7 and stripped, is `100`.
    const size_t at = command.body.find("==");
    if (at == std::string::npos) throw NoRForm("ttest needs by() or a hypothesised value");
    const std::string name(text::py_strip(std::string_view(command.body).substr(0, at)));
    const std::string value(text::py_strip(std::string_view(command.body).substr(at + 2)));
    check_plain_name(name);
    const std::optional<std::string> mu = r_number_text(value);
    if (!mu)
        throw NoRForm("the R compares " + name + " with a number, and " + value + " is not one");
    const std::string call = "t.test(" + r_name(name) + ", mu = " + *mu + ")";
    // The one-sample call has no data argument here, so its column is found through with() when
    // rows are selected, and through df$ in the last return.
    if (row_selection(command, r_context(session))) return {over_rows(session, command, call)};
    return {"t.test(" + df_column(r_name(name)) + ", mu = " + *mu + ")"};
}

void register_descriptive_builders(Builders& registry) {
    registry.add({"summarize"}, r_summarize, {"dplyr"});
    registry.add({"tabulate"}, r_tabulate, {"dplyr"});
    registry.add({"tabstat"}, r_tabstat, {"dplyr"});
    registry.add({"correlate"}, r_correlate);
    registry.add({"pwcorr"}, r_pwcorr);
    registry.add({"ttest"}, r_ttest);
}

}  // namespace quobel::equivalents
