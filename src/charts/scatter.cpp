// The scatter chart: the usable rows of two variables as points, up to three over() groups
// kept apart as series, and with `fit` one least-squares line per series.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "charts/builders.h"
#include "charts/data_helpers.h"
#include "charts/date_axis.h"
#include "core/errors.h"
#include "frame/gather.h"
#include "frame/group.h"
#include "lang/command.h"
#include "lang/varlist.h"
#include "text/number_text.h"

namespace quobel::charts {

using io::json::Array;
using io::json::Object;
using io::json::Value;

namespace {

// A uniform whole number below `bound` from the generator, the same on every platform.
uint64_t below(std::mt19937_64& random, uint64_t bound) {
    // The largest multiple of `bound` up to UINT64_MAX. Draws at or above it are thrown away,
    // since a plain remainder would favour the small numbers: with bound 10 the six highest draws
    // are repeated, and the remainders 0 to 9 stay equally likely. `bound` must not be 0.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    uint64_t draw = random();
    while (draw >= limit) draw = random();
    return draw % bound;
}

}  // namespace

// Positions below `count` in ascending order: all of them up to `limit`, else exactly `limit`
// distinct ones. The generator starts from the same seed on each call, so the same two counts give
// the same sample and a chart drawn again shows the same points.
std::vector<size_t> _scatter_sample(size_t count, size_t limit) {
    std::vector<size_t> chosen;
    if (count <= limit) {
        chosen.resize(count);
        for (size_t i = 0; i < count; ++i) chosen[i] = i;
        return chosen;
    }
    // Floyd's selection: `limit` distinct positions, then back into row order.
    std::mt19937_64 random(SCATTER_SEED);
    std::vector<uint8_t> taken(count, 0);
    chosen.reserve(limit);
    // Each round adds one position. A draw already taken is replaced by j, which is still free
    // because earlier rounds reached at most j - 1. With count 5 and limit 2, j = 3 may draw and
    // take 1; if j = 4 draws 1 again, it takes 4.
    for (size_t j = count - limit; j < count; ++j) {
        const size_t t = static_cast<size_t>(below(random, j + 1));
        const size_t pick = taken[t] ? j : t;
        taken[pick] = 1;
        chosen.push_back(pick);
    }
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

// Works in two passes, the means first and then the deviations from them, which loses less
// precision than sums of raw squares. `y` must be at least as long as `x`. For x 1, 2, 3 and y 3,
// 5, 7 the means are 2 and 5, sxx is 2, sxy 4 and syy 8, so b is 2, a is 1 and r is 1.
std::optional<Object> _straight_line(std::span<const double> x, std::span<const double> y) {
    const size_t n = x.size();
    if (n < 2) return std::nullopt;
    double mean_x = 0.0, mean_y = 0.0;
    for (size_t i = 0; i < n; ++i) {
        mean_x += x[i];
        mean_y += y[i];
    }
    mean_x /= static_cast<double>(n);
    mean_y /= static_cast<double>(n);
    double sxx = 0.0, sxy = 0.0, syy = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double dx = x[i] - mean_x, dy = y[i] - mean_y;
        sxx += dx * dx;
        sxy += dx * dy;
        syy += dy * dy;
    }
    // Every x equal: no line is determined.
    if (!(sxx > 0.0)) return std::nullopt;
    const double b = sxy / sxx;
    const double a = mean_y - b * mean_x;
    const double r = sxy / std::sqrt(sxx * syy);
    const auto [low, high] = std::minmax_element(x.begin(), x.end());
    Object fit;
    fit.push_back({"a", number_value(a)});
    fit.push_back({"b", number_value(b)});
    fit.push_back({"r2", number_value(r * r)});
    fit.push_back({"x0", number_value(*low)});
    fit.push_back({"x1", number_value(*high)});
    return fit;
}

// `usable` maps a position k to a row of the frame, and `series` runs parallel to it: xs and ys
// are read through usable[k], the series number directly at k. The fits read all usable rows, the
// table the first of them, and only the points go through _scatter_sample.
ChartPayload build_scatter(Session& session, const Command& command, const std::string& rest,
                           const Frame& frame, const Weights& weights) {
    _no_weights(weights, "scatter");
    const std::vector<std::string> names = expand_varlist(rest, frame.names());
    if (names.size() != 2) throw StataError("graph scatter takes two variables: y first, then x");
    const std::string& y_name = names[0];
    const std::string& x_name = names[1];
    const std::optional<std::string> over = _option_variable(command, "over", frame.names());
    const std::vector<double> xs = _numeric(frame, x_name);
    const std::vector<double> ys = _numeric(frame, y_name);
    // The test for usable rows below looks for NaN alone and would let an infinity through to the
    // means and sums of the fit.
    refuse_infinite(ys, y_name);
    refuse_infinite(xs, x_name);

    std::vector<int64_t> usable;
    const Column* over_column = over ? &frame.column(*over) : nullptr;
    for (size_t i = 0; i < frame.nrows(); ++i)
        if (!std::isnan(xs[i]) && !std::isnan(ys[i]) &&
            !(over_column && over_column->is_missing(i)))
            usable.push_back(static_cast<int64_t>(i));
    // This counts all series together, so an over() group may still hold a single point;
    // _straight_line then gives it no line.
    if (usable.size() < 2) throw StataError("not enough observations to graph");

    // The series of each usable row, and the names of the series.
    std::vector<int64_t> series(usable.size(), 0);
    std::vector<std::string> series_names;
    if (over_column) {
        // Grouping only the usable rows keeps a group without a usable point out of the limit and
        // the names, and makes groups.ids line up with `usable`. first_row counts within `kept`,
        // not within the frame.
        const Column kept = take(*over_column, usable);
        const Groups groups = group_columns({&kept}, GroupOrder::Sorted);
        if (groups.count() > static_cast<size_t>(MAX_SCATTER_SERIES))
            throw StataError("over(" + *over + ") has " + std::to_string(groups.count()) +
                             " groups, more than the " + std::to_string(MAX_SCATTER_SERIES) +
                             " that stay apart as scattered dots -- narrow it with `if`, or use "
                             "graph box " +
                             y_name + ", over(" + *over + ")");
        series = groups.ids;
        series_names = _labels(session, *over, take(kept, groups.first_row));
    }
    const size_t series_count = over_column ? series_names.size() : 1;

    Value fits;
    if (command.has("fit")) {
        Array entries;
        // One entry per series, in series order; a series without a line still gets an empty
        // Value, so an entry's index remains its series number.
        for (size_t s = 0; s < series_count; ++s) {
            std::vector<double> fx, fy;
            for (size_t k = 0; k < usable.size(); ++k)
                if (static_cast<size_t>(series[k]) == s) {
                    fx.push_back(xs[static_cast<size_t>(usable[k])]);
                    fy.push_back(ys[static_cast<size_t>(usable[k])]);
                }
            std::optional<Object> fit = _straight_line(fx, fy);
            entries.push_back(fit ? Value(std::move(*fit)) : Value());
        }
        fits = Value(std::move(entries));
    }

    Array points;
    const std::vector<size_t> drawn = _scatter_sample(usable.size(), SCATTER_POINTS_DRAWN);
    points.reserve(drawn.size());
    for (size_t k : drawn) {
        const size_t row = static_cast<size_t>(usable[k]);
        Array point;
        point.push_back(number_value(xs[row]));
        point.push_back(number_value(ys[row]));
        point.push_back(integer_value(series[k]));
        points.push_back(Value(std::move(point)));
    }

    std::vector<TableRow> rows;
    const size_t shown = std::min<size_t>(usable.size(), SCATTER_TABLE_ROWS);
    for (size_t k = 0; k < shown; ++k) {
        const size_t row = static_cast<size_t>(usable[k]);
        if (over_column)
            rows.push_back({series_names[static_cast<size_t>(series[k])], xs[row], ys[row]});
        else
            rows.push_back({xs[row], ys[row]});
    }
    Array name_values;
    for (const std::string& name : series_names) name_values.push_back(text_value(name));

    ChartPayload payload;
    set(payload, "kind", text_value("scatter"));
    set(payload, "points", Value(std::move(points)));
    set(payload, "fits", std::move(fits));
    set(payload, "note", text_value(""));
    // A sample of the points is drawn; say so, and that the fits saw every point.
    if (drawn.size() < usable.size()) {
        PageText note;
        note.count(static_cast<int64_t>(drawn.size()))
            .add(" of ")
            .count(static_cast<int64_t>(usable.size()))
            .add(" points shown")
            .add(command.has("fit") ? "; the fit uses all" : "");
        add_note(payload, note);
    }
    set(payload, "seriesNames", Value(std::move(name_values)));
    set(payload, "title",
        text_value(y_name + " against " + x_name + (over ? ", by " + *over : std::string())));
    set(payload, "xTitle", text_value(x_name));
    set(payload, "yTitle", text_value(y_name));
    set(payload, "table",
        over ? _table({*over, x_name, y_name}, rows, usable.size())
             : _table({x_name, y_name}, rows, usable.size()));
    // The table puts the over() column first when there is one, which moves x from column 0 to 1
    // and y from 1 to 2.
    mark_date_axis(payload, frame.column(x_name), {over ? 1 : 0});
    mark_dates(payload, "yDates", date_unit_of(frame.column(y_name)), {over ? 2 : 1});
    if (!date_unit_of(frame.column(x_name))) mark_year_axis(payload, xs);
    return payload;
}

}  // namespace quobel::charts
