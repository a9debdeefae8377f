#include "timeseries/tssmooth.h"

#include <cmath>
#include <optional>
#include <span>

#include "core/errors.h"
#include "data/numeric_values.h"
#include "data/qualifiers.h"
#include "data/stata_names.h"
#include "expr/time_series_reasons.h"
#include "expr/time_shift.h"
#include "lang/command.h"
#include "session/session.h"
#include "text/number_parse.h"
#include "text/number_text.h"
#include "text/pystring.h"
#include "timeseries/tsset.h"
#include "timeseries/whole_numbers.h"

namespace quobel::timeseries {

namespace {

struct Window {
    int64_t before = 0;
    int64_t centre = 0;
    int64_t after = 0;
    int64_t terms() const { return before + centre + after; }
};

const char* const kUsage = "tssmooth ma newvar = varname, window(#l #c #f)";

Window read_window(const Command& command) {
    const std::optional<OptionValue> option = command.option("window");
    if (!option || option->is_bare() || option->text().empty())
        throw StataError(
            "tssmooth ma needs window(#l #c #f): how many periods before, whether to include the "
            "current one (0 or 1), and how many after");
    const auto pieces = text::py_split(option->text());
    std::vector<double> numbers;
    for (std::string_view piece : pieces) {
        const std::optional<double> number = text::parse_python_float(piece);
        if (!number) break;
        numbers.push_back(*number);
    }
    if (pieces.size() != 3 || numbers.size() != 3)
        throw StataError("window() takes three whole numbers: window(2 1 2)");
    const Window window{truncated(numbers[0]), truncated(numbers[1]), truncated(numbers[2])};
    if (window.before < 0 || window.after < 0 || (window.centre != 0 && window.centre != 1) ||
        window.before > (int64_t{1} << 40) || window.after > (int64_t{1} << 40) ||
        window.terms() < 1)
        throw StataError(
            "window(): periods before and after must be 0 or more, and the centre 0 or 1, with at "
            "least one term in all");
    return window;
}

std::string periods_text(double count) {
    return text::whole_digits(count) + (count == 1 ? " period" : " periods");
}

std::string term_name(int64_t k) {
    if (k == 0) return "t";
    return k < 0 ? "t-" + std::to_string(-k) : "t+" + std::to_string(k);
}

// The pandas line: a centred rolling mean where that gives the same numbers (one series in
// time order without holes, the window's centre in it and no more than one period more before
// than after), else a comment naming the terms. `index`, when given, is the series' index.
std::string smoothing_note(const Frame& df, const TimeSeriesSettings& settings,
                           const Window& window, const std::string& target,
                           const std::string& source, const expr::TimeSeriesIndex* index) {
    const auto without_holes = [&] {
        // Rows read in place are in time order already: the index knows its holes.
        if (index && index->in_row_order()) return !index->has_holes();
        return !has_gaps(df, std::nullopt, settings.time, settings.delta);
    };
    const bool rolling_fits =
        !settings.panel && window.centre == 1 &&
        (window.before == window.after || window.before == window.after + 1) && without_holes();
    if (rolling_fits)
        return "df[\"" + target + "\"] = df[\"" + source + "\"].rolling(" +
               std::to_string(window.terms()) + ", center=True).mean()";
    std::string terms;
    for (int64_t k = -window.before; k <= window.after; ++k) {
        if (k == 0 && window.centre == 0) continue;
        terms += (terms.empty() ? "" : ", ") + term_name(k);
        if (window.terms() > 12 && k == -window.before) {
            terms += ", ..., " + term_name(window.after);
            break;
        }
    }
    return "# " + target + " is the mean of " + source + " at " + terms +
           " (periods of the time variable" + (settings.panel ? ", within each panel unit" : "") +
           "); pandas has no one-line form for it";
}

// Why no observation has every term of its window: the first period of the window, nearest
// first, that no observation lies from another (of the nearest 16, which is where it is found
// on real data; each look is a pass over the rows).
std::optional<std::string> unreachable_term(const expr::TimeSeriesIndex& index, const Frame& df,
                                            const TimeSeriesSettings& settings,
                                            const Window& window) {
    for (int64_t k = 1; k <= std::min<int64_t>(std::max(window.before, window.after), 16); ++k)
        if (const auto reason = expr::unreachable_reason(index, df, settings, k)) return reason;
    return std::nullopt;
}

}  // namespace

std::string do_tssmooth(Session& session, const Command& command) {
    const TimeSeriesSettings settings = current_settings(session);
    const Frame& df = session.require_data();
    data::refuse_unused(command, "tssmooth");

    const std::string body(text::py_strip(command.body));
    const size_t blank = body.find_first_of(" \t");
    const std::string subcommand = body.substr(0, blank);
    const std::string rest =
        blank == std::string::npos ? "" : std::string(text::py_strip(body.substr(blank)));
    if (text::py_lower(subcommand) != "ma")
        throw StataError(
            "tssmooth: only `ma` is supported; exponential, hwinters and shwinters are not built "
            "yet");
    const size_t equals = rest.find('=');
    if (equals == std::string::npos) throw StataError(kUsage);
    const std::string target(text::py_strip(std::string_view(rest).substr(0, equals)));
    const std::string source(text::py_strip(std::string_view(rest).substr(equals + 1)));
    if (target.empty() || target.find_first_of(" \t") != std::string::npos)
        throw StataError("tssmooth ma needs a single new variable name");
    data::refuse_invalid_new_name(target);
    if (df.has(target)) throw StataError("variable " + target + " already defined");
    if (!df.has(source)) throw StataError("variable " + source + " not found");
    const Window window = read_window(command);

    // A column of doubles is read in place.
    const Column& column = df.column(source);
    std::vector<double> smoothed;
    if (column.kind() != Kind::Float64) smoothed = data::coerced_numbers(column);
    const std::span<const double> values = column.kind() == Kind::Float64
                                               ? std::span<const double>(column.values<double>())
                                               : std::span<const double>(smoothed);
    std::optional<expr::TimeSeriesIndex> index;
    int64_t missing = 0;
    if (window.before + window.after > 0) {
        // The terms are looked up by time: repeated times fail here, and a window that passes
        // both ends of every series would leave nothing but missing values.
        index.emplace(df, settings);
        const double delta = static_cast<double>(settings.delta == 0 ? 1 : settings.delta);
        const double span = static_cast<double>(window.before + window.after) * delta;
        if (df.nrows() > 0 && !(span <= index->longest_span()))
            throw StataError("window() spans " +
                             periods_text(static_cast<double>(window.before + window.after + 1)) +
                             ", longer than the series (" +
                             periods_text(index->longest_span() < 0
                                              ? 0
                                              : std::floor(index->longest_span() / delta) + 1) +
                             ")");
        expr::TimeSeriesIndex::Averages averages =
            index->moving_average(values, window.before, window.centre == 1, window.after);
        smoothed = std::move(averages.values);
        missing = averages.missing;
    } else {
        smoothed.assign(values.begin(), values.end());
        for (double& value : smoothed) {
            value = (0.0 + value) / 1.0;
            missing += std::isnan(value);
        }
    }

    // Each look for the reason is a pass over the rows: only a result missing everywhere
    // needs one.
    std::optional<std::string> reason;
    if (index && df.nrows() > 0 && missing == static_cast<int64_t>(df.nrows()))
        reason = unreachable_term(*index, df, settings, window);
    const std::string note =
        smoothing_note(df, settings, window, target, source, index ? &*index : nullptr);
    Frame result = df;
    result.set(target, Column(std::move(smoothed)));
    session.df = std::move(result);
    session.variable_labels[target] =
        std::to_string(window.terms()) + "-term moving average of " + source;
    session.note(note);
    if (missing == 0) return "";
    std::string text = "(" + text::thousands(missing) + " missing values generated)";
    if (reason) text += "\n" + target + " is missing on every row: " + *reason;
    return text;
}

}  // namespace quobel::timeseries
