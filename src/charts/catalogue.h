#pragma once
// The catalogue's chart kinds, the limits every chart keeps, the statistics a chart accepts,
// and the shape of a chart builder.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "charts/payload.h"
#include "frame/frame.h"

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::charts {

inline constexpr std::array<std::string_view, 19> KINDS = {
    "histogram", "scatter",  "line",  "box",  "kdensity",  "violin", "groupbar",
    "stackbar",  "heatmap",  "pie",   "area", "stackarea", "stream", "dot",
    "lollipop",  "dumbbell", "slope", "bump", "pyramid"};

inline constexpr int MAX_SERIES = 8;            // series, groups or curves one chart shows
inline constexpr int MAX_SCATTER_SERIES = 3;    // over() groups a scatter keeps apart
inline constexpr int KDE_POINTS = 200;          // grid points of a kernel density
inline constexpr int BOX_OUTLIERS_SHOWN = 100;  // outliers listed per box
inline constexpr int MAX_SLOPE_LINES = 12;      // lines of a slope chart
inline constexpr int MAX_CATEGORIES = 200;      // categories along one axis
inline constexpr int MAX_VIOLINS = 60;          // violins side by side (they share one colour)
inline constexpr int MAX_GROUPED_BARS = 120;    // bars of a grouped bar chart, each >= 1 unit
inline constexpr int LINE_POINTS_DRAWN = 5000;  // most points one drawn line keeps

// The statistics a chart accepts, each the group aggregation of the same name.
inline constexpr std::array<std::string_view, 6> STATISTIC_FUNCTIONS = {"mean", "sum", "median",
                                                                        "max",  "min", "count"};

// The weight of each selected row, or none when the command has no weight.
using Weights = std::optional<std::vector<double>>;

// A chart builder: the session, the command, the text after the chart word, the selected rows
// and their weights in; the chart's payload out.
using Builder = std::function<ChartPayload(Session&, const Command&, const std::string& rest,
                                           const Frame& frame, const Weights& weights)>;

}  // namespace quobel::charts
