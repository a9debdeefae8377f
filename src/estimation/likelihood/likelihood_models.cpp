/*
 * Fits and prints the logit, probit, Poisson and negative binomial models. Each command prepares
 * its equation, checks the outcome, builds the design, maximises a log likelihood and hands the
 * result to one shared table printer, leaving a Python equivalent, stored results and the
 * coefficient table in the session. Logit and probit run through one routine that differs only by
 * a small specification. The negative binomial fit starts from the Poisson fit and carries ln
 * alpha as one more parameter after the coefficients, a position the later steps rely on.
 */
#include "estimation/likelihood/likelihood_models.h"

#include <cmath>
#include <memory>

#include "core/errors.h"
#include "equivalents/pandas_rows.h"
#include "estimation/coef_table.h"
#include "estimation/formula/factor_notation.h"
#include "estimation/likelihood/column_scaling.h"
#include "estimation/likelihood/equation.h"
#include "estimation/likelihood/likelihoods.h"
#include "estimation/likelihood/newton.h"
#include "estimation/likelihood/separation.h"
#include "estimation/regress.h"
#include "lang/command.h"
#include "output/estimate_table.h"
#include "output/number_format.h"
#include "output/text_table.h"
#include "session/session.h"

namespace quobel::estimation {

namespace {

// An empty vector counts as constant, and testing the size first keeps y[0] from being read when
// there is none.
bool is_constant(const Eigen::VectorXd& y) {
    return y.size() == 0 || (y.array() == y[0]).all();
}

struct BinarySpec {
    const char* what;
    BinaryLink link;
    const char* title;
    const char* call;
};

std::string binary_model(Session& session, const Command& command, const BinarySpec& spec) {
    Equation equation = _prepare_equation(session, command, spec.what);
    require_numeric_outcome(equation);
    Eigen::VectorXd y = outcome_values(equation);
    // Taken before the recoding, because it chooses the message. Outcomes 1, 2, 3 vary but all
    // turn into 1, so the longer text explains the coding; outcomes that are all 5 never varied
    // and get the short one.
    const bool values_vary = !is_constant(y);
    // Every non-zero outcome counts as a success.
    for (Eigen::Index i = 0; i < y.size(); ++i) y[i] = y[i] != 0 ? 1.0 : 0.0;
    if (is_constant(y))
        throw StataError(values_vary ? "outcome does not vary; 0 = negative outcome, all other "
                                       "nonmissing values = positive outcome"
                                     : "outcome does not vary");
    const EquationDesign design = equation_design(session, equation);
    const Eigen::MatrixXd& x = design.matrix;
    // Separation is decided from the data, once, when the fit gives a reason to ask: every
    // row predicted within rounding, a fit that gives up, or one that stops with a coefficient
    // beyond what the probabilities can show.
    std::vector<int> outcome(static_cast<size_t>(y.size()));
    for (Eigen::Index i = 0; i < y.size(); ++i) outcome[static_cast<size_t>(i)] = y[i] != 0;
    bool judged = false;
    const auto judge = [&]() {
        // The check may be asked for after many steps, before a failure and after the fit, but the
        // answer depends only on the data. Once it has returned without throwing, asking again
        // would repeat the work for the same result.
        if (judged) return;
        judged = true;
        refuse_separated(session, equation, design, outcome, 2);
    };
    NewtonOptions options;
    options.after_step = [&](const Eigen::VectorXd& b, double ll) {
        // Every |p - y| within 1e-8 + 1e-5·y needs a log likelihood above -1e-5 per
        // observation; only then are the probabilities worked out.
        if (judged || ll < -2e-5 * static_cast<double>(y.size())) return;
        const Eigen::VectorXd p = binary_probabilities(x, b, spec.link);
        // The tolerance depends on the outcome: a success needs p within 1.001e-5 of 1, a failure
        // needs p within 1e-8 of 0.
        if (((p - y).array().abs() <= 1e-8 + 1e-5 * y.array()).all()) judge();
    };
    // If the data are separated, judge throws from here and the user is told which regressor is to
    // blame. If it returns, control goes back to the maximiser.
    options.before_failure = [&](const Eigen::VectorXd&, const Eigen::MatrixXd&) { judge(); };
    // The normal curve reaches 0 and 1 sooner than the logistic one, so each link has its own
    // limit on how far a linear predictor still means something.
    const double bound = spec.link == BinaryLink::Logit ? kLogisticBound : kProbitBound;
    const NewtonResult fit =
        maximise(binary_likelihood(x, y, spec.link), Eigen::VectorXd::Zero(x.cols()), options);
    // The Hessian of a log likelihood is negative definite at a maximum, so its sign is turned to
    // pass the information matrix. This must come before the table is built, since a separated fit
    // may stop at finite but meaningless coefficients.
    if (looks_unbounded(fit.b, -fit.hessian, x, bound)) judge();
    FittedModel model = fitted_model(design.labels, fit.b, covariance_of(fit.hessian));
    model.nobs = static_cast<double>(y.size());
    model.llf = fit.log_likelihood;
    model.llnull = binary_null_likelihood(y);
    // The constant is in the null model too, so it is not tested: a constant and three regressors
    // give 3 degrees of freedom.
    model.df_model = static_cast<double>(x.cols() - 1);
    session.note(std::string(spec.call) + equation.formula +
                 ", data=" + equivalents::selected_frame(command) + ").fit()");
    // Reached only when no check above has thrown, so a refused model does not store its results.
    session.store("e", {{"N", ResultValue(model.nobs)},
                        {"r2_p", ResultValue(model.prsquared())},
                        {"ll", ResultValue(model.llf)},
                        {"chi2", ResultValue(model.llr())}});
    return note_lines(design.notes) + _single_equation_table(session, model, equation.dependent,
                                                             spec.title,
                                                             _likelihood_statistics(model));
}

void refuse_negative(const Equation& equation, const Eigen::VectorXd& y) {
    if ((y.array() < 0).any()) throw StataError(equation.dependent + " has negative values");
}

}  // namespace

// The Poisson fit from 0.001 everywhere but the constant, which starts at log ȳ, on columns
// scaled to a largest absolute value of 1.
NewtonResult poisson_fit(const Eigen::MatrixXd& x, const std::vector<std::string>& names,
                         const Eigen::VectorXd& y) {
    const ColumnScaling scaling(x);
    // These starting values are meant for the scaled columns and go to the maximiser without
    // conversion. The constant is a column of ones, whose divisor is 1, so its start is the same
    // in both units.
    Eigen::VectorXd start = Eigen::VectorXd::Constant(x.cols(), 0.001);
    const double mean = y.mean();
    // The constant is found by the design builder's name, so callers must pass the names and not
    // the display labels. When the outcomes are all zero the mean is 0 and its logarithm would be
    // minus infinity, so the start is 0 instead; a mean of 4 gives about 1.386.
    for (size_t j = 0; j < names.size(); ++j)
        if (names[j] == "Intercept")
            start[static_cast<Eigen::Index>(j)] = mean > 0 ? std::log(mean) : 0.0;
    NewtonResult fit = maximise(poisson_likelihood(scaling.scaled(), y), start);
    // Estimates and Hessian go back to the data's units together, because callers combine them
    // with the unscaled design and derive standard errors from them. The log likelihood needs no
    // change.
    fit.b = scaling.estimates(fit.b);
    fit.hessian = scaling.hessian(fit.hessian);
    return fit;
}

// The negative binomial fit from the Poisson estimates and a moment estimate of α.
NewtonResult negative_binomial_fit(const Eigen::MatrixXd& x, const std::vector<std::string>& names,
                                   const Eigen::VectorXd& y) {
    const NewtonResult poisson = poisson_fit(x, names, y);
    // The Poisson estimates are already in the data's units, so they multiply the unscaled matrix.
    const Eigen::VectorXd mu = (x * poisson.b).array().exp();
    const double dof = std::max(1.0, static_cast<double>(x.rows() - x.cols()));
    // Rests on the variance mu + alpha·mu²: each row gives ((y - mu)²/mu - 1)/mu, so y = 6 with mu
    // = 2 adds (8 - 1)/2 = 3.5. The divisor is held at 1 or more for samples with no more rows
    // than columns.
    const double moment = ((((y - mu).array().square() / mu.array()) - 1) / mu.array()).sum() / dof;
    Eigen::VectorXd start(x.cols() + 1);
    start.head(x.cols()) = poisson.b;
    // The moment is zero or negative when the counts spread no more than a Poisson would, and its
    // logarithm would not exist. The floor of 0.05 starts ln alpha at about -3.0; a NaN moment
    // gives the floor too, because the comparison inside std::max is then false.
    start[x.cols()] = std::log(std::max(0.05, moment));
    NewtonOptions options;
    // One flag per parameter, in parameter order, so the vector is one longer than the design is
    // wide and only ln alpha, the last, is set.
    options.free_steps.assign(static_cast<size_t>(x.cols() + 1), false);
    options.free_steps.back() = true;
    const ColumnScaling scaling(x);
    // The start was put together in the data's units and has to be converted here, unlike the one
    // in the Poisson fit. A coefficient of 0.5 on a column with divisor 4 becomes 2, while ln
    // alpha has no column and passes unchanged.
    NewtonResult fit = maximise(negative_binomial_likelihood(scaling.scaled(), y),
                                scaling.scaled_estimates(start), options);
    fit.b = scaling.estimates(fit.b);
    fit.hessian = scaling.hessian(fit.hessian);
    return fit;
}

// Needs the sample size, log likelihoods and degrees of freedom already set on the model. With
// them still at 0 the pseudo R2 would be 0/0.
HeaderPairs _likelihood_statistics(const FittedModel& model) {
    return {{"Number of obs", output::counted(model.nobs)},
            {"LR chi2", output::within(output::fixed(model.llr(), 2), model.llr(), 12)},
            {"Prob > chi2", output::fixed(model.llr_pvalue(), 4)},
            {"Pseudo R2", output::fixed(model.prsquared(), 4)}};
}

// The names are indexed by model position, and the second vector lists those positions in the
// order they are shown. Reading names[i] beside params[i] is therefore right only for an i taken
// from that order.
std::pair<std::vector<std::string>, std::vector<size_t>> _ordered_names(const Session& session,
                                                                        const FittedModel& model) {
    DisplayOrder shown = display_order(model.names, session);
    return {std::move(shown.names), std::move(shown.order)};
}

std::string _single_equation_table(Session& session, const FittedModel& model,
                                   const std::string& dependent, const std::string& title,
                                   const HeaderPairs& statistics,
                                   const std::set<std::string>& skip) {
    auto [names, order] = _ordered_names(session, model);
    // Skipping removes positions from the order and leaves the names and model vectors whole, so
    // the remaining indices stay valid. The comparison uses the displayed name.
    std::erase_if(order, [&](size_t i) { return skip.contains(names[i]); });
    // Puts a column of values in display order. Passing each statistic through the same order
    // keeps a row's estimate, error and interval together.
    auto take = [&](const std::vector<double>& values) {
        std::vector<double> out;
        for (size_t i : order) out.push_back(values[i]);
        return out;
    };
    std::vector<std::string> shown;
    auto table = std::make_shared<CoefTable>();
    table->command = title;
    for (size_t i : order) {
        shown.push_back(names[i]);
        table->terms.push_back({names[i], model.params[i], model.lower[i], model.upper[i]});
    }
    const std::string header = output::header_block(title, statistics);
    const std::string body = output::regression_table(
        shown, take(model.params), take(model.bse), take(model.tvalues), take(model.pvalues),
        take(model.lower), take(model.upper), dependent, "z");
    table->observations = static_cast<int64_t>(model.nobs);
    // Must come before the move below, which leaves the local pointer empty.
    keep_model_data(*table, session);
    session.coef_table = std::move(table);
    return header + "\n\n" + body;
}

std::string do_logit(Session& session, const Command& command) {
    // The call text ends with an open bracket; binary_model adds the formula and the data frame
    // and closes it.
    return binary_model(session, command,
                        {"logit", BinaryLink::Logit, "Logistic regression", "model = smf.logit("});
}

std::string do_probit(Session& session, const Command& command) {
    return binary_model(session, command,
                        {"probit", BinaryLink::Probit, "Probit regression", "model = smf.probit("});
}

std::string do_poisson(Session& session, const Command& command) {
    Equation equation = _prepare_equation(session, command, "poisson");
    require_numeric_outcome(equation);
    const Eigen::VectorXd y = outcome_values(equation);
    // Zero counts are accepted. The check precedes the fit because the count likelihoods are
    // defined only from 0 upwards, and a negative mean has no logarithm to start from.
    refuse_negative(equation, y);
    const EquationDesign design = equation_design(session, equation);
    // The fit takes the builder's names to find the constant, while the table below takes the
    // display labels; both follow the order of the columns.
    const NewtonResult fit = poisson_fit(design.matrix, design.names, y);
    FittedModel model = fitted_model(design.labels, fit.b, covariance_of(fit.hessian));
    model.nobs = static_cast<double>(y.size());
    model.llf = fit.log_likelihood;
    model.llnull = poisson_null_likelihood(y);
    model.df_model = static_cast<double>(design.matrix.cols() - 1);
    session.note("model = smf.poisson(" + equation.formula +
                 ", data=" + equivalents::selected_frame(command) + ").fit()");
    session.store("e", {{"N", ResultValue(model.nobs)},
                        {"r2_p", ResultValue(model.prsquared())},
                        {"ll", ResultValue(model.llf)},
                        {"chi2", ResultValue(model.llr())}});
    return note_lines(design.notes) + _single_equation_table(session, model, equation.dependent,
                                                             "Poisson regression",
                                                             _likelihood_statistics(model));
}

std::string do_nbreg(Session& session, const Command& command) {
    Equation equation = _prepare_equation(session, command, "nbreg");
    require_numeric_outcome(equation);
    const Eigen::VectorXd y = outcome_values(equation);
    refuse_negative(equation, y);
    const EquationDesign design = equation_design(session, equation);
    const Eigen::MatrixXd& x = design.matrix;
    const NewtonResult fit = negative_binomial_fit(x, design.names, y);
    const Eigen::MatrixXd ones = Eigen::MatrixXd::Ones(x.rows(), 1);
    // The null model has the same outcome and its own alpha but only a constant. The name must be
    // exactly "Intercept" for the constant to start at the log of the mean.
    const NewtonResult null = negative_binomial_fit(ones, {"Intercept"}, y);
    // Report α itself: α = exp(ln α), its standard error by the delta method, which at the
    // optimum is the observed-information error in α.
    const Eigen::Index k = x.cols();
    Eigen::MatrixXd covariance = covariance_of(fit.hessian);
    Eigen::VectorXd b = fit.b;
    // Read before the entry is overwritten, as the covariance scaling below needs the same value.
    const double alpha = std::exp(b[k]);
    b[k] = alpha;
    // Row and column together multiply alpha's covariances with the coefficients once by alpha and
    // its variance twice. With alpha = 0.5 and a standard error of 0.2 for ln alpha, the variance
    // 0.04 becomes 0.01 and the error 0.1.
    covariance.row(k) *= alpha;
    covariance.col(k) *= alpha;
    std::vector<std::string> names = design.labels;
    names.push_back("alpha");
    FittedModel model = fitted_model(names, b, covariance);
    model.nobs = static_cast<double>(y.size());
    model.llf = fit.log_likelihood;
    model.llnull = null.log_likelihood;
    // Alpha is estimated in both models, so it adds no degree of freedom; only the k - 1 columns
    // besides the constant are tested.
    model.df_model = static_cast<double>(k - 1);
    session.note("model = smf.negativebinomial(" + equation.formula +
                 ", data=" + equivalents::selected_frame(command) + ").fit()");
    session.store("e", {{"N", ResultValue(model.nobs)},
                        {"ll", ResultValue(model.llf)},
                        {"alpha", ResultValue(alpha)}});
    // Built here and not by the shared helper because the last entry is the log likelihood in
    // place of the pseudo R2.
    const HeaderPairs statistics = {
        {"Number of obs", output::counted(model.nobs)},
        {"LR chi2", output::within(output::fixed(model.llr(), 2), model.llr(), 12)},
        {"Prob > chi2", output::fixed(model.llr_pvalue(), 4)},
        {"Log likelihood", output::within(output::fixed(model.llf, 4), model.llf, 12)}};
    // Alpha is kept out of the body because it is not a regressor's coefficient; it gets a line of
    // its own under the table.
    std::string text =
        note_lines(design.notes) + _single_equation_table(session, model, equation.dependent,
                                                          "Negative binomial regression",
                                                          statistics, {"alpha"});
    // Alpha was added last and fitted_model received a copy of the names, so the last index still
    // points to it in the model's vectors. The line shows only the estimate and its standard
    // error.
    const size_t position = names.size() - 1;
    text += "\n" + output::right_align("alpha", 12) + " |" +
            output::right_align(output::gformat(model.params[position]), 12) +
            output::right_align(output::gformat(model.bse[position]), 11);
    text += "\n" + std::string(78, '-');
    return text;
}

}  // namespace quobel::estimation
