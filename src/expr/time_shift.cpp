#include "expr/time_shift.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/errors.h"
#include "expr/arithmetic_ops.h"
#include "expr/column_numbers.h"
#include "frame/factorize.h"
#include "frame/gather.h"
#include "frame/large_vector.h"
#include "frame/promote.h"
#include "frame/sort.h"

namespace quobel::expr {

namespace {

const Column& settings_column(const Frame& frame, const std::string& name) {
    const std::optional<size_t> index = frame.find(name);
    if (!index) throw UnexpectedError("KeyError", "'" + name + "'");
    return frame.column(*index);
}

constexpr const char* kRepeatedTimes =
    "repeated time values in sample; the time variable must identify each observation (within "
    "a panel)";

// Per row: its panel unit's number in order of first appearance (every missing value one
// unit), or nothing without panels.
std::vector<int64_t> panel_codes(const Frame& frame,
                                 const timeseries::TimeSeriesSettings& settings) {
    if (!settings.panel || settings.panel->empty()) return {};
    return factorize(settings_column(frame, *settings.panel), GroupOrder::FirstAppearance).codes;
}

// Whether the rows are in series order already: each panel unit's rows together, its times
// rising, none missing.
bool in_series_order(const std::vector<int64_t>& panels, const std::vector<double>& times) {
    for (size_t i = 0; i < times.size(); ++i) {
        if (std::isnan(times[i])) return false;
        if (i == 0) continue;
        const bool same_unit = panels.empty() || panels[i] == panels[i - 1];
        if (same_unit ? !(times[i] > times[i - 1]) : panels[i] != panels[i - 1] + 1) return false;
    }
    return true;
}

// The sums of v[p + from] .. v[p + to] for every position p whose range lies inside v (the
// others are left as they are). The positions are cut into blocks as long as the range: a
// range that starts a block is that block's head, any other is the tail of the block it starts
// in and the head of the next, so each sum adds at most twice the range's terms, in order.
void range_sums(const std::vector<double>& v, int64_t from, int64_t to, std::vector<double>& sums) {
    const auto n = static_cast<int64_t>(v.size());
    const int64_t length = to - from + 1;
    std::vector<double> head(v.size()), tail(v.size());
    for (int64_t start = 0; start < n; start += length) {
        const int64_t end = std::min(n, start + length);
        double sum = 0;
        for (int64_t p = start; p < end; ++p) head[static_cast<size_t>(p)] = sum += v[p];
        sum = 0;
        for (int64_t p = end; p-- > start;) tail[static_cast<size_t>(p)] = sum += v[p];
    }
    for (int64_t p = std::max<int64_t>(0, -from); p + to < n; ++p) {
        const auto first = static_cast<size_t>(p + from), last = static_cast<size_t>(p + to);
        sums[static_cast<size_t>(p)] =
            (p + from) % length == 0 ? head[last] : tail[first] + head[last];
    }
}

// The cells of `series` at `rows` (-1: missing). Where a row has no partner, true/false and
// integer columns become numbers with missing values.
Column gathered(const Column& series, const std::vector<int64_t>& rows) {
    if (series.kind() == Kind::Bool) {
        for (int64_t row : rows)
            if (row < 0) return take(convert_column(series, Kind::Float64), rows);
    }
    return take(series, rows);
}

bool all_missing(const Column& column) {
    if (column.kind() != Kind::Float64) return false;
    for (double v : column.values<double>())
        if (!std::isnan(v)) return false;
    return true;
}

Column difference(const Column& series, const Column& earlier) {
    return detail::arithmetic(detail::Arithmetic::Sub, '-', Value::borrowed(series),
                              Value::borrowed(earlier))
        .release_column();
}

}  // namespace

TimeSeriesIndex::TimeSeriesIndex(const Frame& frame, const timeseries::TimeSeriesSettings& settings)
    : rows_(frame.nrows()), delta_(static_cast<double>(settings.delta == 0 ? 1 : settings.delta)) {
    std::vector<double> times = numbers_of(settings_column(frame, settings.time));
    const std::vector<int64_t> panels = panel_codes(frame, settings);
    if (in_series_order(panels, times)) {
        times_ = std::move(times);
        for (size_t i = 0; i < times_.size(); ++i)
            if (i == 0 || (!panels.empty() && panels[i] != panels[i - 1])) segments_.push_back(i);
        segments_.push_back(times_.size());
        return;
    }
    // Sorted by unit, then time (missing times last in each unit, and left out).
    const Column unit_column(panels.empty() ? std::vector<int64_t>(times.size(), 0) : panels);
    const Column time_column(times);
    const std::vector<int64_t> sorted =
        sort_order({ColumnSortKey{&unit_column}, ColumnSortKey{&time_column}});
    const auto unit_of = [&](int64_t row) {
        return panels.empty() ? int64_t{0} : panels[static_cast<size_t>(row)];
    };
    order_.reserve(sorted.size());
    times_.reserve(sorted.size());
    for (int64_t row : sorted) {
        const double t = times[static_cast<size_t>(row)];
        if (std::isnan(t)) continue;
        if (order_.empty() || unit_of(row) != unit_of(order_.back()))
            segments_.push_back(order_.size());
        else if (t == times_.back())
            throw ExprError(kRepeatedTimes);
        order_.push_back(row);
        times_.push_back(t);
    }
    segments_.push_back(order_.size());
}

std::vector<int64_t> TimeSeriesIndex::partners(double offset) const {
    std::vector<int64_t> rows = large_vector<int64_t>(rows_, -1);
    for (size_t u = 0; u + 1 < segments_.size(); ++u) {
        const size_t begin = segments_[u], end = segments_[u + 1];
        // The wanted times rise with the positions: the partner's position only moves on.
        size_t at = begin;
        for (size_t p = begin; p < end; ++p) {
            const double wanted = times_[p] + offset;
            while (at < end && times_[at] < wanted) ++at;
            if (at < end && times_[at] == wanted)
                rows[row_at(p)] = static_cast<int64_t>(row_at(at));
        }
    }
    return rows;
}

std::vector<double> TimeSeriesIndex::moving_average(const std::vector<double>& values,
                                                    int64_t before, bool centre,
                                                    int64_t after) const {
    const size_t n = times_.size();
    std::vector<double> v(n);
    for (size_t p = 0; p < n; ++p) v[p] = values[row_at(p)];
    // Per position: how many positions of its run (rows of one unit one period apart) come
    // before it, and after it.
    std::vector<int64_t> earlier(n), later(n);
    for (size_t u = 0; u + 1 < segments_.size(); ++u) {
        const size_t begin = segments_[u], end = segments_[u + 1];
        for (size_t p = begin; p < end; ++p)
            earlier[p] = p > begin && times_[p - 1] + delta_ == times_[p] ? earlier[p - 1] + 1 : 0;
        for (size_t p = end; p-- > begin;)
            later[p] = p + 1 < end && earlier[p + 1] > 0 ? later[p + 1] + 1 : 0;
    }
    const int64_t terms = before + (centre ? 1 : 0) + after;
    std::vector<double> average(n, kNaN);
    if (terms <= 16) {
        for (size_t p = 0; p < n; ++p) {
            if (earlier[p] < before || later[p] < after) continue;
            double sum = 0;
            for (int64_t k = -before; k <= after; ++k)
                if (k != 0 || centre) sum += v[static_cast<size_t>(static_cast<int64_t>(p) + k)];
            average[p] = sum / static_cast<double>(terms);
        }
    } else {
        // Missing terms are counted through a running tally and add 0 to the sums.
        std::vector<int64_t> missing_before(n + 1, 0);
        for (size_t p = 0; p < n; ++p) {
            missing_before[p + 1] = missing_before[p] + (std::isnan(v[p]) ? 1 : 0);
            if (std::isnan(v[p])) v[p] = 0;
        }
        std::vector<double> sums(n, 0.0), right(n, 0.0);
        if (centre) {
            range_sums(v, -before, after, sums);
        } else {
            if (before > 0) range_sums(v, -before, -1, sums);
            if (after > 0) range_sums(v, 1, after, right);
        }
        for (size_t p = 0; p < n; ++p) {
            if (earlier[p] < before || later[p] < after) continue;
            const size_t first = p - static_cast<size_t>(before);
            const size_t last = p + static_cast<size_t>(after);
            const int64_t own = centre ? 0 : missing_before[p + 1] - missing_before[p];
            if (missing_before[last + 1] - missing_before[first] - own > 0) continue;
            average[p] = (sums[p] + right[p]) / static_cast<double>(terms);
        }
    }
    std::vector<double> out(rows_, kNaN);
    for (size_t p = 0; p < n; ++p) out[row_at(p)] = average[p];
    return out;
}

double TimeSeriesIndex::longest_span() const {
    double longest = -1;
    for (size_t u = 0; u + 1 < segments_.size(); ++u)
        if (segments_[u + 1] > segments_[u])
            longest = std::max(longest, times_[segments_[u + 1] - 1] - times_[segments_[u]]);
    return longest;
}

bool TimeSeriesIndex::any_partner(double offset) const {
    const double reach = std::fabs(offset);
    for (size_t u = 0; u + 1 < segments_.size(); ++u) {
        // Partners are symmetric: a row `reach` after another is that row's partner before.
        size_t at = segments_[u];
        for (size_t p = segments_[u]; p < segments_[u + 1]; ++p) {
            const double wanted = times_[p] + reach;
            while (at < segments_[u + 1] && times_[at] < wanted) ++at;
            if (at == segments_[u + 1]) break;
            if (times_[at] == wanted) return true;
        }
    }
    return false;
}

std::vector<double> TimeSeriesIndex::steps() const {
    std::vector<double> out;
    for (size_t u = 0; u + 1 < segments_.size(); ++u)
        for (size_t p = segments_[u] + 1; p < segments_[u + 1]; ++p)
            out.push_back(times_[p] - times_[p - 1]);
    return out;
}

Column apply_time_operator(const Frame& frame, const timeseries::TimeSeriesSettings& settings,
                           const Column& series, char letter, int64_t order) {
    return apply_time_operator(TimeSeriesIndex(frame, settings), settings, series, letter, order);
}

Column apply_time_operator(const TimeSeriesIndex& index,
                           const timeseries::TimeSeriesSettings& settings, const Column& series,
                           char letter, int64_t order) {
    const double delta = static_cast<double>(settings.delta == 0 ? 1 : settings.delta);
    const double periods = static_cast<double>(order) * delta;
    switch (letter) {
        case 'L':
            return gathered(series, index.partners(-periods));
        case 'F':
            return gathered(series, index.partners(periods));
        case 'S':
            return difference(series, gathered(series, index.partners(-periods)));
        default:
            break;
    }
    // Each round differences the previous one; the partners one period back are the same
    // rows every round. Once every value is missing, later rounds change nothing.
    const std::vector<int64_t> previous = index.partners(-delta);
    Column result = series;
    for (int64_t round = 0; round < order; ++round) {
        result = difference(result, gathered(result, previous));
        if (all_missing(result)) break;
    }
    return result;
}

}  // namespace quobel::expr
