/*
 * Splits one evenly spaced series into trend, seasonal and residual columns and returns a table of
 * the seasonal index. do_tsdecomp narrows the data to the selected rows, checks them, and passes
 * their values as one compact vector to seasonal_decompose. The three results are then spread back
 * over the full frame by row number, so unselected rows stay missing. The checks throw before
 * session.df is assigned, so a refused command leaves the data as it was.
 */
#include "timeseries/tsdecomp.h"

#include <cmath>

#include "core/errors.h"
#include "data/numeric_values.h"
#include "data/qualifiers.h"
#include "data/selection.h"
#include "data/stata_names.h"
#include "equivalents/pandas_rows.h"
#include "frame/gather.h"
#include "frame/group.h"
#include "lang/command.h"
#include "lang/varlist.h"
#include "session/session.h"
#include "text/number_parse.h"
#include "text/number_text.h"
#include "timeseries/decomposition.h"
#include "timeseries/tsset.h"
#include "timeseries/whole_numbers.h"

namespace quobel::timeseries {

namespace {

// Pads on the left only; text wider than the column is returned whole, so a large number pushes
// its line out rather than losing digits.
std::string right(const std::string& text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// The most seasons the table lists one by one; a longer pattern shows its first and last
// kEndSeasons and a summary, since every season's index is in the new _seasonal variable.
constexpr int64_t kListedSeasons = 100;
// The two ends cannot overlap while twice this number is at most kListedSeasons: the shortest
// pattern cut down has 101 seasons and shows 1 to 10 and 92 to 101.
constexpr int64_t kEndSeasons = 10;

// The widths 8 and 12 are those of the heading in do_tsdecomp and must change with it. Season 3
// with index 1.5 prints the 3 after seven spaces and 1.5000 after six.
std::string season_line(int64_t season, double index) {
    return right(std::to_string(season), 8) + " | " + right(text::printf_f(index, 4), 12) + "\n";
}

// The table's lines below its heading: one per season, or for a long pattern its two ends and a
// line between them, then where the index is lowest and highest.
std::string season_lines(const std::vector<double>& seasonal, int64_t period,
                         const std::string& variable) {
    std::string text;
    if (period <= kListedSeasons) {
        // Only the first period entries are read. Entry 0 belongs to the first selected
        // observation, so season 1 is wherever the selection starts, not a calendar month.
        for (int64_t j = 0; j < period; ++j) text += season_line(j + 1, seasonal[j]);
        return text;
    }
    for (int64_t j = 0; j < kEndSeasons; ++j) text += season_line(j + 1, seasonal[j]);
    text += right("...", 8) + " | " + right("...", 12) + "\n";
    for (int64_t j = period - kEndSeasons; j < period; ++j) text += season_line(j + 1, seasonal[j]);
    int64_t low = 0, high = 0;
    // The comparisons are strict, so of several seasons with the same lowest or highest index the
    // earliest is named.
    for (int64_t j = 1; j < period; ++j) {
        if (seasonal[j] < seasonal[low]) low = j;
        if (seasonal[j] > seasonal[high]) high = j;
    }
    text += "\n(" + text::thousands(period) + " seasons, the first and last " +
            std::to_string(kEndSeasons) + " shown: the index is lowest, " +
            text::printf_f(seasonal[low], 4) + ", in season " + text::thousands(low + 1) +
            ", and highest, " + text::printf_f(seasonal[high], 4) + ", in season " +
            text::thousands(high + 1) + "; every season's is in " + variable + ")\n";
    return text;
}

int64_t read_period(const Command& command) {
    const std::optional<OptionValue> option = command.option("period");
    if (!option || option->is_bare() || option->text().empty())
        throw StataError("tsdecomp needs period(#): 12 for monthly data, 4 for quarterly");
    // The fraction is dropped before the range check, so period(4.9) runs as 4 while period(1.9)
    // becomes 1 and is refused.
    const int64_t period = truncated(text::python_float(option->text()));
    if (period < 2) throw StataError("period() must be 2 or more");
    return period;
}

}  // namespace

std::string do_tsdecomp(Session& session, const Command& command) {
    const TimeSeriesSettings settings = current_settings(session);
    const Frame& df = session.require_data();
    data::refuse_unused(command, "tsdecomp", {.if_in = true});
    const std::vector<uint8_t> mask = session.row_mask(command);
    const std::vector<int64_t> rows = data::marked_rows(mask);

    // Only selected rows are counted, so a panel passes once `if` leaves one unit; with more, the
    // end of one unit would run into the start of the next.
    if (settings.panel) {
        const Column units = take(df.column(*settings.panel), rows);
        if (group_columns({&units}, GroupOrder::FirstAppearance).count() > 1)
            throw StataError("tsdecomp works on one series; restrict to one unit with `if`");
    }
    const std::vector<std::string> names = expand_varlist(command.body, df.names());
    if (names.size() != 1) throw StataError("tsdecomp takes one variable");
    const std::string& name = names.front();
    const int64_t period = read_period(command);

    // has_gaps compares neighbouring rows, so it is given the selection alone: an `if` that drops
    // time 3 from 1, 2, 3, 4 leaves a step of 2 and is refused. No panel is passed because one
    // unit at most is left.
    Frame selected;
    selected.set(settings.time, take(df.column(settings.time), rows));
    if (has_gaps(selected, std::nullopt, settings.time, settings.delta))
        throw StataError("the series has gaps in time; decomposition needs every period present");
    const std::vector<double> values = data::coerced_numbers(take(df.column(name), rows));
    for (double v : values)
        if (std::isnan(v))
            throw StataError(name + " has missing values; decomposition needs every period");
    const int64_t n = static_cast<int64_t>(values.size());
    // A centred average over 12 periods loses 6 observations at each end, so 24 observations leave
    // 12 trend values, just one for each season.
    if (n < 2 * period)
        throw StataError("need at least two full cycles: " + std::to_string(2 * period) +
                         " observations for period(" + std::to_string(period) +
                         "), and there are " + std::to_string(n));
    const bool multiplicative = command.has("multiplicative");
    if (multiplicative)
        for (double v : values)
            if (!(v > 0.0))
                throw StataError("a multiplicative decomposition needs every value above 0");
    const Decomposition parts = seasonal_decompose(
        values, period,
        multiplicative ? DecompositionModel::Multiplicative : DecompositionModel::Additive);

    const std::optional<OptionValue> generate = command.option("generate");
    // A bare or empty generate() counts as absent, so the names then start with the variable's
    // own: sales gives sales_trend, sales_seasonal and sales_resid.
    const std::string stub =
        generate && !generate->is_bare() && !generate->text().empty() ? generate->text() : name;
    const std::vector<std::string> created = {stub + "_trend", stub + "_seasonal", stub + "_resid"};
    for (const std::string& variable : created) data::refuse_invalid_new_name(variable);
    for (const std::string& variable : created)
        if (df.has(variable))
            throw StataError("variable " + variable + " already defined; use generate(newstub)");

    Frame result = df;
    // The order must match that of the names in created, since the loop pairs them by position.
    const std::vector<const std::vector<double>*> columns = {&parts.trend, &parts.seasonal,
                                                             &parts.resid};
    for (size_t c = 0; c < 3; ++c) {
        std::vector<double> full(df.nrows(), kNaN);
        // Result i belongs to frame row rows[i]: with rows 3, 4, 5 selected, result 0 lands in row
        // 3 and rows 0 to 2 keep the missing value.
        for (size_t i = 0; i < rows.size(); ++i) full[rows[i]] = (*columns[c])[i];
        result.set(created[c], Column(std::move(full)));
    }
    session.df = std::move(result);

    const std::string model = multiplicative ? "multiplicative" : "additive";
    std::string text = "Classical " + model + " decomposition of " + name + ", period " +
                       std::to_string(period) + "\n\n" + right("season", 8) + " | " +
                       right("index", 12) + "\n---------+--------------\n";
    text += season_lines(parts.seasonal, period, created[1]);
    text += "\ncreated: " + created[0] + ", " + created[1] + ", " + created[2] + "\n";
    // Whole-number division: period 12 loses 6 at each end, period 5 loses 2.
    text += "(the trend and residual are missing for the first and last " +
            std::to_string(period / 2) + " periods)";

    session.note("from statsmodels.tsa.seasonal import seasonal_decompose");
    session.note("parts = seasonal_decompose(" + equivalents::selected_frame(command) + "[\"" +
                 name + "\"], model=\"" + model + "\", period=" + std::to_string(period) +
                 ", two_sided=True)");
    for (const std::string& variable : created) {
        // Cutting off the stub and its underscore leaves the attribute name of the statsmodels
        // result, so the suffixes in created must stay trend, seasonal and resid.
        const std::string part = variable.substr(stub.size() + 1);
        session.note("df[\"" + variable + "\"] = parts." + part);
    }
    return text;
}

}  // namespace quobel::timeseries
