/*
 * Turns one svy: tabulate command into its printed table and its stored results. do_svy_tabulate
 * checks the options, has estimate_tabulation compute the estimates, points at the pair of
 * matrices that the chosen kind of table shows, and hands them to the one-way or two-way layout
 * function. The layout functions read the finished Tabulation and return text, so they keep no
 * state between calls. Numbers reach the page through a Formatter, which lets the same layout
 * serve shares and weighted counts. Results are stored after the lines are built, so a refused
 * command stores nothing here.
 */
#include "survey/svytab.h"

#include <cmath>

#include "core/errors.h"
#include "estimation/distributions.h"
#include "lang/command.h"
#include "lang/varlist.h"
#include "output/number_format.h"
#include "output/text_table.h"
#include "session/registry.h"
#include "session/session.h"
#include "text/number_text.h"
#include "text/utf8.h"

namespace quobel::survey {

namespace {

// Column widths are measured in code points rather than bytes, so an accented letter that takes
// two bytes in UTF-8 still counts as one.
int length_of(const std::string& text) {
    return int(text::code_point_length(text));
}

// Pads by byte count and never cuts, so a text already at or past the width comes back unchanged.
// The callers here pass plain ASCII labels, for which bytes and columns agree.
std::string pad_right(std::string text, size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// Under the default rounding mode nearbyint takes halves to the even neighbour, so 2.5 becomes 2
// and 3.5 becomes 4, before the digits are grouped.
std::string grouped_whole(double value) {
    return text::group_thousands(text::printf_f(std::nearbyint(value), 0));
}

// A standard error of a share: four decimals, the leading zero dropped below 1.
std::string one_way_error(double value) {
    std::string text = text::printf_f(value, 4);
    if (value < 1 && !text.empty()) text.erase(0, 1);
    return text;
}

// Gives the text a level is shown under. A value label wins if the session has one for this
// variable; otherwise the level's own value is written in a form that depends on its tag.
std::string level_text(const Session& session, const std::string& variable, const Cell& level) {
    switch (level.tag) {
        case CellTag::Text: {
            const LabelValue labelled = session.labelled(variable, level.text);
            // A text level relies on the session answering with text: std::get throws if the
            // variant holds a number instead.
            return std::get<std::string>(labelled);
        }
        case CellTag::Int:
        case CellTag::Float:
        case CellTag::Bool: {
            // Labels of numeric levels are looked up by value as a double, so integers, floats and
            // booleans share one lookup. When the answer holds no text, the tag decides the
            // fallback, and a boolean reads True or False rather than a number.
            const double number = level.number_or_nan();
            const LabelValue labelled = session.labelled(variable, number);
            if (const auto* text = std::get_if<std::string>(&labelled)) return *text;
            if (level.tag == CellTag::Int) return text::python_repr(level.int_value);
            if (level.tag == CellTag::Bool) return level.bool_value ? "True" : "False";
            return text::python_repr(level.float_value);
        }
        default:
            return ".";
    }
}

// Empty lines are kept: "a\n\nb" gives "a", "" and "b". A text that ends in a newline gives a last
// empty line, and an empty text gives one empty line, so the result is never empty.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        lines.push_back(
            text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return lines;
        start = end + 1;
    }
}

std::string test_line(const std::string& label, double value) {
    return pad_right(label, 40) + "= " + output::right_align(text::printf_f(value, 4), 10);
}

}  // namespace

std::string share_text(double value) {
    if (std::isnan(value)) return ".";
    // The tolerance catches shares that are one except for rounding, such as a sum of proportions,
    // and prints them without decimals.
    if (std::abs(value - 1) < 1e-12) return "1";
    std::string text = text::printf_f(value, 4);
    // The test looks at the rounded text and not at the value. So 0.25 becomes ".2500", while
    // 0.99996, which rounds up to "1.0000", keeps its first digit.
    if (text.front() == '0') text.erase(0, 1);
    return text;
}

std::string count_text(double value) {
    if (std::isnan(value)) return ".";
    return output::counted(value);
}

