#pragma once
// Stata's extended missing values .a to .z. A missing number is a NaN; an extended missing
// value is a quiet NaN whose payload holds the letter (1 for .a ... 26 for .z), so that it is
// missing to every command and keeps its letter when the data are copied, sorted or saved.

#include <bit>
#include <cmath>
#include <cstdint>

namespace quobel {

inline constexpr uint64_t kQuietNaNBits = 0x7ff8000000000000ULL;

// The NaN of .a to .z; tag is 'a' to 'z'.
inline double tagged_missing(char tag) {
    return std::bit_cast<double>(kQuietNaNBits | static_cast<uint64_t>(tag - 'a' + 1));
}

// 'a' to 'z' for an extended missing value, 0 for any other value (the system missing value
// and every NaN that arithmetic made included).
inline char missing_tag(double value) {
    const uint64_t bits = std::bit_cast<uint64_t>(value) & ~(uint64_t{1} << 63);
    if (bits <= kQuietNaNBits || bits > kQuietNaNBits + 26) return 0;
    return static_cast<char>('a' + (bits - kQuietNaNBits) - 1);
}

}  // namespace quobel
