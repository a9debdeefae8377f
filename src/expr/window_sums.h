#pragma once
// Sums over a window that slides along a series, in blocks: the positions are cut into blocks
// as long as the window, from position 0. A window that starts a block is that block's head;
// any other is the tail of the block it starts in plus the head of the next. So each sum adds
// at most twice the window's terms, always in the same order whatever part of the series is
// asked for, and no sum is taken back by subtraction (a missing value spoils only the windows
// that hold it). Internal to the expression library.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quobel::expr {

// For every position p in [begin, end): put(p, the sum of v[p + from] .. v[p + to]). The caller
// keeps every such range inside v (0 <= begin + from, end - 1 + to < the length of v).
// `head` and `tail` are work space, grown to the window's length as needed.
template <class Put>
void window_sums(const double* v, int64_t from, int64_t to, int64_t begin, int64_t end,
                 std::vector<double>& head, std::vector<double>& tail, Put put) {
    if (begin >= end) return;
    const int64_t length = to - from + 1;
    head.resize(size_t(length));
    tail.resize(size_t(length));
    double whole = 0.0;  // the sum of the whole block, when the step before left it
    bool have_whole = false;
    for (int64_t block = (begin + from) / length;; ++block) {
        const int64_t start = block * length;
        const int64_t next = start + length;
        // The positions whose range starts in this block.
        const int64_t first = std::max(begin, start - from);
        const int64_t last = std::min(end, next - from);
        if (first >= last) break;
        int64_t p = first;
        if (p + from == start) {  // the range is the block
            if (!have_whole) {
                whole = 0.0;
                for (int64_t q = start; q < next; ++q) whole += v[q];
            }
            put(p++, whole);
        }
        have_whole = false;
        if (p == last) continue;
        // This block's tail and the next block's head as far as the last range reaches, or to
        // its end when the next step's first range is that whole block. The two running sums
        // are independent, so they are taken side by side.
        const bool whole_next = last == next - from && last < end;
        const int64_t tail_count = next - (p + from);
        const int64_t head_count = whole_next ? length : last + to - next;
        const int64_t both = std::min(tail_count, head_count);
        double back = 0.0, ahead = 0.0;
        for (int64_t k = 0; k < both; ++k) {
            tail[size_t(length - 1 - k)] = back += v[next - 1 - k];
            head[size_t(k)] = ahead += v[next + k];
        }
        for (int64_t k = both; k < tail_count; ++k)
            tail[size_t(length - 1 - k)] = back += v[next - 1 - k];
        for (int64_t k = both; k < head_count; ++k) head[size_t(k)] = ahead += v[next + k];
        if (whole_next) {
            whole = head[size_t(length - 1)];
            have_whole = true;
        }
        for (; p < last; ++p) put(p, tail[size_t(p + from - start)] + head[size_t(p + to - next)]);
    }
}

}  // namespace quobel::expr
