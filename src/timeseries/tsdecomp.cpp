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

std::string right(const std::string& text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

int64_t read_period(const Command& command) {
    const std::optional<OptionValue> option = command.option("period");
    if (!option || option->is_bare() || option->text().empty())
        throw StataError("tsdecomp needs period(#): 12 for monthly data, 4 for quarterly");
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

    if (settings.panel) {
        const Column units = take(df.column(*settings.panel), rows);
        if (group_columns({&units}, GroupOrder::FirstAppearance).count() > 1)
            throw StataError("tsdecomp works on one series; restrict to one unit with `if`");
    }
    const std::vector<std::string> names = expand_varlist(command.body, df.names());
    if (names.size() != 1) throw StataError("tsdecomp takes one variable");
    const std::string& name = names.front();
    const int64_t period = read_period(command);

    Frame selected;
    selected.set(settings.time, take(df.column(settings.time), rows));
    if (has_gaps(selected, std::nullopt, settings.time, settings.delta))
        throw StataError("the series has gaps in time; decomposition needs every period present");
    const std::vector<double> values = data::coerced_numbers(take(df.column(name), rows));
    for (double v : values)
        if (std::isnan(v))
            throw StataError(name + " has missing values; decomposition needs every period");
    const int64_t n = static_cast<int64_t>(values.size());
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
    const std::string stub =
        generate && !generate->is_bare() && !generate->text().empty() ? generate->text() : name;
    const std::vector<std::string> created = {stub + "_trend", stub + "_seasonal", stub + "_resid"};
    for (const std::string& variable : created) data::refuse_invalid_new_name(variable);
    for (const std::string& variable : created)
        if (df.has(variable))
            throw StataError("variable " + variable + " already defined; use generate(newstub)");

    Frame result = df;
    const std::vector<const std::vector<double>*> columns = {&parts.trend, &parts.seasonal,
                                                             &parts.resid};
    for (size_t c = 0; c < 3; ++c) {
        std::vector<double> full(df.nrows(), kNaN);
        for (size_t i = 0; i < rows.size(); ++i) full[rows[i]] = (*columns[c])[i];
        result.set(created[c], Column(std::move(full)));
    }
    session.df = std::move(result);

    const std::string model = multiplicative ? "multiplicative" : "additive";
    std::string text = "Classical " + model + " decomposition of " + name + ", period " +
                       std::to_string(period) + "\n\n" + right("season", 8) + " | " +
                       right("index", 12) + "\n---------+--------------\n";
    for (int64_t j = 0; j < period; ++j)
        text += right(std::to_string(j + 1), 8) + " | " +
                right(text::printf_f(parts.seasonal[j], 4), 12) + "\n";
    text += "\ncreated: " + created[0] + ", " + created[1] + ", " + created[2] + "\n";
    text += "(the trend and residual are missing for the first and last " +
            std::to_string(period / 2) + " periods)";

    session.note("from statsmodels.tsa.seasonal import seasonal_decompose");
    session.note("parts = seasonal_decompose(" + equivalents::selected_frame(command) + "[\"" +
                 name + "\"], model=\"" + model + "\", period=" + std::to_string(period) +
                 ", two_sided=True)");
    for (const std::string& variable : created) {
        const std::string part = variable.substr(stub.size() + 1);
        session.note("df[\"" + variable + "\"] = parts." + part);
    }
    return text;
}

}  // namespace quobel::timeseries
