/*
 * Fits a linear regression for one command and returns the text to print, with helpers that check,
 * name and order the parts of the model. Control runs from the command's words to terms, from the
 * row mask to the sample positions, then through the design and least squares to errors, tests,
 * table and stored results. Outcome, weights and design must follow the same list of rows, or
 * values from different observations would be paired. Coefficients and their variances follow the
 * kept columns, whose entries index back into the full design.
 */
#include "estimation/regress.h"

#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "equivalents/pandas_rows.h"
#include "estimation/coef_table.h"
#include "estimation/command_rows.h"
#include "estimation/distributions.h"
#include "estimation/formula/factor_notation.h"
#include "estimation/least_squares.h"
#include "estimation/linear_algebra.h"
#include "estimation/model_checks.h"
#include "estimation/wald_test.h"
#include "frame/date_numbers.h"
#include "lang/command.h"
#include "output/estimate_table.h"
#include "output/number_format.h"
#include "output/text_table.h"
#include "session/session.h"
#include "text/number_text.h"
#include "text/pystring.h"

namespace quobel::estimation {

namespace {

// Splits on blanks, tabs and line ends. The space added to the body flushes the last word, and
// runs of separators yield no empty words.
std::vector<std::string> words_of(const std::string& body) {
    std::vector<std::string> words;
    std::string word;
    for (char c : body + " ") {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

// The statsmodels of the fit over the selected rows: ols, or wls over the rows with a positive
// weight, as the model uses them; robust errors (and pweights) are HC1, with normal intervals
// as the command gives them.
void note_fit(Session& session, const Command& command, const std::string& formula, bool robust) {
    // The noted Python mirrors the choices made in do_regress: robust covers pweights too, and the
    // weight > 0 filter also drops missing weights, since NaN compares false.
    const std::string fit = robust ? ".fit(cov_type=\"HC1\")" : ".fit()";
    const std::string rows = equivalents::selected_frame(command);
    session.note("import statsmodels.formula.api as smf");
    if (!command.weight_exp) {
        session.note("model = smf.ols(" + formula + ", data=" + rows + ")" + fit);
        return;
    }
    session.note("rows, weight = " + rows + ", " + equivalents::selected_weight(command));
    session.note("keep = weight > 0");
    session.note("model = smf.wls(" + formula + ", data=rows[keep], weights=weight[keep])" + fit);
}

}  // namespace

// The dependent variable goes first, which check_model_columns relies on, and each name appears
// once: outcome y with term variables x, y, x gives y, x.
std::vector<std::string> model_variables(const std::string& dependent,
                                         const std::vector<std::string>& terms) {
    std::vector<std::string> needed = {dependent};
    for (const std::string& name : term_variables(terms))
        if (std::find(needed.begin(), needed.end(), name) == needed.end()) needed.push_back(name);
    return needed;
}

// The list must not be empty, as its front is taken to be the outcome. Existence is checked before
// the column is read, and only the outcome has to read as numbers here.
void check_model_columns(const Frame& df, const std::vector<std::string>& needed) {
    require_columns(df, needed);
    if (!reads_as_numbers(df.column(needed.front())))
        throw StataError(needed.front() + " is not numeric");
}

// Builds a double-quoted Python literal. A dependent name that is no identifier is wrapped, so "my
// var" becomes Q('my var'), and quotes and backslashes in the formula are escaped so that the
// literal does not end early. Without terms the right side is the constant alone.
std::string formula_literal(const std::string& dependent, const std::vector<std::string>& terms) {
    const std::string left =
        is_python_identifier(dependent) ? dependent : "Q(" + text::python_str_repr(dependent) + ")";
    const std::string formula = left + " ~ " + (terms.empty() ? "1" : build_formula(terms, true));
    std::string out = "\"";
    for (char c : formula) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The names stay in the order given while order lists positions with the constant last: _cons, x,
// z gives 1, 2, 0. Callers index estimates through order, so the estimates themselves need not be
// moved.
DisplayOrder display_order(const std::vector<std::string>& raw, const Session& session) {
    DisplayOrder out;
    for (const std::string& name : raw) out.names.push_back(clean_coefficient_name(name, session));
    for (size_t i = 0; i < out.names.size(); ++i)
        if (out.names[i] != "_cons") out.order.push_back(i);
    for (size_t i = 0; i < out.names.size(); ++i)
        if (out.names[i] == "_cons") out.order.push_back(i);
    return out;
}

// Runs the command in stages: choose the sample, fit, derive the errors and tests, then print and
// store. The refusals thrown here come before the fit, while cases that still have coefficients go
// on with NaN for what cannot be computed and a note in the output.
std::string do_regress(Session& session, const Command& command) {
    const Frame& df = session.require_data();
    const std::vector<std::string> words = words_of(command.body);
    if (words.size() < 2)
        throw StataError("regress needs a dependent variable and at least one regressor");
    const std::string dependent = words.front();
    const std::vector<std::string> terms(words.begin() + 1, words.end());
    check_factor_terms(terms);
    const std::vector<std::string> needed = model_variables(dependent, terms);
    check_model_columns(df, needed);
    const std::vector<uint8_t> mask = session.row_mask(command);
    std::optional<std::vector<double>> weights;
    if (command.weight_exp) weights = session.weight_series(command);

    // The model rows: selected, complete, and with a positive weight when weighted. When that is
    // every row, no list of them is made.
    std::vector<uint8_t> keep = mask;
    // Three counts are taken as the sample shrinks, so that an empty one can be explained: with 10
    // rows selected, 2 of them incomplete and the rest at weight 0, they are 10, 8 and 0.
    const size_t selected = size_t(std::count(keep.begin(), keep.end(), uint8_t{1}));
    for (const std::string& name : needed) {
        const std::vector<uint8_t> missing = df.column(name).missing_mask();
        for (size_t row = 0; row < keep.size(); ++row) keep[row] &= !missing[row];
    }
    bool negative = false;
    // A missing weight makes a row incomplete, so it is removed before the second count; weights
    // of zero or below are removed after it.
    if (weights)
        for (size_t row = 0; row < keep.size(); ++row)
            if (keep[row] && std::isnan((*weights)[row])) keep[row] = 0;
    const size_t complete_rows = size_t(std::count(keep.begin(), keep.end(), uint8_t{1}));
    if (weights)
        for (size_t row = 0; row < keep.size(); ++row) {
            // Rows already out are skipped so that their weights cannot set the negative flag,
            // which is read only when no row is left.
            if (!keep[row]) continue;
            negative = negative || (*weights)[row] < 0;
            if (!((*weights)[row] > 0)) keep[row] = 0;  // zero or negative
        }
    const size_t used = size_t(std::count(keep.begin(), keep.end(), uint8_t{1}));
    if (used == 0) refuse_empty_sample(selected, complete_rows, negative);
    std::vector<size_t> positions;
    if (used < df.nrows()) {
        positions.reserve(used);
        for (size_t row = 0; row < keep.size(); ++row)
            if (keep[row]) positions.push_back(row);
    }
    // The mask is no longer needed, and its memory is released before the fit.
    keep = {};
    const RowList rows = used < df.nrows() ? RowList::of(positions) : RowList::every(used);
    // Only sample rows are tested, so an infinite value in an excluded row does not stop the
    // command.
    if (rows.list)
        refuse_infinite(df, needed, positions);
    else
        refuse_infinite(df, needed);
    // Positive infinity passes the weight > 0 test above and would turn the weighted sums into
    // infinities or NaN.
    if (weights)
        for (size_t i = 0; i < rows.size(); ++i)
            if (std::isinf((*weights)[rows[i]]))
                throw StataError(std::string(text::py_strip(*command.weight_exp)) +
                                 " holds infinite values");

    const std::string kind = command.weight_kind.value_or("");
    if (weights && kind != "aweight" && kind != "pweight")
        throw StataError(kind + " is not supported in regress yet");
    // Sampling weights imply robust errors even without the option, which also moves the p-values
    // and intervals to the normal distribution.
    const bool robust = command.has("robust") || kind == "pweight";
    note_fit(session, command, formula_literal(dependent, terms), robust);

    const DesignPlan design(df, terms, rows);
    const auto n = Eigen::Index(rows.size());
    // The outcome read in place when it is a column of doubles used whole; otherwise gathered.
    const Numbers outcome(df.column(dependent));
    Eigen::VectorXd gathered, w;
    if (rows.list) {
        gathered.resize(n);
        for (Eigen::Index i = 0; i < n; ++i) gathered(i) = outcome.values()[rows[size_t(i)]];
    }
    // The map owns nothing: it points into gathered or into the outcome's own values, so neither
    // may be resized or destroyed while y is in use.
    const Eigen::Map<const Eigen::VectorXd> y(rows.list ? gathered.data() : outcome.values().data(),
                                              n);
    // The weights are gathered in sample order to line up with y, and the full-length copy is
    // freed. For a plain fit w stays empty, and later steps test its size to tell the two fits
    // apart.
    if (weights) {
        w.resize(n);
        for (Eigen::Index i = 0; i < n; ++i) w(i) = (*weights)[rows[size_t(i)]];
        weights.reset();
    }
    // The design is handed over as a callback that fills a block of rows on request. It captures
    // design by reference, so design must outlive the fit.
    const DesignRows design_rows{
        design.rows(), design.cols(),
        [&design](Eigen::Index first, Eigen::Index count, Eigen::Ref<Eigen::MatrixXd> out) {
            design.fill(first, count, out);
        }};
    const LeastSquaresFit fit = weighted_least_squares(design_rows, y, w);

    const auto r = Eigen::Index(fit.kept.size());
    // Kept columns, not requested terms, use up degrees of freedom: 10 rows with 3 kept columns
    // leave 7.
    const double df_r = double(n - r);
    // As many coefficients as rows leave no residual to measure the error by: the residual mean
    // square, every standard error and every test are missing, while the coefficients and
    // R-squared stand.
    const bool estimable = df_r > 0;
    // Sums of squares, weighted when the fit is (no vector of ones is made for the plain fit).
    double ssr, ybar, tss;
    if (w.size()) {
        ssr = (w.array() * fit.residuals.array().square()).sum();
        // The weighted mean must be the centre for tss: outcomes 1 and 3 with weights 1 and 3 give
        // 10/4 = 2.5 and a tss of 2.25 + 0.75 = 3.
        ybar = (w.array() * y.array()).sum() / w.sum();
        tss = (w.array() * (y.array() - ybar).square()).sum();
    } else {
        ssr = fit.residuals.array().square().sum();
        ybar = y.sum() / double(n);
        tss = (y.array() - ybar).square().sum();
    }
    // An outcome without variation leaves nothing to explain: no R-squared and no tests.
    const bool varies = (y.array() != y(0)).any();
    // A constant outcome would divide by a tss of zero or of mere rounding error.
    const double r2 = varies ? 1 - ssr / tss : NAN;
    // With n = 10, 3 kept columns and r2 = 0.5 this is 1 - 9/7 * 0.5, about 0.357.
    const double r2_a = varies && estimable ? 1 - (double(n) - 1) / df_r * (1 - r2) : NAN;
    const double mse = estimable ? ssr / df_r : NAN;

    std::vector<std::string> raw, labels;
    // Both lists follow the kept columns: the raw names identify the intercept below, and the
    // labels go on to be cleaned for display.
    for (Eigen::Index c : fit.kept) {
        raw.push_back(design.names()[size_t(c)]);
        labels.push_back(design.labels()[size_t(c)]);
    }
    Eigen::MatrixXd v;
    if (!estimable) {
        v = Eigen::MatrixXd::Constant(r, r, NAN);
    } else if (robust) {
        // The scores s_i x_i of the kept columns, the only n x k copy the robust errors need,
        // made from the design a block of rows at a time.
        const Eigen::VectorXd s =
            w.size() ? Eigen::VectorXd(w.cwiseProduct(fit.residuals)) : fit.residuals;
        Eigen::MatrixXd scores(n, r);
        constexpr Eigen::Index kBlock = 4096;
        // The block is as wide as the whole design because fill writes dropped columns too; only
        // kept ones are copied into scores. For 10000 rows the blocks hold 4096, 4096 and 1808,
        // hence the head(count) on the last.
        Eigen::MatrixXd block(std::min(kBlock, n), design.cols());
        for (Eigen::Index first = 0; first < n; first += kBlock) {
            const Eigen::Index count = std::min(kBlock, n - first);
            design.fill(first, count, block);
            for (Eigen::Index c = 0; c < r; ++c)
                scores.col(c).segment(first, count) = s.segment(first, count).asDiagonal() *
                                                      block.col(fit.kept[size_t(c)]).head(count);
        }
        const Eigen::MatrixXd meat = scores.transpose() * scores;
        // The sandwich form, scaled by n over the residual degrees of freedom: 10/7 for 10 rows
        // and 3 kept columns.
        v = double(n) / df_r * fit.xtwx_inverse * meat * fit.xtwx_inverse;
    } else {
        v = mse * fit.xtwx_inverse;
    }
    // The model F: all coefficients but the constant.
    std::vector<Eigen::Index> slopes;
    // Slopes holds positions among the kept columns, not design columns, so it indexes b and v
    // directly.
    for (Eigen::Index c = 0; c < r; ++c)
        if (raw[size_t(c)] != "Intercept") slopes.push_back(c);
    const auto q = Eigen::Index(slopes.size());
    double f = NAN, f_p = NAN;
    std::optional<WaldStatistic> singular_wald;
    if (q > 0 && estimable && varies) {
        if (robust) {
            // The robust F is the Wald statistic of the slopes divided by their number: 12 over 3
            // slopes gives 4. Without a value, f stays NaN and the statistic is held for the note
            // printed later.
            Eigen::VectorXd bs(q);
            Eigen::MatrixXd vs(q, q);
            for (Eigen::Index i = 0; i < q; ++i) {
                bs(i) = fit.b(slopes[size_t(i)]);
                for (Eigen::Index j = 0; j < q; ++j)
                    vs(i, j) = v(slopes[size_t(i)], slopes[size_t(j)]);
            }
            const WaldStatistic wald = wald_statistic(bs, vs);
            if (wald.value)
                f = *wald.value / double(q);
            else
                singular_wald = wald;
        } else {
            // The explained mean square over the residual one: tss 30, ssr 10, r 3 and mse 2 give
            // (20 / 2) / 2 = 5.
            f = ((tss - ssr) / double(r - 1)) / mse;
        }
        if (!std::isnan(f)) f_p = f_sf(f, double(q), df_r);
    }

    const DisplayOrder shown = display_order(labels, session);
    // The critical value must come from the same distribution as the p-values below, so that
    // interval and test agree. A NaN here makes both limits NaN.
    const double critical = !estimable ? NAN
                            : robust   ? normal_quantile(0.975)
                                       : t_quantile(0.975, df_r);
    std::vector<std::string> names;
    std::vector<double> b, se, stat, p, lo, hi;
    auto terms_out = std::make_shared<CoefTable>();
    terms_out->command = "regress";
    for (size_t i : shown.order) {
        const auto c = Eigen::Index(i);
        // Rounding can leave a variance that should be zero slightly negative; the clamp keeps the
        // root from becoming NaN.
        const double error = estimable ? std::sqrt(std::max(v(c, c), 0.0)) : NAN;
        // For a constant outcome the ratio would be rounding noise over rounding noise, so it is
        // left missing.
        const double t = varies && estimable ? fit.b(c) / error : NAN;
        names.push_back(shown.names[i]);
        b.push_back(fit.b(c));
        se.push_back(error);
        stat.push_back(t);
        p.push_back(!estimable ? NAN
                    : robust   ? 2 * normal_sf(std::abs(t))
                               : 2 * t_sf(std::abs(t), df_r));
        lo.push_back(fit.b(c) - critical * error);
        hi.push_back(fit.b(c) + critical * error);
        terms_out->terms.push_back({names.back(), b.back(), lo.back(), hi.back()});
    }

    std::string text;
    for (const std::string& note : repeated_term_notes(design.repeated())) text += note + "\n";
    if (!varies) text += "note: " + dependent + " does not vary\n";
    // Dropped entries index the full design, so their labels come from there and not from the kept
    // list.
    for (Eigen::Index c : fit.dropped)
        text += "note: " + clean_coefficient_name(design.labels()[size_t(c)], session) +
                " omitted because of collinearity\n";
    if (!estimable)
        text += "note: no residual degrees of freedom; standard errors cannot be estimated\n";
    if (singular_wald) text += singular_wald_note(*singular_wald) + "\n";
    text += output::header_block(
        "Linear regression",
        {{"Number of obs", text::thousands(int64_t(n))},
         {"F statistic", output::within(output::fixed(f, 2), f, 12)},
         {"Prob > F", output::fixed(f_p, 4)},
         {"R-squared", output::fixed(r2, 4)},
         {"Root MSE", output::within(output::general(std::sqrt(mse)), std::sqrt(mse), 12)}});
    text += "\n\n" + output::regression_table(names, b, se, stat, p, lo, hi, dependent, "t");
    // The session's coefficient table and e results are set here only after the fit and its output
    // are complete, so a refusal above does not reach these assignments.
    terms_out->observations = static_cast<int64_t>(n);
    keep_model_data(*terms_out, session);
    session.coef_table = terms_out;
    // Quantities that could not be computed are stored as NaN values, not as empty optionals.
    std::vector<std::pair<std::string, std::optional<ResultValue>>> stored = {
        {"N", ResultValue(double(n))}, {"r2", ResultValue(r2)},
        {"r2_a", ResultValue(r2_a)},   {"rmse", ResultValue(std::sqrt(mse))},
        {"F", ResultValue(f)},         {"df_m", ResultValue(double(r - 1))},
        {"df_r", ResultValue(df_r)}};
    session.store("e", stored);
    return text;
}

}  // namespace quobel::estimation