std::pair<double, double> logit_interval(double estimate, double standard_error, int64_t degrees) {
    // The logit is infinite at 0 and 1, and a zero error gives no spread, so these cases have no
    // interval. Writing the range test as a negation also sends a NaN estimate here.
    if (degrees <= 0 || !(estimate > 0 && estimate < 1) || standard_error <= 0) return {NAN, NAN};
    const double critical = estimation::t_quantile(0.975, double(degrees));
    const double centre = std::log(estimate / (1 - estimate));
    // Dividing by p(1 - p) carries the standard error to the logit scale (delta method). With p =
    // 0.5, an error of 0.05 and a critical value near 2, half is 2 * 0.05 / 0.25 = 0.4, and the
    // bounds come back as about 0.401 and 0.599. Transforming back keeps both bounds between 0 and
    // 1.
    const double half = critical * standard_error / (estimate * (1 - estimate));
    const auto expit = [](double x) { return 1 / (1 + std::exp(-x)); };
    return {expit(centre - half), expit(centre + half)};
}

// Symmetric about the estimate: 100 with an error of 10 and a critical value near 2 gives about 80
// to 120. Unlike the logit form, a zero error gives an interval of no width at the estimate, and
// the lower bound may fall below 0.
std::pair<double, double> plain_interval(double estimate, double standard_error, int64_t degrees) {
    if (degrees <= 0) return {NAN, NAN};
    const double critical = estimation::t_quantile(0.975, double(degrees));
    return {estimate - critical * standard_error, estimate + critical * standard_error};
}

std::pair<Eigen::MatrixXd, Eigen::MatrixXd> interval_pairs(const Eigen::MatrixXd& value,
                                                           const Eigen::MatrixXd& error,
                                                           const Tabulation& fit, bool is_count) {
    Eigen::MatrixXd low = Eigen::MatrixXd::Zero(value.rows(), value.cols());
    // Copies the zero matrix for its shape; the loops below then overwrite each entry of both
    // matrices.
    Eigen::MatrixXd high = low;
    for (Eigen::Index i = 0; i < value.rows(); ++i)
        for (Eigen::Index j = 0; j < value.cols(); ++j) {
            const auto bounds = is_count ? plain_interval(value(i, j), error(i, j), fit.degrees)
                                         : logit_interval(value(i, j), error(i, j), fit.degrees);
            low(i, j) = bounds.first;
            high(i, j) = bounds.second;
        }
    return {low, high};
}

std::vector<std::string> survey_table_header(const Tabulation& fit, bool one_way) {
    const auto line = [](const std::string& left_label, const std::string& left_value,
                         const std::string& right_label, const std::string& right_value) {
        // The left half takes 18 + 3 + 10 = 31 characters and is padded to 34, so the right half
        // starts in the same column on each line. An empty left label leaves the half blank, which
        // puts the design degrees of freedom under the other right-hand figures.
        std::string left;
        if (!left_label.empty())
            left = pad_right(left_label, 18) + " = " + output::right_align(left_value, 10);
        return pad_right(left, 34) + pad_right(right_label, 18) + " = " +
               output::right_align(right_value, 12);
    };
    return {one_way ? "Survey: One-way tabulation" : "Survey: Two-way tabulation", "",
            line("Number of strata", text::thousands(fit.strata), "Number of obs",
                 text::thousands(fit.observations)),
            line("Number of PSUs", text::thousands(fit.psus), "Population size",
                 output::within(grouped_whole(fit.population), fit.population, 12)),
            line("", "", "Design df", text::thousands(fit.degrees))};
}

std::string one_way_table(const std::string& name, const std::vector<std::string>& row_labels,
                          const Eigen::MatrixXd& value, const Eigen::MatrixXd& error,
                          const Tabulation& fit, const Formatter& fmt, TableSwitches switches) {
    // Headers and row cells grow together: each optional block below adds as many headers as it
    // adds cells to a row. The estimate comes first, then the error, then the two bounds.
    std::vector<std::string> headers = {switches.is_count ? "count" : "proportions"};
    std::vector<output::TableRow> rows;
    for (size_t i = 0; i < row_labels.size(); ++i)
        rows.push_back({row_labels[i], {fmt(value(Eigen::Index(i), 0))}});
    if (switches.show_error) {
        headers.push_back("Std. err.");
        for (size_t i = 0; i < rows.size(); ++i) {
            const double se = error(Eigen::Index(i), 0);
            // Count errors use the same formatter as the counts, while share errors go through
            // one_way_error for a fixed four decimals.
            rows[i].cells.push_back(switches.is_count ? fmt(se) : one_way_error(se));
        }
    }
    if (switches.show_interval) {
        const auto [low, high] = interval_pairs(value, error, fit, switches.is_count);
        headers.push_back("[95% conf.");
        headers.push_back("interval]");
        for (size_t i = 0; i < rows.size(); ++i) {
            rows[i].cells.push_back(fmt(low(Eigen::Index(i), 0)));
            rows[i].cells.push_back(fmt(high(Eigen::Index(i), 0)));
        }
    }
    // The total is summed from the displayed column. For proportions that sum can miss 1 by a
    // rounding error, which share_text absorbs.
    double sum = 0.0;
    for (Eigen::Index i = 0; i < value.rows(); ++i) sum += value(i, 0);
    output::TableRow total{"Total", {fmt(sum)}};
    // The total line has a figure under the estimate alone, so it is filled with empty cells to
    // match the headers. This has to follow the optional blocks, when the number of headers is
    // final.
    total.cells.resize(headers.size());
    const int stub = std::max(12, length_of(name) + 2);
    return output::build_table(name, headers, rows, stub, 12, total);
}

