#include "frame/sort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/break_check.h"
#include "frame/factorize.h"
#include "frame/gather.h"
#include "frame/keys.h"
#include "frame/large_vector.h"
#include "frame/parallel.h"
#include "frame/radix.h"

namespace quobel {

namespace {

constexpr uint64_t kMissingKey = std::numeric_limits<uint64_t>::max();

// The positions 0 .. n - 1.
template <class I>
Buffer<I> identity(size_t n) {
    Buffer<I> out = large_buffer<I>(n);
    parallel_chunks(n, chunk_count(n, kJumpingChunks), [&](size_t, size_t begin, size_t end) {
        std::iota(out.begin() + static_cast<ptrdiff_t>(begin),
                  out.begin() + static_cast<ptrdiff_t>(end), static_cast<I>(begin));
    });
    return out;
}

// Sorts perm stably by one key column, whose key for row r is row_keys.keys[r]. When perm is
// the identity, row_keys is used up in place.
template <class I>
void sort_by(Buffer<I>& perm, OrderKeys& row_keys, bool ascending, bool identity) {
    const size_t n = perm.size();
    const size_t chunks = chunk_count(n, kJumpingChunks);
    Buffer<uint64_t> keys;
    if (identity) {
        keys.swap(row_keys.keys);
    } else {
        keys = large_buffer<uint64_t>(n);
        parallel_chunks(n, chunks, [&](size_t, size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) keys[i] = row_keys.keys[perm[i]];
        });
        Buffer<uint64_t>().swap(row_keys.keys);  // `= {}` would keep the memory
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
        Buffer<I> sorted(n);
        for (size_t i = 0; i < n; ++i) sorted[i] = perm[idx[i]];
        perm.swap(sorted);
    } else if (bits <= 32) {
        Buffer<uint32_t> narrow = large_buffer<uint32_t>(n);
        parallel_chunks(n, chunks, [&](size_t, size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                const uint64_t k = keys[i];
                narrow[i] =
                    static_cast<uint32_t>((any_missing && k == kMissingKey) ? missing_rel : k - lo);
            }
        });
        Buffer<uint64_t>().swap(keys);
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
    Buffer<uint32_t> codes;
    uint64_t count = 0;
    bool any_missing = false;      // the last code is that of the missing values
    bool whole_floats = false;     // as in OrderKeys
    std::vector<uint64_t> key_of;  // the key of each code but the missing one, when asked for
};

constexpr uint64_t kMaxDirectSpan = uint64_t{1} << 24;
constexpr size_t kMaxDistinct = size_t{1} << 16;
constexpr uint64_t kMaxKeyTable = uint64_t{1} << 20;

// The codes of the keys key_at(0) .. key_at(n - 1), read as often as needed (a column's keys
// are computed as they are read, so no buffer of keys is made for them).
template <class KeyAt>
std::optional<CompactCodes> compact_codes_by(size_t n, const KeyAt& key_at, bool may_miss,
                                             bool whole_floats, bool ascending, bool with_keys) {
    const size_t chunks = chunk_count(n, kJumpingChunks);
    std::vector<uint64_t> los(chunks, kMissingKey), his(chunks, 0);
    std::vector<uint8_t> missing(chunks, 0);
    parallel_chunks(n, chunks, [&](size_t c, size_t begin, size_t end) {
        uint64_t l = kMissingKey, h = 0;
        for (size_t i = begin; i < end; ++i) {
            const uint64_t k = key_at(i);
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
    out.codes = large_buffer<uint32_t>(n);
    out.any_missing = any_missing;
    out.whole_floats = whole_floats;
    if (lo > hi) {  // every key missing: one code
        out.count = 1;
        std::fill(out.codes.begin(), out.codes.end(), 0u);
        return out;
    }
    auto is_missing = [&](uint64_t k) { return may_miss && k == kMissingKey; };
    if (hi - lo < kMaxDirectSpan) {
        const uint64_t values = hi - lo + 1;
        out.count = values + (any_missing ? 1 : 0);
        if (with_keys && values <= kMaxKeyTable) {
            out.key_of.resize(values);
            for (uint64_t c = 0; c < values; ++c) out.key_of[c] = ascending ? lo + c : hi - c;
        }
        parallel_chunks(n, chunks, [&](size_t, size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                const uint64_t k = key_at(i);
                out.codes[i] = static_cast<uint32_t>(is_missing(k) ? values
                                                     : ascending   ? k - lo
                                                                   : hi - k);
            }
        });
        return out;
    }
    // A wide range: the distinct values, if they are few, ranked. Each chunk numbers its own
    // values in a table of its own, and then maps its numbers to ranks.
    constexpr uint32_t kMissingCode = std::numeric_limits<uint32_t>::max();
    std::vector<std::vector<uint64_t>> found(chunks);
    std::vector<uint8_t> too_many(chunks, 0);
    parallel_chunks(n, chunks, [&](size_t c, size_t begin, size_t end) {
        keys::KeyTable table(1024);
        for (size_t i = begin; i < end; ++i) {
            const uint64_t k = key_at(i);
            if (is_missing(k)) {
                out.codes[i] = kMissingCode;
                continue;
            }
            out.codes[i] = static_cast<uint32_t>(table.id_of(k));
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
    parallel_chunks(n, chunks, [&](size_t c, size_t begin, size_t end) {
        std::vector<uint32_t> code_of(found[c].size());
        for (size_t id = 0; id < code_of.size(); ++id) {
            const auto rank = static_cast<uint64_t>(rank_of.find(found[c][id]));
            code_of[id] = static_cast<uint32_t>(ascending ? rank : values - 1 - rank);
        }
        for (size_t i = begin; i < end; ++i) {
            const uint32_t id = out.codes[i];
            out.codes[i] = id == kMissingCode ? static_cast<uint32_t>(values) : code_of[id];
        }
    });
    if (with_keys) {
        out.key_of = std::move(distinct);
        if (!ascending) std::reverse(out.key_of.begin(), out.key_of.end());
    }
    return out;
}

std::optional<CompactCodes> compact_codes(const OrderKeys& row_keys, bool ascending,
                                          bool with_keys) {
    const Buffer<uint64_t>& keys = row_keys.keys;
    return compact_codes_by(
        keys.size(), [&keys](size_t i) { return keys[i]; }, row_keys.may_miss,
        row_keys.whole_floats, ascending, with_keys);
}

// The codes of a key column: its keys read in place, or (texts) made once.
std::optional<CompactCodes> column_codes(const Column& column, bool ascending, bool with_keys) {
    if (column.kind() == Kind::Object)
        return compact_codes(order_keys(column), ascending, with_keys);
    return keys::with_column_keys(
        column, [&](size_t n, auto key_at, bool may_miss, bool whole_floats) {
            return compact_codes_by(n, key_at, may_miss, whole_floats, ascending, with_keys);
        });
}

// ----- key columns rebuilt from their sorted codes

// Every value is a number other than -0.0: rows of one key then hold one stored value (NaNs
// may differ in their tags, and -0.0 shares the key of 0.0).
template <class V>
bool one_value_per_key(const std::vector<V>& values) {
    const size_t n = values.size();
    const size_t chunks = chunk_count(n, kJumpingChunks);
    std::vector<uint8_t> plain(chunks, 1);
    parallel_chunks(n, chunks, [&](size_t c, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const V v = values[i];
            if (std::isnan(v) || (v == 0 && std::signbit(v))) {
                plain[c] = 0;
                return;
            }
        }
    });
    return std::find(plain.begin(), plain.end(), 0) == plain.end();
}

// The value of a numeric column that a key of order_keys stands for.
template <class V>
V value_of_key(uint64_t key, bool whole_floats) {
    if constexpr (std::is_floating_point_v<V>) {
        if (whole_floats)
            return static_cast<V>(static_cast<double>(static_cast<int64_t>(key ^ keys::kSignBit)));
        const uint64_t bits = (key & keys::kSignBit) ? key & ~keys::kSignBit : ~key;
        return static_cast<V>(std::bit_cast<double>(bits));
    } else {
        return static_cast<V>(static_cast<int64_t>(key ^ keys::kSignBit));
    }
}

// Each row's value looked up by its code, the code being `width` bits of the sorted composite
// from `shift` up, written over `out` (as long as the composite) in a pass no stop cuts short.
template <class V, class K>
void spread_codes(const std::vector<V>& value_of_code, const Buffer<K>& sorted, int shift,
                  int width, std::vector<V>& out) {
    const size_t n = sorted.size();
    if (width == 0) {
        std::fill(out.begin(), out.end(), value_of_code[0]);
        return;
    }
    const K mask = static_cast<K>(~uint64_t{0} >> (64 - width));
    parallel_chunks_unbroken(
        n, chunk_count(n, kJumpingChunks), [&](size_t, size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i)
                out[i] = value_of_code[static_cast<size_t>((sorted[i] >> shift) & mask)];
        });
}

// Whether a key column can be read off its sorted composite codes instead of gathered row by
// row: not when rows of one code may hold different stored values (texts, categories, missing
// or -0.0 floats) or the codes have no table of keys.
bool rebuildable(const Column& column, const CompactCodes& codes) {
    if (codes.key_of.size() + (codes.any_missing ? 1 : 0) != codes.count) return false;
    return column.visit([&](const auto& d) {
        using D = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<D, ObjectData> || std::is_same_v<D, CategoryData>) {
            return false;
        } else if constexpr (std::is_same_v<D, Bools> || std::is_same_v<D, Datetimes>) {
            return true;
        } else {
            if constexpr (std::is_floating_point_v<typename D::value_type>)
                if (codes.any_missing || !one_value_per_key(d)) return false;
            return true;
        }
    });
}

// A rebuildable key column's values by code.
using ValueTable = std::variant<std::vector<uint8_t>, std::vector<int8_t>, std::vector<int16_t>,
                                std::vector<int32_t>, std::vector<int64_t>, std::vector<float>,
                                std::vector<double>>;

ValueTable value_table(const Column& column, const CompactCodes& codes) {
    const size_t values = codes.key_of.size();
    auto table = [&](auto value_of, auto missing) {
        std::vector<decltype(value_of(uint64_t{0}))> out(codes.count, missing);
        for (size_t c = 0; c < values; ++c) out[c] = value_of(codes.key_of[c]);
        return ValueTable(std::move(out));
    };
    return column.visit([&](const auto& d) -> ValueTable {
        using D = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<D, Bools>) {
            return table([](uint64_t k) { return static_cast<uint8_t>(k != 0); }, uint8_t{0});
        } else if constexpr (std::is_same_v<D, Datetimes>) {
            return table([](uint64_t k) { return static_cast<int64_t>((k + 1) ^ keys::kSignBit); },
                         kNaT);
        } else if constexpr (std::is_same_v<D, ObjectData> || std::is_same_v<D, CategoryData>) {
            return std::vector<uint8_t>{};  // never rebuilt
        } else {
            using V = typename D::value_type;
            const bool whole = codes.whole_floats;
            return table([whole](uint64_t k) { return value_of_key<V>(k, whole); }, V{});
        }
    });
}

// Writes a rebuildable key column in sorted order over `target`, a column of its kind and
// length (the column itself, to sort it in place), from its table of values by code. Reads
// only the codes and allocates nothing.
template <class K>
void rebuild_into(const ValueTable& table, const CompactCodes& codes, const Buffer<K>& sorted,
                  int shift, Column& target) {
    const int width = std::bit_width(codes.count - 1);
    target.visit([&](auto& d) {
        using D = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<D, Bools>) {
            spread_codes(std::get<std::vector<uint8_t>>(table), sorted, shift, width, d.values);
        } else if constexpr (std::is_same_v<D, Datetimes>) {
            spread_codes(std::get<std::vector<int64_t>>(table), sorted, shift, width, d.values);
        } else if constexpr (!std::is_same_v<D, ObjectData> && !std::is_same_v<D, CategoryData>) {
            spread_codes(std::get<D>(table), sorted, shift, width, d);
        }
    });
}

// A new column of the kind and length of `column` (with its date-time format), to be written
// over.
Column same_shape(const Column& column) {
    return column.visit([&](const auto& d) -> Column {
        using D = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<D, Bools>) {
            return Column::bools(large_vector<uint8_t>(d.values.size()));
        } else if constexpr (std::is_same_v<D, Datetimes>) {
            return Column::datetimes_like(d, large_vector<int64_t>(d.values.size()));
        } else if constexpr (std::is_same_v<D, ObjectData> || std::is_same_v<D, CategoryData>) {
            return Column();
        } else {
            return Column(large_vector<typename D::value_type>(d.size()));
        }
    });
}

