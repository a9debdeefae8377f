#pragma once
// What an expression may see while it is evaluated: the dataset, named scalars and the
// stored results of earlier commands.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/stored_results.h"
#include "expr/time_series_settings.h"
#include "expr/value.h"
#include "frame/frame.h"

namespace quobel::expr {

class TimeSeriesIndex;

// Named values that are not columns (the session passes {"_rc": return code}).
using Scalars = std::map<std::string, Scalar, std::less<>>;
// Stored results (the session's record of what r() and e() read).
using quobel::StoredResults;

class Environment {
  public:
    // `df` and `results` are read, never copied or changed, and must outlive the environment.
    explicit Environment(const Frame& df, Scalars scalars = {},
                         const StoredResults* results = nullptr);

    const Frame& df() const { return *df_; }
    const Scalars& scalars() const { return scalars_; }
    const StoredResults& results() const { return *results_; }

    // What a bare name stands for, in this order: `_n` (the integer column 1..N), `_N` (the
    // row count as a float), a named scalar (which hides a column of that name), a column
    // (a date-time column as its day or millisecond numbers, date_numbers.h).
    // Names compare exactly. Throws ExprError "variable NAME not found".
    Value series(std::string_view name) const;

    // The dataset's rows in series order under `settings` (time_shift.h), built at the first
    // lag, lead or difference of an evaluation and kept for the others. Throws as
    // TimeSeriesIndex does.
    const TimeSeriesIndex& time_index(const timeseries::TimeSeriesSettings& settings) const;

  private:
    const Frame* df_;
    Scalars scalars_;
    const StoredResults* results_;
    struct TimeIndexCache {
        timeseries::TimeSeriesSettings settings;
        std::shared_ptr<const TimeSeriesIndex> index;
    };
    mutable std::shared_ptr<TimeIndexCache> time_index_;
};

}  // namespace quobel::expr
