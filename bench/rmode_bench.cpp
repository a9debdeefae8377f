// R mode's dplyr verbs on 10 million rows and 1,000 groups; bench/rmode_run runs this beside
// the same pipelines in dplyr (rmode_bench.R) and prints the ratios.
//
//   g = (i * 7919) mod 1000, x = ((i * 104729) mod 100003) / 1000, for i = 0 .. rows - 1
//
// Usage: rmode_bench [ROWS] [REPEAT]
// Output: one line per pipeline, "RESULT <name> <seconds>" (the best of REPEAT runs).

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "rlang/evaluator.h"
#include "rlang/parser.h"

using namespace quobel;
using namespace quobel::rlang;

namespace {

FramePtr generated(size_t n) {
    std::vector<int64_t> g(n);
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i) {
        g[i] = static_cast<int64_t>((i * 7919) % 1000);
        x[i] = static_cast<double>((i * 104729) % 100003) / 1000.0;
    }
    auto df = std::make_shared<Frame>();
    df->set("g", Column(std::move(g)));
    df->set("x", Column(std::move(x)));
    return df;
}

}  // namespace

int main(int argc, char** argv) {
    const size_t rows = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10'000'000;
    const int repeat = argc > 2 ? std::atoi(argv[2]) : 3;
    const Environment environment = {{"df", generated(rows)}};
    const std::vector<std::pair<std::string, std::string>> pipelines = {
        {"summarise", "df %>% group_by(g) %>% summarise(m = mean(x), n = n())"},
        {"filter", "df %>% filter(x > 50)"},
        {"mutate", "df %>% mutate(y = x * 2)"},
        {"arrange", "df %>% arrange(g, desc(x))"},
        {"grouped_mutate", "df %>% group_by(g) %>% mutate(m = mean(x))"},
        {"count", "df %>% count(g)"},
    };
    for (const auto& [name, line] : pipelines) {
        const NodePtr tree = parse(line);
        double best = 1e300;
        for (int r = 0; r < repeat; ++r) {
            const auto start = std::chrono::steady_clock::now();
            const Value value = evaluate(*tree, Scope(environment));
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            best = std::min(best, took.count());
        }
        std::printf("RESULT %s %.4f\n", name.c_str(), best);
        std::fflush(stdout);
    }
}
