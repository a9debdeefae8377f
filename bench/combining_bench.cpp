// merge m:1 of 10 million master rows with 100,000 using keys, run through the merge logic as
// the command runs it (the using data handed over in memory, so no file reading is timed);
// bench/combining_run runs this beside the same data and work in pandas (combining_bench.py)
// and in DuckDB on one thread (combining_bench.mjs) and prints the ratios.
//
//   merge m:1 id using u    master: id in 0..119,999 (one in six without a partner), x;
//                           using: ids 0..99,999 in scattered order, y
//
// Usage: combining_bench [ROWS] [REPEAT]
// Output: one line per measurement, "RESULT <name> <seconds>".

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/combine/using_data.h"
#include "frame/frame.h"
#include "lang/command.h"
#include "session/session.h"

using namespace quobel;

namespace {

// The generator all three sides use: h = (i * 2654435761 + 12345) mod 2^32.
uint64_t hashed(uint64_t i) {
    return (i * 2654435761ULL + 12345ULL) % 4294967296ULL;
}

constexpr int64_t kUsingKeys = 100'000;

Frame master_rows(size_t n) {
    std::vector<int64_t> id(n);
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i) {
        const uint64_t h = hashed(i);
        id[i] = static_cast<int64_t>((h >> 4) % 120'000);
        x[i] = static_cast<double>(h % 1000) / 10.0;
    }
    Frame df;
    df.set("id", Column(std::move(id)));
    df.set("x", Column(std::move(x)));
    return df;
}

Frame using_rows() {
    std::vector<int64_t> id(kUsingKeys);
    std::vector<double> y(kUsingKeys);
    for (int64_t j = 0; j < kUsingKeys; ++j) {
        id[j] = j * 7919 % kUsingKeys;
        y[j] = static_cast<double>(id[j]) / 10.0;
    }
    Frame df;
    df.set("id", Column(std::move(id)));
    df.set("y", Column(std::move(y)));
    return df;
}

void measure(const std::string& name, int repeat, const Frame& master, const Frame& other,
             const std::string& line) {
    const Command command = *parse_command(line);
    const data::UsingReader reader = [&](const std::string&) {
        return data::UsingData{other, {}, {}};
    };
    double best = 1e300;
    for (int r = 0; r < repeat; ++r) {
        Session session;
        session.df = master;
        const auto start = std::chrono::steady_clock::now();
        data::merge_using(session, command, reader);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    std::printf("RESULT %s %.4f\n", name.c_str(), best);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const size_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10'000'000;
    const int repeat = argc > 2 ? std::atoi(argv[2]) : 3;
    const Frame master = master_rows(n);
    const Frame other = using_rows();
    measure("merge_m1", repeat, master, other, "merge m:1 id using u");
    return 0;
}