std::vector<std::string> two_way_table(const std::string& row_name, const std::string& column_name,
                                       const std::vector<std::string>& row_labels,
                                       const std::vector<std::string>& column_labels,
                                       const Eigen::MatrixXd& value, const Eigen::MatrixXd& error,
                                       const Tabulation& fit, const std::string& kind,
                                       const Formatter& fmt, TableSwitches switches) {
    // One width serves all the value columns, including Total: at least 10, or the longest column
    // label plus two. The stub is sized the same way from the row variable's name and the row
    // labels, with a minimum of 12.
    int width = 10;
    for (const auto& label : column_labels) width = std::max(width, length_of(label) + 2);
    int stub = std::max(12, length_of(row_name) + 2);
    for (const auto& label : row_labels) stub = std::max(stub, length_of(label) + 2);
    const auto right = [](const std::string& text, int w) { return output::right_align(text, w); };
    const auto columns = Eigen::Index(column_labels.size());
    // The "-+" pieces stand under the " |" separators of the heading, so the rule has to be built
    // from the same stub and width as the lines it divides.
    const std::string rule = std::string(size_t(stub), '-') + "-+" +
                             std::string(size_t(width) * column_labels.size(), '-') + "-+" +
                             std::string(size_t(width), '-');
    const std::string column_line = std::string(size_t(stub) + 2, ' ') + column_name;

    // Formats the total of one row or column. Counts are summed from the matrix, but shares cannot
    // be: within a row table each row is complete and shows 1, while the bottom line shows the
    // column's share of the whole table, taken from the fit. A column table swaps the two, and a
    // cell table takes both from the fit.
    const auto margin = [&](const std::string& which, Eigen::Index index, const Formatter& f,
                            const Eigen::MatrixXd& matrix) {
        if (switches.is_count)
            return f(which == "row" ? matrix.row(index).sum() : matrix.col(index).sum());
        if (kind == "row") return f(which == "row" ? 1.0 : fit.column_margin(index));
        if (kind == "column") return f(which == "row" ? fit.row_margin(index) : 1.0);
        return f(which == "row" ? fit.row_margin(index) : fit.column_margin(index));
    };
    // Lays out one grid of heading, rule, rows and closing rule, used for the estimates and again
    // for their standard errors.
    const auto block = [&](const Eigen::MatrixXd& matrix, const Formatter& f, bool row_total,
                           bool with_column_line) {
        std::vector<std::string> lines;
        if (with_column_line) lines.push_back(column_line);
        std::string heading = right(row_name, stub) + " |";
        for (const auto& label : column_labels) heading += right(label, width);
        lines.push_back(heading + " |" + right("Total", width));
        lines.push_back(rule);
        for (Eigen::Index i = 0; i < Eigen::Index(row_labels.size()); ++i) {
            std::string line = right(output::truncate(row_labels[size_t(i)], stub), stub) + " |";
            for (Eigen::Index j = 0; j < columns; ++j) line += right(f(matrix(i, j)), width);
            line += " |";
            // Standard errors ask for no row totals, because the error of a sum is not the sum of
            // the errors. Blanks of the same width keep the lines equally long.
            line += row_total ? right(margin("row", i, f, matrix), width)
                              : std::string(size_t(width), ' ');
            lines.push_back(line);
        }
        lines.push_back(rule);
        return lines;
    };

    std::vector<std::string> lines = block(value, fmt, true, true);
    std::string total = right("Total", stub) + " |";
    for (Eigen::Index j = 0; j < columns; ++j)
        total += right(margin("column", j, fmt, value), width);
    // The corner is the population for counts, since the fit sums it over the same rows that fill
    // the cells, and 1 for the three kinds of share.
    total += " |" + right(switches.is_count ? fmt(fit.population) : fmt(1.0), width);
    lines.push_back(total);

    if (switches.show_error) {
        lines.push_back("");
        lines.push_back("Linearized standard errors");
        // Share errors keep their leading zero here, such as 0.0123, and a very small one prints
        // as 0.0000.
        const Formatter error_format =
            switches.is_count ? fmt : Formatter([](double v) { return text::printf_f(v, 4); });
        for (const auto& line : block(error, error_format, false, false)) lines.push_back(line);
    }
    if (switches.show_interval) {
        const auto [low, high] = interval_pairs(value, error, fit, switches.is_count);
        lines.push_back("");
        lines.push_back(switches.is_count ? "95% confidence intervals"
                                          : "95% confidence intervals (logit scale)");
        lines.push_back(column_line);
        std::string heading = right(row_name, stub) + " |";
        // Interval columns are 8 wider than the estimates' because a cell holds two figures and
        // their punctuation: "[.1234,.5678]" takes 13 of at least 18 characters. There is no Total
        // column, since interval_pairs covers the cells alone.
        for (const auto& label : column_labels) heading += right(label, width + 8);
        lines.push_back(heading);
        lines.push_back(std::string(size_t(stub), '-') + "-+" +
                        std::string(size_t(width + 8) * column_labels.size(), '-'));
        for (Eigen::Index i = 0; i < Eigen::Index(row_labels.size()); ++i) {
            std::string line = right(output::truncate(row_labels[size_t(i)], stub), stub) + " |";
            for (Eigen::Index j = 0; j < columns; ++j)
                line += right("[" + fmt(low(i, j)) + "," + fmt(high(i, j)) + "]", width + 8);
            lines.push_back(line);
        }
    }
    return lines;
}

