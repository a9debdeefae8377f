// svy: mean on 1 million rows in 50 strata of 20 sampling units each, against R's svymean on
// the same shape of data in the same run (R's svydesign is left out of its time). Each of ours
// is a whole command line on loaded, svyset data.
//
//   build/bench/survey_bench [ROWS] [REPEAT]   (1000000 and 3)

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
d$w <- runif(rows, 0.5, 4); d$y <- runif(rows, 0, 100)
des <- svydesign(ids = ~psu, strata = ~str, weights = ~w, nest = TRUE, data = d)
best <- Inf
for (i in seq_len(repeat_n)) best <- min(best, system.time(svymean(~y, des))[["elapsed"]])
cat(best, "\n")
)";

}  // namespace

int main(int argc, char** argv) {
    const size_t rows = argc > 1 ? std::stoul(argv[1]) : 1'000'000;
    const int repeat = argc > 2 ? std::stoi(argv[2]) : 3;
    std::mt19937_64 random(7);
    std::uniform_int_distribution<int64_t> stratum(1, 50), unit(1, 20);
    std::uniform_real_distribution<double> weight(0.5, 4), value(0, 100);
    std::vector<int64_t> str(rows), psu(rows);
    std::vector<double> w(rows), y(rows);
    for (size_t i = 0; i < rows; ++i) {
        str[i] = stratum(random);
        psu[i] = unit(random);
        w[i] = weight(random);
        y[i] = value(random);
    }
    quobel::Frame data(rows);
    data.set("str", quobel::Column(std::move(str)));
    data.set("psu", quobel::Column(std::move(psu)));
    data.set("w", quobel::Column(std::move(w)));
    data.set("y", quobel::Column(std::move(y)));

    const double peer =
        quobel::bench::r_number(R_SCRIPT, "/tmp/quobel_survey_bench.R",
                                std::to_string(rows) + " " + std::to_string(repeat));
    const double best =
        quobel::bench::best_seconds(data, "svyset psu [pw=w], strata(str)", "svy: mean y", repeat);
    std::printf("svy: mean: %zu rows, 50 strata, 1,000 units, best of %d runs\n", rows, repeat);
    std::printf("%-18s %10s %10s %9s\n", "command", "quobel s", "R s", "speed-up");
    if (peer > 0)
        std::printf("%-18s %10.3f %10.3f %8.1fx\n", "svy_mean_y", best, peer, peer / best);
    else
        std::printf("%-18s %10.3f %10s\n", "svy_mean_y", best, "(no R)");
}