// ----- several keys at once

// Each row's codes side by side in one key of type K: column c's code from bit shifts[c] up.
// The code arrays are given up as they are read.
template <class K>
Buffer<K> side_by_side(std::vector<CompactCodes>& columns, const std::vector<int>& shifts,
                       size_t n) {
    std::vector<const uint32_t*> codes;
    std::vector<int> at;
    for (size_t c = 0; c < columns.size(); ++c)
        if (columns[c].count > 1) {  // a single code, 0, takes no bits
            codes.push_back(columns[c].codes.data());
            at.push_back(shifts[c]);
        }
    Buffer<K> out = large_buffer<K>(n);
    parallel_chunks(n, chunk_count(n, kJumpingChunks), [&](size_t, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            K key = 0;
            for (size_t c = 0; c < codes.size(); ++c)
                key |= static_cast<K>(K{codes[c][i]} << at[c]);
            out[i] = key;
        }
    });
    for (CompactCodes& column : columns) Buffer<uint32_t>().swap(column.codes);
    return out;
}

// The order of the rows, and what reading the key columns off their sorted codes needs.
template <class I>
struct Ordering {
    Buffer<I> perm;
    // When the keys were sorted as one composite of their codes (the first key in the highest
    // bits) and the composite was kept: the sorted composite in the width that held it, each
    // key's codes (their tables of keys) and the bit where its code starts.
    Buffer<uint32_t> composite32;
    Buffer<uint64_t> composite64;
    std::vector<CompactCodes> codes;
    std::vector<int> shifts;
    bool composite = false;

