#include "frame/sort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <numeric>
#include <optional>
#include <stdexcept>

#include "frame/factorize.h"
#include "frame/gather.h"
#include "frame/keys.h"
#include "frame/large_vector.h"
#include "frame/parallel.h"
#include "frame/radix.h"

namespace quobel {

namespace {

constexpr uint64_t kMissingKey = std::numeric_limits<uint64_t>::max();

// Sorts perm stably by one key column, whose key for row r is row_keys.keys[r]. When perm is
// the identity, row_keys is used up in place.
template <class I>
void sort_by(std::vector<I>& perm, OrderKeys& row_keys, bool ascending, bool identity) {
    const size_t n = perm.size();
    const size_t chunks = chunk_count(n);
    std::vector<uint64_t> keys;
    if (identity) {
        keys.swap(row_keys.keys);
    } else {
        keys = large_vector<uint64_t>(n);
        parallel_chunks(n, chunks, [&](size_t, size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) keys[i] = row_keys.keys[perm[i]];
        });
        row_keys.keys = {};
    }
    const bool may_miss = row_keys.may_miss;
    std::vector<uint64_t> los(chunks, kMissingKey), his(chunks, 0);
    std::vector<uint8_t> missing(chunks, 0);
    parallel_chunks(n, chunks, [&](size_t c, size_t begin, size_t end) {
        uint64_t l = kMissingKey, h = 0;
        for (size_t i = begin; i < end; ++i) {
            uint64_t& k = keys[i];
            if (may_miss && k == kMissingKey) {
                missing[c] = 1;
                continue;
            }
            if (!ascending) k = may_miss ? kMissingKey - 1 - k : ~k;
            l = std::min(l, k);
            h = std::max(h, k);
        }
        los[c] = l;
        his[c] = h;
    });
    const uint64_t lo = *std::min_element(los.begin(), los.end());
    const uint64_t hi = *std::max_element(his.begin(), his.end());
    const bool any_missing = std::find(missing.begin(), missing.end(), 1) != missing.end();
    if (lo > hi) return;  // every key missing
    // Relative keys from 0, missing ones just above the largest.
    const uint64_t missing_rel = hi - lo + 1;
    const uint64_t top = any_missing ? missing_rel : hi - lo;
    const int bits = std::bit_width(top);
    if (bits == 0) return;
    if (n < 64) {
        for (auto& k : keys) k = (any_missing && k == kMissingKey) ? missing_rel : k - lo;
        std::vector<size_t> idx(n);
        std::iota(idx.begin(), idx.end(), 0);
        std::stable_sort(idx.begin(), idx.end(),
                         [&](size_t a, size_t b) { return keys[a] < keys[b]; });
        std::vector<I> sorted(n);
        for (size_t i = 0; i < n; ++i) sorted[i] = perm[idx[i]];
        perm.swap(sorted);
    } else if (bits <= 32) {
        std::vector<uint32_t> narrow = large_vector<uint32_t>(n);
        parallel_chunks(n, chunks, [&](size_t, size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                const uint64_t k = keys[i];
                narrow[i] =
                    static_cast<uint32_t>((any_missing && k == kMissingKey) ? missing_rel : k - lo);
            }
        });
        keys = {};
        radix::sort(narrow, perm, bits);
    } else {
        parallel_chunks(n, chunks, [&](size_t, size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                uint64_t& k = keys[i];
                k = (any_missing && k == kMissingKey) ? missing_rel : k - lo;
            }
        });
        radix::sort(keys, perm, bits);
    }
}

// One key column as codes 0 .. count - 1 in its sort order (equal values equal codes, missing
// values last in either direction), when it has a short range or few distinct values.
struct CompactCodes {
    std::vector<uint32_t> codes;
    uint64_t count = 0;
};

constexpr uint64_t kMaxDirectSpan = uint64_t{1} << 24;
constexpr size_t kMaxDistinct = size_t{1} << 16;

