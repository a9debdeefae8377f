#include "data/combine/merge_rows.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <optional>
#include <type_traits>

#include "frame/keys.h"
#include "frame/large_vector.h"
#include "frame/parallel.h"

namespace quobel::data {

namespace {

using keys::kMissingKey;

bool whole_numbers(const Column& column) {
    if (column.kind() == Kind::Float64) return keys::all_whole(column.values<double>());
    if (column.kind() == Kind::Float32) return keys::all_whole(column.values<float>());
    return true;
}

// Calls f(row, key) for rows [begin, end) of a numeric column, keys in the order-preserving
// form the frame's joins use: whole numbers as integers when both sides hold only whole
// numbers, doubles otherwise, missing values as kMissingKey (which sorts last).
template <class F>
void for_each_key(const Column& column, bool whole, size_t begin, size_t end, F&& f) {
    column.visit([&](const auto& data) {
        using T = std::decay_t<decltype(data)>;
        if constexpr (std::is_same_v<T, Bools>) {
            for (size_t i = begin; i < end; ++i)
                f(i, whole ? keys::int_key(data.values[i]) : keys::double_key(data.values[i]));
        } else if constexpr (std::is_same_v<T, ObjectData> || std::is_same_v<T, Datetimes> ||
                             std::is_same_v<T, CategoryData>) {
            // not reached: only numeric columns come here
        } else {
            using V = typename T::value_type;
            for (size_t i = begin; i < end; ++i) {
                const V v = data[i];
                if constexpr (std::is_floating_point_v<V>) {
                    if (std::isnan(v)) {
                        f(i, kMissingKey);
                        continue;
                    }
                }
                f(i, whole ? keys::int_key(static_cast<int64_t>(v))
                           : keys::double_key(static_cast<double>(v)));
            }
        }
    });
}

// The range of one numeric key column's keys (kMissingKey apart), its master rows in chunks on
// several threads.
struct Bounds {
    uint64_t lo = kMissingKey, hi = 0;
    bool missing = false;
    void add(uint64_t k) {
        if (k == kMissingKey) {
            missing = true;
            return;
        }
        lo = std::min(lo, k);
        hi = std::max(hi, k);
    }
    void absorb(const Bounds& other) {
        lo = std::min(lo, other.lo);
        hi = std::max(hi, other.hi);
        missing = missing || other.missing;
    }
};

Bounds key_bounds(const Column& master, const Column& other, bool whole) {
    const size_t chunks = chunk_count(master.size());
    std::vector<Bounds> parts(chunks + 1);
    parallel_chunks(master.size(), chunks, [&](size_t c, size_t begin, size_t end) {
        for_each_key(master, whole, begin, end, [&](size_t, uint64_t k) { parts[c].add(k); });
    });
    for_each_key(other, whole, 0, other.size(), [&](size_t, uint64_t k) { parts[chunks].add(k); });
    Bounds all;
    for (const Bounds& part : parts) all.absorb(part);
    return all;
}

// The rank of every row's key among the distinct keys of both sides in ascending order.
struct Ranks {
    std::vector<int32_t> master, other;
    size_t count = 0;
};

Ranks rank_keys(const Column& master, const Column& other, bool whole, const Bounds& bounds) {
    const size_t n_master = master.size(), n_other = other.size();
    Ranks ranks;
    ranks.master = std::vector<int32_t>(n_master);
    ranks.other.resize(n_other);
    const size_t chunks = chunk_count(n_master);
    const uint64_t lo = bounds.lo, hi = bounds.hi;
    const bool missing = bounds.missing;
    const uint64_t span = lo <= hi ? hi - lo + 1 : 0;

    if (span <= std::max<uint64_t>(4 * (n_master + n_other), uint64_t{1} << 16)) {
        // A narrow range: one slot per possible key, the ranks counted over the slots.
        std::vector<int32_t> slot(span + 1, 0);
        // Threads mark the same slots alike: the stores are atomic, their order immaterial.
        auto mark = [&](size_t, uint64_t k) {
            if (k != kMissingKey)
                std::atomic_ref<int32_t>(slot[k - lo]).store(1, std::memory_order_relaxed);
        };
        parallel_chunks(n_master, chunks, [&](size_t, size_t begin, size_t end) {
            for_each_key(master, whole, begin, end, mark);
        });
        for_each_key(other, whole, 0, n_other, mark);
        int32_t next = 0;
        for (uint64_t s = 0; s < span; ++s)
            if (slot[s]) slot[s] = next++;
        slot[span] = next;  // the missing key
        ranks.count = static_cast<size_t>(next) + (missing ? 1 : 0);
        auto rank_of = [&](uint64_t k) { return k == kMissingKey ? slot[span] : slot[k - lo]; };
        parallel_chunks(n_master, chunk_count(n_master), [&](size_t, size_t begin, size_t end) {
            for_each_key(master, whole, begin, end,
                         [&](size_t i, uint64_t k) { ranks.master[i] = rank_of(k); });
        });
        for_each_key(other, whole, 0, n_other,
                     [&](size_t i, uint64_t k) { ranks.other[i] = rank_of(k); });
        return ranks;
    }

    // Keys far apart: the distinct keys through a hash table, then sorted.
    keys::KeyTable table(std::min<size_t>(n_master + n_other, size_t{1} << 20));
    std::vector<int32_t> master_ids = std::vector<int32_t>(n_master);
    for_each_key(master, whole, 0, n_master, [&](size_t i, uint64_t k) {
        master_ids[i] = static_cast<int32_t>(table.id_of(k));
    });
    for_each_key(other, whole, 0, n_other, [&](size_t i, uint64_t k) {
        ranks.other[i] = static_cast<int32_t>(table.id_of(k));
    });
    std::vector<uint64_t> sorted = table.keys();
    std::sort(sorted.begin(), sorted.end());
    std::vector<int32_t> rank_of_id(sorted.size());
    for (size_t id = 0; id < sorted.size(); ++id)
        rank_of_id[id] = static_cast<int32_t>(
            std::lower_bound(sorted.begin(), sorted.end(), table.keys()[id]) - sorted.begin());
    for (size_t i = 0; i < n_master; ++i) ranks.master[i] = rank_of_id[master_ids[i]];
    for (int32_t& id : ranks.other) id = rank_of_id[id];
    ranks.count = sorted.size();
    return ranks;
}

// The join's layout once the master rows are counted per key and chunk (`next`) and the using
// rows grouped by key (the rows of key s are other_rows[other_offset[s] .. other_offset[s + 1])):
// where each key's rows begin in the result, every master row of a key with using rows taking
// one row per using row. `next` then holds, per chunk and key, where the chunk's first row of
// that key goes, each chunk after the rows of the chunks before it.
struct Layout {
    std::vector<int64_t> master_count;  // master rows per key
    std::vector<int64_t> start;         // keys + 1 entries; the last is the result's length
};

Layout lay_out(std::vector<std::vector<int64_t>>& next, const std::vector<int64_t>& other_offset,
               size_t keys) {
    Layout layout{std::vector<int64_t>(keys, 0), std::vector<int64_t>(keys + 1, 0)};
    for (const auto& counts : next)
        for (size_t s = 0; s < keys; ++s) layout.master_count[s] += counts[s];
    for (size_t s = 0; s < keys; ++s) {
        const int64_t m = layout.master_count[s], u = other_offset[s + 1] - other_offset[s];
        layout.start[s + 1] = layout.start[s] + (m > 0 && u > 0 ? m * u : m + u);
    }
    for (size_t s = 0; s < keys; ++s) {
        const int64_t width = std::max<int64_t>(1, other_offset[s + 1] - other_offset[s]);
        int64_t before = 0;
        for (auto& counts : next) {
            const int64_t rows_here = counts[s];
            counts[s] = layout.start[s] + before * width;
            before += rows_here;
        }
    }
    return layout;
}

JoinRows allocate_rows(const Layout& layout) {
    const auto n = static_cast<size_t>(layout.start.back());
    JoinRows rows;
    rows.left = large_buffer<int64_t>(n);
    rows.right = large_buffer<int64_t>(n);
    return rows;
}

// Master row i, of key s, in its places (`at` the chunk's next positions): one row per using
// row of the key, or one row without a match.
inline void place_master_row(JoinRows& rows, std::vector<int64_t>& at, size_t s, size_t i,
                             const std::vector<int64_t>& other_offset,
                             const std::vector<int64_t>& other_rows) {
    const int64_t from = other_offset[s], to = other_offset[s + 1];
    if (from == to) {
        const auto p = static_cast<size_t>(at[s]++);
        rows.left[p] = static_cast<int64_t>(i);
        rows.right[p] = -1;
        return;
    }
    for (int64_t j = from; j < to; ++j) {
        const auto p = static_cast<size_t>(at[s]++);
        rows.left[p] = static_cast<int64_t>(i);
        rows.right[p] = other_rows[static_cast<size_t>(j)];
    }
}

// The rows of the keys only the using side holds.
void place_using_only(JoinRows& rows, const Layout& layout,
                      const std::vector<int64_t>& other_offset,
                      const std::vector<int64_t>& other_rows) {
    for (size_t s = 0; s < layout.master_count.size(); ++s) {
        if (layout.master_count[s] > 0) continue;
        for (int64_t j = other_offset[s]; j < other_offset[s + 1]; ++j) {
            const auto p = static_cast<size_t>(layout.start[s] + (j - other_offset[s]));
            rows.left[p] = -1;
            rows.right[p] = other_rows[static_cast<size_t>(j)];
        }
    }
}

// The join's rows from the ranks: a counting layout, so every row is written once into its
// place in key order. Master rows are laid out in chunks on several threads, each chunk
// starting, within every key, after the rows of the chunks before it.
JoinRows rows_by_rank(const Ranks& ranks) {
    const size_t count = ranks.count;
    const size_t n_master = ranks.master.size();
    const size_t chunks = chunk_count(n_master);
    std::vector<std::vector<int64_t>> next(chunks);
    parallel_chunks(n_master, chunks, [&](size_t c, size_t begin, size_t end) {
        next[c].assign(count, 0);
        for (size_t i = begin; i < end; ++i) ++next[c][static_cast<size_t>(ranks.master[i])];
    });

    std::vector<int64_t> other_offset(count + 1, 0);
    for (int32_t r : ranks.other) ++other_offset[static_cast<size_t>(r) + 1];
    for (size_t r = 0; r < count; ++r) other_offset[r + 1] += other_offset[r];
    std::vector<int64_t> other_rows(ranks.other.size());
    {
        std::vector<int64_t> fill(other_offset.begin(), other_offset.end() - 1);
        for (size_t j = 0; j < ranks.other.size(); ++j)
            other_rows[static_cast<size_t>(fill[static_cast<size_t>(ranks.other[j])]++)] =
                static_cast<int64_t>(j);
    }

    const Layout layout = lay_out(next, other_offset, count);
    JoinRows rows = allocate_rows(layout);
    parallel_chunks(n_master, chunks, [&](size_t c, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            place_master_row(rows, next[c], static_cast<size_t>(ranks.master[i]), i, other_offset,
                             other_rows);
    });
    place_using_only(rows, layout, other_offset, other_rows);
    return rows;
}

// The row holding each slot's key on one side (-1 for none), when no key repeats on that
// side; nothing when one does. Rows write their slots on several threads, then read them back:
// a slot two rows share keeps only one of them, so the other finds it taken.
template <class SlotOf>
std::optional<std::vector<int32_t>> row_of_slot(const Column& column, bool whole, size_t slots,
                                                const SlotOf& slot_of) {
    std::vector<int32_t> row_of = large_vector<int32_t>(slots, -1);
    const size_t n = column.size();
    const size_t chunks = chunk_count(n, kJumpingChunks);
    parallel_chunks(n, chunks, [&](size_t, size_t begin, size_t end) {
        for_each_key(column, whole, begin, end, [&](size_t i, uint64_t k) {
            std::atomic_ref<int32_t>(row_of[slot_of(k)])
                .store(static_cast<int32_t>(i), std::memory_order_relaxed);
        });
    });
    std::vector<uint8_t> repeated(chunks, 0);
    parallel_chunks(n, chunks, [&](size_t c, size_t begin, size_t end) {
        for_each_key(column, whole, begin, end, [&](size_t i, uint64_t k) {
            if (row_of[slot_of(k)] != static_cast<int32_t>(i)) repeated[c] = 1;
        });
    });
    if (std::find(repeated.begin(), repeated.end(), 1) != repeated.end()) return std::nullopt;
    return row_of;
}

// The join's rows when no key repeats on either side (every 1:1 merge) over a narrow range:
// each side's row per slot, then the slots held by either side laid out in key order, all on
// several threads. Nothing when a key repeats.
template <class SlotOf>
std::optional<JoinRows> rows_by_unique_slot(const Column& master, const Column& other, bool whole,
                                            size_t slots, const SlotOf& slot_of) {
    std::optional<std::vector<int32_t>> master_row = row_of_slot(master, whole, slots, slot_of);
    if (!master_row) return std::nullopt;
    std::optional<std::vector<int32_t>> other_row = row_of_slot(other, whole, slots, slot_of);
    if (!other_row) return std::nullopt;
    const std::vector<int32_t>& m = *master_row;
    const std::vector<int32_t>& u = *other_row;
    const size_t chunks = chunk_count(slots);
    std::vector<int64_t> start(chunks + 1, 0);
    parallel_chunks(slots, chunks, [&](size_t c, size_t begin, size_t end) {
        int64_t held = 0;
        for (size_t s = begin; s < end; ++s) held += (m[s] >= 0) | (u[s] >= 0);
        start[c + 1] = held;
    });
    for (size_t c = 0; c < chunks; ++c) start[c + 1] += start[c];
    JoinRows rows;
    rows.left = large_buffer<int64_t>(static_cast<size_t>(start[chunks]));
    rows.right = large_buffer<int64_t>(static_cast<size_t>(start[chunks]));
    parallel_chunks(slots, chunks, [&](size_t c, size_t begin, size_t end) {
        auto at = static_cast<size_t>(start[c]);
        for (size_t s = begin; s < end; ++s) {
            if (m[s] < 0 && u[s] < 0) continue;
            rows.left[at] = m[s];
            rows.right[at] = u[s];
            ++at;
        }
    });
    return rows;
}

// The join's rows over a narrow key range, with no ranks at all: every possible key value is a
// slot (the missing key the one after the largest), the master rows are counted per slot chunk
// by chunk on several threads, and each master row is then written once into its place in key
// order. Where no key has more than one using row (every m:1 and 1:1 merge) the master rows
// write their own positions only, and the using side of each key's stretch of rows is filled
// in one run afterwards. Nothing when the slots would outnumber the rows (the ranked path
// then takes the keys).
std::optional<JoinRows> rows_by_slot(const Column& master, const Column& other, bool whole,
                                     const Bounds& bounds) {
    const size_t n_master = master.size(), n_other = other.size();
    const uint64_t span = bounds.lo <= bounds.hi ? bounds.hi - bounds.lo + 1 : 0;
    if (span >= n_master + n_other + (uint64_t{1} << 16)) return std::nullopt;
    const size_t slots = static_cast<size_t>(span) + 1;
    const uint64_t lo = bounds.lo;
    auto slot_of = [span, lo](uint64_t k) {
        return static_cast<size_t>(k == kMissingKey ? span : k - lo);
    };
    // As many keys as master rows: counts per chunk would not pay, and most such joins have no
    // key twice on either side.
    if (slots > n_master / 2)
        if (std::optional<JoinRows> rows =
                rows_by_unique_slot(master, other, whole, slots, slot_of))
            return rows;
    // Each chunk keeps a count for every slot: no more chunks than keeps that within a count
    // per master row.
    const size_t chunks = std::max<size_t>(1, std::min(chunk_count(n_master), n_master / slots));
    std::vector<std::vector<int64_t>> next(chunks);
    parallel_chunks(n_master, chunks, [&](size_t c, size_t begin, size_t end) {
        std::vector<int64_t>& count = next[c];
        count.assign(slots, 0);
        for_each_key(master, whole, begin, end, [&](size_t, uint64_t k) { ++count[slot_of(k)]; });
    });

    std::vector<int64_t> other_offset(slots + 1, 0);
    for_each_key(other, whole, 0, n_other,
                 [&](size_t, uint64_t k) { ++other_offset[slot_of(k) + 1]; });
    int64_t widest = 0;
    for (size_t s = 0; s < slots; ++s) {
        widest = std::max(widest, other_offset[s + 1]);
        other_offset[s + 1] += other_offset[s];
    }
    std::vector<int64_t> other_rows(n_other);
    {
        std::vector<int64_t> fill(other_offset.begin(), other_offset.end() - 1);
        for_each_key(other, whole, 0, n_other, [&](size_t j, uint64_t k) {
            other_rows[static_cast<size_t>(fill[slot_of(k)]++)] = static_cast<int64_t>(j);
        });
    }

    const Layout layout = lay_out(next, other_offset, slots);
    const std::vector<int64_t>& master_count = layout.master_count;
    const std::vector<int64_t>& start = layout.start;
    const auto n = static_cast<size_t>(start[slots]);
    JoinRows rows = allocate_rows(layout);
    if (widest <= 1) {
        parallel_chunks(n_master, chunks, [&](size_t c, size_t begin, size_t end) {
            std::vector<int64_t>& at = next[c];
            for_each_key(master, whole, begin, end, [&](size_t i, uint64_t k) {
                rows.left[static_cast<size_t>(at[slot_of(k)]++)] = static_cast<int64_t>(i);
            });
        });
        parallel_chunks(slots, chunk_count(n), [&](size_t, size_t first, size_t last) {
            for (size_t s = first; s < last; ++s) {
                const bool held = other_offset[s + 1] > other_offset[s];
                const int64_t j = held ? other_rows[static_cast<size_t>(other_offset[s])] : -1;
                if (held && master_count[s] == 0) rows.left[static_cast<size_t>(start[s])] = -1;
                std::fill(rows.right.begin() + start[s], rows.right.begin() + start[s + 1], j);
            }
        });
        return rows;
    }
    parallel_chunks(n_master, chunks, [&](size_t c, size_t begin, size_t end) {
        for_each_key(master, whole, begin, end, [&](size_t i, uint64_t k) {
            place_master_row(rows, next[c], slot_of(k), i, other_offset, other_rows);
        });
    });
    place_using_only(rows, layout, other_offset, other_rows);
    return rows;
}

}  // namespace

JoinRows merge_rows(const std::vector<const Column*>& master_keys,
                    const std::vector<const Column*>& using_keys) {
    if (master_keys.size() == 1 && using_keys.size() == 1 && master_keys[0]->is_numeric() &&
        using_keys[0]->is_numeric() &&
        master_keys[0]->size() + using_keys[0]->size() < (size_t{1} << 31)) {
        const Column& master = *master_keys[0];
        const Column& other = *using_keys[0];
        const bool whole = whole_numbers(master) && whole_numbers(other);
        const Bounds bounds = key_bounds(master, other, whole);
        if (std::optional<JoinRows> rows = rows_by_slot(master, other, whole, bounds))
            return std::move(*rows);
        return rows_by_rank(rank_keys(master, other, whole, bounds));
    }
    return join_rows(master_keys, using_keys, JoinKind::Outer, JoinOrder::Keys);
}

}  // namespace quobel::data