    // Whether key k's column can be read off the sorted codes.
    bool rebuilds(size_t k, const Column& column) const {
        return composite && rebuildable(column, codes[k]);
    }
    // Writes key k's column in sorted order over `target`, from its table of values.
    void rebuild(size_t k, const ValueTable& table, Column& target) const {
        if (!composite64.empty())
            rebuild_into(table, codes[k], composite64, shifts[k], target);
        else
            rebuild_into(table, codes[k], composite32, shifts[k], target);
    }
    // Key k's column in sorted order as a new column, when it can be read off the codes.
    std::optional<Column> rebuilt(size_t k, const Column& column) const {
        if (!rebuilds(k, column)) return std::nullopt;
        Column out = same_shape(column);
        rebuild(k, value_table(column, codes[k]), out);
        return out;
    }
};

// The order of several key columns by one radix sort of their codes side by side, when every
// column has compact codes and they fit in 64 bits. With keep_codes, the sorted composite and
// the codes' tables stay for reading key columns off them.
template <class I>
std::optional<Ordering<I>> composite_order(const std::vector<ColumnSortKey>& keys, size_t n,
                                           bool keep_codes) {
    std::vector<CompactCodes> columns;
    int total_bits = 0;
    for (const auto& key : keys) {
        std::optional<CompactCodes> codes = column_codes(*key.column, key.ascending, keep_codes);
        if (!codes) return std::nullopt;
        total_bits += std::bit_width(codes->count - 1);
        if (total_bits > 64) return std::nullopt;
        columns.push_back(std::move(*codes));
    }
    std::vector<int> shifts;
    int shift = total_bits;
    for (const CompactCodes& column : columns) {
        shift -= std::bit_width(column.count - 1);
        shifts.push_back(shift);
    }
    Ordering<I> out;
    out.perm = identity<I>(n);
    auto order_by = [&](auto key_type, auto& kept) {
        using K = decltype(key_type);
        Buffer<K> composite = side_by_side<K>(columns, shifts, n);
        radix::sort(composite, out.perm, total_bits, keep_codes);
        if (keep_codes) kept.swap(composite);
    };
    if (total_bits <= 32)
        order_by(uint32_t{}, out.composite32);
    else
        order_by(uint64_t{}, out.composite64);
    if (keep_codes) {
        out.composite = true;
        out.codes = std::move(columns);
        out.shifts = std::move(shifts);
    }
    return out;
}

