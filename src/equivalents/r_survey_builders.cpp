// The R of svyset and the svy: estimators: svyset makes the design object `design` from `df`,
// and every svy: line reads that design. Where R would estimate on other rows than Quobel
// does, the builder refuses.
#include <algorithm>

#include "core/errors.h"
#include "equivalents/r_builder_text.h"
#include "equivalents/r_builders.h"
#include "equivalents/r_text.h"
#include "lang/command.h"
#include "session/session.h"
#include "text/pystring.h"

namespace quobel::equivalents {

namespace {

// The typed names, checked: plain names, and columns of the dataset as typed when there is
// one, since R reads no abbreviation.
std::vector<std::string> typed_columns(const std::vector<std::string>& names,
                                       const Session& session) {
    for (const std::string& name : names) {
        check_plain_name(name);
        if (session.df && !session.df->has(name))
            throw NoRForm("R needs the variable " + name + " written in full");
    }
    return names;
}

}  // namespace

void check_term_columns(const std::vector<std::string>& words, const Session& session) {
    if (!session.df) return;
    for (const std::string& word : words) {
        check_plain_name(word);
        std::string_view rest = word;
        while (!rest.empty()) {
            const size_t cut = rest.find('#');
            std::string_view piece = rest.substr(0, cut);
            rest = cut == std::string_view::npos ? "" : rest.substr(cut + 1);
            if (piece.empty()) continue;  // the second "#" of "##"
            if (piece.starts_with("i.") || piece.starts_with("c.")) piece.remove_prefix(2);
            if (!session.df->has(piece))
                throw NoRForm("R needs the variable " + std::string(piece) + " written in full");
        }
    }
}

namespace {

// The words of an option's text, or none when the option is absent, bare or empty.
std::vector<std::string> option_words(const Command& command, std::string_view name) {
    const std::optional<OptionValue> value = command.option(name);
    if (!value || value->is_bare()) return {};
    std::string text = value->text();
    std::replace(text.begin(), text.end(), ',', ' ');
    return words_of(text);
}

bool has_missing(const Session& session, const std::string& name) {
    if (!session.df || !session.df->has(name)) return false;
    const Column& column = session.df->column(name);
    for (size_t row = 0; row < column.size(); ++row)
        if (column.is_missing(row)) return true;
    return false;
}

// R leaves out every row where any of the estimated variables is missing; Quobel leaves out,
// for each variable, the rows where that one is. The two agree only when the variables are
// missing in the same rows.
void refuse_uneven_missing(const std::vector<std::string>& names, const Session& session) {
    if (names.size() < 2 || !session.df) return;
    std::vector<const Column*> columns;
    for (const std::string& name : names)
        if (session.df->has(name)) columns.push_back(&session.df->column(name));
    if (columns.empty()) return;
    for (size_t row = 0; row < columns.front()->size(); ++row) {
        const bool first = columns.front()->is_missing(row);
        for (const Column* column : columns)
            if (column->is_missing(row) != first)
                throw NoRForm(
                    "the variables are missing in different rows, and R would leave out every "
                    "row where any of them is");
    }
}

// The design an estimate reads: the whole design, or under `if` the subpopulation that
// subset() marks, which keeps every sampling unit for the variance as Quobel does.
std::string design_source(const Session& session, const Command& command) {
    if (command.in_range) throw NoRForm("an in range has no R form for a survey design");
    const std::optional<std::string> test = condition(command, r_context(session));
    if (!test) return "design";
    return "subset(design, " + *test + ")";
}

// "~a + b" over the names, each written through `term`.
template <typename Term>
std::string one_sided(const std::vector<std::string>& names, Term term) {
    std::vector<std::string> terms;
    for (const std::string& name : names) terms.push_back(term(name));
    return "~" + joined(terms, " + ");
}

std::string bare(const std::string& name) {
    return name;
}

std::string factor_of(const std::string& name) {
    return "factor(" + name + ")";
}

// The over() groups as an R formula, or none without over().
std::optional<std::string> over_formula(const Command& command, const Session& session) {
    const std::vector<std::string> over = typed_columns(option_words(command, "over"), session);
    if (over.empty()) return std::nullopt;
    return one_sided(over, bare);
}

// ", na.rm = TRUE" for a svyby form whose estimated variables have missing values.
std::string svyby_missing(const std::vector<std::string>& names, const Session& session) {
    for (const std::string& name : names)
        if (has_missing(session, name)) return ", na.rm = TRUE";
    return "";
}

}  // namespace

std::vector<std::string> r_svyset(const Command& command, const Session& session) {
    std::string unit(text::py_strip(command.body));
    // svyset alone only shows the design in force.
    if (unit.empty() && !command.weight_exp && command.options.empty()) {
        if (!session.design) throw NoRForm("there is no survey design to show");
        return {"design"};
    }
    if (unit.empty()) unit = "1";
    if (unit != "1" && unit != "_n") check_plain_name(unit);
    std::vector<std::string> arguments = {unit == "_n" ? "ids = ~1" : "ids = ~" + unit};
    const std::optional<OptionValue> strata = command.option("strata");
    const bool stratified = strata && !strata->is_bare() && !strata->text().empty();
    if (stratified) {
        check_plain_name(strata->text());
        arguments.push_back("strata = ~" + strata->text());
    }
    if (command.weight_exp) arguments.push_back("weights = ~" + *command.weight_exp);
    arguments.push_back("data = df");
    if (stratified) arguments.push_back("nest = TRUE");
    std::vector<std::string> lines;
    // Quobel's certainty is R's: a stratum with a single unit adds nothing to the variance. R's
    // "average" and "adjust" agree with scaled and centered over the whole design but not within
    // a subpopulation, so those two have no R form; any other word stops at such a stratum, as
    // R's default does.
    if (const auto single = command.option("singleunit"); single && !single->is_bare()) {
        if (single->text() == "certainty")
            lines.push_back("options(survey.lonely.psu = " + quoted("certainty") + ")");
        else if (single->text() == "scaled" || single->text() == "centered")
            throw NoRForm("singleunit(" + single->text() + ") has no R form here");
    }
    lines.push_back("design <- svydesign(" + joined(arguments) + ")");
    return lines;
}

std::vector<std::string> svy_call(const Command& command, const Session& session,
                                  const std::string& r_function) {
    const std::vector<std::string> names = typed_columns(variables(command), session);
    if (names.empty()) throw NoRForm("nothing to estimate");
    refuse_uneven_missing(names, session);
    const std::string design = design_source(session, command);
    const std::string estimated = one_sided(names, bare);
    if (const auto over = over_formula(command, session))
        return {"svyby(" + estimated + ", " + *over + ", " + design + ", " + r_function +
                svyby_missing(names, session) + ")"};
    return {r_function + "(" + estimated + ", " + design + ", na.rm = TRUE)"};
}

std::vector<std::string> r_svy_mean(const Command& command, const Session& session) {
    return svy_call(command, session, "svymean");
}

std::vector<std::string> r_svy_total(const Command& command, const Session& session) {
    return svy_call(command, session, "svytotal");
}

std::vector<std::string> r_svy_proportion(const Command& command, const Session& session) {
    const std::vector<std::string> names = typed_columns(variables(command), session);
    if (names.empty()) throw NoRForm("nothing to estimate");
    refuse_uneven_missing(names, session);
    const std::string design = design_source(session, command);
    const std::string estimated = one_sided(names, factor_of);
    if (const auto over = over_formula(command, session))
        return {"svyby(" + estimated + ", " + *over + ", " + design + ", svymean" +
                svyby_missing(names, session) + ")"};
    return {"svymean(" + estimated + ", " + design + ", na.rm = TRUE)"};
}

std::vector<std::string> r_svy_regress(const Command& command, const Session& session) {
    const std::vector<std::string> words = variables(command);
    if (words.empty()) throw NoRForm("nothing to regress");
    check_term_columns(words, session);
    std::vector<std::string> terms;
    for (size_t i = 1; i < words.size(); ++i) terms.push_back(factor_term(words[i]));
    const std::string right = terms.empty() ? "1" : joined(terms, " + ");
    const std::string design = design_source(session, command);
    return {"model <- svyglm(" + words.front() + " ~ " + right + ", design = " + design + ")",
            "summary(model)"};
}

std::vector<std::string> r_svy_tabulate(const Command& command, const Session& session) {
    const std::vector<std::string> names = variables(command);
    if (names.empty() || names.size() > 2)
        throw NoRForm("svy: tabulate takes one or two variables");
    typed_columns(names, session);
    const std::string design = design_source(session, command);
    if (names.size() == 1) {
        // The weighted counts of one variable are totals, not shares.
        const std::string function = command.has("count") ? "svytotal" : "svymean";
        return {function + "(~factor(" + names.front() + "), " + design + ", na.rm = TRUE)"};
    }
    const std::string share = command.has("count")    ? "tab"
                              : command.has("row")    ? "prop.table(tab, 1)"
                              : command.has("column") ? "prop.table(tab, 2)"
                                                      : "prop.table(tab)";
    const std::string formula = "~" + names[0] + " + " + names[1];
    return {"tab <- svytable(" + formula + ", " + design + ")", share,
            "svychisq(" + formula + ", " + design + ")"};
}

std::vector<std::string> r_svy_ratio(const Command& command, const Session& session) {
    const std::string body(text::py_strip(command.body));
    const size_t slash = body.find('/');
    const std::string numerator(
        slash == std::string::npos ? "" : text::py_strip(std::string_view(body).substr(0, slash)));
    const std::string denominator(
        slash == std::string::npos ? "" : text::py_strip(std::string_view(body).substr(slash + 1)));
    if (numerator.empty() || denominator.empty())
        throw NoRForm("a ratio needs a numerator and a denominator");
    typed_columns({numerator, denominator}, session);
    return {"svyratio(~" + numerator + ", ~" + denominator + ", " +
            design_source(session, command) + ", na.rm = TRUE)"};
}

}  // namespace quobel::equivalents
