// The moving average of a time-series index against the computation it is checked to equal
// bit for bit: the series lined up by panel and time, the runs of each position counted back
// and forth, and every wide window's sum taken from blocks of the window's length laid from
// the first position, with missing terms counted apart. Series with edges, holes, missing,
// tagged and infinite values, panels, unsorted rows and delta, short and long (long enough to
// run on several threads), for narrow and wide windows with and without their centre.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>

#include "expr/time_shift.h"
#include "frame/missing_tag.h"

namespace quobel::expr {
namespace {

struct Series {
    std::vector<double> panel;  // empty: no panels
    std::vector<double> time;
    std::vector<double> value;
    int64_t delta = 1;
};

// The sums of v[p + from] .. v[p + to] for the positions whose range lies inside v, from blocks
// of the range's length.
void block_sums(const std::vector<double>& v, int64_t from, int64_t to, std::vector<double>& sums) {
    const auto n = static_cast<int64_t>(v.size());
    const int64_t length = to - from + 1;
    std::vector<double> head(v.size()), tail(v.size());
    for (int64_t start = 0; start < n; start += length) {
        const int64_t end = std::min(n, start + length);
        double sum = 0;
        for (int64_t p = start; p < end; ++p) head[size_t(p)] = sum += v[size_t(p)];
        sum = 0;
        for (int64_t p = end; p-- > start;) tail[size_t(p)] = sum += v[size_t(p)];
    }
    for (int64_t p = std::max<int64_t>(0, -from); p < n && p + to < n; ++p)
        sums[size_t(p)] = (p + from) % length == 0 ? head[size_t(p + to)]
                                                   : tail[size_t(p + from)] + head[size_t(p + to)];
}

std::vector<double> expected_average(const Series& s, int64_t before, bool centre, int64_t after) {
    const size_t rows = s.time.size();
    // Panel codes by first appearance; positions by code, then time.
    std::vector<double> seen;
    std::vector<size_t> code(rows, 0);
    for (size_t i = 0; i < rows && !s.panel.empty(); ++i) {
        auto at = std::find(seen.begin(), seen.end(), s.panel[i]);
        if (at == seen.end()) at = seen.insert(seen.end(), s.panel[i]);
        code[i] = size_t(at - seen.begin());
    }
    std::vector<size_t> order(rows);
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return code[a] != code[b] ? code[a] < code[b] : s.time[a] < s.time[b];
    });
    const size_t n = rows;
    const auto delta = double(s.delta);
    std::vector<double> v(n), t(n);
    for (size_t p = 0; p < n; ++p) {
        v[p] = s.value[order[p]];
        t[p] = s.time[order[p]];
    }
    std::vector<int64_t> earlier(n), later(n);
    for (size_t p = 0; p < n; ++p)
        earlier[p] = p > 0 && code[order[p]] == code[order[p - 1]] && t[p - 1] + delta == t[p]
                         ? earlier[p - 1] + 1
                         : 0;
    for (size_t p = n; p-- > 0;) later[p] = p + 1 < n && earlier[p + 1] > 0 ? later[p + 1] + 1 : 0;
    const int64_t terms = before + (centre ? 1 : 0) + after;
    std::vector<double> average(n, NAN);
    if (terms <= 16) {
        for (size_t p = 0; p < n; ++p) {
            if (earlier[p] < before || later[p] < after) continue;
            double sum = 0;
            for (int64_t k = -before; k <= after; ++k)
                if (k != 0 || centre) sum += v[size_t(int64_t(p) + k)];
            average[p] = sum / double(terms);
        }
    } else {
        std::vector<int64_t> missing_before(n + 1, 0);
        for (size_t p = 0; p < n; ++p) {
            missing_before[p + 1] = missing_before[p] + (std::isnan(v[p]) ? 1 : 0);
            if (std::isnan(v[p])) v[p] = 0;
        }
        std::vector<double> sums(n, 0.0), right(n, 0.0);
        if (centre) {
            block_sums(v, -before, after, sums);
        } else {
            if (before > 0) block_sums(v, -before, -1, sums);
            if (after > 0) block_sums(v, 1, after, right);
        }
        for (size_t p = 0; p < n; ++p) {
            if (earlier[p] < before || later[p] < after) continue;
            const size_t first = p - size_t(before), last = p + size_t(after);
            const int64_t own = centre ? 0 : missing_before[p + 1] - missing_before[p];
            if (missing_before[last + 1] - missing_before[first] - own > 0) continue;
            average[p] = (sums[p] + right[p]) / double(terms);
        }
    }
    std::vector<double> out(rows, NAN);
    for (size_t p = 0; p < n; ++p) out[order[p]] = average[p];
    return out;
}

