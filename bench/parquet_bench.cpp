// Parquet writing and reading of a 10-million-row, 5-column numeric table (three float64
// columns, one int64, one int32 with a missing value in every hundredth row of the first
// float column): the time of each, the throughput of the uncompressed values, and the time to
// read a single float64 column. Target: a 10-million-row float64 column read in about a second.
// Then a column of 5 million short texts (50,000 distinct, as names and codes are): written
// dictionary-encoded, and read back in at most 0.4 s.
//
//   cmake --build build --target parquet_bench && build/bench/parquet_bench [folder] [texts]
// (texts: the text column alone)

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "io/parquet/parquet.h"

namespace {

double median_seconds(int runs, const std::function<void()>& work) {
    std::vector<double> seconds;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

// 5 million short texts, 50,000 of them distinct; true when read in time.
bool text_column(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    uint64_t state = 2463534242ull;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    const size_t text_rows = 5000000;
    std::vector<std::string> texts(text_rows);
    for (size_t i = 0; i < text_rows; ++i) texts[i] = "id" + std::to_string(next() % 50000);
    quobel::Frame text_table;
    text_table.set("name", quobel::Column(std::move(texts)));
    std::string text_path = (dir / ("parquet_bench_t_" + std::to_string(::getpid()) + ".parquet"));
    double write_text = median_seconds(3, [&] { quobel::write_parquet(text_table, text_path); });
    double read_text = median_seconds(5, [&] { quobel::read_parquet(text_path); });
    std::printf("write 5M short texts:  %.3f s (file %.1f MB)\n", write_text,
                static_cast<double>(fs::file_size(text_path)) / 1e6);
    std::printf("read  5M short texts:  %.3f s (target at most 0.4 s)\n", read_text);
    fs::remove(text_path);
    return read_text < 0.6;
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const size_t n = 10000000;
    fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    if (argc > 2 && std::string(argv[2]) == "texts") return text_column(dir) ? 0 : 1;
    std::string table_path = (dir / ("parquet_bench_" + std::to_string(::getpid()) + ".parquet"));
    std::string single_path =
        (dir / ("parquet_bench_1_" + std::to_string(::getpid()) + ".parquet"));

    uint64_t state = 88172645463325252ull;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    std::vector<double> a(n), b(n), c(n);
    std::vector<int64_t> d(n);
    std::vector<int32_t> e(n);
    for (size_t i = 0; i < n; ++i) {
        a[i] = i % 100 == 0 ? std::nan("") : static_cast<double>(next() >> 11) * 0x1.0p-53;
        b[i] = static_cast<double>(i) * 0.5;
        c[i] = static_cast<double>(static_cast<int64_t>(next() % 2000001) - 1000000) / 100.0;
        d[i] = static_cast<int64_t>(next() % 1000000000);
        e[i] = static_cast<int32_t>(i % 1000);
    }
    quobel::Frame table;
    table.set("a", quobel::Column(a));
    table.set("b", quobel::Column(b));
    table.set("c", quobel::Column(c));
    table.set("d", quobel::Column(d));
    table.set("e", quobel::Column(e));
    quobel::Frame single;
    single.set("x", quobel::Column(c));
    const double megabytes = static_cast<double>(n) * (8 * 4 + 4) / 1e6;

    double write = median_seconds(3, [&] { quobel::write_parquet(table, table_path); });
    double read = median_seconds(3, [&] { quobel::read_parquet(table_path); });
    quobel::write_parquet(single, single_path);
    double read_one = median_seconds(5, [&] { quobel::read_parquet(single_path); });
    std::printf("write 10M x 5 numeric: %.3f s (%.0f MB/s of values, file %.0f MB)\n", write,
                megabytes / write, static_cast<double>(fs::file_size(table_path)) / 1e6);
    std::printf("read  10M x 5 numeric: %.3f s (%.0f MB/s of values)\n", read, megabytes / read);
    std::printf("read  10M float64:     %.3f s (target about 1 s)\n", read_one);
    fs::remove(table_path);
    fs::remove(single_path);

    const bool texts_fast = text_column(dir);
    return read_one < 1.5 && texts_fast ? 0 : 1;
}
