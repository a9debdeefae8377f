/*
 * Lines rows up by panel unit and time, then answers lags, leads, differences and moving averages
 * by looking times up instead of counting rows. The TimeSeriesIndex constructor settles the order
 * once and fills the times, unit segments and runs; the other methods only read them. They scan by
 * position in series order, and row_at turns a position into a row where a result or value belongs
 * to one. apply_time_operator gets row numbers from partners, gathers those cells and, for S and
 * D, subtracts them. Offsets are in units of the time column, so periods are multiplied by delta
 * first.
 */
#include "expr/time_shift.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "core/errors.h"
#include "expr/arithmetic_ops.h"
#include "expr/column_numbers.h"
#include "expr/window_sums.h"
#include "frame/factorize.h"
#include "frame/gather.h"
#include "frame/large_vector.h"
#include "frame/parallel.h"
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
    // An empty result tells the constructor that all rows form one series.
    if (!settings.panel || settings.panel->empty()) return {};
    return factorize(settings_column(frame, *settings.panel), GroupOrder::FirstAppearance).codes;
}

// Sizes `times` for the time column and hands `scan` a reader of row i's time, as numbers_of
// reads it: numeric kinds are read in place, others through numbers_of.
template <class Scan>
void read_times(const Column& column, Buffer<double>& times, Scan scan) {
    // The work is done inside the visit because the element type is known only there. `times` must
    // have its full size before `scan` runs, since `scan` writes into it.
    const bool in_place = column.visit([&](const auto& data) {
        using D = std::decay_t<decltype(data)>;
        if constexpr (requires { typename D::value_type; } && !std::is_same_v<D, ObjectData>) {
            if constexpr (std::is_arithmetic_v<typename D::value_type>) {
                times = large_buffer<double>(data.size());
                scan([&](size_t i) { return static_cast<double>(data[i]); });
                return true;
            }
        }
        return false;
    });
    if (in_place) return;
    const std::vector<double> numbers = numbers_of(column);
    times = large_buffer<double>(numbers.size());
    scan([&](size_t i) { return numbers[i]; });
}

// The cells of `series` at `rows` (-1: missing). Where a row has no partner, true/false and
// integer columns become numbers with missing values.
Column gathered(const Column& series, const std::vector<int64_t>& rows) {
    if (series.kind() == Kind::Bool) {
        // One -1 is enough to turn the whole true/false column into Float64; when every row has a
        // partner the column keeps its kind.
        for (int64_t row : rows)
            if (row < 0) return take(convert_column(series, Kind::Float64), rows);
    }
    return take(series, rows);
}

