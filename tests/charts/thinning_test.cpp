// Long lines drawn with fewer points: the positions a line keeps hold its ends, its extremes
// and the range of every stretch of the page, and the line, area and scatter payloads say how
// much of their data they draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "../data/data_session.h"
#include "charts/builders.h"
#include "charts/thinning.h"
#include "lang/command.h"
#include "payload_reading.h"
#include "text/number_text.h"

namespace quobel::charts {
namespace {

using testing::doubles;
using testing::json_of;

TEST(Thinning, KeptPointsHoldTheEndsExtremesAndEveryStretchsRange) {
    std::mt19937_64 random(7);
    std::normal_distribution<double> noise(0.0, 1.0);
    struct Case {
        const char* name;
        size_t n, limit;
    };
    const Case cases[] = {
        {"short", 50, 100}, {"exact", 100, 100}, {"long", 100000, 400}, {"uneven", 12345, 1000}};
    for (const Case& c : cases) {
        std::vector<double> y(c.n);
        double level = 0.0;
        for (double& v : y) v = level += noise(random);
        y[c.n / 3] = 1e6;  // one spike a thinning by sampling would miss
        const std::vector<size_t> kept = drawn_points(y, c.limit);
        ASSERT_LE(kept.size(), std::max(c.limit, c.n)) << c.name;
        if (c.n <= c.limit) {
            EXPECT_EQ(kept.size(), c.n) << c.name;
            continue;
        }
        EXPECT_LE(kept.size(), c.limit) << c.name;
        EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end())) << c.name;
        EXPECT_EQ(kept.front(), 0u) << c.name;
        EXPECT_EQ(kept.back(), c.n - 1) << c.name;
        const auto [low, high] = std::minmax_element(y.begin(), y.end());
        for (const auto extreme : {low, high})
            EXPECT_TRUE(std::binary_search(kept.begin(), kept.end(),
                                           static_cast<size_t>(extreme - y.begin())))
                << c.name;
        // On a page as wide as there are stretches, each column shows the same span of values.
        const size_t stretches = c.limit / 4;
        for (size_t s = 0; s < stretches; ++s) {
            const size_t begin = s * c.n / stretches, end = (s + 1) * c.n / stretches;
            double all_low = INFINITY, all_high = -INFINITY, kept_low = INFINITY,
                   kept_high = -INFINITY;
            for (size_t i = begin; i < end; ++i) {
                all_low = std::min(all_low, y[i]);
                all_high = std::max(all_high, y[i]);
            }
            for (size_t i : kept)
                if (i >= begin && i < end) {
                    kept_low = std::min(kept_low, y[i]);
                    kept_high = std::max(kept_high, y[i]);
                }
            ASSERT_EQ(kept_low, all_low) << c.name << " stretch " << s;
            ASSERT_EQ(kept_high, all_high) << c.name << " stretch " << s;
        }
    }
}

TEST(Thinning, LinePayloadsSayHowManyPointsTheyDraw) {
    Session session;
    Frame frame;
    std::vector<double> x, y, g;
    for (int i = 0; i < 30000; ++i) {
        x.push_back(i);
        y.push_back(std::sin(i / 100.0));
        g.push_back(i % 2);
    }
    frame.set("x", doubles(x));
    frame.set("y", doubles(y));
    frame.set("g", doubles(g));
    const ChartPayload line =
        build_line(session, *parse_command("graph line y x"), "y x", frame, std::nullopt);
    // A smooth line needs fewer points than it is given: the note counts those drawn.
    const size_t drawn = get(get(line, "series").array()[0].object(), "x").array().size();
    EXPECT_LE(drawn, 5000u);
    EXPECT_GT(drawn, 1000u);
    EXPECT_EQ(json_of(line, "note"),
              "\"" + text::thousands(static_cast<int64_t>(drawn)) +
                  " of 30,000 points are drawn: each stretch of a line keeps its first, "
                  "lowest, highest and last point; the table view lists the first 400.\"");
    EXPECT_EQ(testing::table_rows(line).size(), 400u);
    // Two lines of 15,000: each thinned on its own, the note counting both.
    const ChartPayload two =
        build_line(session, *parse_command("graph line y x, by(g)"), "y x", frame, std::nullopt);
    size_t both = 0;
    for (const auto& one : get(two, "series").array())
        both += get(one.object(), "x").array().size();
    EXPECT_GT(both, drawn);
    EXPECT_TRUE(json_of(two, "note")
                    .starts_with("\"" + text::thousands(static_cast<int64_t>(both)) +
                                 " of 30,000 points are drawn"));
    // A line that fits is drawn whole and says nothing.
    frame = Frame();
    frame.set("x", doubles({1, 2, 3}));
    frame.set("y", doubles({4, 5, 6}));
    EXPECT_EQ(testing::keys_of(build_line(session, *parse_command("graph line y x"), "y x", frame,
                                          std::nullopt)),
              "kind series title xTitle yTitle table xColumn");
}

}  // namespace
}  // namespace quobel::charts