std::string do_svy_tabulate(Session& session, const Command& command) {
    const Frame& df = session.require_data();
    const SurveyDesign design = session.require_design();
    if (command.weight_exp)
        throw StataError(
            "under svy: the weights come from svyset, so leave [pw=...] off the command");
    const std::vector<std::string> names = expand_varlist(command.body, df.names());
    if (names.empty()) throw StataError("svy: tabulate what?");
    if (names.size() > 2) throw StataError("svy: tabulate takes one or two variables");
    // Kinds are gathered in a fixed order, so the refusal below lists them the same way however
    // the command was typed. With none given the table shows cell proportions.
    std::vector<std::string> kinds;
    for (const char* kind : {"row", "column", "count"})
        if (command.has(kind)) kinds.push_back(kind);
    if (kinds.size() > 1) {
        std::string listed;
        for (size_t i = 0; i < kinds.size(); ++i) listed += (i ? ", " : "") + kinds[i];
        throw StataError("choose one of " + listed + ": they are three different tables");
    }
    const std::string kind = kinds.empty() ? "cell" : kinds.front();
    if ((kind == "row" || kind == "column") && names.size() == 1)
        throw StataError(kind + " needs two variables: it is a share within a row or column");
    const std::string& row_variable = names[0];
    const std::string column_variable = names.size() == 2 ? names[1] : "";
    // The mask does not remove rows from the dataset. It goes to the estimator as a subpopulation,
    // so the design is still prepared from the full data.
    const std::vector<uint8_t> mask = session.row_mask(command);

    Tabulation fit;
    try {
        fit = estimate_tabulation(df, design, row_variable, column_variable, mask);
    } catch (const SurveyError& error) {
        // Refusals from the estimator, such as no observations left, are rethrown with their
        // wording unchanged as the error type this command uses for its own refusals.
        throw StataError(error.what());
    }
    // These point into fit rather than copying its matrices, so fit must stay in place and
    // unassigned until the table is laid out.
    const Eigen::MatrixXd* value = &fit.proportion;
    const Eigen::MatrixXd* error = &fit.proportion_se;
    std::string key = "cell proportions";
    if (kind == "row") {
        value = &fit.row_share;
        error = &fit.row_share_se;
        key = "row proportions";
    } else if (kind == "column") {
        value = &fit.column_share;
        error = &fit.column_share_se;
        key = "column proportions";
    } else if (kind == "count") {
        value = &fit.total;
        error = &fit.total_se;
        key = "weighted counts";
    }
    const TableSwitches switches{command.has("se"), command.has("ci"), kind == "count"};
    std::vector<std::string> row_labels;
    for (const Cell& level : fit.row_levels)
        row_labels.push_back(level_text(session, row_variable, level));
    // Stays empty for a one-way table, although the fit then carries one artificial column level
    // that should not be printed.
    std::vector<std::string> column_labels;
    if (!column_variable.empty())
        for (const Cell& level : fit.column_levels)
            column_labels.push_back(level_text(session, column_variable, level));

    std::vector<std::string> lines = survey_table_header(fit, column_variable.empty());
    lines.push_back("");
    const Formatter fmt = switches.is_count ? Formatter(count_text) : Formatter(share_text);
    if (column_variable.empty()) {
        for (const auto& line : split_lines(
                 one_way_table(row_variable, row_labels, *value, *error, fit, fmt, switches)))
            lines.push_back(line);
    } else {
        for (auto& line : two_way_table(row_variable, column_variable, row_labels, column_labels,
                                        *value, *error, fit, kind, fmt, switches))
            lines.push_back(std::move(line));
    }
    lines.push_back("Key: " + key);
    // The test is present only for tables with at least two rows and two columns, and even then it
    // may be undefined, which the branch below reports.
    if (fit.test) {
        const RaoScottTest& test = *fit.test;
        lines.push_back("");
        lines.push_back("Pearson:");
        lines.push_back(test_line("  Uncorrected   chi2(" + std::to_string(test.pearson_df) + ")",
                                  test.pearson));
        lines.push_back(test_line("  Design-based  F(" + text::printf_f(test.numerator, 4) + ", " +
                                      text::printf_f(test.denominator, 2) + ")",
                                  test.F));
        lines.push_back(std::string(39, ' ') +
                        "P = " + output::right_align(text::printf_f(test.p, 4), 10));
    } else if (!column_variable.empty() && fit.row_levels.size() > 1 &&
               fit.column_levels.size() > 1) {
        // A table that could be tested but whose design leaves the test undefined says so,
        // rather than ending silently where the test would stand.
        lines.push_back("");
        // Views the matrix as one vector without copying. Eigen stores it by column, so the cells
        // run with rows fastest, the order in which the estimator numbers them.
        const Eigen::Map<const Eigen::VectorXd> cells(fit.proportion.data(), fit.proportion.size());
        if (empty_cells_hold_a_contrast(cells, fit.proportion.rows(), fit.proportion.cols()))
            lines.push_back(
                "(no Design-based test: the table's empty cells hold a departure from "
                "independence that no cell measures)");
        else
            lines.push_back(
                "(no Design-based test: this design gives the table's departures from "
                "independence no variance)");
    }
    session.note(
        "# survey table: ratio estimators, Taylor-linearised; Rao-Scott second-order corrected "
        "test of independence");
    // Counts are converted to double to share one value type. For a one-way table c is 1, from the
    // single artificial column level.
    std::vector<std::pair<std::string, std::optional<ResultValue>>> stored = {
        {"N", double(fit.observations)},
        {"N_pop", fit.population},
        {"df_r", double(fit.degrees)},
        {"N_strata", double(fit.strata)},
        {"N_psu", double(fit.psus)},
        {"r", double(fit.row_levels.size())},
        {"c", double(fit.column_levels.size())}};
    // Without a test these names are left out rather than stored as missing. Here p is the p-value
    // of the design-based F, while chi2_p holds the uncorrected Pearson statistic and not a
    // probability.
    if (fit.test) {
        stored.push_back({"F", fit.test->F});
        stored.push_back({"p", fit.test->p});
        stored.push_back({"chi2_p", fit.test->pearson});
    }
    session.store("e", std::move(stored));
    std::string out;
    // Newlines go between lines only, so the returned text does not end in one.
    for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

void register_commands(Registry& registry) {
    registry.register_command("svy_tabulate", do_svy_tabulate, 3);
}

}  // namespace quobel::survey