bool all_missing(const Column& column) {
    // Answering false for other kinds costs apply_time_operator further rounds at worst, as this
    // test only ends its loop early.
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
    const size_t n = rows_;
    const size_t chunks = chunk_count(n);
    const std::vector<int64_t> panels = panel_codes(frame, settings);
    // One pass over the rows reads the times and sees whether the rows are in series order
    // already (each panel unit's rows together, its times rising, none missing), and where
    // their units and runs begin.
    struct Seen {
        // One record per chunk. They are joined in chunk order afterwards, which keeps the unit
        // and run starts ascending.
        bool in_order = true;
        bool holes = false;
        std::vector<size_t> units, runs;
    };
    std::vector<Seen> seen(chunks);
    Buffer<double> times;
    read_times(settings_column(frame, settings.time), times, [&](auto time_at) {
        parallel_chunks(n, chunks, [&](size_t c, size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) times[i] = time_at(i);
            Seen& mine = seen[c];
            if (panels.empty()) {
                // One series: its times rise, and only holes start runs.
                bool rising = begin > 0 || n == 0 || !std::isnan(times[0]);
                bool breaks = false;
                for (size_t i = std::max<size_t>(begin, 1); i < end; ++i) {
                    // The strict comparison is false for equal times and for a missing time on
                    // either side, so repeats and gaps in the time column both lead to the sort
                    // below.
                    rising &= times[i] > times[i - 1];
                    // A run is decided by adding delta, the same sum that partners forms for an
                    // offset of one period.
                    breaks |= times[i - 1] + delta_ != times[i];
                    mine.holes |= times[i] - times[i - 1] != delta_;
                }
                mine.in_order = rising;
                // Run starts are collected in a second pass only when there are some. A chunk out
                // of order needs none, because the sort below finds them anew for all rows.
                if (rising && breaks)
                    for (size_t i = std::max<size_t>(begin, 1); i < end; ++i)
                        if (times[i - 1] + delta_ != times[i]) mine.runs.push_back(i);
                return;
            }
            for (size_t i = begin; i < end; ++i) {
                if (std::isnan(times[i])) {
                    // Stopping early loses nothing: the chunk's times are already stored, and the
                    // sorted path works out units, runs and holes itself.
                    mine.in_order = false;
                    return;
                }
                if (i == 0) continue;
                const bool same_unit = panels[i] == panels[i - 1];
                // Codes are numbered by first appearance, so a new unit is one above the unit
                // before it. Codes 0, 0, 1, 0 fail at the last row, where unit 0 comes back after
                // its rows were interrupted.
                if (same_unit ? !(times[i] > times[i - 1]) : panels[i] != panels[i - 1] + 1) {
                    mine.in_order = false;
                    return;
                }
                // A new unit starts a run even if its first time is one period after the last time
                // of the unit before, so no window reaches across units. The step between units is
                // not counted as a hole.
                if (!same_unit) {
                    mine.units.push_back(i);
                    mine.runs.push_back(i);
                    continue;
                }
                if (times[i - 1] + delta_ != times[i]) mine.runs.push_back(i);
                mine.holes |= times[i] - times[i - 1] != delta_;
            }
        });
    });
    if (std::all_of(seen.begin(), seen.end(), [](const Seen& s) { return s.in_order; })) {
        // order_ stays empty on this path, which makes row_at return the position itself.
        times_ = std::move(times);
        // A frame without rows gets only the closing 0, so loops over pairs of neighbouring
        // segments do nothing.
        if (n > 0) {
            segments_.push_back(0);
            run_starts_.push_back(0);
        }
        for (const Seen& part : seen) {
            segments_.insert(segments_.end(), part.units.begin(), part.units.end());
            run_starts_.insert(run_starts_.end(), part.runs.begin(), part.runs.end());
            holes_ = holes_ || part.holes;
        }
        segments_.push_back(n);
        run_starts_.push_back(n);
        return;
    }
    // Sorted by unit, then time (missing times last in each unit, and left out).
    const Column unit_column(panels.empty() ? std::vector<int64_t>(times.size(), 0) : panels);
    const Column time_column(std::vector<double>(times.begin(), times.end()));
    const std::vector<int64_t> sorted =
        sort_order({ColumnSortKey{&unit_column}, ColumnSortKey{&time_column}});
    const auto unit_of = [&](int64_t row) {
        return panels.empty() ? int64_t{0} : panels[static_cast<size_t>(row)];
    };
    order_.reserve(sorted.size());
    times_.reserve(sorted.size());
    for (int64_t row : sorted) {
        const double t = times[static_cast<size_t>(row)];
        // Dropped rows get no position, so partners leaves them at -1 and moving_average leaves
        // them missing.
        if (std::isnan(t)) continue;
        // After the sort equal times of one unit are neighbours, so comparing with the last kept
        // row finds every repeat. Repeats always get here, because the in-place test demands
        // strictly rising times.
        if (order_.empty() || unit_of(row) != unit_of(order_.back()))
            segments_.push_back(order_.size());
        else if (t == times_.back())
            throw ExprError(kRepeatedTimes);
        order_.push_back(row);
        times_.push_back(t);
    }
    segments_.push_back(order_.size());
    // The same two tests as in the in-place pass, now over sorted positions, so that runs and
    // holes mean the same on both paths.
    for (size_t u = 0; u + 1 < segments_.size(); ++u) {
        const size_t begin = segments_[u], end = segments_[u + 1];
        if (begin < end) run_starts_.push_back(begin);
        for (size_t p = begin + 1; p < end; ++p) {
            if (times_[p - 1] + delta_ != times_[p]) run_starts_.push_back(p);
            if (times_[p] - times_[p - 1] != delta_) holes_ = true;
        }
    }
    run_starts_.push_back(order_.size());
}

