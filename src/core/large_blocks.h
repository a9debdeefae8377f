#pragma once
// Large buffers (column values and the work arrays of sorts, groups and joins) come from one
// pool: blocks of at least kLargeBlock bytes are mapped on their own, advised to huge pages,
// and kept when freed so the next command of the session reuses them without the kernel
// zeroing fresh pages. Every operator new of that size goes through the pool.

#include <cstddef>

namespace quobel {

inline constexpr size_t kLargeBlock = size_t{1} << 20;

struct LargeBlockStats {
    size_t live_bytes = 0;    // handed out and not yet freed
    size_t kept_bytes = 0;    // freed and kept for reuse, pages still resident
    size_t mapped_bytes = 0;  // the pool's whole share of the address space in use
    size_t reuses = 0;        // requests served from kept blocks
    size_t fresh = 0;         // requests that needed new pages
};

// Allocation of `bytes` (at least kLargeBlock) from the pool; nullptr when it cannot be had.
void* large_block_allocate(size_t bytes) noexcept;
// True when `p` came from large_block_allocate; it is then kept for reuse.
bool large_block_release(void* p) noexcept;
LargeBlockStats large_block_stats() noexcept;
// Gives the pages of every kept block back to the system, and malloc's free pages too: for when
// memory has been emptied (clear) and nothing is there to reuse them soon.
void give_back_free_memory() noexcept;

}  // namespace quobel
