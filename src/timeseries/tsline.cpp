/*
 * Turns the selected rows into the data of a line chart and hands it to the page writer.
 * tsline_chart does the work, and the other two entry points only pass on its result. Rows are
 * first split into lines, then for each variable every line becomes time-ordered points, which are
 * thinned for drawing. The table view and the total are taken from the points before thinning.
 * Refusals raised while the chart is built come before anything is written.
 */
#include "timeseries/tsline.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "charts/catalogue.h"
#include "charts/data_helpers.h"
#include "charts/date_axis.h"
#include "charts/rendering.h"
#include "charts/thinning.h"
#include "core/errors.h"
#include "data/cell_text.h"
#include "data/numeric_values.h"
#include "data/qualifiers.h"
#include "data/selection.h"
#include "frame/gather.h"
#include "frame/group.h"
#include "graph/page_files.h"
#include "lang/command.h"
#include "lang/varlist.h"
#include "session/session.h"
#include "timeseries/tsset.h"

namespace quobel::timeseries {

namespace {

// The first rows of the chart's table view.
constexpr size_t kTableRows = 400;

// One line of the chart: its name and the selected observations it draws.
struct LineRows {
    // Empty when the lines are not split by unit; the label is then the variable's name alone.
    std::string name;
    // Row numbers of the whole frame, not positions within the selection, so they index full
    // columns directly.
    std::vector<int64_t> rows;
};

bool has_by(const Command& command) {
    const std::optional<OptionValue> by = command.option("by");
    return by && !by->is_bare() && !by->text().empty();
}

// The panel units of the selected rows in ascending order, each with its rows; rows whose unit
// is missing belong to none.
std::vector<LineRows> units_of(const Column& panel, const std::vector<int64_t>& rows) {
    const Column units = take(panel, rows);
    // The groups are made from the gathered column, so their row numbers are positions within the
    // selection and must go through rows to reach the frame.
    const Groups groups = group_columns({&units}, GroupOrder::Sorted);
    const GroupMembers members = group_members(groups);
    std::vector<LineRows> lines;
    for (size_t g = 0; g < groups.count(); ++g) {
        const int64_t first = groups.first_row[g];
        // All rows of a group share one panel value, so testing its first row settles it for the
        // group.
        if (units.is_missing(static_cast<size_t>(first))) continue;
        LineRows line{data::cell_text_form(units, static_cast<size_t>(first)), {}};
        // Group g owns the members from offsets[g] up to but not including offsets[g + 1]. With
        // selected rows 4, 7, 9, a member at position 1 is frame row 7.
        for (int64_t k = members.offsets[g]; k < members.offsets[g + 1]; ++k)
            line.rows.push_back(rows[static_cast<size_t>(members.rows[static_cast<size_t>(k)])]);
        lines.push_back(std::move(line));
    }
    return lines;
}

// The (time, value) pairs of the rows with neither missing, in time order (rows of equal time
// keep their order).
std::vector<std::pair<double, double>> points_of(const std::vector<double>& times,
                                                 const std::vector<double>& values,
                                                 const std::vector<int64_t>& rows) {
    std::vector<std::pair<double, double>> points;
    for (int64_t row : rows) {
        const double t = times[static_cast<size_t>(row)];
        const double v = values[static_cast<size_t>(row)];
        // Dropping missing times here also keeps them out of the sort below, whose comparison
        // gives no valid order when NaN is present.
        if (!std::isnan(t) && !std::isnan(v)) points.emplace_back(t, v);
    }
    std::stable_sort(points.begin(), points.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return points;
}

// Row numbers are signed in the frame code while vector positions are size_t; the rows of a mask
// are never negative, so the conversion keeps their values.
std::vector<size_t> as_positions(const std::vector<int64_t>& rows) {
    return std::vector<size_t>(rows.begin(), rows.end());
}

}  // namespace

charts::ChartPayload tsline_payload(Session& session, const Command& command) {
    return tsline_chart(session, command).payload;
}

charts::BuiltChart tsline_chart(Session& session, const Command& command) {
    const TimeSeriesSettings settings = current_settings(session);
    const Frame& df = session.require_data();
    data::refuse_unused(command, "tsline", {.if_in = true});
    const std::vector<int64_t> rows = data::marked_rows(session.row_mask(command));
    const std::vector<std::string> names = expand_varlist(command.body, df.names());
    if (names.empty()) throw StataError("tsline what? name one or more variables");
    if (names.size() > static_cast<size_t>(charts::MAX_SERIES))
        throw StataError(std::to_string(names.size()) + " variables is more than the " +
                         std::to_string(charts::MAX_SERIES) + " colours a chart can tell apart");

    // Without by(), one line per variable through every selected row; a panel must then be
    // narrowed to one unit (a missing unit counts as a unit of its own here).
    const bool by_unit = settings.panel && has_by(command);
    std::vector<LineRows> lines;
    if (by_unit) {
        lines = units_of(df.column(*settings.panel), rows);
    } else {
        // Only selected rows are looked at, so an `if` that leaves one unit is enough.
        if (settings.panel) {
            const Column units = take(df.column(*settings.panel), rows);
            if (group_columns({&units}, GroupOrder::Sorted).count() > 1)
                throw StataError("this is a panel: use tsline y if id == 3, to draw one unit");
        }
        lines.push_back(LineRows{"", rows});
    }

    // The whole column is converted, so frame row numbers can index it; the check for infinite
    // values looks at the selected rows alone, and one outside the selection does not stop the
    // chart.
    const std::vector<double> times = data::coerced_numbers(df.column(settings.time));
    charts::refuse_infinite(charts::at_positions(times, as_positions(rows)), settings.time);
    io::json::Array series;
    std::vector<charts::TableRow> table;
    size_t drawn = 0, total = 0;
    // One flag per frame row rather than a running count, so a row that has values for two
    // variables is counted once.
    std::vector<uint8_t> fed(df.nrows(), 0);
    for (const std::string& name : names) {
        const std::vector<double> values = data::coerced_numbers(df.column(name));
        charts::refuse_infinite(charts::at_positions(values, as_positions(rows)), name);
        bool any = false;
        for (int64_t row : rows) {
            const size_t r = static_cast<size_t>(row);
            if (!std::isnan(times[r]) && !std::isnan(values[r])) fed[r] = 1;
        }
        for (const LineRows& line : lines) {
            const std::vector<std::pair<double, double>> points =
                points_of(times, values, line.rows);
            // A unit without a usable point gets no line and no error; the command is refused only
            // when a variable has no points in any line.
            if (points.empty()) continue;
            any = true;
            // Without by() the label is sales; with by() it is 3 for a single variable and unit 3,
            // or sales 3 when several variables are drawn.
            const std::string label = !by_unit            ? name
                                      : names.size() == 1 ? line.name
                                                          : name + " " + line.name;
            std::vector<double> x, y;
            for (const auto& [t, v] : points) {
                x.push_back(t);
                y.push_back(v);
                // The limit is shared by all lines and filled in drawing order, so once the first
                // lines have used 400 rows the later ones add none; total still counts their
                // points.
                if (table.size() < kTableRows) table.push_back({label, t, v});
            }
            // The choice of points to draw is made from y alone and comes back as positions; x and
            // y must both be picked with the same positions to stay paired.
            const std::vector<size_t> kept = charts::drawn_points(y);
            drawn += kept.size();
            total += y.size();
            io::json::Object record;
            record.push_back({"name", charts::text_value(label)});
            record.push_back({"x", charts::doubles_value(charts::at_positions(x, kept))});
            record.push_back({"y", charts::doubles_value(charts::at_positions(y, kept))});
            series.push_back(io::json::Value(std::move(record)));
        }
        if (!any) throw StataError("no observations of " + name + " to graph");
    }
    // The earlier limit counted variables only; by() multiplies them, so 3 variables over 4 units
    // can reach 12 lines, and the number is known only now.
    if (series.size() > static_cast<size_t>(charts::MAX_SERIES))
        throw StataError(std::to_string(series.size()) + " groups is more than the " +
                         std::to_string(charts::MAX_SERIES) +
                         " colours a chart can tell apart; filter with `if`");

    std::string title;
    for (const std::string& name : names) title += (title.empty() ? "" : " and ") + name;
    charts::ChartPayload payload;
    charts::set(payload, "kind", charts::text_value("line"));
    charts::set(payload, "series", io::json::Value(std::move(series)));
    charts::set(payload, "title", charts::text_value(title));
    charts::set(payload, "xTitle", charts::text_value(settings.time));
    charts::set(payload, "yTitle", charts::text_value(names.size() == 1 ? names.front() : "value"));
    charts::set(payload, "table", charts::_table({"series", settings.time, "value"}, table, total));
    // Counted from 0, position 1 in the table's columns (series, time, value) is the time
    // variable.
    charts::set(payload, "xColumn", charts::integer_value(1));
    charts::mark_date_axis(payload, df.column(settings.time), {1});
    if (const auto note = charts::thinned_note(drawn, total)) charts::add_note(payload, *note);
    // Runs after the defaults and the thinning note are in place, so the command's own options act
    // on a complete payload.
    charts::apply_overrides(command, payload);
    int64_t rows_fed = 0;
    // The flags are 0 or 1, so their sum is the number of rows used.
    for (uint8_t used : fed) rows_fed += used;
    return {std::move(payload), rows_fed};
}

std::string do_tsline(Session& session, const Command& command) {
    charts::BuiltChart built = tsline_chart(session, command);
    // Only the payload is moved from; rows_fed is a separate member and can still be read in the
    // same call.
    return graph::write_payload(session, command, std::move(built.payload), "tsline",
                                built.rows_fed);
}

}  // namespace quobel::timeseries