// Walks each unit with two positions that only move forward, so the cost is linear in the rows.
// For times 1, 2, 4 in rows 0, 1, 2 and offset -1 the wanted times are 0, 1, 3, and the result is
// -1, 0, -1. Times must match exactly; a near miss counts as no partner.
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

// Finds, for each run, the positions whose whole window fits in it, and sums only there. `before`
// and `after` must not be negative. With no terms at all the division 0 / 0 makes every average
// missing.
TimeSeriesIndex::Averages TimeSeriesIndex::moving_average(std::span<const double> values,
                                                          int64_t before, bool centre,
                                                          int64_t after) const {
    const size_t n = times_.size();
    const int64_t terms = before + (centre ? 1 : 0) + after;
    // The values in series order: read in place when the rows are in that order.
    const double* v = values.data();
    Buffer<double> lined_up;
    // The number of chunks falls as windows widen: 1000 positions with 13 terms allow at most 1000
    // / 53 = 18. A series shorter than about four windows gets one chunk.
    const size_t longest = size_t(std::max<int64_t>({before, after, terms}));
    // Each thread takes many windows' length of positions.
    const size_t chunks = std::clamp<size_t>(n / (4 * longest + 1), 1, chunk_count(n));
    // From here on `v` is indexed by position, while `values` and `out` are indexed by row.
    if (!order_.empty()) {
        lined_up = large_buffer<double>(n);
        parallel_chunks(n, chunks, [&](size_t, size_t begin, size_t end) {
            for (size_t p = begin; p < end; ++p) lined_up[p] = values[row_at(p)];
        });
        v = lined_up.data();
    }
    // A position has an average when its run (rows of one unit one period apart) holds the
    // whole window; the others stay missing.
    const std::vector<size_t>& starts = run_starts_;
    std::vector<double> out = large_vector<double>(rows_, kNaN);
    const double count = static_cast<double>(terms);
    std::vector<int64_t> present(chunks, 0);
    parallel_chunks(n, chunks, [&](size_t c, size_t chunk_begin, size_t chunk_end) {
        std::vector<double> head, tail;
        int64_t averaged = 0;
        // Takes a position and writes to its row. Positions map to distinct rows, so chunks never
        // write the same element.
        const auto put = [&](int64_t p, double average) {
            out[row_at(size_t(p))] = average;
            averaged += !std::isnan(average);
        };
        // Steps back to the run that holds chunk_begin: with starts 0, 5, 9 and chunk_begin 6,
        // upper_bound finds 9 and the step back gives 5. The last entry is only the end mark,
        // hence the test on run + 1.
        auto run = std::upper_bound(starts.begin(), starts.end(), chunk_begin);
        if (run != starts.begin()) --run;
        for (; run + 1 < starts.end() && *run < chunk_end; ++run) {
            // For a run at positions 5 to 12 with two terms before and one after, begin is 7 and
            // stop is 13 - 1 = 12, so positions 7 to 11 get an average. The chunk limits which
            // positions are written, not which values are read: a window may reach into a
            // neighbouring chunk but not out of its run.
            const auto begin = static_cast<int64_t>(std::max(*run + size_t(before), chunk_begin));
            const int64_t stop = static_cast<int64_t>(run[1]) - after;
            const int64_t end = std::min(stop, static_cast<int64_t>(chunk_end));
            if (begin >= end) continue;
            if (terms <= 16) {
                // Few terms: added in time order.
                for (int64_t p = begin; p < end; ++p) {
                    double sum = 0;
                    for (int64_t k = -before; k <= after; ++k)
                        if (k != 0 || centre) sum += v[p + k];
                    put(p, sum / count);
                }
            } else if (centre) {
                // A missing term spoils its window's sum: such a window is plainly missing.
                window_sums(v, -before, after, begin, end, head, tail, [&](int64_t p, double sum) {
                    // Adding 0.0 turns a sum of -0.0 into 0.0, as the short loop gives by starting
                    // from 0.
                    put(p, std::isnan(sum) ? kNaN : (sum + 0.0) / count);
                });
            } else {
                // The terms before and those after, each a window of its own.
                for (int64_t p = begin; p < end; ++p) out[row_at(size_t(p))] = 0.0;
                // `out` holds the sums of the earlier terms for a while. They must all be stored
                // before `finish` runs, which reads each one and replaces it with the average;
                // without earlier terms the 0.0 stays.
                if (before > 0)
                    window_sums(v, -before, -1, begin, end, head, tail,
                                [&](int64_t p, double sum) { out[row_at(size_t(p))] = sum; });
                const auto finish = [&](int64_t p, double sum) {
                    const double left = out[row_at(size_t(p))];
                    put(p, std::isnan(left) || std::isnan(sum) ? kNaN : (left + sum) / count);
                };
                if (after > 0)
                    window_sums(v, 1, after, begin, end, head, tail, finish);
                else
                    for (int64_t p = begin; p < end; ++p) finish(p, 0.0);
            }
        }
        present[c] = averaged;
    });
    Averages averages{std::move(out), static_cast<int64_t>(rows_)};
    // Counting down from all rows also covers those without a time and those whose window does not
    // fit.
    for (int64_t count_present : present) averages.missing -= count_present;
    return averages;
}

