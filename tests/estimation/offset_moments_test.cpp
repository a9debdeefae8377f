// Means, moments and t statistics of values on a large offset (1e12 + a skewed noise) against
// their exact values, worked out here in integer arithmetic: every value is 1e12 + m/1024 with
// m a whole number, so the values, their sums and the deviations from the exact mean are exact
// in __int128 once multiplied by 1024·n.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "core/errors.h"
#include "estimation/moments.h"
#include "session/session.h"
#include "text/pystring.h"

namespace quobel::estimation {
namespace {

constexpr long long kOffset = 1000000000000LL;
constexpr int kRows = 1000;

// The noise of row i (from 1): whole numbers from 0 to about 4,940, bunched near 0.
long long noise(long long i) {
    const long long k = (i * i * 37 + 11 * i) % 4099;
    return k * k / 3400;
}
long long weight(long long i) {
    return 1 + i % 7;
}

// The means as their excess over the offset (a long double cannot hold 1e12 to the last
// digit of the noise's mean).
struct Exact {
    long double excess, sd, skewness, kurtosis, weighted_excess, weighted_sd, t;
};

// With V_i = 1024·h_i and S = Σ V_i, the deviations are D_i / (1024·n) with D_i = n·V_i - S.
Exact exact_moments() {
    using Big = __int128;
    const Big n = kRows;
    Big sum = 0;
    for (long long i = 1; i <= kRows; ++i) sum += Big(kOffset) * 1024 + noise(i);
    Big s2 = 0, s3 = 0, s4 = 0;
    for (long long i = 1; i <= kRows; ++i) {
        const Big d = n * (Big(kOffset) * 1024 + noise(i)) - sum;
        s2 += d * d;
        s3 += d * d * d;
        s4 += (d * d) * (d * d);
    }
    const long double scale = 1024.0L * kRows;
    Exact out;
    out.excess = static_cast<long double>(sum - Big(kOffset) * 1024 * n) / scale;
    const long double m2 = static_cast<long double>(s2);
    out.sd = std::sqrt(m2 / (scale * scale) / (kRows - 1));
    out.skewness = static_cast<long double>(s3) / kRows / std::pow(m2 / kRows, 1.5L);
    out.kurtosis = static_cast<long double>(s4) * kRows / (m2 * m2);
    // ttest h == 1e12: (mean - 1e12) / (sd / sqrt(n)).
    out.t = out.excess / (out.sd / std::sqrt(1.0L * kRows));
    // Weighted by w, rescaled to sum to n: the deviations from the weighted mean, as above
    // with W = Σ w: E_i = W·V_i - Σ w·V.
    Big total = 0, weighted = 0;
    for (long long i = 1; i <= kRows; ++i) {
        total += weight(i);
        weighted += Big(weight(i)) * (Big(kOffset) * 1024 + noise(i));
    }
    Big squares = 0;
    for (long long i = 1; i <= kRows; ++i) {
        const Big e = total * (Big(kOffset) * 1024 + noise(i)) - weighted;
        squares += Big(weight(i)) * e * e;
    }
    const long double wscale = 1024.0L * static_cast<long double>(total);
    out.weighted_excess = static_cast<long double>(weighted - Big(kOffset) * 1024 * total) / wscale;
    out.weighted_sd = std::sqrt(static_cast<long double>(squares) / (wscale * wscale) /
                                static_cast<long double>(total) * kRows / (kRows - 1));
    return out;
}

Frame offset_frame() {
    std::vector<double> h, w;
    for (long long i = 1; i <= kRows; ++i) {
        h.push_back(static_cast<double>(kOffset) + static_cast<double>(noise(i)) / 1024.0);
        w.push_back(static_cast<double>(weight(i)));
    }
    Frame frame;
    frame.set("h", Column(std::move(h)));
    frame.set("w", Column(std::move(w)));
    return frame;
}

double stored(const Session& session, const char* name) {
    return std::get<double>(session.results.r.at(name));
}

// The printed figure after `label` in summarize, detail's table.
double detail_figure(const std::string& text, const std::string& label) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(label);
        if (at == std::string::npos) continue;
        std::istringstream rest(line.substr(at + label.size()));
        double value = NAN;
        rest >> value;
        return value;
    }
    return NAN;
}

TEST(OffsetMoments, TheKernelsKeepTheirDigits) {
    const Exact exact = exact_moments();
    const Frame frame = offset_frame();
    const std::span<const double> h = frame.column("h").values<double>();
    const std::span<const double> w = frame.column("w").values<double>();
    const SplitMean mean = split_mean(h);
    // The mean to its last place, and its excess over the offset to many more digits.
    EXPECT_NEAR(mean.value() - kOffset, static_cast<double>(exact.excess), 1.3e-4);
    EXPECT_NEAR((mean.base - kOffset) + mean.correction, static_cast<double>(exact.excess), 1e-14);
    const auto [s2, s3, s4] = central_sums(h, mean);
    const double n = kRows;
    EXPECT_NEAR(std::sqrt(s2 / (n - 1)) / static_cast<double>(exact.sd), 1.0, 1e-12);
    EXPECT_NEAR(s3 / n / std::pow(s2 / n, 1.5) / static_cast<double>(exact.skewness), 1.0, 1e-10);
    EXPECT_NEAR(s4 * n / (s2 * s2) / static_cast<double>(exact.kurtosis), 1.0, 1e-10);
    const SplitMean weighted = split_weighted_mean(h, w);
    EXPECT_NEAR((weighted.base - kOffset) + weighted.correction,
                static_cast<double>(exact.weighted_excess), 1e-14);
}

TEST(OffsetMoments, CommandsGiveTheExactFiguresToTheDigitsShown) {
    const Exact exact = exact_moments();
    Session session;
    session.df = offset_frame();

    session.run("summarize h");
    EXPECT_NEAR(stored(session, "sd") / static_cast<double>(exact.sd), 1.0, 1e-12);
    const std::string detail = session.run("summarize h, detail");
    EXPECT_NEAR(detail_figure(detail, "Std. dev."), static_cast<double>(exact.sd), 5e-7);
    EXPECT_NEAR(detail_figure(detail, "Skewness"), static_cast<double>(exact.skewness), 5e-7);
    EXPECT_NEAR(detail_figure(detail, "Kurtosis"), static_cast<double>(exact.kurtosis), 5e-7);

    session.run("summarize h [aw=w]");
    EXPECT_NEAR(stored(session, "sd") / static_cast<double>(exact.weighted_sd), 1.0, 1e-12);

    const std::string table = session.run("tabstat h, statistics(sd)");
    const double printed_sd = std::stod(table.substr(table.find_last_of(' ') + 1));
    EXPECT_NEAR(printed_sd, static_cast<double>(exact.sd), 5e-7);

    session.run("ttest h == 1000000000000");
    EXPECT_NEAR(stored(session, "t") / static_cast<double>(exact.t), 1.0, 1e-10);
}

}  // namespace
}  // namespace quobel::estimation
