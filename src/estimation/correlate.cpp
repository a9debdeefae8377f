/*
 * Computes Pearson correlations between columns over the selected rows and prints them as a lower
 * triangle under a header of variable names. Both commands load their columns through read_block
 * and get each coefficient from pearson, but they treat missing values differently. do_correlate
 * first cuts every column to the rows complete on all variables and stores its results in r.
 * do_pwcorr leaves the NaNs in place, so each pair drops only its own missing rows, and it can add
 * p-values, stars and counts.
 */
#include "estimation/correlate.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/errors.h"
#include "data/qualifiers.h"
#include "equivalents/pandas_rows.h"
#include "estimation/command_rows.h"
#include "estimation/distributions.h"
#include "estimation/model_checks.h"
#include "lang/command.h"
#include "lang/varlist.h"
#include "output/number_format.h"
#include "output/text_table.h"
#include "session/session.h"
#include "text/number_parse.h"
#include "text/number_text.h"
#include "text/pystring.h"
#include "text/utf8.h"

namespace quobel::estimation {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// As wide as what row_start returns, 14 characters, so lines without a name keep the vertical rule
// in place.
const std::string BAR = "             |";

struct Block {
    std::vector<std::string> names;
    std::vector<std::vector<double>> columns;  // one per name, over the selected rows
};

Block read_block(Session& session, const Command& command, std::string_view what) {
    const Frame& df = session.require_data();
    data::refuse_unused(command, what, {.if_in = true, .weight = true});
    refuse_weight(command, what);
    Selection selection = select_rows(session, command);
    Block block;
    block.names = expand_varlist(command.body, df.names());
    // Without a variable list every column that reads as numbers is used. The throw after it
    // guarantees at least one column, which do_correlate relies on when it takes the front one.
    if (block.names.empty()) block.names = numeric_columns(df);
    if (block.names.empty()) throw StataError(std::string(what) + " what?");
    // Must come before the check for infinite values and the reading of columns, so that both see
    // the selected rows only.
    selection.keep(block.names);
    refuse_infinite(selection.frame(), block.names);
    for (const std::string& name : block.names)
        block.columns.push_back(numbers_of(selection.frame(), name));
    return block;
}

// The Pearson coefficient over the rows where both are present, and their number; NaN below
// `least` rows or when either does not vary.
struct Pair {
    double rho = NaN;
    long count = 0;
};

// Takes the means in a first pass and the sums of squared and cross deviations in a second,
// skipping the same rows in both. For x = 1, 2, 3 and y = 1, 2, 4 the sums are sxx = 2, syy =
// 4.667 and sxy = 3, so rho = 3 / sqrt(9.333) = 0.982.
Pair pearson(const std::vector<double>& x, const std::vector<double>& y, long least) {
    Pair pair;
    double sum_x = 0;
    double sum_y = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        if (std::isnan(x[i]) || std::isnan(y[i])) continue;
        ++pair.count;
        sum_x += x[i];
        sum_y += y[i];
    }
    // The count is still returned with the NaN coefficient, and the test for zero keeps the means
    // from dividing by 0.
    if (pair.count < least || pair.count == 0) return pair;
    const double mean_x = sum_x / static_cast<double>(pair.count);
    const double mean_y = sum_y / static_cast<double>(pair.count);
    double sxx = 0;
    double syy = 0;
    double sxy = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        if (std::isnan(x[i]) || std::isnan(y[i])) continue;
        sxx += (x[i] - mean_x) * (x[i] - mean_x);
        syy += (y[i] - mean_y) * (y[i] - mean_y);
        sxy += (x[i] - mean_x) * (y[i] - mean_y);
    }
    const double divisor = std::sqrt(sxx * syy);
    // A constant column makes the divisor 0 and leaves rho NaN. A single row does the same,
    // whatever `least` allows.
    if (divisor != 0) pair.rho = sxy / divisor;
    return pair;
}

// Measured in code points, so an accented letter counts once. A name of 5 gives the minimum width
// of 10, a name of 12 gives 14.
int column_width(const std::vector<std::string>& names) {
    size_t longest = 0;
    for (const std::string& name : names)
        longest = std::max(longest, text::code_point_length(name));
    return std::max(10, static_cast<int>(longest) + 2);
}

std::vector<std::string> head_lines(const std::vector<std::string>& names, int width) {
    std::string header = BAR;
    for (const std::string& name : names) header += output::right_align(name, width);
    return {header, "-------------+" + std::string(static_cast<size_t>(width) * names.size(), '-')};
}

std::string row_start(const std::string& name) {
    return output::right_align(output::truncate(name, 12), 12) + " |";
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

}  // namespace

// Two-sided p-value from the t distribution with count - 2 degrees of freedom. With rho = 0.6 and
// count = 18 the statistic is 0.6 * sqrt(16 / 0.64) = 3 on 16 degrees. The count must be above 2
// unless rho is NaN or at least 1 in size.
double _correlation_p_value(double rho, long count) {
    if (std::isnan(rho)) return NaN;
    // Keeps 1 - rho * rho above 0 below, also when rounding has pushed rho slightly past 1.
    if (std::abs(rho) >= 1) return 0.0;
    const double degrees = static_cast<double>(count - 2);
    const double statistic = rho * std::sqrt(degrees / (1 - rho * rho));
    return 2 * t_sf(std::abs(statistic), degrees);
}

