// The R of the model commands: regress with lm, logit, probit and poisson with glm, nbreg with
// glm.nb, ologit and oprobit with ordinal's clm and mlogit with multinom. Each fits the rows the
// command used; weights and options the R cannot carry are refused rather than dropped.
#include <algorithm>

#include "core/errors.h"
#include "equivalents/r_builder_text.h"
#include "equivalents/r_builders.h"
#include "equivalents/r_text.h"
#include "expr/function_text.h"
#include "lang/command.h"
#include "session/session.h"
#include "text/number_text.h"
#include "text/pystring.h"

namespace quobel::equivalents {

const std::vector<std::pair<std::string, std::string>> GLM_FAMILIES = {
    {"logit", "binomial(link = \"logit\")"},
    {"probit", "binomial(link = \"probit\")"},
    {"poisson", "poisson(link = \"log\")"},
};

std::string resolve_glm(const Command& command) {
    const std::string name = text::py_lower(command.name);
    for (const auto& [key, family] : GLM_FAMILIES)
        if (key.starts_with(name)) return key;
    throw NoRForm("no R family for " + command.name);
}

namespace {

// The one option each model's R carries; every other option is refused by name.
void refuse_options(const Command& command, std::string_view what,
                    std::initializer_list<std::string_view> carried = {}) {
    for (const auto& [name, value] : command.options) {
        if (std::find(carried.begin(), carried.end(), name) != carried.end()) continue;
        throw NoRForm("the option " + name + " of " + std::string(what) + " has no R form here");
    }
}

void refuse_weight(const Command& command, std::string_view what) {
    if (command.weight_exp) throw NoRForm(std::string(what) + " under a weight has no R form here");
}

// Every name in a formula term is a plain variable name, with at most an i. or c. prefix;
// lags, ranges, wildcards and base levels (ib2.) have no R form here.
void check_term(std::string_view term) {
    std::string parts(term);
    for (size_t at = parts.find('#'); at != std::string::npos; at = parts.find('#', at))
        parts[at] = ' ';
    for (std::string_view part : text::py_split(parts)) {
        if (part.starts_with("i.") || part.starts_with("c.")) part.remove_prefix(2);
        // A variable name holds no dot: what is left is an operator (L., ib2., ...).
        if (part.find('.') != std::string_view::npos)
            throw NoRForm("the model term " + std::string(term) + " has no R form here");
        check_plain_name(part);
    }
}

void check_terms(const std::vector<std::string>& names) {
    if (names.empty()) return;
    check_plain_name(names.front());
    for (size_t i = 1; i < names.size(); ++i) check_term(names[i]);
}

std::vector<std::string> fitted(const std::string& fit) {
    return {"model <- " + fit, "summary(model)"};
}

}  // namespace

std::vector<std::string> r_regress(const Command& command, const Session& session) {
    const std::string model_formula = formula(command);
    check_terms(variables(command));
    refuse_options(command, "regress", {"robust"});
    const std::string kind = command.weight_kind.value_or("");
    if (command.weight_exp && kind != "aweight" && kind != "pweight")
        throw NoRForm("regress under " + kind + " has no R form here");
    // Rows without a positive weight take no part, as in the command: lm() would keep the
    // zero weights in the count behind the robust errors.
    std::string data = filtered(command, "df", r_context(session));
    if (command.weight_exp) {
        std::vector<std::string> kept;
        if (const std::optional<std::string> rows = row_selection(command, r_context(session)))
            kept.push_back(*rows);
        const std::string& weight = *command.weight_exp;
        kept.push_back((r_name(weight) == weight ? weight : "(" + weight + ")") + " > 0");
        data = "df %>% filter(" + joined(kept, " & ") + ")";
    }
    const std::string fit =
        "lm(" + model_formula + ", data = " + data + weight_argument(command) + ")";
    // Robust errors, which a pweight implies, are the HC1 sandwich.
    if (command.has("robust") || kind == "pweight")
        return {"model <- " + fit,
                "lmtest::coeftest(model, vcov = sandwich::vcovHC(model, type = \"HC1\"))"};
    return fitted(fit);
}

std::vector<std::string> r_glm(const Command& command, const Session& session) {
    const std::string name = text::py_lower(command.name);
    std::string key;
    for (const auto& entry : GLM_FAMILIES)
        if (entry.first == name) key = entry.first;
    if (key.empty()) key = resolve_glm(command);
    const std::string model_formula = formula(command);
    check_terms(variables(command));
    refuse_options(command, key);
    refuse_weight(command, key);
    const auto family = std::find_if(GLM_FAMILIES.begin(), GLM_FAMILIES.end(),
                                     [&](const auto& entry) { return entry.first == key; });
    return fitted("glm(" + model_formula + ", family = " + family->second +
                  ", data = " + filtered(command, "df", r_context(session)) + ")");
}

std::vector<std::string> r_nbreg(const Command& command, const Session& session) {
    const std::string model_formula = formula(command);
    check_terms(variables(command));
    refuse_options(command, "nbreg");
    refuse_weight(command, "nbreg");
    // MASS is named, not attached: library(MASS) would hide dplyr's select().
    return fitted("MASS::glm.nb(" + model_formula +
                  ", data = " + filtered(command, "df", r_context(session)) + ")");
}

std::vector<std::string> r_mlogit(const Command& command, const Session& session) {
    const std::vector<std::string> names = variables(command);
    if (names.size() < 2) throw NoRForm("a model needs a dependent variable and at least one term");
    check_terms(names);
    refuse_options(command, "mlogit", {"baseoutcome"});
    refuse_weight(command, "mlogit");
    // multinom() takes the first level as its base: the command's base outcome (the most
    // frequent, or baseoutcome()) is put first, the others in the command's order (numbers
    // by value, texts by character code).
    const ResultMap* stored = session.results.member("e");
    const auto base = stored ? stored->find("baseout") : ResultMap::const_iterator{};
    if (!stored || base == stored->end()) throw NoRForm("mlogit left no base outcome to put first");
    const std::string y = expr::r_symbol(names.front());
    std::string outcome;
    if (const double* number = std::get_if<double>(&base->second))
        outcome = "relevel(factor(" + y + "), ref = " + quoted(text::printf_g(*number, 15)) + ")";
    else
        outcome = "relevel(factor(" + y + ", levels = sort(unique(" + y +
                  "), method = \"radix\")), ref = " + quoted(std::get<std::string>(base->second)) +
                  ")";
    std::vector<std::string> terms;
    for (size_t i = 1; i < names.size(); ++i) terms.push_back(factor_term(names[i]));
    return fitted("multinom(" + outcome + " ~ " + joined(terms, " + ") +
                  ", data = " + filtered(command, "df", r_context(session)) + ")");
}

std::vector<std::string> r_ordered(const Command& command, const Session& session) {
    const std::string name = text::py_lower(command.name);
    const std::string link = name.starts_with("olog") ? "logit" : "probit";
    const std::vector<std::string> names = variables(command);
    if (names.size() < 2) throw NoRForm("an ordered model needs an outcome and a term");
    check_terms(names);
    const std::string what = name.starts_with("olog") ? "ologit" : "oprobit";
    refuse_options(command, what);
    refuse_weight(command, what);
    std::vector<std::string> terms;
    for (size_t i = 1; i < names.size(); ++i) terms.push_back(factor_term(names[i]));
    // ordinal's clm() takes Newton steps to the optimum as the command does, on outcomes of
    // two levels too and on regressors of any scale, where MASS's polr() stops short or cannot
    // invert its Hessian. The package is named, not attached.
    return fitted("ordinal::clm(factor(" + expr::r_symbol(names.front()) + ") ~ " +
                  joined(terms, " + ") + ", data = " + filtered(command, "df", r_context(session)) +
                  ", link = " + quoted(link) + ")");
}

void register_model_builders(Builders& registry) {
    registry.add({"regress"}, r_regress);
    registry.add({"logit", "probit", "poisson"}, r_glm);
    registry.add({"nbreg"}, r_nbreg);
    registry.add({"ologit", "oprobit"}, r_ordered);
    registry.add({"mlogit"}, r_mlogit, {"nnet"});
}

}  // namespace quobel::equivalents