// Times rise within a unit, so its last and first position give the span. A unit with one row
// gives 0, which keeps -1 for an index without times.
double TimeSeriesIndex::longest_span() const {
    double longest = -1;
    for (size_t u = 0; u + 1 < segments_.size(); ++u)
        if (segments_[u + 1] > segments_[u])
            longest = std::max(longest, times_[segments_[u + 1] - 1] - times_[segments_[u]]);
    return longest;
}

// The same forward walk as in partners, stopped at the first match. For times 1, 3, 6 and offset
// -3 the reach is 3: 1 wants 4 and finds none, 3 wants 6 and finds it. Offset 0 is true as soon as
// one row has a time, since each row matches itself.
bool TimeSeriesIndex::any_partner(double offset) const {
    const double reach = std::fabs(offset);
    for (size_t u = 0; u + 1 < segments_.size(); ++u) {
        // Partners are symmetric: a row `reach` after another is that row's partner before.
        size_t at = segments_[u];
        for (size_t p = segments_[u]; p < segments_[u + 1]; ++p) {
            const double wanted = times_[p] + reach;
            while (at < segments_[u + 1] && times_[at] < wanted) ++at;
            // The later rows of this unit want still later times, so none of them can match
            // either.
            if (at == segments_[u + 1]) break;
            if (times_[at] == wanted) return true;
        }
    }
    return false;
}

// A unit with k positions gives k - 1 steps: times 1, 2, 4 give 1 and 2, and a unit with one row
// gives nothing.
std::vector<double> TimeSeriesIndex::steps() const {
    std::vector<double> out;
    for (size_t u = 0; u + 1 < segments_.size(); ++u)
        for (size_t p = segments_[u] + 1; p < segments_[u + 1]; ++p)
            out.push_back(times_[p] - times_[p - 1]);
    return out;
}

// Builds an index for this one call; callers with several operators on the same frame save the
// sorting by passing their own.
Column apply_time_operator(const Frame& frame, const timeseries::TimeSeriesSettings& settings,
                           const Column& series, char letter, int64_t order) {
    return apply_time_operator(TimeSeriesIndex(frame, settings), settings, series, letter, order);
}

// `settings` must be those the index was built with, because delta is read again here, and
// `series` must have the frame's row order.
Column apply_time_operator(const TimeSeriesIndex& index,
                           const timeseries::TimeSeriesSettings& settings, const Column& series,
                           char letter, int64_t order) {
    const double delta = static_cast<double>(settings.delta == 0 ? 1 : settings.delta);
    // Periods become time units: L2 with a delta of 7 looks up the time 14 units earlier.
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
    // Order 0 returns the series unchanged. For values 1, 4, 9 at times 1, 2, 3 and delta 1, the
    // first round gives missing, 3, 5 and the second missing, missing, 2.
    Column result = series;
    for (int64_t round = 0; round < order; ++round) {
        result = difference(result, gathered(result, previous));
        // Without this stop a large order would run all its rounds: three rows have nothing left
        // after the third.
        if (all_missing(result)) break;
    }
    return result;
}

}  // namespace quobel::expr