std::optional<CompactCodes> compact_codes(const OrderKeys& row_keys, bool ascending) {
    const std::vector<uint64_t>& keys = row_keys.keys;
    const bool may_miss = row_keys.may_miss;
    const size_t n = keys.size();
    const size_t chunks = chunk_count(n);
    std::vector<uint64_t> los(chunks, kMissingKey), his(chunks, 0);
    std::vector<uint8_t> missing(chunks, 0);
    parallel_chunks(n, chunks, [&](size_t c, size_t begin, size_t end) {
        uint64_t l = kMissingKey, h = 0;
        for (size_t i = begin; i < end; ++i) {
            const uint64_t k = keys[i];
            if (may_miss && k == kMissingKey) {
                missing[c] = 1;
                continue;
            }
            l = std::min(l, k);
            h = std::max(h, k);
        }
        los[c] = l;
        his[c] = h;
    });
    const uint64_t lo = *std::min_element(los.begin(), los.end());
    const uint64_t hi = *std::max_element(his.begin(), his.end());
    const bool any_missing = std::find(missing.begin(), missing.end(), 1) != missing.end();
    CompactCodes out;
    out.codes = large_vector<uint32_t>(n);
    if (lo > hi) {  // every key missing
        out.count = 1;
        return out;
    }
    auto is_missing = [&](uint64_t k) { return may_miss && k == kMissingKey; };
    if (hi - lo < kMaxDirectSpan) {
        const uint64_t values = hi - lo + 1;
        out.count = values + (any_missing ? 1 : 0);
        parallel_chunks(n, chunks, [&](size_t, size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                const uint64_t k = keys[i];
                out.codes[i] = static_cast<uint32_t>(is_missing(k) ? values
                                                     : ascending   ? k - lo
                                                                   : hi - k);
            }
        });
        return out;
    }
    // A wide range: the distinct values, if they are few, ranked.
    std::vector<std::vector<uint64_t>> found(chunks);
    std::vector<uint8_t> too_many(chunks, 0);
    parallel_chunks(n, chunks, [&](size_t c, size_t begin, size_t end) {
        keys::KeyTable table(1024);
        for (size_t i = begin; i < end; ++i) {
            if (is_missing(keys[i])) continue;
            table.id_of(keys[i]);
            if (table.keys().size() > kMaxDistinct) {
                too_many[c] = 1;
                return;
            }
        }
        found[c] = table.keys();
    });
    if (std::find(too_many.begin(), too_many.end(), 1) != too_many.end()) return std::nullopt;
    std::vector<uint64_t> distinct;
    for (const auto& part : found) distinct.insert(distinct.end(), part.begin(), part.end());
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    keys::KeyTable rank_of(distinct.size());
    for (uint64_t k : distinct) rank_of.id_of(k);  // ids in ascending order: ranks
    const uint64_t values = distinct.size();
    out.count = values + (any_missing ? 1 : 0);
    parallel_chunks(n, chunks, [&](size_t, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const uint64_t k = keys[i];
            if (is_missing(k)) {
                out.codes[i] = static_cast<uint32_t>(values);
                continue;
            }
            const auto rank = static_cast<uint64_t>(rank_of.find(k));
            out.codes[i] = static_cast<uint32_t>(ascending ? rank : values - 1 - rank);
        }
    });
    return out;
}

// The order of several key columns by one radix sort of their codes side by side (the first
// key in the highest bits), when every column has compact codes and they fit in 64 bits.
template <class I>
std::optional<std::vector<I>> composite_order(const std::vector<ColumnSortKey>& keys, size_t n) {
    std::vector<CompactCodes> columns;
    int total_bits = 0;
    for (const auto& key : keys) {
        std::optional<CompactCodes> codes = compact_codes(order_keys(*key.column), key.ascending);
        if (!codes) return std::nullopt;
        total_bits += std::bit_width(codes->count - 1);
        if (total_bits > 64) return std::nullopt;
        columns.push_back(std::move(*codes));
    }
    std::vector<uint64_t> composite = large_vector<uint64_t>(n);
    int shift = total_bits;
    for (const CompactCodes& column : columns) {
        shift -= std::bit_width(column.count - 1);
        parallel_chunks(n, chunk_count(n), [&](size_t, size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i)
                composite[i] |= static_cast<uint64_t>(column.codes[i]) << shift;
        });
    }
    columns.clear();
    std::vector<I> perm = large_vector<I>(n);
    std::iota(perm.begin(), perm.end(), I{0});
    if (total_bits == 0) return perm;
    if (total_bits <= 32) {
        std::vector<uint32_t> narrow = large_vector<uint32_t>(n);
        parallel_chunks(n, chunk_count(n), [&](size_t, size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) narrow[i] = static_cast<uint32_t>(composite[i]);
        });
        composite = {};
        radix::sort(narrow, perm, total_bits);
    } else {
        radix::sort(composite, perm, total_bits);
    }
    return perm;
}

template <class I>
std::vector<int64_t> sorted_positions(const std::vector<ColumnSortKey>& keys, size_t n) {
    std::optional<std::vector<I>> composite;
    if (keys.size() > 1 && n >= 64) composite = composite_order<I>(keys, n);
    std::vector<I> perm;
    if (composite) {
        perm = std::move(*composite);
    } else {
        perm = large_vector<I>(n);
        std::iota(perm.begin(), perm.end(), I{0});
        // Least significant key first: each stable pass keeps the order of the later keys.
        bool identity = true;
        for (size_t k = keys.size(); k-- > 0;) {
            OrderKeys row_keys = order_keys(*keys[k].column);
            sort_by(perm, row_keys, keys[k].ascending, identity);
            identity = false;
        }
    }
    std::vector<int64_t> out = large_vector<int64_t>(n);
    parallel_chunks(n, chunk_count(n), [&](size_t, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) out[i] = static_cast<int64_t>(perm[i]);
    });
    return out;
}

}  // namespace

std::vector<int64_t> sort_order(const std::vector<ColumnSortKey>& keys) {
    if (keys.empty()) throw std::invalid_argument("no keys to sort by");
    const size_t n = keys[0].column->size();
    for (const auto& key : keys)
        if (key.column->size() != n) throw std::invalid_argument("sort keys differ in length");
    if (n <= std::numeric_limits<uint32_t>::max()) return sorted_positions<uint32_t>(keys, n);
    return sorted_positions<uint64_t>(keys, n);
}

std::vector<int64_t> sort_order(const Frame& frame, const std::vector<SortKey>& keys) {
    std::vector<ColumnSortKey> columns;
    columns.reserve(keys.size());
    for (const auto& key : keys) columns.push_back({&frame.column(key.name), key.ascending});
    if (columns.empty()) throw std::invalid_argument("no keys to sort by");
    return sort_order(columns);
}

Frame sort_rows(const Frame& frame, const std::vector<SortKey>& keys) {
    const std::vector<int64_t> order = sort_order(frame, keys);
    return take_rows(frame, order);
}

}  // namespace quobel
