#include "core/large_blocks.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <sys/mman.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <unistd.h>

namespace quobel {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;
// The block's size is kept in front of what the caller gets.
constexpr size_t kHeader = 64;

// Bookkeeping lives in malloc's memory, so the pool never calls itself.
template <class T>
struct MallocAllocator {
    using value_type = T;
    MallocAllocator() = default;
    template <class U>
    MallocAllocator(const MallocAllocator<U>&) {}
    T* allocate(size_t n) {
        if (auto* p = static_cast<T*>(std::malloc(n * sizeof(T)))) return p;
        throw std::bad_alloc();
    }
    void deallocate(T* p, size_t) { std::free(p); }
    bool operator==(const MallocAllocator&) const { return true; }
};

struct Range {
    char* start;
    size_t size;
    uint64_t freed_at;  // order of release, to give back the oldest kept block first
};
using Ranges = std::vector<Range, MallocAllocator<Range>>;

size_t round_up(size_t bytes, size_t to) {
    return (bytes + to - 1) / to * to;
}

// Fresh pages are zeroed by the kernel on their first touch, and in a virtual machine the host
// may have to back them first: on one thread that is the slowest part of a command over millions
// of rows (800 MB took 2.9 s on one thread, 0.23 s on eight). A fresh block of kPrefaultBlock
// bytes or more is therefore touched on several threads before it is handed out, so the caller's
// own first pass, often on one thread, meets resident pages.
constexpr size_t kPrefaultBlock = size_t{32} << 20;
constexpr size_t kPrefaultPerThread = size_t{4} << 20;

void touch_pages(char* start, size_t bytes) noexcept {
    constexpr size_t kPage = 4096;
    for (size_t at = 0; at < bytes; at += kPage) static_cast<volatile char*>(start)[at] = 0;
}

void prefault(char* start, size_t bytes) noexcept {
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t threads = std::min({cores, size_t{16}, bytes / kPrefaultPerThread});
    if (threads <= 1) {
        touch_pages(start, bytes);
        return;
    }
    const size_t pages = bytes / kHugePage;  // blocks are whole huge pages
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(threads - 1);
        for (size_t t = 1; t < threads; ++t) {
            char* from = start + pages * t / threads * kHugePage;
            char* to = start + pages * (t + 1) / threads * kHugePage;
            helpers.emplace_back(touch_pages, from, size_t(to - from));
        }
    } catch (...) {
        // No threads to be had: the pages not handed to one are touched here.
    }
    const size_t spread = helpers.size() + 1;
    const size_t mine = pages / threads * kHugePage;
    touch_pages(start, spread == threads ? mine : bytes);
    for (auto& helper : helpers) helper.join();
}

// The pool: one reserved stretch of address space, carved into blocks from its start. Freed
// blocks are kept (pages resident) up to a cap (an eighth of the memory, at most 4 GB); beyond it
// the oldest give their pages back and their addresses wait for a later block that fits.
class Pool {
  public:
    void* allocate(size_t bytes) {
        if (bytes > (size_t{1} << 44)) return nullptr;
        size_t size = round_up(bytes + kHeader, kHugePage);
        char* start = nullptr;
        bool fresh = false;
        {
            std::lock_guard lock(mutex_);
            if (!reserve()) return nullptr;
            start = take_kept(size);  // a kept block may be larger than asked: size says
            if (start != nullptr) {
                ++stats_.reuses;
            } else {
                start = take_unused(size);
                if (start == nullptr) return nullptr;
                ++stats_.fresh;
                fresh = true;
            }
            stats_.live_bytes += size;
        }
        if (fresh && size >= kPrefaultBlock) prefault(start, size);
        auto* header = reinterpret_cast<size_t*>(start);
        header[0] = size;
        return start + kHeader;
    }

    bool release(void* p) {
        auto* at = static_cast<char*>(p);
        char* base = base_.load(std::memory_order_acquire);
        if (base == nullptr || at < base || at >= base + capacity_) return false;
        char* start = at - kHeader;
        const size_t size = reinterpret_cast<const size_t*>(start)[0];
        std::lock_guard lock(mutex_);
        stats_.live_bytes -= size;
        try {
            kept_.push_back({start, size, ++clock_});
            stats_.kept_bytes += size;
        } catch (const std::bad_alloc&) {
            madvise(start, size, MADV_DONTNEED);  // no room to note it: its pages go back
        }
        while (stats_.kept_bytes > keep_limit_) give_back_oldest();
        return true;
    }