// The order of the rows by the keys: one composite sort when the keys allow it, else one stable
// pass per key, least significant first.
template <class I>
Ordering<I> ordering(const std::vector<ColumnSortKey>& keys, size_t n, bool keep_codes) {
    if (keys.size() > 1 && n >= 64)
        if (std::optional<Ordering<I>> composite = composite_order<I>(keys, n, keep_codes))
            return std::move(*composite);
    Ordering<I> out;
    out.perm = identity<I>(n);
    bool identity = true;
    for (size_t k = keys.size(); k-- > 0;) {
        OrderKeys row_keys = order_keys(*keys[k].column);
        sort_by(out.perm, row_keys, keys[k].ascending, identity);
        identity = false;
    }
    return out;
}

template <class I>
SortedColumns sorted_positions(const std::vector<ColumnSortKey>& keys, size_t n,
                               bool rebuild_keys) {
    const Ordering<I> ordered = ordering<I>(keys, n, rebuild_keys);
    SortedColumns result;
    result.keys.resize(keys.size());
    if (rebuild_keys)
        for (size_t k = 0; k < keys.size(); ++k)
            result.keys[k] = ordered.rebuilt(k, *keys[k].column);
    result.order = large_vector<int64_t>(n);
    parallel_chunks(n, chunk_count(n, kJumpingChunks), [&](size_t, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            result.order[i] = static_cast<int64_t>(ordered.perm[i]);
    });
    return result;
}

