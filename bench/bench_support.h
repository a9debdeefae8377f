#pragma once
// What the benchmarks share: timing a command line on a fresh session, and reading the numbers
// a pandas or R script prints.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "session/session.h"

namespace quobel::bench {

// Runs `line` on a fresh session holding `data`, `repeat` times, and prints
// "RESULT name seconds" with the best time.
inline void measure_line(const std::string& name, int repeat, const Frame& data,
                         const std::string& line) {
    double best = 1e300;
    for (int r = 0; r < repeat; ++r) {
        Session session;
        session.df = data;
        const auto start = std::chrono::steady_clock::now();
        session.run(line);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    std::printf("RESULT %s %.4f\n", name.c_str(), best);
    std::fflush(stdout);
}

// The best time of `repeat` runs of `line` on a fresh session holding `data`, after the
// untimed `setup` line.
inline double best_seconds(const Frame& data, const std::string& setup, const std::string& line,
                           int repeat) {
    double best = 1e300;
    for (int r = 0; r < repeat; ++r) {
        Session session;
        session.df = data;
        session.run(setup);
        const auto start = std::chrono::steady_clock::now();
        session.run(line);
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// The median of five timed runs of `f`, in seconds.
template <class F>
double median_seconds(F&& f) {
    std::vector<double> seconds;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        f();
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

// Writes `script` to `path`, runs it with Debian's Python and returns the numbers it prints
// (empty when Python cannot be started).
inline std::vector<double> python_numbers(const std::string& script, const std::string& path) {
    std::ofstream(path) << script;
    std::vector<double> numbers;
    FILE* pipe = popen(("/usr/bin/python3 " + path + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return numbers;
    double value;
    while (std::fscanf(pipe, "%lf", &value) == 1) numbers.push_back(value);
    pclose(pipe);
    return numbers;
}

// Writes `script` to `path`, runs it with Rscript and the arguments, and returns the one number
// it prints (-1 when R cannot be started or prints none).
inline double r_number(const std::string& script, const std::string& path,
                       const std::string& arguments) {
    std::ofstream(path) << script;
    double number = -1;
    if (FILE* pipe = popen(("Rscript " + path + " " + arguments + " 2>/dev/null").c_str(), "r")) {
        if (std::fscanf(pipe, "%lf", &number) != 1) number = -1;
        pclose(pipe);
    }
    return number;
}

}  // namespace quobel::bench
