// The histogram and kernel-density builders against numpy in the same run: numpy.histogram on
// 10 million values, and a direct kernel sum over 1 million values at 200 grid points (the
// numbers the density chart shows), and numpy.percentile's quartiles of 10 million values against
// the box chart. Until the graph command lands, the builders are timed as
// called by it, on the selected rows. Usage: charts_bench [ROWS]
#include <cstdio>
#include <random>
#include <string>

#include "bench_support.h"
#include "charts/builders.h"
#include "lang/command.h"

using namespace quobel;

int main(int argc, char** argv) {
    const size_t rows = argc > 1 ? std::stoul(argv[1]) : 10'000'000;
    const size_t density_rows = rows / 10;
    std::mt19937_64 random(20261227);
    std::normal_distribution<double> normal(50.0, 10.0);
    std::vector<double> values(rows);
    for (double& v : values) v = normal(random);
    Frame big;
    big.set("x", Column(values));
    Frame small;
    small.set("x", Column(std::vector<double>(values.begin(), values.begin() + density_rows)));

    Session session;
    const Command histogram = *parse_command("graph histogram x");
    const Command density = *parse_command("graph kdensity x");
    const Command box = *parse_command("graph box x");
    const double ours_histogram = bench::median_seconds(
        [&] { charts::build_histogram(session, histogram, "x", big, std::nullopt); });
    const double ours_density = bench::median_seconds(
        [&] { charts::build_kdensity(session, density, "x", small, std::nullopt); });
    const double ours_box =
        bench::median_seconds([&] { charts::build_box(session, box, "x", big, std::nullopt); });

    const std::string script = R"PY(
import time, numpy as np
rng = np.random.default_rng(20261227)
x = rng.normal(50, 10, ROWS)
def median(f):
    t = []
    for _ in range(3):
        s = time.perf_counter(); f(); t.append(time.perf_counter() - s)
    return sorted(t)[1]
n = len(x)
print(median(lambda: np.histogram(x, bins=max(2, int(np.round(min(np.sqrt(n), 10 * np.log10(n))))))))
y = x[:SMALL]
def kde():
    sd = y.std(ddof=1); q75, q25 = np.percentile(y, [75, 25])
    h = 0.9 * min(sd, (q75 - q25) / 1.349) / len(y) ** 0.2
    grid = np.linspace(y.min() - 2.236 * h, y.max() + 2.236 * h, 200)
    out = np.empty(200)
    for i, g in enumerate(grid):
        z = (g - y) / h
        out[i] = np.where(np.abs(z) < 5 ** 0.5, 0.3354 * (1 - z * z / 5), 0).sum()
    return out
print(median(kde))
print(median(lambda: np.percentile(x, [25, 50, 75])))
)PY";
    std::string filled = script;
    filled.replace(filled.find("ROWS"), 4, std::to_string(rows));
    filled.replace(filled.find("SMALL"), 5, std::to_string(density_rows));
    const std::vector<double> numpy = bench::python_numbers(filled, "/tmp/quobel_charts_bench.py");
    std::printf("chart builders (median of 5; numpy median of 3)\n");
    std::printf("%-28s %10s %10s %8s\n", "operation", "quobel s", "numpy s", "ratio");
    const char* names[] = {"histogram of 10M values", "kdensity of 1M values", "box of 10M values"};
    const double ours[] = {ours_histogram, ours_density, ours_box};
    for (int i = 0; i < 3; ++i) {
        const double peer = numpy.size() > static_cast<size_t>(i) ? numpy[i] : 0.0;
        std::printf("%-28s %10.3f %10.3f %7.1fx\n", names[i], ours[i], peer, peer / ours[i]);
    }
    return 0;
}
