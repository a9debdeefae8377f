#pragma once
// Keys as unsigned integers, shared by grouping, sorting and joining: order-preserving forms of
// numbers and a hash table of such keys. Internal to the frame library.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include "frame/column.h"
#include "frame/large_vector.h"

namespace quobel::keys {

inline constexpr uint64_t kMissingKey = std::numeric_limits<uint64_t>::max();
inline constexpr uint64_t kSignBit = uint64_t{1} << 63;

inline uint64_t mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

inline uint64_t int_key(int64_t v) {
    return static_cast<uint64_t>(v) ^ kSignBit;
}

// Doubles in an order-preserving unsigned form; -0.0 is folded into 0.0 first.
inline uint64_t double_key(double v) {
    const uint64_t bits = std::bit_cast<uint64_t>(v + 0.0);
    return (bits & kSignBit) ? ~bits : bits | kSignBit;
}

// Every non-missing value is a whole number that a double holds exactly.
template <class V>
bool all_whole(const std::vector<V>& values) {
    constexpr double limit = 9007199254740992.0;  // 2^53
    for (V v : values) {
        const double d = static_cast<double>(v);
        if (std::isnan(d)) continue;
        if (!(d >= -limit && d <= limit) || d != std::trunc(d)) return false;
    }
    return true;
}

// f(n, key_at, may_miss, whole_floats) over the keys of a column of any kind but object, read
// in place: the keys order_keys (factorize.h) gives, one per row, computed as they are read.
template <class F>
auto with_column_keys(const Column& column, F&& f) {
    return column.visit([&](const auto& d) {
        using T = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<T, Bools>) {
            const uint8_t* v = d.values.data();
            return f(
                d.values.size(), [v](size_t i) -> uint64_t { return v[i] != 0; }, false, false);
        } else if constexpr (std::is_same_v<T, Datetimes>) {
            const int64_t* v = d.values.data();
            return f(
                d.values.size(),
                [v](size_t i) { return v[i] == kNaT ? kMissingKey : int_key(v[i]) - 1; }, true,
                false);
        } else if constexpr (std::is_same_v<T, CategoryData>) {
            const int32_t* v = d.codes.data();
            return f(
                d.codes.size(),
                [v](size_t i) { return v[i] < 0 ? kMissingKey : static_cast<uint64_t>(v[i]); },
                true, false);
        } else if constexpr (std::is_same_v<T, ObjectData>) {
            // not reached: object columns have their own path
            return f(
                size_t{0}, [](size_t) { return uint64_t{0}; }, false, false);
        } else {
            using V = typename T::value_type;
            const V* v = d.data();
            if constexpr (std::is_floating_point_v<V>) {
                if (all_whole(d))
                    return f(
                        d.size(),
                        [v](size_t i) {
                            return std::isnan(v[i]) ? kMissingKey
                                                    : int_key(static_cast<int64_t>(v[i]));
                        },
                        true, true);
                return f(
                    d.size(),
                    [v](size_t i) {
                        return std::isnan(v[i]) ? kMissingKey
                                                : double_key(static_cast<double>(v[i]));
                    },
                    true, false);
            } else {
                return f(
                    d.size(), [v](size_t i) { return int_key(static_cast<int64_t>(v[i])); }, false,
                    false);
            }
        }
    });
}

// ----- hash table of unsigned keys, ids in order of first appearance

class KeyTable {
  public:
    explicit KeyTable(size_t expected) {
        size_t capacity = 1024;
        while (capacity < expected * 2) capacity <<= 1;
        keys_ = large_reserved<uint64_t>(expected);
        resize(capacity);
    }
    // The id of key; a new one (the number of keys before the call) when it is new.
    int64_t id_of(uint64_t key) {
        size_t slot = mix(key) & mask_;
        while (true) {
            Slot& s = slots_[slot];
            if (s.id < 0) {
                s.key = key;
                s.id = static_cast<int64_t>(keys_.size());
                keys_.push_back(key);
                if (keys_.size() * 2 > slots_.size()) resize(slots_.size() * 2);
                return static_cast<int64_t>(keys_.size()) - 1;
            }
            if (s.key == key) return s.id;
            slot = (slot + 1) & mask_;
        }
    }
    // The id of key, or -1 when it is absent.
    int64_t find(uint64_t key) const {
        size_t slot = mix(key) & mask_;
        while (true) {
            const Slot& s = slots_[slot];
            if (s.id < 0) return -1;
            if (s.key == key) return s.id;
            slot = (slot + 1) & mask_;
        }
    }
    const std::vector<uint64_t>& keys() const { return keys_; }

  private:
    struct Slot {
        uint64_t key = 0;
        int64_t id = -1;
    };
    void resize(size_t capacity) {
        slots_ = large_vector<Slot>(capacity);
        mask_ = capacity - 1;
        for (size_t id = 0; id < keys_.size(); ++id) {
            size_t slot = mix(keys_[id]) & mask_;
            while (slots_[slot].id >= 0) slot = (slot + 1) & mask_;
            slots_[slot] = Slot{keys_[id], static_cast<int64_t>(id)};
        }
    }
    std::vector<Slot> slots_;
    std::vector<uint64_t> keys_;
    size_t mask_ = 0;
};

// How many keys a KeyTable should have room for, from the start, for the n keys key_at(0) ..
// key_at(n - 1): the distinct keys of a sample of rows spread over them, in proportion to n
// (all n when every sampled key differs), so that a table of mostly distinct keys never grows
// and one of few keys does not start with room for n.
template <class KeyAt>
size_t expected_keys(size_t n, KeyAt key_at) {
    constexpr size_t kSample = 4096;
    if (n <= 16 * kSample) return n;
    KeyTable sample(kSample);
    const size_t step = n / kSample;
    for (size_t i = 0, taken = 0; taken < kSample; i += step, ++taken) sample.id_of(key_at(i));
    const size_t seen = sample.keys().size();
    if (seen == kSample) return n;
    return std::max<size_t>(16 * kSample, n / kSample * seen);
}

}  // namespace quobel::keys