void check_keys(const std::vector<ColumnSortKey>& keys) {
    if (keys.empty()) throw std::invalid_argument("no keys to sort by");
    const size_t n = keys[0].column->size();
    for (const auto& key : keys)
        if (key.column->size() != n) throw std::invalid_argument("sort keys differ in length");
}

SortedColumns sorted_columns(const std::vector<ColumnSortKey>& keys, bool rebuild_keys) {
    check_keys(keys);
    const size_t n = keys[0].column->size();
    if (n <= std::numeric_limits<uint32_t>::max())
        return sorted_positions<uint32_t>(keys, n, rebuild_keys);
    return sorted_positions<uint64_t>(keys, n, rebuild_keys);
}

std::vector<ColumnSortKey> frame_keys(const Frame& frame, const std::vector<SortKey>& keys) {
    std::vector<ColumnSortKey> columns;
    columns.reserve(keys.size());
    for (const auto& key : keys) columns.push_back({&frame.column(key.name), key.ascending});
    return columns;
}

}  // namespace

std::vector<int64_t> sort_order(const std::vector<ColumnSortKey>& keys) {
    return sorted_columns(keys, false).order;
}

std::vector<int64_t> sort_order(const Frame& frame, const std::vector<SortKey>& keys) {
    return sort_order(frame_keys(frame, keys));
}

SortedColumns sort_order_and_keys(const std::vector<ColumnSortKey>& keys) {
    return sorted_columns(keys, true);
}

SortedColumns sort_order_and_keys(const Frame& frame, const std::vector<SortKey>& keys) {
    return sort_order_and_keys(frame_keys(frame, keys));
}