std::string do_correlate(Session& session, const Command& command) {
    Block block = read_block(session, command, "correlate");
    // Casewise deletion: a row missing on any variable leaves every pair.
    const size_t rows = block.columns.front().size();
    // Row numbers are collected before any column is cut, because the test for a complete row
    // needs all columns at their full length.
    std::vector<size_t> complete;
    for (size_t row = 0; row < rows; ++row) {
        bool whole = true;
        for (const auto& column : block.columns) whole = whole && !std::isnan(column[row]);
        if (whole) complete.push_back(row);
    }
    for (auto& column : block.columns) {
        std::vector<double> kept;
        kept.reserve(complete.size());
        for (size_t row : complete) kept.push_back(column[row]);
        column = std::move(kept);
    }
    const size_t k = block.names.size();
    std::vector<std::vector<double>> matrix(k, std::vector<double>(k, NaN));
    // Computes the lower triangle with its diagonal and mirrors it, so 3 variables take 6 calls.
    // The columns hold no NaN by now, so every pair rests on the same rows. With no complete row
    // all coefficients stay NaN and the table reports obs=0.
    for (size_t i = 0; i < k; ++i)
        for (size_t j = 0; j <= i; ++j)
            matrix[i][j] = matrix[j][i] = pearson(block.columns[i], block.columns[j], 1).rho;
    session.note(equivalents::selected_frame(command) + "[" + text::python_list_repr(block.names) +
                 "].dropna().corr()");
    const auto n = static_cast<double>(complete.size());
    std::optional<ResultValue> rho;
    // One coefficient sums up the table only when there are two variables. Otherwise rho goes to
    // the store without a value.
    if (k == 2) rho = ResultValue(matrix[0][1]);
    session.store("r", {{"N", ResultValue(n)}, {"rho", rho}});

    const int width = column_width(block.names);
    std::vector<std::string> lines = {
        "(obs=" + text::thousands(static_cast<int64_t>(complete.size())) + ")", ""};
    for (const std::string& line : head_lines(block.names, width)) lines.push_back(line);
    for (size_t i = 0; i < k; ++i) {
        std::string line = row_start(block.names[i]);
        for (size_t j = 0; j < k; ++j)
            line += output::right_align(j <= i ? output::fixed(matrix[i][j], 4) : "", width);
        lines.push_back(line);
    }
    return joined(lines);
}

std::string do_pwcorr(Session& session, const Command& command) {
    Block block = read_block(session, command, "pwcorr");
    session.note(equivalents::selected_frame(command) + "[" + text::python_list_repr(block.names) +
                 "].corr()  # pairwise");
    const bool show_obs = command.has("obs");
    const bool show_sig = command.has("sig");
    // Stays unset when star is absent, bare or blank, and then no coefficient is starred.
    std::optional<double> threshold;
    if (const std::optional<OptionValue> star = command.option("star");
        star && !star->is_bare() && !text::py_strip(star->text()).empty()) {
        threshold = text::parse_python_float(star->text());
        if (!threshold)
            throw StataError("star() takes a number: " + std::string(text::py_strip(star->text())) +
                             " is not one");
    }
    const size_t k = block.names.size();
    const int width = column_width(block.names);
    std::vector<std::string> lines = head_lines(block.names, width);
    for (size_t i = 0; i < k; ++i) {
        std::string coefficients = row_start(block.names[i]);
        std::string significance = BAR;
        std::string counts = BAR;
        for (size_t j = 0; j < k; ++j) {
            if (j > i) {
                const std::string blank(static_cast<size_t>(width), ' ');
                coefficients += blank;
                significance += blank;
                counts += blank;
                continue;
            }
            const Pair pair = pearson(block.columns[i], block.columns[j], 2);
            std::string text = output::fixed(pair.rho, 4);
            std::string sig;
            // The diagonal and pairs with 2 rows or fewer get a blank significance, since the test
            // needs at least one degree of freedom.
            if (i != j && pair.count > 2) {
                const double p = _correlation_p_value(pair.rho, pair.count);
                // The comparison is strict, so a p-value equal to the threshold gets no star, and
                // neither does a NaN one.
                if (threshold && p < *threshold) text += "*";
                sig = output::fixed(p, 4);
            }
            coefficients += output::right_align(text, width);
            significance += output::right_align(sig, width);
            counts += output::right_align(text::thousands(pair.count), width);
        }
        lines.push_back(coefficients);
        if (show_sig) lines.push_back(significance);
        if (show_obs) lines.push_back(counts);
        // With extra lines each variable takes a block of its own, closed by an empty ruled line.
        if (show_sig || show_obs) lines.push_back(BAR);
    }
    return joined(lines);
}

}  // namespace quobel::estimation
