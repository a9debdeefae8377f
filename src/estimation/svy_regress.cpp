/*
 * Fits a linear regression under the session's survey design and returns the printed notes, header
 * and coefficient table. The command body is split into an outcome and terms, and rows are
 * narrowed in stages: the command's selection, then complete rows, then those the design holds.
 * The design matrix and outcome are built in that final row order and passed to the survey
 * estimator. Its fit is rearranged into display order for the table, and afterwards the
 * coefficient table and the e() results are stored in the session.
 */
#include "estimation/svy_regress.h"

#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "estimation/coef_table.h"
#include "estimation/command_rows.h"
#include "estimation/distributions.h"
#include "estimation/formula/design_matrix.h"
#include "estimation/formula/factor_notation.h"
#include "estimation/mean.h"
#include "estimation/model_checks.h"
#include "estimation/regress.h"
#include "estimation/wald_test.h"
#include "lang/command.h"
#include "output/estimate_table.h"
#include "output/number_format.h"
#include "session/session.h"
#include "survey/linearised.h"
#include "survey/regression.h"
#include "text/number_text.h"
#include "text/pystring.h"

namespace quobel::estimation {

namespace {

// Pads on the right to the given width. Longer text is returned uncut, so an oversized entry
// shifts the rest of its line.
std::string left(std::string text, size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// Pads on the left, so numbers line up at their right edge; longer text is again kept whole.
std::string right(const std::string& text, size_t width) {
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// The space added to the body ends the last word, so no separate step is needed after the loop.
// Runs of blanks or tabs produce no empty words.
std::vector<std::string> split_words(const std::string& body) {
    std::vector<std::string> words;
    std::string word;
    for (char c : body + " ") {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

// The two columns are zipped by position, and the right one is longer. A left entry takes 18 + 3 +
// 10 = 31 characters and is padded to 34; once the left pairs run out, 34 blanks keep the right
// column aligned.
std::string header(const survey::SurveyRegressionFit& fit) {
    const std::vector<std::pair<std::string, std::string>> left_pairs = {
        {"Number of strata", text::thousands(fit.strata)},
        {"Number of PSUs", text::thousands(fit.psus)}};
    std::vector<std::pair<std::string, std::string>> right_pairs = {
        {"Number of obs", text::thousands(fit.obs)},
        {"Population size", output::within(output::counted(fit.population), fit.population, 12)},
        {"Design df", text::thousands(fit.df)}};
    // Without an F statistic the same two lines are printed with dots, so the header keeps its
    // number of lines. When f is present, p is read without a check, so the two must be set and
    // cleared together.
    if (fit.F.f) {
        right_pairs.push_back({"F(" + right(std::to_string(fit.F.k), 4) + ", " +
                                   right(std::to_string(fit.F.denominator), 4) + ")",
                               output::within(output::fixed(*fit.F.f, 2), *fit.F.f, 12)});
        right_pairs.push_back({"Prob > F", output::fixed(*fit.F.p, 4)});
    } else {
        right_pairs.push_back({"F", "."});
        right_pairs.push_back({"Prob > F", "."});
    }
    right_pairs.push_back({"R-squared", output::fixed(fit.r2, 4)});
    std::string text = "Survey: Linear regression\n";
    for (size_t i = 0; i < right_pairs.size(); ++i) {
        std::string start;
        if (i < left_pairs.size())
            start = left(left_pairs[i].first, 18) + " = " + right(left_pairs[i].second, 10);
        text += "\n" + left(start, 34) + left(right_pairs[i].first, 18) + " = " +
                right(right_pairs[i].second, 12);
    }
    return text;
}

}  // namespace

std::string do_svy_regress(Session& session, const Command& command) {
    const Frame& df = session.require_data();
    const SurveyDesign design = session.require_design();
    refuse_svy_weight(command);
    const std::vector<std::string> words = split_words(command.body);
    if (words.empty()) throw StataError("svy: regress needs a dependent variable");
    const std::string dependent = words.front();
    const std::vector<std::string> terms(words.begin() + 1, words.end());
    check_factor_terms(terms);
    const std::vector<std::string> needed = model_variables(dependent, terms);
    check_model_columns(df, needed);
    const std::vector<uint8_t> mask = session.row_mask(command);
    // One mask per model variable, taken once before the row loop; a row missing in any of them is
    // dropped.
    std::vector<std::vector<uint8_t>> missing;
    for (const std::string& name : needed) missing.push_back(df.column(name).missing_mask());
    std::vector<size_t> rows;
    size_t selected = 0;
    for (size_t row = 0; row < df.nrows(); ++row) {
        if (!mask[row]) continue;
        // Counted before the completeness test, so the refusal of an empty sample is told how many
        // rows the command had selected.
        ++selected;
        bool complete = true;
        for (const auto& column : missing) complete = complete && !column[row];
        if (complete) rows.push_back(row);
    }
    if (rows.empty()) refuse_empty_sample(selected, 0);
    refuse_infinite(df, needed, rows);

    // The design is built on the rows with a positive weight, the rows the survey design
    // holds, so a factor's base is its lowest level with a positive weight, as plain regress
    // takes it. Levels met only on the other rows are noted as omitted.
    std::vector<size_t> weighted_rows;
    {
        // Marks design rows by frame position, so that filtering takes one lookup per row and
        // keeps the rows in their existing order.
        std::vector<uint8_t> in_design(df.nrows(), 0);
        try {
            for (const int64_t row : survey::prepare_design(df, design).rows)
                in_design[static_cast<size_t>(row)] = 1;
        } catch (const SurveyError& error) {
            throw StataError(error.what());
        }
        for (const size_t row : rows)
            if (in_design[row]) weighted_rows.push_back(row);
    }
    std::vector<std::string> unweighted_levels;
    // The comparison of two designs is needed just when some complete rows fall outside the survey
    // design; otherwise both would be the same.
    if (!weighted_rows.empty() && weighted_rows.size() < rows.size()) {
        const DesignMatrix all = build_design(df, terms, rows);
        const DesignMatrix kept = build_design(df, terms, weighted_rows);
        // Translates a frame row number into its row in the larger matrix, which has one row per
        // entry of rows.
        std::vector<size_t> position(df.nrows(), 0);
        for (size_t i = 0; i < rows.size(); ++i) position[rows[i]] = i;
        for (size_t c = 0; c < all.names.size(); ++c) {
            if (std::find(kept.names.begin(), kept.names.end(), all.names[c]) != kept.names.end())
                continue;
            // A column absent from the second design counts as omitted if it is zero on every
            // weighted row. If level 1 occurs on unweighted rows alone, level 2 becomes the base
            // and its column disappears as well, but that column holds ones on weighted rows and
            // is not reported.
            bool zero = true;
            for (const size_t row : weighted_rows)
                zero = zero && all.matrix(Eigen::Index(position[row]), Eigen::Index(c)) == 0;
            if (zero) unweighted_levels.push_back(all.labels[c]);
        }
    }
    // If no complete row is in the design, the list is left as it was and the estimator receives
    // those rows. The move comes after the comparison above, which still reads both lists.
    if (!weighted_rows.empty()) rows = std::move(weighted_rows);
    const DesignMatrix matrix = build_design(df, terms, rows);
    const std::vector<double> outcome = numbers_of(df, dependent);
    Eigen::VectorXd y(Eigen::Index(rows.size()));
    // The outcome is indexed by frame row and y by model row, so y lines up with the rows of the
    // design matrix.
    for (size_t i = 0; i < rows.size(); ++i) y(Eigen::Index(i)) = outcome[rows[i]];

    session.note("# survey regression: weighted least squares, Taylor-linearised covariance");
    std::vector<std::string> lines;
    const std::string echo = design.describe();
    // Skips the first line of the description. Without a line break find returns npos, adding 1
    // wraps to 0, and the loop does not run; 0 is also the value that ends the loop after the last
    // line.
    size_t start = echo.find('\n') + 1;
    while (start > 0 && start <= echo.size()) {
        const size_t end = echo.find('\n', start);
        lines.push_back(
            echo.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? 0 : end + 1;
    }
    session.note("# design: " + text::python_list_repr(lines));

    survey::SurveyRegressionFit fit;
    try {
        fit = survey::estimate_regression(df, design, rows, y, matrix.matrix, matrix.labels);
    } catch (const SurveyError& error) {
        throw StataError(error.what());
    }
    // An outcome without variation leaves nothing to explain: no R-squared and no tests.
    const bool varies = (y.array() != y(0)).any();
    if (!varies) {
        fit.r2 = NAN;
        // Both parts are cleared together, which makes the header print dots and leaves the stored
        // F without a value.
        fit.F.f.reset();
        fit.F.p.reset();
    }
    const double d = double(fit.df);
    // With 10 degrees of freedom the critical value is about 2.228, so a coefficient of 1.5 with
    // standard error 0.5 has t = 3 and limits of about 0.386 and 2.614. Without positive degrees
    // of freedom it is NaN, and so are the limits.
    const double critical = fit.df > 0 ? t_quantile(0.975, d) : NAN;
    const DisplayOrder shown = display_order(fit.names, session);
    std::vector<std::string> names;
    std::vector<double> b, se, stat, p, lo, hi;
    auto table = std::make_shared<CoefTable>();
    table->command = "svy: regress";
    // The index i is a position in model order, while the vectors filled here follow display
    // order, so fit values are read by i and never by output position.
    for (size_t i : shown.order) {
        const auto c = Eigen::Index(i);
        const double error = fit.se(c);
        // A zero standard error, no degrees of freedom or a constant outcome gives NaN instead of
        // a division that looks like a real statistic.
        const double t = fit.df > 0 && error > 0 && varies ? fit.b(c) / error : NAN;
        names.push_back(shown.names[i]);
        b.push_back(fit.b(c));
        se.push_back(error);
        stat.push_back(t);
        // The upper tail beyond the absolute t is doubled to give the two-sided p-value.
        p.push_back(fit.df > 0 ? 2 * t_sf(std::abs(t), d) : NAN);
        lo.push_back(fit.b(c) - critical * error);
        hi.push_back(fit.b(c) + critical * error);
        table->terms.push_back({names.back(), b.back(), lo.back(), hi.back()});
    }
    std::string notes;
    for (const std::string& note : repeated_term_notes(matrix.repeated)) notes += note + "\n";
    if (!varies) notes += "note: " + dependent + " does not vary\n";
    // Joins the levels found by comparing designs with those the estimator dropped itself, as both
    // get the same note.
    std::vector<std::string> omitted = unweighted_levels;
    omitted.insert(omitted.end(), fit.omitted.begin(), fit.omitted.end());
    for (const std::string& name : omitted)
        notes += "note: " + clean_coefficient_name(name, session) +
                 " omitted because it has no observations with a positive weight\n";
    // The note on a singular test is kept for a missing F that comes from a rank below the number
    // of tested terms, not from a constant outcome or a lack of degrees of freedom.
    if (varies && !fit.F.f && fit.F.k > 0 && fit.F.denominator > 0 && fit.F.rank < fit.F.k)
        notes +=
            singular_wald_note({std::nullopt, Eigen::Index(fit.F.k), Eigen::Index(fit.F.rank)}) +
            "\n";
    const std::string text =
        notes + header(fit) + "\n\n" +
        output::regression_table(names, b, se, stat, p, lo, hi, dependent, "t", true);
    table->observations = static_cast<int64_t>(fit.obs);
    keep_model_data(*table, session);
    // The session is updated after the estimate and the text have succeeded, so an error raised
    // earlier leaves the previous coefficient table in place.
    session.coef_table = table;
    std::vector<std::pair<std::string, std::optional<ResultValue>>> stored = {
        {"N", ResultValue(double(fit.obs))},
        {"N_pop", ResultValue(fit.population)},
        {"df_r", ResultValue(d)},
        {"r2", ResultValue(fit.r2)},
        {"F", fit.F.f ? std::optional<ResultValue>(ResultValue(*fit.F.f)) : std::nullopt},
        {"N_strata", ResultValue(double(fit.strata))},
        {"N_psu", ResultValue(double(fit.psus))}};
    session.store("e", stored);
    return text;
}

}  // namespace quobel::estimation