std::vector<double> computed_average(const Series& s, int64_t before, bool centre, int64_t after) {
    Frame df;
    df.set("t", Column(s.time));
    timeseries::TimeSeriesSettings settings{"t", std::nullopt, s.delta};
    if (!s.panel.empty()) {
        df.set("p", Column(s.panel));
        settings.panel = "p";
    }
    const TimeSeriesIndex::Averages averages =
        TimeSeriesIndex(df, settings).moving_average(s.value, before, centre, after);
    EXPECT_EQ(averages.missing, std::count_if(averages.values.begin(), averages.values.end(),
                                              [](double v) { return std::isnan(v); }));
    return averages.values;
}

// Equal bit for bit, but for the sign of a missing value's NaN; a tag (.a) is kept or lost
// alike.
bool same(double a, double b) {
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b) && missing_tag(a) == missing_tag(b);
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// A repeatable series of n values with missing, tagged and infinite values at some positions.
std::vector<double> values(size_t n, uint64_t seed, bool with_gaps) {
    std::vector<double> out(n);
    uint64_t state = seed;
    for (size_t i = 0; i < n; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        out[i] = double(int64_t(state >> 40) - (int64_t{1} << 23)) / 977.0;
        if (!with_gaps) continue;
        if (state % 9973 == 0) out[i] = NAN;
        if (state % 19997 == 1) out[i] = tagged_missing('a');
        if (i == 777) out[i] = INFINITY;
        if (i == 790) out[i] = -INFINITY;
    }
    return out;
}

struct Window {
    int64_t before;
    bool centre;
    int64_t after;
};

const Window kWindows[] = {
    {100, true, 100}, {2, true, 2},  {100, false, 100}, {0, false, 50},
    {50, false, 0},   {20, true, 0}, {0, true, 20},     {7, false, 9},
    {17, true, 0},    {8, false, 8}, {1, false, 30},    {30, false, 1},
    {16, true, 0},    {9, true, 9},  {250, true, 3},    {1, true, 1},
};

void expect_same_averages(const Series& s, const std::string& what) {
    for (const Window& w : kWindows) {
        const std::vector<double> expected = expected_average(s, w.before, w.centre, w.after);
        const std::vector<double> ours = computed_average(s, w.before, w.centre, w.after);
        ASSERT_EQ(ours.size(), expected.size());
        size_t differing = 0, first = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            if (!same(ours[i], expected[i]) && differing++ == 0) first = i;
        EXPECT_EQ(differing, 0u) << what << ", window " << w.before << " " << w.centre << " "
                                 << w.after << ": first at row " << first << " " << ours[first]
                                 << " against " << expected[first];
    }
}

TEST(MovingAverage, EqualsTheBlockSumsBitForBit) {
    // One series in time order, short and long enough for several threads.
    for (size_t n : {size_t{5}, size_t{260}, size_t{1000}, size_t{300'001}}) {
        Series s;
        s.time.resize(n);
        std::iota(s.time.begin(), s.time.end(), 1.0);
        s.value = values(n, n, true);
        expect_same_averages(s, "in order, " + std::to_string(n) + " rows");
    }
    // Holes cut the series into runs; delta 2 counts periods of two.
    {
        Series s;
        for (size_t i = 0; i < 300'000; ++i)
            s.time.push_back(2.0 * double(i) + (i > 1000 ? 2 : 0) + (i > 250'000 ? 6 : 0));
        s.value = values(s.time.size(), 7, true);
        s.delta = 2;
        expect_same_averages(s, "holes, delta 2");
    }
    // Panels of uneven lengths, rows shuffled, times with holes.
    {
        Series s;
        uint64_t state = 42;
        for (double p = 0; p < 60; ++p) {
            const size_t length = size_t(p) * 97 % 5000 + 3;
            double t = 0;
            for (size_t i = 0; i < length; ++i) {
                state = state * 6364136223846793005ULL + 1442695040888963407ULL;
                t += state % 50 == 0 ? 2 : 1;
                s.panel.push_back(std::fmod(p * 7, 60));
                s.time.push_back(t);
            }
        }
        std::vector<size_t> shuffle(s.time.size());
        std::iota(shuffle.begin(), shuffle.end(), size_t{0});
        for (size_t i = shuffle.size(); i > 1; --i) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            std::swap(shuffle[i - 1], shuffle[state % i]);
        }
        Series shuffled;
        for (size_t i : shuffle) {
            shuffled.panel.push_back(s.panel[i]);
            shuffled.time.push_back(s.time[i]);
        }
        shuffled.value = values(shuffled.time.size(), 3, true);
        expect_same_averages(shuffled, "panels, shuffled");
        s.value = values(s.time.size(), 5, false);
        expect_same_averages(s, "panels, in order");
    }
}

}  // namespace
}  // namespace quobel::expr
