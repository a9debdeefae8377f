#pragma once
// Long lines drawn with fewer points, openly: past LINE_POINTS_DRAWN points a line keeps the
// first, lowest, highest and last point of each of equal stretches, so its shape at the page's
// width stays the same, and the page says how many points it draws.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "charts/catalogue.h"
#include "charts/page_text.h"

namespace quobel::charts {

// The positions (ascending) of the points of a line of values `y` that are drawn: all of them
// up to `limit`, else at most `limit` of them.
std::vector<size_t> drawn_points(std::span<const double> y,
                                 size_t limit = static_cast<size_t>(LINE_POINTS_DRAWN));

// The values at the positions.
std::vector<double> at_positions(const std::vector<double>& values,
                                 const std::vector<size_t>& positions);

// "5,000 of 1,000,000 points are drawn: ..." when fewer points are drawn than the lines have.
std::optional<PageText> thinned_note(size_t drawn, size_t total);

}  // namespace quobel::charts
