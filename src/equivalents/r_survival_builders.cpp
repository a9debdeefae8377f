// The R of stset, sts, stcox and tsdecomp. The survival object is written Surv(time, event)
// from the settings the last stset left; R reads such an object as Quobel reads the data only
// when every usable time is above 0 and the event is 0 or 1 (or a test of failure codes), so
// the builders refuse other data.
#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "equivalents/r_builder_text.h"
#include "equivalents/r_builders.h"
#include "equivalents/r_text.h"
#include "expr/date_text.h"
#include "expr/time_series_operator.h"
#include "expr/time_series_settings.h"
#include "lang/command.h"
#include "session/session.h"
#include "session/survival_settings.h"
#include "text/number_parse.h"
#include "text/number_text.h"
#include "text/pystring.h"

namespace quobel::equivalents {

namespace {

bool given(const std::optional<OptionValue>& value) {
    return value && !value->is_bare() && !value->text().empty();
}

// Checks that Surv(time, event) reads the dataset's rows as stset does: usable rows are those
// whose time is present and above 0, and an event without failure codes is 0 or 1 on each of
// them.
void check_survival_data(const Session& session, const std::string& time, const std::string& fail,
                         bool codes) {
    if (!session.df) return;
    if (!session.df->has(time) || !session.df->has(fail))
        throw NoRForm("the time or failure variable of stset is no longer in the data");
    const Column& times = session.df->column(time);
    const Column& events = session.df->column(fail);
    if (!times.is_numeric()) throw NoRForm("R reads the text of " + time + " as no time");
    if (!events.is_numeric()) throw NoRForm("R reads the text of " + fail + " as no event");
    for (size_t row = 0; row < times.size(); ++row) {
        if (times.is_missing(row)) continue;
        if (!(times.number(row) > 0.0))
            throw NoRForm("stset leaves out times at or below 0, and R keeps them");
        if (codes) continue;
        if (events.is_missing(row))
            throw NoRForm("R leaves out rows whose " + fail +
                          " is missing, and stset counts them as censored");
        const double event = events.number(row);
        if (event != 0.0 && event != 1.0)
            throw NoRForm("R reads the values of " + fail +
                          " other than 0 and 1 differently: use failure(" + fail + "==...)");
    }
}

// Checks that the marker columns stset made still say what the time and failure variables
// say: the survival commands read the markers, R reads the variables.
void check_markers(const Session& session, const SurvivalSettings& settings) {
    if (!session.df) return;
    const Frame& df = *session.df;
    for (const char* marker : {"_st", "_t", "_d"})
        if (!df.has(marker) || !df.column(marker).is_numeric()) return;
    const Column& times = df.column(settings.time);
    const Column& events = df.column(settings.fail);
    const Column& st = df.column("_st");
    const Column& t = df.column("_t");
    const Column& d = df.column("_d");
    for (size_t row = 0; row < df.nrows(); ++row) {
        const bool usable = !times.is_missing(row) && times.number(row) > 0.0;
        bool same = !st.is_missing(row) && (st.number(row) == 1.0) == usable;
        if (same && usable) {
            const double value = events.is_missing(row) ? NAN : events.number(row);
            const bool event = settings.values
                                   ? std::find(settings.values->begin(), settings.values->end(),
                                               value) != settings.values->end()
                                   : !std::isnan(value) && value != 0.0;
            same = !t.is_missing(row) && t.number(row) == times.number(row) && !d.is_missing(row) &&
                   (d.number(row) == 1.0) == event;
        }
        if (!same)
            throw NoRForm(
                "the data changed since stset, and R would read other times or events: "
                "run stset again");
    }
}

// The source a survival or time-series line reads: df, or df filtered by `if` and `in`.
std::string source_of(const Session& session, const Command& command) {
    return filtered(command, "df", r_context(session));
}

}  // namespace

std::string r_surv(const Session& session) {
    const SurvivalSettings* settings = session.st.get();
    if (!settings || settings->time.empty() || settings->fail.empty())
        throw NoRForm("stset has not been run, so the time and event are unknown");
    check_survival_data(session, settings->time, settings->fail, settings->values.has_value());
    check_markers(session, *settings);
    std::string event = settings->fail;
    if (settings->values) {
        std::vector<double> values = *settings->values;
        std::sort(values.begin(), values.end());
        std::vector<std::string> texts;
        for (const double value : values) texts.push_back(text::printf_g(value, 6));
        event += " %in% c(" + joined(texts) + ")";
    }
    return "Surv(" + settings->time + ", " + event + ")";
}

std::vector<std::string> r_stset(const Command& command, const Session& session) {
    const std::vector<std::string> names = variables(command);
    const std::optional<OptionValue> failure = command.option("failure");
    if (names.empty() || !given(failure)) throw NoRForm("stset needs a time and failure()");
    const std::string& text = failure->text();
    const size_t equals = text.find("==");
    const std::string fail(text::py_strip(std::string_view(text).substr(0, equals)));
    check_plain_name(names.front());
    check_plain_name(fail);
    check_survival_data(session, names.front(), fail, equals != std::string::npos);
    std::string event = fail;
    if (equals != std::string::npos) {
        const std::string values(text::py_strip(std::string_view(text).substr(equals + 2)));
        // The codes as typed, one per word; a comma typed beside a blank is the separator
        // already, so it is not written twice.
        std::vector<std::string> codes;
        for (std::string word : words_of(values)) {
            while (word.starts_with(',')) word.erase(0, 1);
            while (word.ends_with(',')) word.pop_back();
            if (!word.empty()) codes.push_back(word);
        }
        const std::string listed = joined(codes);
        event += " %in% c(" + listed + ")";
    }
    // The variables stset leaves: _st marks the rows with a usable time (present and above
    // 0), _d their events, _t their times and _t0 their start at 0.
    const std::string t = r_name(names.front());
    const std::string event_test = equals == std::string::npos
                                       ? "!is.na(" + r_name(fail) + ") & " + r_name(fail) + " != 0"
                                       : r_name(fail) + event.substr(fail.size());
    const std::string marks = "df <- df %>% mutate(`_st` = as.integer(!is.na(" + t + ") & " + t +
                              " > 0), `_d` = as.integer(`_st` == 1 & " + event_test +
                              "), `_t` = ifelse(`_st` == 1, " + t +
                              ", NA_real_), `_t0` = ifelse(`_st` == 1, 0, NA_real_))";
    // Surv() reads the columns of df, not names of their own.
    return {marks, "surv <- with(df, Surv(" + names.front() + ", " + event + "))"};
}

std::vector<std::string> r_tsset(const Command&, const Session& session) {
    const std::optional<timeseries::TimeSeriesSettings> settings =
        session.df ? timeseries::settings_of(*session.df) : std::nullopt;
    if (!settings) throw NoRForm("tsset did not declare a series");
    // Sorted by panel and time as tsset sorts: missing panels last, texts by character code,
    // ties in their order.
    std::vector<std::string> keys;
    if (settings->panel) keys.push_back("df$" + r_name(*settings->panel));
    keys.push_back("df$" + r_name(settings->time));
    return {"df <- df[order(" + joined(keys) + ", method = \"radix\"), ]"};
}

std::vector<std::string> r_tssmooth(const Command& command, const Session& session) {
    // tssmooth ma new = var, window(#l #c #f): the mean of var at those periods, missing
    // where one of them is missing or has no row.
    const std::string body(text::py_strip(command.body));
    const std::vector<std::string> words = words_of(body);
    const size_t equals = body.find('=');
    if (words.empty() || text::py_lower(words.front()) != "ma" || equals == std::string::npos)
        throw NoRForm("only tssmooth ma has an R form");
    const std::string target(
        text::py_strip(body.substr(words.front().size(), equals - words.front().size())));
    const std::string source(text::py_strip(body.substr(equals + 1)));
    check_plain_name(target);
    check_plain_name(source);
    const auto window = command.option("window");
    const std::vector<std::string> numbers =
        window ? words_of(window->text()) : std::vector<std::string>{};
    if (numbers.size() != 3) throw NoRForm("tssmooth ma needs window(#l #c #f)");
    int64_t span[3];
    for (size_t i = 0; i < 3; ++i) {
        const std::optional<double> number = text::parse_python_float(numbers[i]);
        if (!number || !(*number >= 0 && *number <= 12))
            throw NoRForm("a window that long has no R form here");
        span[i] = static_cast<int64_t>(std::trunc(*number));
    }
    const std::optional<timeseries::TimeSeriesSettings> settings =
        session.df ? timeseries::settings_of(*session.df) : std::nullopt;
    if (!settings) throw NoRForm("tsset has not been run, so the time is unknown");
    if (settings->panel) throw NoRForm("a moving average within panels has no R form here");
    std::string x = r_name(source);
    std::string time = r_name(settings->time);
    // Dates are read as their numbers, as the command reads them.
    if (const std::optional<DateUnit> unit = expr::date_column_unit(r_context(session), source))
        x = expr::r_date_number(x, *unit);
    if (const std::optional<DateUnit> unit =
            expr::date_column_unit(r_context(session), settings->time))
        time = expr::r_date_number(time, *unit);
    std::vector<std::string> terms;
    for (int64_t k = -span[0]; k <= span[2]; ++k) {
        if (k == 0 && span[1] == 0) continue;
        terms.push_back(expr::r_at_period(x, time, k * settings->delta));
    }
    return {"df <- df %>% mutate(" + r_name(target) + " = (" + joined(terms, " + ") + ") / " +
            std::to_string(terms.size()) + ")"};
}

std::vector<std::string> r_sts(const Command& command, const Session& session) {
    const std::vector<std::string> words = words_of(command.body);
    const std::string subcommand = words.empty() ? "" : text::py_lower(words.front());
    static const std::vector<std::string> LIST_OR_GRAPH = {"list",  "lis", "li", "l",
                                                           "graph", "gra", "g"};
    static const std::vector<std::string> TEST = {"test", "tes", "te"};
    const auto among = [&](const std::vector<std::string>& set) {
        return std::find(set.begin(), set.end(), subcommand) != set.end();
    };
    if (among(LIST_OR_GRAPH)) {
        std::string right = "1";
        if (const auto by = command.option("by"); given(by)) {
            std::string text = by->text();
            std::replace(text.begin(), text.end(), ',', ' ');
            const std::vector<std::string> groups = words_of(text);
            check_term_columns(groups, session);
            right = joined(groups, " + ");
        }
        std::vector<std::string> lines = {"fit <- survfit(" + r_surv(session) + " ~ " + right +
                                          ", data = " + source_of(session, command) +
                                          ", conf.type = " + quoted("log-log") + ")"};
        if (subcommand.starts_with("g")) {
            lines.push_back("plot(fit)");
            return lines;
        }
        const auto at = command.option("at");
        if (!given(at)) {
            lines.push_back("summary(fit)");
            return lines;
        }
        std::string times = at->text();
        std::replace(times.begin(), times.end(), ',', ' ');
        // The table's rows: each interval up to a time of at(), with the number at risk at its
        // start (all of a group less those failed or lost before), its failures and losses,
        // and the survivor function at its end, also past the last observed time.
        lines.push_back("s <- summary(fit, times = c(" + joined(words_of(times)) +
                        "), extend = TRUE)");
        lines.push_back(
            "group <- if (is.null(s$strata)) rep(1L, length(s$time)) else as.integer(s$strata)");
        lines.push_back(
            "data.frame(time = s$time, total = fit$n[group] - ave(s$n.event + s$n.censor, group, "
            "FUN = function(x) c(0, head(cumsum(x), -1))), fail = s$n.event, lost = s$n.censor, "
            "survivor = s$surv, se = s$std.err, lower = s$lower, upper = s$upper)");
        return lines;
    }
    if (among(TEST)) {
        if (words.size() != 2) throw NoRForm("sts test takes one grouping variable");
        check_term_columns({words[1]}, session);
        return {"survdiff(" + r_surv(session) + " ~ " + words[1] +
                ", data = " + source_of(session, command) + ")"};
    }
    throw NoRForm("sts " + subcommand + " has no R form here");
}

std::vector<std::string> r_stcox(const Command& command, const Session& session) {
    const std::vector<std::string> words = variables(command);
    if (words.empty()) throw NoRForm("stcox needs covariates");
    const std::string ties = command.has("efron") ? "efron" : "breslow";
    std::vector<std::string> terms;
    check_term_columns(words, session);
    for (const std::string& word : words) terms.push_back(factor_term(word));
    return {"model <- coxph(" + r_surv(session) + " ~ " + joined(terms, " + ") +
                ", data = " + source_of(session, command) + ", ties = " + quoted(ties) + ")",
            "summary(model)"};
}

std::vector<std::string> r_tsdecomp(const Command& command, const Session& session) {
    const std::vector<std::string> names = variables(command);
    const std::optional<OptionValue> period = command.option("period");
    if (names.size() != 1 || !given(period))
        throw NoRForm("tsdecomp needs one variable and period()");
    check_term_columns(names, session);
    // The period Quobel decomposes with: the number typed, cut to a whole number.
    const std::optional<double> typed = text::parse_python_float(period->text());
    if (!typed || !std::isfinite(*typed) || std::trunc(*typed) < 2.0)
        throw NoRForm("tsdecomp needs one variable and period()");
    const std::string frequency = text::printf_f(std::trunc(*typed), 0);
    const std::string source = source_of(session, command);
    const std::string series =
        source == "df" ? "df$" + names.front() : "(" + source + ")$" + names.front();
    const std::string type = command.has("multiplicative") ? "multiplicative" : "additive";
    std::vector<std::string> statements = {
        "series <- ts(" + series + ", frequency = " + frequency + ")",
        "decomposed <- decompose(series, type = " + quoted(type) + ")"};
    // The three parts become variables of the rows they were worked out on.
    if (!command.if_exp && !command.in_range) {
        std::string stub = names.front();
        if (const auto generate = command.option("generate"); given(generate))
            stub = std::string(text::py_strip(generate->text()));
        check_plain_name(stub);
        statements.push_back("df <- df %>% mutate(" + r_name(stub + "_trend") +
                             " = as.numeric(decomposed$trend), " + r_name(stub + "_seasonal") +
                             " = as.numeric(decomposed$seasonal), " + r_name(stub + "_resid") +
                             " = as.numeric(decomposed$random))");
    }
    return statements;
}

}  // namespace quobel::equivalents