    void give_back_kept() {
        std::lock_guard lock(mutex_);
        while (!kept_.empty()) give_back_oldest();
    }
    LargeBlockStats stats() {
        std::lock_guard lock(mutex_);
        LargeBlockStats out = stats_;
        out.mapped_bytes = used_;
        return out;
    }

  private:
    bool reserve() {
        if (base_.load(std::memory_order_relaxed) != nullptr) return true;
        if (failed_) return false;
        for (size_t bytes : {size_t{1} << 40, size_t{1} << 37, size_t{1} << 34}) {
            void* p = mmap(nullptr, bytes + kHugePage, PROT_NONE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (p == MAP_FAILED) continue;
            const auto aligned = round_up(reinterpret_cast<uintptr_t>(p), kHugePage);
            capacity_ = bytes;
            base_.store(reinterpret_cast<char*>(aligned), std::memory_order_release);
            const long pages = sysconf(_SC_PHYS_PAGES);
            const long page = sysconf(_SC_PAGESIZE);
            const size_t memory = pages > 0 && page > 0 ? size_t(pages) * size_t(page) : 0;
            keep_limit_ = std::clamp(memory / 8, size_t{256} << 20, size_t{4} << 30);
            return true;
        }
        failed_ = true;
        return false;
    }

    // The smallest kept block that holds `size` without wasting more than a quarter of it.
    char* take_kept(size_t& size) {
        auto best = kept_.end();
        for (auto it = kept_.begin(); it != kept_.end(); ++it)
            if (it->size >= size && it->size <= size + size / 4 &&
                (best == kept_.end() || it->size < best->size))
                best = it;
        if (best == kept_.end()) return nullptr;
        char* start = best->start;
        size = best->size;
        stats_.kept_bytes -= best->size;
        kept_.erase(best);
        return start;
    }

    // Addresses with no resident pages: a given-back block that fits, or the unused tail.
    char* take_unused(size_t size) {
        for (auto it = unused_.begin(); it != unused_.end(); ++it) {
            if (it->size < size) continue;
            char* start = it->start;
            if (it->size == size)
                unused_.erase(it);
            else
                *it = {start + size, it->size - size, 0};
            return start;
        }
        if (capacity_ - used_ < size) return nullptr;
        char* start = base_.load(std::memory_order_relaxed) + used_;
        if (mprotect(start, size, PROT_READ | PROT_WRITE) != 0) return nullptr;
        madvise(start, size, MADV_HUGEPAGE);
        used_ += size;
        return start;
    }

    void give_back_oldest() {
        auto oldest = std::min_element(
            kept_.begin(), kept_.end(),
            [](const Range& a, const Range& b) { return a.freed_at < b.freed_at; });
        madvise(oldest->start, oldest->size, MADV_DONTNEED);
        stats_.kept_bytes -= oldest->size;
        unused_.push_back({oldest->start, oldest->size, 0});
        kept_.erase(oldest);
    }

    std::mutex mutex_;
    std::atomic<char*> base_ = nullptr;
    size_t capacity_ = 0;
    size_t used_ = 0;
    size_t keep_limit_ = 0;
    bool failed_ = false;
    uint64_t clock_ = 0;
    Ranges kept_;
    Ranges unused_;
    LargeBlockStats stats_;
};

// Never destroyed: blocks may be freed by destructors that run after any static one would.
Pool& pool() {
    alignas(Pool) static unsigned char storage[sizeof(Pool)];
    static Pool* instance = new (storage) Pool();
    return *instance;
}

}  // namespace

void* large_block_allocate(size_t bytes) noexcept {
    try {
        return pool().allocate(bytes);
    } catch (...) {
        return nullptr;
    }
}

bool large_block_release(void* p) noexcept {
    if (p == nullptr) return false;
    try {
        return pool().release(p);
    } catch (...) {
        return false;
    }
}

LargeBlockStats large_block_stats() noexcept {
    return pool().stats();
}

void give_back_free_memory() noexcept {
    try {
        pool().give_back_kept();
    } catch (...) {
        // Nothing to note it with: the kept blocks stay for reuse.
    }
#if defined(__GLIBC__)
    // Small allocations (the texts of text columns) free into malloc's arenas, which keep
    // their pages.
    malloc_trim(0);
#endif
}

}  // namespace quobel