namespace {

// Moves the texts into `out` (already sized) in the given order. The reads jump about, so each
// one is asked for well ahead of its use.
template <class I>
void move_texts(std::vector<std::string>& texts, const Buffer<I>& order,
                std::vector<std::string>& out) {
    constexpr size_t kAhead = 16;
    const size_t n = order.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) __builtin_prefetch(&texts[static_cast<size_t>(order[i + kAhead])], 1);
        out[i] = std::move(texts[static_cast<size_t>(order[i])]);
    }
}

template <class I>
void sort_frame_by(Frame& frame, const std::vector<SortKey>& keys) {
    const size_t n = frame.nrows();
    const std::vector<ColumnSortKey> key_columns = frame_keys(frame, keys);
    const Ordering<I> ordered = ordering<I>(key_columns, n, true);
    const std::span<const I> order(ordered.perm.data(), n);

    // How each column comes to be in sorted order. Everything that needs memory is made first,
    // before any column changes: the frame that will replace this one (sharing the columns
    // sorted in place), new columns for those another frame shares, the tables of the key
    // columns read off their codes, and the work space of the gathers.
    struct Plan {
        Column* in_place = nullptr;  // a column this frame holds alone
        std::optional<size_t> key;   // read off this key's codes, with this table
        ValueTable table;
        bool gather = false;
        std::vector<std::string>* texts = nullptr;  // plain texts moved here
    };
    std::vector<Plan> plans(frame.ncols());
    for (size_t c = 0; c < frame.ncols(); ++c)
        if (!frame.shares(c)) plans[c].in_place = &frame.column(c);
    Frame out = frame;
    size_t widest = 0;
    for (size_t c = 0; c < frame.ncols(); ++c) {
        const Column& column = std::as_const(frame).column(c);
        Plan& plan = plans[c];
        std::optional<size_t> key;
        for (size_t k = 0; k < keys.size() && !key; ++k)
            if (keys[k].name == frame.name(c) && ordered.rebuilds(k, column)) key = k;
        if (key && plan.in_place) {
            plan.key = key;
            plan.table = value_table(column, ordered.codes[*key]);
        } else if (key) {
            out.set(frame.name(c), *ordered.rebuilt(*key, column));
        } else if (plan.in_place && value_bytes(column) > 0) {
            plan.gather = true;
            widest = std::max(widest, value_bytes(column));
        } else if (plan.in_place && column.kind() == Kind::Object && column.objects().all_text()) {
            out.set(frame.name(c), Column(std::vector<std::string>(n)));
            plan.texts = &out.column(c).objects().texts();
        } else {
            out.set(frame.name(c), take(column, order));
        }
    }
    // The gathers' work space: pieces as long as the order, which the pool of large blocks
    // has kept from the sort's own passes, enough of them for the widest values.
    std::vector<std::unique_ptr<std::byte[]>> storage;
    std::vector<std::span<std::byte>> pieces;
    if (widest > 0) {
        const size_t piece = std::max(n * sizeof(I), widest);
        const size_t per_piece = piece / widest;
        for (size_t held = 0; held < n; held += per_piece) {
            storage.emplace_back(new std::byte[piece]);
            pieces.emplace_back(storage.back().get(), piece);
        }
    }

    // Nothing below allocates, fails or stops.
    check_break();
    for (Plan& plan : plans) {
        if (plan.key)
            ordered.rebuild(*plan.key, plan.table, *plan.in_place);
        else if (plan.gather)
            gather_in_place(*plan.in_place, order, pieces);
        else if (plan.texts)
            move_texts(plan.in_place->objects().texts(), ordered.perm, *plan.texts);
    }
    frame = std::move(out);
}

}  // namespace

void sort_frame(Frame& frame, const std::vector<SortKey>& keys) {
    if (keys.empty() || frame.nrows() == 0) return;
    if (frame.nrows() <= std::numeric_limits<uint32_t>::max())
        sort_frame_by<uint32_t>(frame, keys);
    else
        sort_frame_by<uint64_t>(frame, keys);
}

Frame sort_rows(const Frame& frame, const std::vector<SortKey>& keys) {
    return take_rows(frame, sort_order(frame, keys));
}

}  // namespace quobel
