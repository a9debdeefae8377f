// The line chart: the mean of y at each distinct x, one line for all rows or one per by() group.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "charts/builders.h"
#include "charts/data_helpers.h"
#include "charts/date_axis.h"
#include "charts/thinning.h"
#include "core/errors.h"
#include "frame/gather.h"
#include "frame/group.h"
#include "lang/varlist.h"

namespace quobel::charts {

using io::json::Array;
using io::json::Object;
using io::json::Value;

namespace {

// Parallel lists: x[i] is a distinct value, in ascending order, and y[i] the mean found there.
struct Line {
    std::vector<double> x, y;
};

// The mean of y at each distinct x of the rows, in ascending x.
Line means_by_x(std::vector<int64_t> rows, const std::vector<double>& xs,
                const std::vector<double>& ys) {
    // rows is a copy, so sorting it leaves the caller's list alone. The x values must not be NaN,
    // which has no place in the ordering and would never equal itself in the loop below;
    // build_line drops such rows beforehand.
    std::stable_sort(rows.begin(), rows.end(), [&](int64_t a, int64_t b) {
        return xs[static_cast<size_t>(a)] < xs[static_cast<size_t>(b)];
    });
    Line line;
    // Equal x values now lie next to each other. The inner loop runs j to the end of one such run,
    // j - i is its length, and i jumps to j. With x 2, 1, 2 and y 10, 4, 20 the line is (1, 4),
    // (2, 15).
    for (size_t i = 0; i < rows.size();) {
        const double x = xs[static_cast<size_t>(rows[i])];
        double sum = 0.0;
        size_t j = i;
        for (; j < rows.size() && xs[static_cast<size_t>(rows[j])] == x; ++j)
            sum += ys[static_cast<size_t>(rows[j])];
        line.x.push_back(x);
        line.y.push_back(sum / static_cast<double>(j - i));
        i = j;
    }
    return line;
}

}  // namespace

// Finds the rows with both values, splits them into one piece per by() group, and turns each piece
// into a line of means. The table gets the first of those means, up to a limit, and the drawing a
// selection of them.
ChartPayload build_line(Session& session, const Command& command, const std::string& rest,
                        const Frame& frame, const Weights& weights) {
    _no_weights(weights, "line");
    const std::vector<std::string> names = expand_varlist(rest, frame.names());
    if (names.size() != 2) throw StataError("graph line takes two variables: y first, then x");
    const std::string& y_name = names[0];
    const std::string& x_name = names[1];
    const std::optional<std::string> by = _option_variable(command, "by", frame.names());
    const std::vector<double> xs = _numeric(frame, x_name);
    const std::vector<double> ys = _numeric(frame, y_name);
    refuse_infinite(ys, y_name);
    refuse_infinite(xs, x_name);

    // Holds frame positions of the rows where x and y are both present. A group that has no such
    // row therefore gets no line and does not count towards the limit.
    std::vector<int64_t> working;
    for (size_t i = 0; i < frame.nrows(); ++i)
        if (!std::isnan(xs[i]) && !std::isnan(ys[i])) working.push_back(static_cast<int64_t>(i));
    if (working.empty()) throw StataError("no observations to graph");

    struct Piece {
        std::string name;
        std::vector<int64_t> rows;
    };
    std::vector<Piece> pieces;
    if (by) {
        // Row k of kept is frame row working[k]. Grouping works on kept, so its first_row and
        // member positions refer to kept and not to the frame.
        const Column kept = take(frame.column(*by), working);
        const Groups groups = group_columns({&kept}, GroupOrder::Sorted);
        const GroupMembers members = group_members(groups);
        const std::vector<std::string> labels = _labels(session, *by, take(kept, groups.first_row));
        for (size_t g = 0; g < groups.count(); ++g) {
            // The rows without a by() value form a group of their own, which is skipped, so it
            // takes up none of the colours counted below.
            if (kept.is_missing(static_cast<size_t>(groups.first_row[g]))) continue;
            Piece piece{labels[g], {}};
            // The members of group g lie between two neighbouring offsets. Each is led back
            // through working to its frame row, because means_by_x reads xs and ys by frame
            // position.
            for (int64_t k = members.offsets[g]; k < members.offsets[g + 1]; ++k)
                piece.rows.push_back(working[static_cast<size_t>(members.rows[k])]);
            pieces.push_back(std::move(piece));
        }
        // Every row without a by() value: nothing to draw.
        if (pieces.empty()) throw StataError("no observations to graph");
    } else {
        // Without by() there is one piece, named after the y variable.
        pieces.push_back({y_name, working});
    }

    if (pieces.size() > static_cast<size_t>(MAX_SERIES))
        throw StataError(std::to_string(pieces.size()) + " groups is more than the " +
                         std::to_string(MAX_SERIES) +
                         " colours a chart can tell apart; filter with `if`");
    Array series;
    std::vector<TableRow> rows;
    // Both counts run over all the lines: total is the number of means found and drawn the number
    // kept for the picture. Their difference is what the note about thinning rests on.
    size_t drawn = 0, total = 0;
    for (const Piece& piece : pieces) {
        const Line line = means_by_x(piece.rows, xs, ys);
        // The limit applies to all lines together, so the first ones may fill the table. total is
        // handed to _table beside the rows, as the rows alone would not tell how many points there
        // were.
        for (size_t i = 0; i < line.x.size() && rows.size() < TABLE_ROWS_SHOWN; ++i)
            rows.push_back({piece.name, line.x[i], line.y[i]});
        // The points are chosen by looking at y, and the same positions are then taken from x and
        // y, which keeps each pair together.
        const std::vector<size_t> kept = drawn_points(line.y);
        drawn += kept.size();
        total += line.x.size();
        Object record;
        record.push_back({"name", text_value(piece.name)});
        record.push_back({"x", doubles_value(at_positions(line.x, kept))});
        record.push_back({"y", doubles_value(at_positions(line.y, kept))});
        series.push_back(Value(std::move(record)));
    }

    ChartPayload payload;
    set(payload, "kind", text_value("line"));
    set(payload, "series", Value(std::move(series)));
    set(payload, "title", text_value(y_name + " by " + x_name));
    set(payload, "xTitle", text_value(x_name));
    set(payload, "yTitle", text_value(y_name));
    set(payload, "table", _table({"series", x_name, y_name}, rows, total));
    set(payload, "xColumn", integer_value(1));
    // In the table, column 1 is x and column 2 is y; either may hold dates independently of the
    // other.
    mark_date_axis(payload, frame.column(x_name), {1});
    mark_dates(payload, "yDates", date_unit_of(frame.column(y_name)), {2});
    if (!date_unit_of(frame.column(x_name))) mark_year_axis(payload, xs);
    if (const auto note = thinned_note(drawn, total)) add_note(payload, *note);
    return payload;
}

}  // namespace quobel::charts
