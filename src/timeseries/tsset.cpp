/*
 * Declares the time structure of the data and gives other commands the means to read and check it.
 * do_tsset requires whole-number times that do not repeat within a unit, sorts the frame by panel
 * and time, and stores the settings with the frame and in the session. current_settings reads the
 * session's copy back, and has_gaps relies on the sorted order because it compares neighbouring
 * rows. The refusals come before the session's data is replaced, so a failed declaration leaves
 * the earlier one in force.
 */
#include "timeseries/tsset.h"

#include <cmath>
#include <set>

#include "core/errors.h"
#include "data/numeric_values.h"
#include "data/pandas_text.h"
#include "data/qualifiers.h"
#include "frame/date_numbers.h"
#include "frame/distinct.h"
#include "frame/group.h"
#include "frame/sort.h"
#include "lang/command.h"
#include "lang/varlist.h"
#include "session/session.h"
#include "text/number_parse.h"
#include "text/number_text.h"
#include "timeseries/date_steps.h"
#include "timeseries/whole_numbers.h"

namespace quobel::timeseries {

namespace {

// do_tsset looks for these words in this order and refuses the first one present, giving its
// reason.
const char* const kDateOptions[] = {"daily",      "weekly", "monthly", "quarterly",
                                    "halfyearly", "yearly", "format",  "clocktime"};

// Whether a time lies beyond 2^53, where times and the steps between them are no longer exact.
bool beyond_exact_whole_numbers(const Column& column, const std::vector<double>& times) {
    constexpr int64_t kExact = int64_t{1} << 53;
    // Integers are compared as integers because the conversion to double hides the case looked
    // for: 9007199254740993 (2^53 + 1) rounds to 2^53 and would pass. 2^53 itself is accepted.
    if (column.kind() == Kind::Int64) {
        for (int64_t t : column.values<int64_t>())
            if (t > kExact || t < -kExact) return true;
        return false;
    }
    for (double t : times)
        if (std::fabs(t) > static_cast<double>(kExact)) return true;
    return false;
}

std::string whole_text(double value) {
    return text::whole_digits(value);
}

// What a date counts: "days" for a date, "milliseconds" for a date-time; "" for a plain number.
std::string date_counts(const Column& time) {
    // Callers use the empty text as their test for a plain number, so no date may return it.
    if (time.kind() != Kind::Datetime) return "";
    return date_unit(time.datetime_values()) == DateUnit::Days ? "days" : "milliseconds";
}

// Why a date option is refused. A plain number counts periods already; a date counts days (or
// milliseconds), and there is no time unit of months, quarters or years to count instead.
std::string date_option_refusal(const std::string& word, const Frame& df, const std::string& name) {
    const Column& time = df.column(name);
    const std::string start = "tsset, " + word + " is not supported: ";
    const std::string counts = date_counts(time);
    if (counts.empty())
        return start +
               "the time variable is a plain number (1, 2, 3 or 2019, 2020), not a formatted date";
    const std::string kind = counts == "days" ? "a date" : "a date-time";
    if (word == "format" || word == "clocktime")
        return start + name + " is " + kind + " and keeps the display format it has (" +
               date_format(time.datetime_values()) + ")";
    // A date-time day is 24 * 60 * 60 * 1000 = 86400000 milliseconds, the delta() suggested in the
    // message.
    if (word == "daily")
        return start + name + " is " + kind + ", which counts " + counts +
               (counts == "days" ? "; tsset " + name + " alone steps by days"
                                 : "; delta(86400000) steps by days");
    const std::string period = word == "monthly"     ? "months"
                               : word == "quarterly" ? "quarters"
                               : word == "yearly"    ? "years"
                                                     : "half-years";
    std::string text = start + "there is no time unit of " + period + ", and " + name + " is " +
                       kind + ", which counts " + counts + "; number the " + period;
    const std::string t = period_name(df);
    // When there is no numbering line to offer, the message simply ends after the advice to number
    // the periods.
    if (const std::string line = period_number_line(name, period, t); !line.empty())
        text += ", e.g. in Python mode " + line + ", then tsset " + t;
    return text;
}

// delta(): the option's number truncated towards zero, 1 when absent, bare or empty; a text
// that is no number is refused naming the time variable's unit.
int64_t delta_option(const Command& command, const Column& time, const std::string& name) {
    const std::optional<OptionValue> value = command.option("delta");
    if (!value || value->is_bare() || value->text().empty()) return 1;
    const std::optional<double> number = text::parse_python_float(value->text());
    if (!number) {
        const std::string counts = date_counts(time);
        throw StataError("delta(" + value->text() + ") is not a number: delta() counts units of " +
                         name + (counts.empty() ? "" : " (" + counts + ")"));
    }
    // The range is left to do_tsset: delta(2.9) gives 2, while delta(0.9) gives 0 and is refused
    // there.
    return truncated(*number);
}

}  // namespace

TimeSeriesSettings current_settings(const Session& session) {
    // An empty settings text counts as no declaration, the same as none at all.
    if (!session.ts || session.ts->empty())
        throw StataError("time variable not set; use tsset first");
    return parse_settings(*session.ts);
}

bool has_gaps(const Frame& frame, const std::optional<std::string>& panel,
              const std::string& time_name, int64_t delta) {
    const std::vector<double> times = data::coerced_numbers(frame.column(time_name));
    // Without a panel every row keeps unit 0 and none is marked missing, so the whole frame is
    // checked as one series.
    std::vector<int64_t> unit(frame.nrows(), 0);
    std::vector<uint8_t> unit_missing(frame.nrows(), 0);
    if (panel) {
        const Column& column = frame.column(*panel);
        unit = group_columns({&column}, GroupOrder::FirstAppearance).ids;
        for (size_t i = 0; i < frame.nrows(); ++i) unit_missing[i] = column.is_missing(i);
    }
    const double step = static_cast<double>(delta);
    bool have_previous = false;
    for (size_t i = 0; i < frame.nrows(); ++i) {
        // Forgetting the previous row here keeps the next row from being compared with one that
        // belongs to no unit.
        if (unit_missing[i]) {
            have_previous = false;
            continue;
        }
        // have_previous must be tested first: it is false on row 0, which keeps unit[i - 1] from
        // being read before the start.
        const bool same_unit = have_previous && unit[i] == unit[i - 1] && !unit_missing[i - 1];
        // Whole numbers within 2^53 subtract exactly, so the test needs no tolerance. With delta
        // 1, times 1, 2, 4 have a gap at 4; with delta 2, times 2, 4, 6 have none. A missing time
        // ends the comparison on both sides, so 1, missing, 5 reports nothing.
        if (same_unit && !std::isnan(times[i]) && !std::isnan(times[i - 1]) &&
            times[i] - times[i - 1] != step)
            return true;
        have_previous = true;
    }
    return false;
}

std::string do_tsset(Session& session, const Command& command) {
    data::refuse_unused(command, "tsset");
    const Frame& df = session.require_data();
    std::vector<std::string> names = expand_varlist(command.body, df.names());
    if (names.empty() || names.size() > 2)
        throw StataError("tsset takes a time variable, or a panel variable and a time variable");
    std::optional<std::string> panel;
    // The time variable is the last name given, so tsset id year has the panel id and the time
    // year, and tsset year has no panel.
    const std::string time_name = names.back();
    if (names.size() == 2) panel = names.front();
    const Column& time_column = df.column(time_name);
    // Looked at before the column's values, so an unsupported option is reported even when the
    // times have problems of their own.
    for (const char* word : kDateOptions)
        if (command.has(word)) throw StataError(date_option_refusal(word, df, time_name));

    const std::vector<double> times = data::coerced_numbers(time_column);
    // A text that does not read as a number (a date written out, "2019a"): the cause is the text.
    if (time_column.kind() == Kind::Object)
        for (size_t i = 0; i < times.size(); ++i)
            if (std::isnan(times[i]) && time_column.objects().is_text(i))
                throw StataError(time_name + " is text; tsset needs numbers or dates");
    for (double t : times)
        if (std::isnan(t))
            throw StataError(time_name +
                             " has missing values; the time variable cannot have missing values; "
                             "drop them or use if");
    // Dates count days, date-times milliseconds (date_numbers.h).
    if (!reads_as_numbers(time_column)) throw StataError(time_name + " must be numeric");
    for (double t : times)
        if (!std::isfinite(t) || t != std::trunc(t))
            throw StataError(time_name + " must be whole numbers");
    if (beyond_exact_whole_numbers(time_column, times))
        throw StataError(time_name +
                         " holds values beyond 9,007,199,254,740,992 (2^53), where whole numbers "
                         "can no longer be told apart; subtract a starting value first");
    const int64_t delta = delta_option(command, time_column, time_name);
    // Sorted times without repeats only step upwards, so a step of 0 or less could never match.
    if (delta < 1) throw StataError("delta() must be 1 or more");

    std::vector<SortKey> keys;
    // The panel key must come first: it puts each unit's rows together with their times ascending,
    // which has_gaps depends on.
    if (panel) keys.push_back({*panel, true});
    keys.push_back({time_name, true});
    Frame sorted = sort_rows(df, keys);
    std::vector<std::string> key_names;
    for (const SortKey& key : keys) key_names.push_back(key.name);
    // The panel is part of the key, so units 1 and 2 may both have 2019, but unit 1 may not have
    // it twice.
    for (uint8_t repeated : duplicated(sorted, key_names))
        if (repeated) throw StataError("repeated time values in sample");

    const TimeSeriesSettings settings{time_name, panel, delta};
    // The settings are kept twice, as an attribute of the frame and in session.ts, which
    // current_settings reads; both must be written from the same settings.
    sorted.attrs[std::string(SETTINGS_ATTRIBUTE)] = settings_text(settings);
    session.df = std::move(sorted);
    session.ts = settings_text(settings);
    // df and time_column were taken before the frame was replaced, so the report reads the sorted
    // data through a new reference.
    const Frame& declared = *session.df;
    const bool gaps = has_gaps(declared, panel, time_name, delta);

    std::string report;
    if (panel) {
        std::string balance = "unbalanced";
        if (!gaps) {
            const Column& units = declared.column(*panel);
            const Groups groups = group_columns({&units}, GroupOrder::Sorted);
            // The set keeps distinct unit sizes: three units of 5 rows leave one entry, while
            // sizes 5 and 4 leave two and the panel stays unbalanced. Rows without a unit are not
            // counted, and any gap settles the answer before this.
            std::set<int64_t> counts;
            for (size_t g = 0; g < groups.count(); ++g)
                if (!units.is_missing(static_cast<size_t>(groups.first_row[g])))
                    counts.insert(groups.sizes[g]);
            if (counts.size() <= 1) balance = "strongly balanced";
        }
        report += "Panel variable: " + *panel + " (" + balance + ")\n";
    }
    const std::vector<double> sorted_times = data::coerced_numbers(declared.column(time_name));
    // The ends of the sorted column are not the range in a panel: with unit 1 over 2001 to 2005
    // and unit 2 over 1999 to 2003, the first row is 2001 and the last 2003, so all rows are
    // scanned. Empty data leaves both ends missing.
    double low = sorted_times.empty() ? kNaN : sorted_times.front();
    double high = low;
    for (double t : sorted_times) {
        low = std::min(low, t);
        high = std::max(high, t);
    }
    report += " Time variable: " + time_name + ", " + whole_text(low) + " to " + whole_text(high) +
              (gaps ? ", but with gaps" : "") + "\n";
    // A date counts its steps in days, a date-time in milliseconds.
    std::string unit = "unit";
    if (const Column& time = declared.column(time_name); time.kind() == Kind::Datetime)
        unit = date_unit(time.datetime_values()) == DateUnit::Days ? "day" : "millisecond";
    // The plural follows the number, so a date variable shows 1 day or 7 days.
    report += "         Delta: " + std::to_string(delta) + " " + unit + (delta == 1 ? "" : "s");
    if (const std::optional<std::string> note = date_step_note(declared, settings))
        report += "\n" + *note;
    // The pandas line names the same keys in the same order as the sort above, and resetting the
    // index numbers the rows from 0 again.
    session.note("df = df.sort_values(" + data::name_list(key_names) +
                 ", kind=\"stable\").reset_index(drop=True)");
    session.note("# tsset: sorted by the time variable; L. and D. count in time, not rows");
    return report;
}

}  // namespace quobel::timeseries
