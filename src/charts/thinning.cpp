/*
 * Thins a long line by position rather than by value: drawn_points chooses positions from y alone,
 * at_positions reads a vector at those positions, and thinned_note words the two counts. Applying
 * one set of positions to both x and y keeps each point's pair together.
 */
#include "charts/thinning.h"

#include "text/number_text.h"

namespace quobel::charts {

std::vector<size_t> drawn_points(std::span<const double> y, size_t limit) {
    const size_t n = y.size();
    std::vector<size_t> kept;
    if (n <= limit) {
        kept.resize(n);
        for (size_t i = 0; i < n; ++i) kept[i] = i;
        return kept;
    }
    // Four points per stretch: its first, its lowest and highest in their order, its last.
    const size_t stretches = limit / 4;
    kept.reserve(4 * stretches);
    for (size_t s = 0; s < stretches; ++s) {
        // Multiplying before dividing makes the stretches meet without gaps: 11 points in 2
        // stretches give 0 to 5 and 5 to 11, ends excluded. As n exceeds `limit`, each holds at
        // least four points.
        const size_t begin = s * n / stretches, end = (s + 1) * n / stretches;
        size_t low = begin, high = begin;
        for (size_t i = begin; i < end; ++i) {
            if (y[i] < y[low]) low = i;
            if (y[i] > y[high]) high = i;
        }
        // The first or last point may also be the lowest or highest; the test drops such repeats.
        for (size_t i : {begin, std::min(low, high), std::max(low, high), end - 1})
            if (kept.empty() || i > kept.back()) kept.push_back(i);
    }
    return kept;
}

std::vector<double> at_positions(const std::vector<double>& values,
                                 const std::vector<size_t>& positions) {
    std::vector<double> out;
    out.reserve(positions.size());
    for (size_t i : positions) out.push_back(values[i]);
    return out;
}

std::optional<PageText> thinned_note(size_t drawn, size_t total) {
    if (drawn >= total) return std::nullopt;
    PageText note;
    note.count(static_cast<int64_t>(drawn))
        .add(" of ")
        .count(static_cast<int64_t>(total))
        .add(
            " points are drawn: each stretch of a line keeps its first, lowest, highest and last "
            "point; the table view lists the first ")
        .count(400)
        .add(".");
    return note;
}

}  // namespace quobel::charts
