/*
 * Fits a multinomial logit for a parsed command and returns the printed table, leaving stored
 * results and equivalent Python statements in the session. The outcome values are counted, a base
 * is picked and the rows are recoded with the base as 0, since the likelihood treats code 0 as the
 * base. The fit runs on scaled columns, and tests for separation hook into its steps, its failure
 * and its end. Estimates and Hessian must be turned back to the original units before the
 * covariance, the stored results and the table are made from them.
 */
#include "estimation/likelihood/mlogit.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>
#include <variant>

#include "core/errors.h"
#include "equivalents/pandas_rows.h"
#include "estimation/command_rows.h"
#include "estimation/formula/factor_notation.h"
#include "estimation/likelihood/column_scaling.h"
#include "estimation/likelihood/equation.h"
#include "estimation/likelihood/fitted_model.h"
#include "estimation/likelihood/likelihood_models.h"
#include "estimation/likelihood/likelihoods.h"
#include "estimation/likelihood/newton.h"
#include "estimation/likelihood/separation.h"
#include "lang/command.h"
#include "output/number_format.h"
#include "output/text_table.h"
#include "session/session.h"
#include "text/number_text.h"
#include "text/pystring.h"

namespace quobel::estimation {

namespace {

// An outcome value: a number (true/false as 1/0) or a text.
using OutcomeValue = std::variant<double, std::string>;

OutcomeValue outcome_at(const Column& column, size_t row) {
    if (column.is_numeric()) return column.number(row);
    return label_value_of(column.cell(row));
}

output::Value shown(const OutcomeValue& value) {
    if (const double* number = std::get_if<double>(&value)) return output::Value(*number);
    return output::Value(std::get<std::string>(value));
}

struct Frequencies {
    std::vector<OutcomeValue> values;  // by count, highest first; ties in order of appearance
    std::vector<OutcomeValue> seen;    // in order of appearance
    std::vector<size_t> ids;           // each row's position in `seen`
};

// One pass gives each new value the next position in seen and records that position for the row,
// so the rows can be recoded later without another hash lookup. For 3, 1, 3, 2, seen is 3, 1, 2
// and ids are 0, 1, 0, 2.
Frequencies frequencies_of(const Column& column) {
    std::unordered_map<OutcomeValue, size_t> index;
    std::vector<OutcomeValue> seen;
    std::vector<size_t> counts;
    Frequencies out;
    out.ids.reserve(column.size());
    for (size_t row = 0; row < column.size(); ++row) {
        OutcomeValue value = outcome_at(column, row);
        // try_emplace copies the key, so value is still intact and can be moved into seen
        // afterwards.
        auto [it, added] = index.try_emplace(value, seen.size());
        if (added) {
            seen.push_back(std::move(value));
            counts.push_back(0);
        }
        ++counts[it->second];
        out.ids.push_back(it->second);
    }
    std::vector<size_t> order(seen.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The stable sort keeps equally frequent values in order of appearance, which settles the
    // default base when counts tie.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return counts[a] > counts[b]; });
    for (size_t i : order) out.values.push_back(seen[i]);
    out.seen = std::move(seen);
    return out;
}

// An outcome as a Python literal: a whole number without its point, a text quoted.
std::string python_literal(const OutcomeValue& value) {
    if (const double* number = std::get_if<double>(&value))
        return std::isfinite(*number) && *number == std::trunc(*number) && std::fabs(*number) < 1e15
                   ? text::whole_digits(*number)
                   : text::python_repr(*number);
    return text::python_str_repr(std::get<std::string>(value));
}

// Numbers by value before texts in character order.
bool outcome_less(const OutcomeValue& a, const OutcomeValue& b) {
    // The index is the position in the variant, where double comes first, so a number precedes a
    // text whatever they hold.
    if (a.index() != b.index()) return a.index() < b.index();
    if (a.index() == 0) return std::get<double>(a) < std::get<double>(b);
    return std::get<std::string>(a) < std::get<std::string>(b);
}

std::optional<OutcomeValue> chosen_base(const Command& command) {
    const std::optional<OptionValue> option = command.option("baseoutcome");
    // An option that is absent, bare or empty names no base, and do_mlogit then stays with the
    // most frequent value.
    if (!option || option->is_bare() || option->text().empty()) return std::nullopt;
    const MaybeNumber number = _maybe_number(option->text());
    // The kind decides how the value can match: variants holding different types are never equal,
    // so an option read as the number 2 does not find the text "2".
    if (number.kind == MaybeNumber::Kind::Text) return number.text;
    return number.value;
}

}  // namespace

std::string do_mlogit(Session& session, const Command& command) {
    Equation equation = _prepare_equation(session, command, "mlogit");
    const Column& outcome_column = std::as_const(equation.frame).column(equation.dependent);
    const Frequencies counts = frequencies_of(outcome_column);
    // Checked before any fitting, because the Hessian has k·(levels - 1) rows and columns and so
    // grows with the square of the number of equations.
    if (counts.values.size() > kMaxMultinomialOutcomes)
        throw StataError(equation.dependent + " has " +
                         text::thousands(int64_t(counts.values.size())) +
                         " levels; mlogit takes at most " +
                         std::to_string(kMaxMultinomialOutcomes) + " outcomes");

    // The default base is the most frequent value; front() requires at least one row to have been
    // counted.
    OutcomeValue base = counts.values.front();
    if (const std::optional<OutcomeValue> chosen = chosen_base(command)) {
        const auto found = std::find(counts.values.begin(), counts.values.end(), *chosen);
        if (found == counts.values.end())
            throw StataError("baseoutcome(" + command.option("baseoutcome")->text() +
                             ") is not a value of " + equation.dependent);
        base = *found;
    }
    // A single value would leave no equation to estimate.
    if (counts.values.size() < 2) throw StataError("outcome does not vary");
    std::vector<OutcomeValue> others;
    for (const OutcomeValue& value : counts.values)
        if (value != base) others.push_back(value);
    // The other outcomes are put in order of value, not of frequency, and this fixes both their
    // codes and the order of the table. For values 1, 2 and 3 with base 2, order is 2, 1, 3 with
    // codes 0, 1, 2.
    std::sort(others.begin(), others.end(), outcome_less);
    std::vector<OutcomeValue> order{base};
    order.insert(order.end(), others.begin(), others.end());

    // Recode: the base is 0, the k-th of the others k + 1.
    std::unordered_map<OutcomeValue, int> codes;
    for (size_t i = 0; i < order.size(); ++i) codes[order[i]] = static_cast<int>(i);
    // Each distinct value is looked up once; the rows then go through their position in seen.
    std::vector<int> code_of_id;
    for (const OutcomeValue& value : counts.seen) code_of_id.push_back(codes.at(value));
    std::vector<int> outcome(outcome_column.size());
    for (size_t row = 0; row < outcome.size(); ++row) outcome[row] = code_of_id[counts.ids[row]];
    const int levels = static_cast<int>(order.size());

    const EquationDesign design = equation_design(session, equation);
    // Fitted on columns scaled to a largest absolute value of 1, the estimates turned back.
    const ColumnScaling scaling(design.matrix);
    const Eigen::MatrixXd& x = scaling.scaled();
    const Eigen::Index k = x.cols();
    const Eigen::Index equations = levels - 1;
    // The check can be reached from a step, from a failure and after the fit; the flag lets it run
    // at most once. It is given the unscaled design.
    bool judged = false;
    const auto judge = [&]() {
        if (judged) return;
        judged = true;
        refuse_separated(session, equation, design, outcome, levels);
    };
    NewtonOptions options;
    // Runs on the maximiser's steps and uses locals by reference, so it must not outlive this
    // call. The cheap test on the log likelihood comes first: with 1000 rows, nothing more is
    // computed while ll is below -0.001.
    options.after_step = [&](const Eigen::VectorXd& b, double ll) {
        // Every row's own outcome at a probability within 1e-8 of 1 needs a log likelihood
        // above -1e-8 per row; only then are the probabilities worked out.
        if (judged || ll < -1e-6 * static_cast<double>(outcome.size())) return;
        const Eigen::Map<const Eigen::MatrixXd> beta(b.data(), k, equations);
        const Eigen::MatrixXd eta = x * beta;
        for (Eigen::Index i = 0; i < eta.rows(); ++i) {
            // The same shift by the largest predictor as in multinomial_likelihood, which keeps
            // the exponentials from overflowing when coefficients grow without bound.
            double top = 0;
            for (Eigen::Index e = 0; e < equations; ++e) top = std::max(top, eta(i, e));
            double sum = std::exp(-top);
            for (Eigen::Index e = 0; e < equations; ++e) sum += std::exp(eta(i, e) - top);
            const int j = outcome[static_cast<size_t>(i)];
            const double own = std::exp((j == 0 ? 0.0 : eta(i, j - 1)) - top) / sum;
            // One row that is not yet fitted perfectly ends the test, so the data are judged here
            // only when all rows pass.
            if (own < 1 - 1e-8) return;
        }
        judge();
    };
    // A coefficient of one equation running off to infinity (an outcome that a level or a
    // regressor rules out) is judged from the data.
    options.before_failure = [&](const Eigen::VectorXd&, const Eigen::MatrixXd&) { judge(); };
    // Starting at zero gives every outcome the same probability, 1/levels, in each row.
    NewtonResult fit = maximise(multinomial_likelihood(x, outcome, levels),
                                Eigen::VectorXd::Zero(k * equations), options);
    // This has to come before the estimates are turned back, because b, the Hessian and x must all
    // refer to the scaled columns. The Hessian is negated to pass the information matrix.
    if (looks_unbounded(fit.b, -fit.hessian, x, kLogisticBound)) judge();
    fit.b = scaling.estimates(fit.b, static_cast<int>(equations));
    fit.hessian = scaling.hessian(fit.hessian, static_cast<int>(equations));
    std::vector<std::string> all_names;
    // The labels are repeated for each equation to match the order of the parameters, equation by
    // equation.
    for (Eigen::Index e = 0; e < equations; ++e)
        all_names.insert(all_names.end(), design.labels.begin(), design.labels.end());
    FittedModel model = fitted_model(all_names, fit.b, covariance_of(fit.hessian));
    model.nobs = static_cast<double>(outcome.size());
    model.llf = fit.log_likelihood;
    model.llnull = categorical_null_likelihood(outcome, levels);
    // The constant of each equation is not counted, so the design must contain one. Three columns
    // and four levels give 2·3 = 6 degrees of freedom.
    model.df_model = static_cast<double>((k - 1) * equations);

    // MNLogit takes the lowest outcome as its base: the outcomes are numbered with the base
    // first, then the others in the order of the table.
    const std::string rows = equivalents::selected_frame(command);
    std::string numbering;
    // For base 2 and others 1 and 3 this writes "2: 0, 1: 1, 3: 2", the same codes the fit used.
    for (size_t i = 0; i < order.size(); ++i)
        numbering += (i ? ", " : "") + python_literal(order[i]) + ": " + std::to_string(i);
    session.note("data = " + rows + ".assign(" + equation.dependent + "=" + rows + "[\"" +
                 equation.dependent + "\"].map({" + numbering + "}))  # the base outcome is 0");
    session.note("model = smf.mnlogit(" + equation.formula + ", data=data).fit()");
    const ResultValue base_value = std::holds_alternative<double>(base)
                                       ? ResultValue(std::get<double>(base))
                                       : ResultValue(std::get<std::string>(base));
    session.store("e", {{"N", ResultValue(model.nobs)},
                        {"r2_p", ResultValue(model.prsquared())},
                        {"ll", ResultValue(model.llf)},
                        {"chi2", ResultValue(model.llr())},
                        {"baseout", base_value}});

    std::vector<std::string> names;
    for (const std::string& label : design.labels)
        names.push_back(clean_coefficient_name(label, session));
    // Positions are reordered rather than the names, so that each still finds its own estimate in
    // model; the constant goes last.
    std::vector<size_t> row_order;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] != "_cons") row_order.push_back(i);
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == "_cons") row_order.push_back(i);

    using output::right_align;
    const std::string rule(78, '-');
    std::vector<std::string> lines{rule, right_align(output::truncate(equation.dependent, 12), 12) +
                                             " | Coefficient  Std. err." + right_align("z", 7) +
                                             "   P>|z|     [95% conf. interval]"};
    const std::vector<std::string> labels = output::unique_labels(names, 12);
    // The entries of others stand in the order of the equations, since the outcome at position
    // column has code column + 1.
    for (size_t column = 0; column < others.size(); ++column) {
        lines.push_back(std::string(13, '-') + "+" + std::string(64, '-'));
        lines.push_back(
            right_align(output::truncate(output::general(shown(others[column])), 12), 12) + " |");
        for (size_t i : row_order) {
            // Skips the k parameters of each earlier equation: with k = 3, the third coefficient
            // of the second equation is at 1·3 + 2 = 5.
            const size_t at = column * static_cast<size_t>(k) + i;
            const double z = model.tvalues[at];
            lines.push_back(right_align(labels[i], 12) + " |" +
                            right_align(output::gformat(model.params[at]), 12) +
                            right_align(output::gformat(model.bse[at]), 11) +
                            right_align(output::within(output::fixed(z, 2), z, 7), 8) +
                            right_align(output::fixed(model.pvalues[at], 3), 8) +
                            right_align(output::gformat(model.lower[at]), 13) +
                            right_align(output::gformat(model.upper[at]), 12));
        }
    }
    lines.push_back(rule);
    lines.push_back("(base outcome: " + equation.dependent + " = " + output::general(shown(base)) +
                    ")");
    std::string text =
        note_lines(design.notes) +
        output::header_block("Multinomial logistic regression", _likelihood_statistics(model)) +
        "\n";
    // The break goes in front of each line, so the text ends without one; together with the break
    // after the header it sets the table apart.
    for (const std::string& line : lines) text += "\n" + line;
    return text;
}

}  // namespace quobel::estimation
