#pragma once
// Row ranges run on several threads: kernels over millions of rows split their rows into
// chunks; small inputs stay on the calling thread. Internal to the frame library.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

#include "core/break_check.h"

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
// 0 .. chunks - 1 in row order; rethrows the first failure. Every chunk runs: chunks that no
// thread can be started for (the system is out of threads or memory) run on the calling
// thread, and nothing stops the pass, so a job that cannot fail is never left half done (the
// passes that write a frame's own columns in place).
template <class Job>
void parallel_chunks_unbroken(size_t n, size_t chunks, Job job) {
    const auto range = [&](size_t c) { job(c, n * c / chunks, n * (c + 1) / chunks); };
    if (chunks <= 1) {
        job(size_t{0}, size_t{0}, n);
        return;
    }
    std::vector<std::exception_ptr> errors;
    std::vector<std::thread> threads;
    try {
        errors.resize(chunks);
        threads.reserve(chunks - 1);
    } catch (...) {
        for (size_t c = 0; c < chunks; ++c) range(c);
        return;
    }
    auto run = [&](size_t c) {
        try {
            range(c);
        } catch (...) {
            errors[c] = std::current_exception();
        }
    };
    for (size_t c = 1; c < chunks; ++c) {
        try {
            threads.emplace_back(run, c);
        } catch (...) {
            break;
        }
    }
    run(0);
    for (size_t c = threads.size() + 1; c < chunks; ++c) run(c);
    for (auto& t : threads) t.join();
    for (auto& e : errors)
        if (e) std::rethrow_exception(e);
}

// The same, after a check for a stop the user asked for: that ends the kernel here, before the
// pass starts.
template <class Job>
void parallel_chunks(size_t n, size_t chunks, Job job) {
    check_break();
    parallel_chunks_unbroken(n, chunks, job);
}

// Runs job(i) for every i in [0, count) on up to `threads` threads (the calling thread one of
// them), each thread taking the next job when it finishes one. Every job runs even when one
// fails; the failure of the lowest-numbered failing job is rethrown, as running them in turn
// would have met it first. A stop the user asked for ends the kernel here, before the jobs start.
template <class Job>
void parallel_jobs(size_t count, size_t threads, Job job) {
    check_break();
    threads = std::min(threads, count);
    if (threads <= 1) {
        for (size_t i = 0; i < count; ++i) job(i);
        return;
    }
    std::atomic<size_t> next{0};
    std::vector<std::exception_ptr> errors(count);
    auto run = [&] {
        for (size_t i = next++; i < count; i = next++) {
            try {
                job(i);
            } catch (...) {
                errors[i] = std::current_exception();
            }
        }
    };
    std::vector<std::thread> pool;
    try {
        pool.reserve(threads - 1);
        for (size_t t = 1; t < threads; ++t) pool.emplace_back(run);
    } catch (...) {
        // Threads that cannot be started leave their share to the others and this one.
    }
    run();
    for (std::thread& thread : pool) thread.join();
    for (const std::exception_ptr& error : errors)
        if (error) std::rethrow_exception(error);
}

}  // namespace quobel
