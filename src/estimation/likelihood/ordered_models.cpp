/*
 * Fits an ordered logit or probit and returns the printed table. The outcome is recoded to level
 * positions, the design loses its intercept, and the slopes and cut points are estimated together
 * in one vector by maximise. Slopes are turned back to the original column scale before the tests
 * and the table, while the cut points are printed as fitted. Along the way the session is given
 * notes with equivalent Python code, and at the end the e results.
 */
#include "estimation/likelihood/ordered_models.h"

#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "equivalents/pandas_rows.h"
#include "estimation/distributions.h"
#include "estimation/formula/factor_notation.h"
#include "estimation/likelihood/column_scaling.h"
#include "estimation/likelihood/equation.h"
#include "estimation/likelihood/fitted_model.h"
#include "estimation/likelihood/likelihoods.h"
#include "estimation/likelihood/newton.h"
#include "lang/command.h"
#include "output/estimate_table.h"
#include "output/number_format.h"
#include "output/text_table.h"
#include "session/session.h"
#include "text/number_text.h"
#include "text/pystring.h"

namespace quobel::estimation {

std::string _ordered_model(Session& session, const Command& command,
                           const std::string& distribution, const std::string& title) {
    const std::string what = distribution == "logit" ? "ologit" : "oprobit";
    // Anything other than "logit" is fitted as probit.
    const OrderedLink link = distribution == "logit" ? OrderedLink::Logit : OrderedLink::Probit;
    Equation equation = _prepare_equation(session, command, what);
    require_numeric_outcome(equation);
    const Eigen::VectorXd y = outcome_values(equation);
    std::vector<double> levels(y.data(), y.data() + y.size());
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    if (levels.size() < 2) throw StataError("outcome does not vary");
    // Each outcome becomes its position among the sorted distinct values: with levels 1, 3 and 7,
    // an outcome of 7 gets code 2. The likelihood thus depends on the order of the values and not
    // on their spacing.
    std::vector<int> outcome(static_cast<size_t>(y.size()));
    for (Eigen::Index i = 0; i < y.size(); ++i)
        outcome[static_cast<size_t>(i)] =
            static_cast<int>(std::lower_bound(levels.begin(), levels.end(), y[i]) - levels.begin());
    const int level_count = static_cast<int>(levels.size());
    // Checked before the design is built, so an outcome with too many levels is refused before the
    // costly work starts.
    if (levels.size() > kMaxOrderedLevels)
        throw StataError(equation.dependent + " has " + text::thousands(int64_t(levels.size())) +
                         " levels; " + what + " takes at most " +
                         text::thousands(int64_t(kMaxOrderedLevels)) + " outcomes");

    // Collinearity is judged with the constant present, so a constant regressor is dropped;
    // the cut points then take the constant's place.
    EquationDesign design = equation_design(session, equation);
    // The two lists stay in step: names[i] labels the design column columns[i], which becomes
    // column i of x.
    std::vector<std::string> names;
    std::vector<Eigen::Index> columns;
    for (size_t j = 0; j < design.names.size(); ++j)
        if (design.names[j] != "Intercept") {
            names.push_back(design.labels[j]);
            columns.push_back(static_cast<Eigen::Index>(j));
        }
    // Fitted on columns scaled to a largest absolute value of 1, the estimates turned back
    // (the cut points are on the scale of the index, which the scaling leaves alone).
    const ColumnScaling scaling(design.matrix(Eigen::all, columns));
    const Eigen::MatrixXd& x = scaling.scaled();
    const Eigen::Index k = x.cols();

    // One vector holds the k slopes, then the level_count - 1 cut points. With 2 regressors and 4
    // levels it has 5 entries, the cut points at 2 to 4. Every later split of fit.b relies on this
    // layout.
    Eigen::VectorXd start(k + level_count - 1);
    start.head(k).setZero();
    start.tail(level_count - 1) = ordered_start(outcome, level_count, link);
    const auto fit = maximise(ordered_likelihood(x, outcome, level_count, link), start);
    const std::optional<Eigen::MatrixXd> covariance = coefficient_covariance(fit.hessian);
    if (!covariance) throw StataError("convergence not achieved");
    const FittedModel model =
        fitted_model(names, scaling.estimates(fit.b.head(k)), scaling.covariance(*covariance));
    const double nobs = static_cast<double>(y.size());
    const double llnull = categorical_null_likelihood(outcome, level_count);
    // With no regressor left the model is the null model: no rise, nothing to test.
    const double llr = k == 0 ? 0.0 : std::max(0.0, 2 * (fit.log_likelihood - llnull));
    const double llr_p = k == 0 ? 1.0 : chi2_sf(llr, static_cast<double>(k));

    // These notes quote the formula as Python's repr does (single quotes as a rule).
    std::string formula_text;
    // Drops the first and last characters, the enclosing quotes, and turns each backslash pair
    // into its second character, so that python_str_repr can quote the bare text afresh.
    for (size_t i = 1; i + 1 < equation.formula.size(); ++i) {
        if (equation.formula[i] == '\\') ++i;
        formula_text += equation.formula[i];
    }
    const std::string quoted_formula = text::python_str_repr(formula_text);
    const std::string quoted_dependent = text::python_str_repr(equation.dependent);
    session.note("import patsy");
    session.note("from statsmodels.miscmodels.ordinal_model import OrderedModel");
    // The outcome is taken from the rows patsy keeps (those with no missing value).
    std::string rows = "df";
    // When the command selects a subset, it is named once as rows, and the notes below refer to
    // that name; otherwise they use df directly.
    if (equivalents::selected_frame(command) != rows) {
        rows = "rows";
        session.note("rows = " + equivalents::selected_frame(command));
    }
    session.note("_, X = patsy.dmatrices(" + quoted_formula + ", " + rows +
                 ", return_type=\"dataframe\")");
    // The cut points stand in for the constant here too; errors="ignore" covers a formula that
    // gives no Intercept column.
    session.note("X = X.drop(columns=[\"Intercept\"], errors=\"ignore\")");
    session.note("outcome = " + rows + ".loc[X.index, " + quoted_dependent + "]");
    // Sorted categories give the same level order as the codes used in the fit.
    session.note("y = pd.Categorical(outcome, categories=sorted(outcome.unique()), ordered=True)");
    // The distribution goes into the note word for word, so it must also be a name that
    // OrderedModel accepts.
    session.note("model = OrderedModel(y, X, distr=\"" + distribution +
                 "\").fit(method=\"newton\", disp=False)");

    std::vector<std::string> shown;
    for (const std::string& name : names) shown.push_back(clean_coefficient_name(name, session));
    const std::string header = output::header_block(
        title, {{"Number of obs", output::counted(nobs)},
                {"LR chi2", output::within(output::fixed(llr, 2), llr, 12)},
                {"Prob > chi2", output::fixed(llr_p, 4)},
                {"Log likelihood",
                 output::within(output::fixed(fit.log_likelihood, 4), fit.log_likelihood, 12)}});
    std::string table =
        output::regression_table(shown, model.params, model.bse, model.tvalues, model.pvalues,
                                 model.lower, model.upper, equation.dependent, "z");
    // The closing rule gives way to the cut points, below a divider of their own when there
    // are coefficient rows above them.
    table.resize(table.rfind('\n'));
    std::string text = note_lines(design.notes) + header + "\n\n" + table;
    // 13 dashes, a plus and 64 dashes make 78 characters, the width of the closing rule. The plus
    // falls in column 14, as does the bar of each cut point row below.
    if (k > 0) text += "\n" + std::string(13, '-') + "+" + std::string(64, '-');
    for (int j = 0; j + 1 < level_count; ++j)
        text += "\n" + output::right_align("/cut" + std::to_string(j + 1), 12) + " |" +
                output::right_align(output::gformat(fit.b[k + j]), 12);
    text += "\n" + std::string(78, '-');
    // Reached only after the fit and the table have succeeded; a failed fit throws before this
    // point.
    session.store("e", {{"N", ResultValue(nobs)}, {"ll", ResultValue(fit.log_likelihood)}});
    return text;
}

std::string do_ologit(Session& session, const Command& command) {
    return _ordered_model(session, command, "logit", "Ordered logistic regression");
}

std::string do_oprobit(Session& session, const Command& command) {
    return _ordered_model(session, command, "probit", "Ordered probit regression");
}

}  // namespace quobel::estimation
