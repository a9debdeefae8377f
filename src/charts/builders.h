#pragma once
// The chart builders: each turns the selected rows of one `graph` command into its payload.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "charts/catalogue.h"

namespace quobel::charts {

// The histogram's bin count for n usable values when bin() does not give one.
size_t default_bin_count(size_t n);

ChartPayload build_histogram(Session& session, const Command& command, const std::string& rest,
                             const Frame& frame, const Weights& weights);
ChartPayload build_kdensity(Session& session, const Command& command, const std::string& rest,
                            const Frame& frame, const Weights& weights);
ChartPayload build_violin(Session& session, const Command& command, const std::string& rest,
                          const Frame& frame, const Weights& weights);

// The most points a scatter payload carries (a fixed-seed random choice past it; fits use every
// point), and the seed.
inline constexpr size_t SCATTER_POINTS_DRAWN = 5000;
inline constexpr uint64_t SCATTER_SEED = 20261227;
// The most points a scatter's table view lists (the first ones).
inline constexpr size_t SCATTER_TABLE_ROWS = 200;

// `limit` positions out of 0 .. count - 1 in ascending order: all of them when count is at most
// limit, else a random choice that is the same on every run.
std::vector<size_t> _scatter_sample(size_t count, size_t limit);

// The least-squares line y = a + b x with r2 (the squared correlation), x0 and x1 (the least and
// greatest x), in that order; none for fewer than two points or when every x is equal.
std::optional<io::json::Object> _straight_line(std::span<const double> x,
                                               std::span<const double> y);

ChartPayload build_scatter(Session& session, const Command& command, const std::string& rest,
                           const Frame& frame, const Weights& weights);
ChartPayload build_line(Session& session, const Command& command, const std::string& rest,
                        const Frame& frame, const Weights& weights);

// A box: the count, the quartiles, the whiskers, at most BOX_OUTLIERS_SHOWN outliers in
// ascending order (the most extreme at both ends: the least and the greatest value are always
// listed) and the count of all outliers.
struct BoxSummary {
    int64_t n = 0;
    double q1 = 0.0, med = 0.0, q3 = 0.0, lo = 0.0, hi = 0.0;
    std::vector<double> out;
    int64_t out_total = 0;
};
// The box of the values that are not missing (n 0 and nothing else set when none is).
BoxSummary box_summary(std::span<const double> values);

ChartPayload build_box(Session& session, const Command& command, const std::string& rest,
                       const Frame& frame, const Weights& weights);

// The two-way charts' shared table: the statistic in use, the variable, the over() and by()
// variables, and one cell per category (row) and group (column), NaN where a pair has no number;
// rows and columns in ascending order of their stored values (missing last), with their stored
// values and their display names.
struct TwoWay {
    std::string statistic, variable, over, by;
    std::vector<std::vector<double>> wide;
    std::vector<std::string> row_labels, column_labels;
    Column row_values, column_values;
    std::optional<PageText> left_out;  // the note of the pairs without a value, if any
    // The (category, group) labels of the pairs that have rows but no value of the variable.
    std::vector<std::pair<std::string, std::string>> empty_pairs;
};

// The note of the empty pairs of the table whose category is not among `said` (the categories
// another note already names); none when no such pair is left.
std::optional<PageText> empty_pairs_note(const TwoWay& table, const std::vector<std::string>& said);
TwoWay _two_way(Session& session, const Command& command, const std::string& rest,
                const Frame& frame, const Weights& weights, std::string_view what,
                std::string_view default_statistic = "mean");

// Lays one number per (over, by) pair out as the group table of `table` (its wide cells, stored
// values and labels); `over_keys`, `by_keys` and `values` hold one entry per pair.
void _lay_out_groups(Session& session, const Column& over_keys, const Column& by_keys,
                     const std::vector<double>& values, TwoWay& table);

// The measure text of a chart: statistic(variable).
std::string _measure(const std::string& statistic, const std::string& variable);

ChartPayload build_bars(Session& session, const Command& command, const std::string& rest,
                        const Frame& frame, const Weights& weights, bool stacked);
ChartPayload build_heatmap(Session& session, const Command& command, const std::string& rest,
                           const Frame& frame, const Weights& weights);
ChartPayload build_pie(Session& session, const Command& command, const std::string& rest,
                       const Frame& frame, const Weights& weights);

// One number per over() category: the statistic, the variable, the over() variable, the
// categories' stored values (ascending, missing last; largest value first with `sort`) and
// their numbers. `what` names the chart in messages.
struct OneWay {
    std::string statistic, variable, over;
    Column categories;
    std::vector<double> values;
    std::optional<PageText> left_out;  // the note of the categories without a value, if any
};
OneWay _one_way(Session& session, const Command& command, const std::string& rest,
                const Frame& frame, const Weights& weights, std::string_view what);

ChartPayload build_dot(Session& session, const Command& command, const std::string& rest,
                       const Frame& frame, const Weights& weights, bool lollipop = false);

// The two-way table of a chart that compares exactly two by() groups, keeping only the
// categories with a number in both.
TwoWay _two_group_wide(Session& session, const Command& command, const std::string& rest,
                       const Frame& frame, const Weights& weights, std::string_view what);

// StataError when by() of a two-group chart does not have exactly two groups, saying so when
// one of them is the rows without a by() value.
void refuse_other_than_two_groups(const TwoWay& table, std::string_view what);

ChartPayload build_dumbbell(Session& session, const Command& command, const std::string& rest,
                            const Frame& frame, const Weights& weights);
ChartPayload build_pyramid(Session& session, const Command& command, const std::string& rest,
                           const Frame& frame, const Weights& weights);
ChartPayload build_slope(Session& session, const Command& command, const std::string& rest,
                         const Frame& frame, const Weights& weights);
ChartPayload build_bump(Session& session, const Command& command, const std::string& rest,
                        const Frame& frame, const Weights& weights);
ChartPayload build_area(Session& session, const Command& command, const std::string& rest,
                        const Frame& frame, const Weights& weights);
ChartPayload build_stacked_areas(Session& session, const Command& command, const std::string& rest,
                                 const Frame& frame, const Weights& weights, bool stream);

// The coefficient plot of the session's last model (its coef_table).
ChartPayload build_coefplot(Session& session, const Command& command);

}  // namespace quobel::charts
