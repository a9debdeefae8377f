#pragma once
// Stable radix sorting of row positions by unsigned keys. Internal to the frame library.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "frame/large_vector.h"
#include "frame/parallel.h"

namespace quobel::radix {

inline constexpr int kMaxDigitBits = 11;
inline constexpr size_t kMaxBuckets = size_t{1} << kMaxDigitBits;

// In place of a permutation: the keys alone are sorted.
struct NoPerm {
    void swap(NoPerm&) {}
};

// Stable least-significant-digit radix sort of perm by keys (keys[i] belongs to perm[i]).
// The keys end up sorted too when keep_keys is true; otherwise they are left undefined.
// The bits are split into as few passes as digits of at most 11 bits allow, in digits of
// equal width (31 bits: three passes of 11; 17 bits: two of 9), which keeps each pass's write
// streams few enough for the caches while saving whole passes over the rows.
// Large inputs run each pass on several threads: every chunk of rows counts its digits, and
// writes its rows after the rows of earlier chunks with the same digit, which keeps the sort
// stable.
template <class Keys, class Perm>
void sort(Keys& keys, Perm& perm, int bits, bool keep_keys = false) {
    using K = typename Keys::value_type;
    using Counts = std::array<size_t, kMaxBuckets>;
    const size_t n = keys.size();
    if (bits <= 0 || n == 0) return;
    const int passes = (bits + kMaxDigitBits - 1) / kMaxDigitBits;
    const int digit_bits = (bits + passes - 1) / passes;
    const size_t buckets = size_t{1} << digit_bits;
    const size_t chunks = chunk_count(n, kJumpingChunks);
    constexpr bool with_perm = !std::is_same_v<Perm, NoPerm>;
    Keys keys_out = large_sized<Keys>(n);
    Perm perm_out;
    if constexpr (with_perm) perm_out = large_sized<Perm>(n);
    std::vector<Counts> counts(chunks);
    for (int p = 0; p < passes; ++p) {
        const int shift = p * digit_bits;
        auto digit = [shift, buckets](K k) {
            return static_cast<size_t>((k >> shift) & (buckets - 1));
        };
        parallel_chunks(n, chunks, [&](size_t c, size_t begin, size_t end) {
            Counts& count = counts[c];
            std::fill(count.begin(), count.begin() + buckets, size_t{0});
            for (size_t i = begin; i < end; ++i) ++count[digit(keys[i])];
        });
        size_t in_first = 0;
        for (const Counts& count : counts) in_first += count[digit(keys[0])];
        if (in_first == n) continue;  // one digit throughout: nothing moves
        // counts[c][b] becomes where chunk c writes its first row of digit b.
        size_t sum = 0;
        for (size_t b = 0; b < buckets; ++b)
            for (size_t c = 0; c < chunks; ++c) {
                const size_t here = counts[c][b];
                counts[c][b] = sum;
                sum += here;
            }
        const bool last = p == passes - 1 && !keep_keys;
        parallel_chunks(n, chunks, [&](size_t c, size_t begin, size_t end) {
            Counts& offset = counts[c];
            for (size_t i = begin; i < end; ++i) {
                const size_t at = offset[digit(keys[i])]++;
                if (!last) keys_out[at] = keys[i];
                if constexpr (with_perm) perm_out[at] = perm[i];
            }
        });
        keys.swap(keys_out);
        perm.swap(perm_out);
    }
}

// Doubles in ascending order (NaN left out by the caller): their bits made unsigned keys that
// order as the numbers do (-0.0 just before 0.0), sorted on several threads, and turned back.
inline void sort_doubles(std::vector<double>& values) {
    const size_t n = values.size();
    Buffer<uint64_t> keys = large_buffer<uint64_t>(n);
    constexpr uint64_t sign = uint64_t{1} << 63;
    parallel_chunks(n, chunk_count(n), [&](size_t, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const uint64_t bits = std::bit_cast<uint64_t>(values[i]);
            keys[i] = (bits & sign) ? ~bits : bits | sign;
        }
    });
    NoPerm none;
    sort(keys, none, 64, true);
    parallel_chunks(n, chunk_count(n), [&](size_t, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const uint64_t key = keys[i];
            values[i] = std::bit_cast<double>((key & sign) ? key & ~sign : ~key);
        }
    });
}

}  // namespace quobel::radix
