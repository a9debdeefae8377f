#pragma once
// Row ranges run on several threads: kernels over millions of rows split their rows into
// chunks; small inputs stay on the calling thread. Internal to the frame library.

#include <algorithm>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace quobel {

// The number of chunks parallel_chunks uses for n rows (1 below a million rows), at most
// `most`: eight suit a pass that streams through memory, where more threads mostly cost their
// start; the passes that jump about memory (the passes of a sort, gathers) gain from up to
// kJumpingChunks.
inline constexpr size_t kJumpingChunks = 16;
inline size_t chunk_count(size_t n, size_t most = 8) {
    constexpr size_t kMinRows = size_t{1} << 20;
    if (n < kMinRows) return 1;
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::min({cores, most, n / (kMinRows / 4)});
}

// Runs job(chunk, begin, end) for chunks of [0, n) that together cover it, chunk numbers
// 0 .. chunks - 1 in row order; rethrows the first failure.
template <class Job>
void parallel_chunks(size_t n, size_t chunks, Job job) {
    if (chunks <= 1) {
        job(size_t{0}, size_t{0}, n);
        return;
    }
    std::vector<std::exception_ptr> errors(chunks);
    std::vector<std::thread> threads;
    threads.reserve(chunks - 1);
    auto run = [&](size_t c) {
        try {
            job(c, n * c / chunks, n * (c + 1) / chunks);
        } catch (...) {
            errors[c] = std::current_exception();
        }
    };
    for (size_t c = 1; c < chunks; ++c) threads.emplace_back(run, c);
    run(0);
    for (auto& t : threads) t.join();
    for (auto& e : errors)
        if (e) std::rethrow_exception(e);
}

}  // namespace quobel
