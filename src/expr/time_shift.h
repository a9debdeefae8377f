#pragma once
// The time-series operators on whole columns. They count in periods of the time variable, not
// in rows: a lag at time 5 is the value at time 4 of the same panel, missing when no row of
// that panel has time 4, whatever the order of the rows.
//
//   Column lagged = apply_time_operator(df, settings, df.column("x"), 'L', 1);
//
// A TimeSeriesIndex lines the rows up once for every lag, lead and window of a command.

#include <cstdint>
#include <span>
#include <vector>

#include "expr/time_series_settings.h"
#include "frame/column.h"
#include "frame/frame.h"
#include "frame/large_vector.h"

namespace quobel::expr {

// The rows of a dataset in series order: the rows of each panel unit together (every missing
// panel value one unit), in time order, rows whose time is missing left out (they have no place
// in the series). Data that tsset sorted, and that nothing has reordered since, are read in
// place; other data are sorted into that order once.
class TimeSeriesIndex {
  public:
    // Throws ExprError "repeated time values in sample; the time variable must identify each
    // observation (within a panel)" when a (panel, time) pair, or a time without panels, occurs
    // twice; UnexpectedError KeyError when the settings name a column the frame does not have.
    TimeSeriesIndex(const Frame& frame, const timeseries::TimeSeriesSettings& settings);

    // Per row: the row of the same panel unit whose time is this row's time plus `offset`
    // (in units of the time variable), or -1.
    std::vector<int64_t> partners(double offset) const;

    // The equal-weight moving average of `values` (one per row) over the `before` periods
    // before each row, the row itself when `centre`, and the `after` periods after it: missing
    // wherever a term is missing, the series has a hole or the window passes its ends. Windows
    // of up to 16 terms add their terms in time order; wider ones add the tail of one block of
    // the window's length to the head of the next (window_sums.h), so that the cost does not
    // grow with the width and no sum is taken back by subtraction. Long series run on several
    // threads.
    // `missing` counts the rows whose average is missing.
    struct Averages {
        std::vector<double> values;
        int64_t missing = 0;
    };
    Averages moving_average(std::span<const double> values, int64_t before, bool centre,
                            int64_t after) const;

    // Whether two neighbouring positions of a panel unit lie other than one period apart.
    bool has_holes() const { return holes_; }
    // Whether the rows are read in place (they are in series order).
    bool in_row_order() const { return order_.empty(); }

    // The longest stretch of time a panel unit covers: its last time less its first; -1 when
    // no row has a time.
    double longest_span() const;

    // Whether any row has a partner `offset` units of the time variable away.
    bool any_partner(double offset) const;

    // The steps from each row's time to the next one's within its panel unit, in series order.
    std::vector<double> steps() const;

  private:
    size_t row_at(size_t position) const {
        return order_.empty() ? position : static_cast<size_t>(order_[position]);
    }

    size_t rows_ = 0;
    double delta_ = 1;
    std::vector<int64_t> order_;    // the row at each position; empty when the rows are in order
    Buffer<double> times_;          // the time at each position
    std::vector<size_t> segments_;  // where each panel unit's positions begin, then the end
    // Where each run of positions one period apart begins (every panel unit's first position
    // among them), ascending, then the number of positions.
    std::vector<size_t> run_starts_;
    bool holes_ = false;
};

// One operator over `series` (a column lined up with `frame`'s rows, by position):
//   L  the value `order` periods earlier;  F  the value `order` periods later;
//   S  series minus its value `order` periods earlier;
//   D  (any other letter) `order` rounds of differencing, each series minus its value one
//      period earlier (so D2 is a difference of differences).
// A period is the settings' delta in units of the time column. Missing where the partner row
// does not exist; subtraction gives missing where either side is missing.
// Throws as TimeSeriesIndex does, and the subtraction's TypeError for differences of text.
Column apply_time_operator(const Frame& frame, const timeseries::TimeSeriesSettings& settings,
                           const Column& series, char letter, int64_t order);
// The same over an index already built for the frame and settings.
Column apply_time_operator(const TimeSeriesIndex& index,
                           const timeseries::TimeSeriesSettings& settings, const Column& series,
                           char letter, int64_t order);

}  // namespace quobel::expr
