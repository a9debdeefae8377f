/*
 * Fits a Cox regression to the usable rows and returns the printed table. Terms are checked and
 * reduced to distinct ones, incomplete rows are dropped, and a design without intercept is built
 * whose column order then runs through names, coefficients and output. A check for infinite
 * coefficients can stop the command from inside the fitter or after it. Results go three ways: the
 * returned text, the coefficient table and stored values in the session, and notes that spell out
 * a Python fit.
 */
#include "survival/stcox.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/errors.h"
#include "data/numeric_values.h"
#include "estimation/coef_table.h"
#include "estimation/command_rows.h"
#include "estimation/distributions.h"
#include "estimation/formula/design_matrix.h"
#include "estimation/formula/factor_notation.h"
#include "estimation/likelihood/separated_cells.h"
#include "estimation/likelihood/separation.h"
#include "estimation/linear_algebra.h"
#include "estimation/model_checks.h"
#include "lang/command.h"
#include "output/number_format.h"
#include "output/text_table.h"
#include "session/session.h"
#include "survival/cox_model.h"
#include "survival/stset.h"
#include "text/number_text.h"
#include "text/pystring.h"

namespace quobel::survival {

namespace {

constexpr double kNormal975 = 1.959963984540054;

using output::left_align;
using output::right_align;

// A count with thousands commas.
std::string count_text(double value) {
    return text::thousands(static_cast<int64_t>(value));
}

// With values that fit, each half takes 16 + 3 + 12 = 31 columns and the gap 4, so a full line is
// 66 wide. An empty right label ends the line after the left half.
std::string header_line(const std::string& left, const std::string& left_value,
                        const std::string& right, const std::string& right_value) {
    std::string line = left_align(left, 16) + " = " + right_align(left_value, 12);
    if (!right.empty())
        line += "    " + left_align(right, 16) + " = " + right_align(right_value, 12);
    return line;
}

// Python's repr of a text: single quotes unless it holds one and no double quote.
std::string quoted_literal(const std::string& text) {
    // Text holding both kinds of quote falls back to single quotes with the inner ones escaped:
    // a'b becomes "a'b", but a'b"c becomes 'a\'b"c'. Backslashes are doubled in either case.
    const bool doubles =
        text.find('\'') != std::string::npos && text.find('"') == std::string::npos;
    const char quote = doubles ? '"' : '\'';
    std::string out(1, quote);
    for (char c : text) {
        if (c == '\\' || c == quote) out += '\\';
        out += c;
    }
    return out + quote;
}

}  // namespace

std::string do_stcox(Session& session, const Command& command) {
    const Frame rows = usable_rows(session, command);
    std::vector<std::string> terms;
    for (std::string_view word : text::py_split(command.body)) terms.emplace_back(word);
    if (terms.empty()) throw StataError("stcox needs at least one covariate");
    for (const char* option : {"strata", "tvc", "shared", "exactm", "exactp", "robust", "cluster"})
        if (command.has(option))
            throw StataError(std::string("stcox, ") + option + " is not supported yet");
    if (command.weight_exp) throw StataError("weights are not supported in stcox yet");
    if (command.has("efron") && command.has("breslow"))
        throw StataError("choose efron or breslow, not both");
    const Ties ties = command.has("efron") ? Ties::Efron : Ties::Breslow;

    estimation::check_factor_terms(terms);
    const std::vector<std::string> variables = estimation::term_variables(terms);
    for (const std::string& variable : variables)
        if (!rows.has(variable)) throw StataError("variable " + variable + " not found");
    const std::vector<double> times = data::coerced_numbers(rows.column("_t"));
    // Row numbers of the complete cases. The arrays made for the fit are indexed by position in
    // this list: if rows 0, 2 and 5 are complete they become positions 0, 1 and 2, and used[i]
    // leads back to the frame.
    std::vector<size_t> used;
    for (size_t i = 0; i < rows.nrows(); ++i) {
        bool complete = !std::isnan(times[i]);
        for (const std::string& variable : variables)
            complete = complete && !rows.column(variable).is_missing(i);
        if (complete) used.push_back(i);
    }
    if (used.empty()) estimation::refuse_empty_sample(rows.nrows(), 0);
    estimation::refuse_infinite(rows, variables, used);

    // A term typed twice is fitted once.
    std::vector<std::string> notes;
    {
        std::vector<std::string> distinct;
        for (const std::string& term : terms)
            if (std::find(distinct.begin(), distinct.end(), term) == distinct.end())
                distinct.push_back(term);
            else
                notes.push_back(term);
        // Until this call notes holds the repeated words themselves; afterwards it holds the
        // messages printed above the table. For "x z x" the fit keeps x and z, and the second x is
        // what gets reported.
        notes = estimation::repeated_term_notes(notes);
        terms = std::move(distinct);
    }

    // The design of the whole formula, as regress builds it, without its intercept column: the
    // codings of interactions are those the terms take beside one another. The columns stand
    // in the order of the terms that bring them.
    const estimation::DesignMatrix design = estimation::build_design(rows, terms, used);
    std::vector<Eigen::Index> kept;
    for (size_t c = 0; c < design.names.size(); ++c)
        if (design.names[c] != "Intercept") kept.push_back(static_cast<Eigen::Index>(c));
    // The sort is stable so that columns comparing equal keep the order the design gave them.
    std::stable_sort(kept.begin(), kept.end(), [&](Eigen::Index a, Eigen::Index b) {
        return design.words[static_cast<size_t>(a)] < design.words[static_cast<size_t>(b)];
    });
    std::vector<std::string> names;
    for (Eigen::Index c : kept) names.push_back(design.labels[static_cast<size_t>(c)]);
    const auto n = static_cast<Eigen::Index>(used.size());
    const auto k = static_cast<Eigen::Index>(names.size());
    // Reached when terms were typed but the design yields nothing beyond an intercept.
    if (k == 0) throw StataError("stcox needs at least one covariate");
    // The matrix is cut with the same kept list as the names, so column c of x, names[c] and later
    // fit.beta(c) refer to one covariate.
    const Eigen::MatrixXd x = design.matrix(Eigen::all, kept);
    // A rank below k means some column is a linear combination of the others, so the coefficients
    // would not be unique.
    if (estimation::matrix_rank(x) < k) throw StataError("the covariates are collinear");

    const std::vector<double> all_events = data::coerced_numbers(rows.column("_d"));
    std::vector<double> used_times(used.size());
    std::vector<int64_t> used_events(used.size());
    double failures = 0.0, time_at_risk = 0.0;
    for (size_t i = 0; i < used.size(); ++i) {
        used_times[i] = times[used[i]];
        used_events[i] = static_cast<int64_t>(all_events[used[i]]);
        failures += static_cast<double>(used_events[i]);
        time_at_risk += used_times[i];
    }
    // A covariate that predicts failure perfectly has an infinite coefficient. That is decided
    // from the data, once, when the fit gives up or stops with a coefficient beyond what the
    // hazards can show.
    bool judged = false;
    const auto judge = [&]() {
        if (judged) return;
        // Set before the work starts, so the check runs at most once: if the fitter's callback has
        // already judged the data and found nothing, the call after the fit returns at once.
        judged = true;
        const auto refuse = [&](const std::string& raw) {
            throw StataError(estimation::clean_coefficient_name(raw, session) +
                             " predicts failure perfectly; the coefficient is infinite");
        };
        // The members are positions among the used rows, not frame rows. A set counts as one-sided
        // when no failure is in it, which holds for an empty set too.
        const estimation::OneSided without_failure = [&](const std::vector<Eigen::Index>& members) {
            return std::none_of(members.begin(), members.end(), [&](Eigen::Index i) {
                return used_events[static_cast<size_t>(i)] != 0;
            });
        };
        const auto cell = [&]() {
            return estimation::separated_cell(rows, terms, estimation::RowList::of(used), x, true,
                                              without_failure);
        };
        const std::optional<estimation::Separation> found =
            estimation::monotone_likelihood(used_times, used_events, x);
        // A definite finding of no separation ends the check. Otherwise a separated cell is named
        // first if there is one, and the leading column of the separating direction is the
        // fallback. With neither a finding nor a cell, nothing is thrown here and the fit goes on.
        if (found && found->kind == estimation::SeparationKind::None) return;
        if (const std::optional<std::string> name = cell()) refuse(*name);
        if (found)
            refuse(names[static_cast<size_t>(estimation::leading_column(x, found->direction))]);
    };
    // The callback ignores the coefficients and matrix it is handed, because the judgement rests
    // on the data alone.
    const CoxFit fit = fit_cox(CoxData(used_times, used_events, x), ties,
                               [&](const Eigen::VectorXd&, const Eigen::MatrixXd&) { judge(); });
    if (estimation::looks_unbounded(fit.beta, fit.information, x, estimation::kLogisticBound))
        judge();

    // Likelihood-ratio statistic against the null log likelihood: values of -100 and -105 give 2 *
    // 5 = 10, referred to k degrees of freedom.
    const double chi2 = 2.0 * (fit.loglik - fit.loglik_null);
    const double p = estimation::chi2_sf(chi2, static_cast<double>(k));
    const std::string method = ties == Ties::Efron ? "efron" : "breslow";
    std::vector<std::string> lines = {
        std::string("Cox regression with ") + (ties == Ties::Efron ? "Efron" : "Breslow") +
            " method for ties",
        "",
        header_line("No. of subjects", count_text(static_cast<double>(n)), "Number of obs",
                    count_text(static_cast<double>(n))),
        header_line("No. of failures", count_text(failures), "LR chi2(" + std::to_string(k) + ")",
                    output::within(text::printf_f(chi2, 2), chi2, 12)),
        header_line(
            "Time at risk",
            output::within(text::group_thousands(text::whole_digits(std::nearbyint(time_at_risk))),
                           time_at_risk, 12),
            "Prob > chi2", text::printf_f(p, 4)),
        header_line("Log likelihood", output::within(text::printf_f(fit.loglik, 4), fit.loglik, 12),
                    "", ""),
        "",
        std::string(78, '-'),
        right_align("_t", 12) + " | Haz. ratio  Std. err.      z    P>|z|     [95% conf. interval]",
        "-------------+----------------------------------------------------------------",
    };
    auto table = std::make_shared<CoefTable>();
    table->command = "stcox (log hazard ratios)";
    std::vector<std::string> shown;
    for (const std::string& raw : names)
        shown.push_back(estimation::clean_coefficient_name(raw, session));
    const std::vector<std::string> labels = output::unique_labels(shown, 12);
    for (Eigen::Index c = 0; c < k; ++c) {
        // The ratio's standard error is the delta-method value exp(b) * se, while the limits are
        // exponentiated from the log scale, so they cannot be negative and lie unevenly about the
        // ratio. With b = 0.6931 and se = 0.2 the row shows a ratio of 2, an error of 0.4 and
        // limits near 1.35 and 2.96.
        const double b = fit.beta(c);
        const double se = std::sqrt(fit.covariance(c, c));
        const double hr = std::exp(b);
        const double z = b / se;
        const double pz = 2.0 * estimation::normal_sf(std::fabs(z));
        const std::string& name = shown[static_cast<size_t>(c)];
        lines.push_back(right_align(labels[static_cast<size_t>(c)], 12) + " |" +
                        right_align(output::gformat(hr), 11) +
                        right_align(output::gformat(hr * se), 12) +
                        right_align(output::within(output::fixed(z, 2), z, 7), 8) +
                        right_align(output::fixed(pz, 3), 9) +
                        right_align(output::gformat(std::exp(b - kNormal975 * se)), 13) +
                        right_align(output::gformat(std::exp(b + kNormal975 * se)), 12));
        // Kept on the log scale and under the full name, unlike the printed row with its
        // exponentiated figures and its label made for 12 columns.
        table->terms.push_back({name, b, b - kNormal975 * se, b + kNormal975 * se});
    }
    lines.push_back(std::string(78, '-'));

    table->observations = static_cast<int64_t>(n);
    // Has to precede the move below, which leaves table null.
    keep_model_data(*table, session);
    session.coef_table = std::move(table);
    session.store("e", {{"N", ResultValue(static_cast<double>(n))},
                        {"N_fail", ResultValue(failures)},
                        {"ll", ResultValue(fit.loglik)},
                        {"ll_0", ResultValue(fit.loglik_null)},
                        {"chi2", ResultValue(chi2)},
                        {"df_m", ResultValue(static_cast<double>(k))},
                        {"p", ResultValue(p)}});
    const std::string formula =
        "_t ~ " + std::string(text::py_strip(estimation::build_formula(terms, true)));
    session.note("import patsy");
    session.note("from statsmodels.duration.hazard_regression import PHReg");
    // The note names a mask only when the command had an if or in; otherwise it selects on _st
    // alone.
    const bool selects = command.if_exp || command.in_range;
    session.note(selects ? "usable = df[mask & (df[\"_st\"] == 1)]"
                         : "usable = df[df[\"_st\"] == 1]");
    // Without errors="ignore" pandas would raise when the design has no Intercept column to drop.
    session.note("X = patsy.dmatrices(" + quoted_literal(formula) +
                 ", usable, return_type=\"dataframe\")[1].drop(columns=[\"Intercept\"], "
                 "errors=\"ignore\")");
    // The times of the rows patsy keeps (those with every covariate present).
    session.note("t, d = usable.loc[X.index, \"_t\"], usable.loc[X.index, \"_d\"]");
    // Newton steps from zero can run to NaN on skewed covariates (pbc's bilirubin): BFGS finds
    // the way, Newton steps finish there, and a fit that is still not finite stops.
    session.note("phreg = PHReg(t, X, status=d, ties=\"" + method + "\")");
    session.note("start = phreg.fit(method=\"bfgs\", maxiter=1000, disp=False).params");
    session.note("model = phreg.fit(start_params=start)");
    session.note("if not np.isfinite(model.params).all():");
    session.note(
        "    raise RuntimeError(\"stcox: the estimates are not finite; the fit did not "
        "converge\")");

    std::string text;
    for (const std::string& note : notes) text += note + "\n";
    // The lines are joined with no newline after the last, while each note above them ends in one.
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    return text;
}

}  // namespace quobel::survival
