// svy: tabulate a b (4 by 3) on 1 million rows in 50 strata of 20 sampling units each, against
// R's svychisq on the same shape of data in the same run (R's svydesign is left out of its
// time, and svychisq alone is timed, not the tables). Ours is the whole command line on loaded,
// svyset data.
//
//   build/bench/svytab_bench [ROWS] [REPEAT]   (1000000 and 3)

#include <cstdio>
#include <random>
#include <string>

#include "bench_support.h"

namespace {

const char* R_SCRIPT = R"(
suppressMessages(library(survey))
args <- commandArgs(TRUE); rows <- as.integer(args[1]); repeat_n <- as.integer(args[2])
set.seed(7)
d <- data.frame(str = sample(1:50, rows, TRUE))
d$psu <- sample(1:20, rows, TRUE)
d$w <- runif(rows, 0.5, 4); d$a <- sample(1:4, rows, TRUE); d$b <- sample(1:3, rows, TRUE)
des <- svydesign(ids = ~psu, strata = ~str, weights = ~w, nest = TRUE, data = d)
best <- Inf
for (i in seq_len(repeat_n))
  best <- min(best, system.time(svychisq(~a + b, des, statistic = "F"))[["elapsed"]])
cat(best, "\n")
)";

}  // namespace

int main(int argc, char** argv) {
    const size_t rows = argc > 1 ? std::stoul(argv[1]) : 1'000'000;
    const int repeat = argc > 2 ? std::stoi(argv[2]) : 3;
    std::mt19937_64 random(7);
    std::uniform_int_distribution<int64_t> stratum(1, 50), unit(1, 20), four(1, 4), three(1, 3);
    std::uniform_real_distribution<double> weight(0.5, 4);
    std::vector<int64_t> str(rows), psu(rows), a(rows), b(rows);
    std::vector<double> w(rows);
    for (size_t i = 0; i < rows; ++i) {
        str[i] = stratum(random);
        psu[i] = unit(random);
        w[i] = weight(random);
        a[i] = four(random);
        b[i] = three(random);
    }
    quobel::Frame data(rows);
    data.set("str", quobel::Column(std::move(str)));
    data.set("psu", quobel::Column(std::move(psu)));
    data.set("w", quobel::Column(std::move(w)));
    data.set("a", quobel::Column(std::move(a)));
    data.set("b", quobel::Column(std::move(b)));

    const double peer =
        quobel::bench::r_number(R_SCRIPT, "/tmp/quobel_svytab_bench.R",
                                std::to_string(rows) + " " + std::to_string(repeat));
    const double best = quobel::bench::best_seconds(data, "svyset psu [pw=w], strata(str)",
                                                    "svy: tabulate a b", repeat);
    std::printf("svy: tabulate: %zu rows, 4 x 3, 50 strata, 1,000 units, best of %d runs\n", rows,
                repeat);
    std::printf("%-18s %10s %10s %9s\n", "command", "quobel s", "R s", "speed-up");
    if (peer > 0)
        std::printf("%-18s %10.3f %10.3f %8.1fx\n", "svy_tabulate_a_b", best, peer, peer / best);
    else
        std::printf("%-18s %10.3f %10s\n", "svy_tabulate_a_b", best, "(no R)");
}
