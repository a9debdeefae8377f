#include "frame/join.h"

#include <cmath>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include "frame/concat.h"
#include "frame/factorize.h"
#include "frame/group.h"
#include "frame/keys.h"
#include "frame/large_vector.h"

namespace quobel {

namespace {

// Codes of both sides' keys in one key space.
struct SharedCodes {
    std::vector<int64_t> left, right;
    size_t count = 0;
};

SharedCodes shared_codes(const std::vector<const Column*>& left_keys,
                         const std::vector<const Column*>& right_keys, GroupOrder order) {
    if (left_keys.empty() || left_keys.size() != right_keys.size())
        throw std::invalid_argument("a join needs the same number of key columns on each side");
    // Each key column of both sides is put end to end, so that both sides share codes and
    // values of different kinds compare as the promotion rules make them.
    std::vector<Column> joined;
    joined.reserve(left_keys.size());
    for (size_t k = 0; k < left_keys.size(); ++k)
        joined.push_back(concat_columns(std::vector<const Column*>{left_keys[k], right_keys[k]}));
    std::vector<const Column*> keys;
    for (const auto& c : joined) keys.push_back(&c);
    const size_t n_left = left_keys[0]->size();
    for (const Column* c : left_keys)
        if (c->size() != n_left) throw std::invalid_argument("key columns differ in length");
    Codes codes = factorize(keys, order);
    joined.clear();
    SharedCodes out;
    out.left.assign(codes.codes.begin(), codes.codes.begin() + static_cast<std::ptrdiff_t>(n_left));
    out.right.assign(codes.codes.begin() + static_cast<std::ptrdiff_t>(n_left), codes.codes.end());
    out.count = static_cast<size_t>(codes.count);
    return out;
}

// The rows of one side bucketed by code, in row order within each code.
struct Buckets {
    std::vector<int64_t> offsets;  // count + 1
    std::vector<int64_t> rows;
    int64_t size(int64_t code) const { return offsets[code + 1] - offsets[code]; }
};

Buckets bucket(const std::vector<int64_t>& codes, size_t count) {
    Buckets b;
    b.offsets.assign(count + 1, 0);
    for (int64_t c : codes) ++b.offsets[static_cast<size_t>(c) + 1];
    for (size_t c = 0; c < count; ++c) b.offsets[c + 1] += b.offsets[c];
    std::vector<int64_t> next(b.offsets.begin(), b.offsets.end() - 1);
    b.rows.resize(codes.size());
    for (size_t i = 0; i < codes.size(); ++i)
        b.rows[static_cast<size_t>(next[static_cast<size_t>(codes[i])]++)] =
            static_cast<int64_t>(i);
    return b;
}

// Walks the driving side in order: each row with its partners on the other side in their
// order, or alone when it has none. Rows of the other side that no driving row matched are
// returned in unmatched_other.
struct Walk {
    Buffer<int64_t> driving, other;  // other is -1 for a driving row without partner
    std::vector<int64_t> unmatched_other;
};

Walk walk(const std::vector<int64_t>& driving_codes, const std::vector<int64_t>& other_codes,
          size_t count, bool keep_lonely) {
    const Buckets partners = bucket(other_codes, count);
    Walk w;
    size_t pairs = 0;
    for (int64_t c : driving_codes) pairs += static_cast<size_t>(partners.size(c));
    w.driving.reserve(pairs);
    w.other.reserve(pairs);
    std::vector<uint8_t> matched(count, 0);
    for (size_t i = 0; i < driving_codes.size(); ++i) {
        const int64_t c = driving_codes[i];
        const int64_t from = partners.offsets[c], to = partners.offsets[c + 1];
        if (from == to) {
            if (keep_lonely) {
                w.driving.push_back(static_cast<int64_t>(i));
                w.other.push_back(-1);
            }
            continue;
        }
        matched[static_cast<size_t>(c)] = 1;
        for (int64_t j = from; j < to; ++j) {
            w.driving.push_back(static_cast<int64_t>(i));
            w.other.push_back(partners.rows[static_cast<size_t>(j)]);
        }
    }
    for (size_t j = 0; j < other_codes.size(); ++j)
        if (!matched[static_cast<size_t>(other_codes[j])])
            w.unmatched_other.push_back(static_cast<int64_t>(j));
    return w;
}

// ----- one numeric key on each side: keys read in place, an index on one side only

using namespace keys;

bool plain_number(const Column& c) {
    return is_numeric_kind(c.kind());
}

bool whole_numbers(const Column& c) {
    if (c.kind() == Kind::Float64) return all_whole(c.values<double>());
    if (c.kind() == Kind::Float32) return all_whole(c.values<float>());
    return true;
}

// The keys of a numeric column in the space both sides share: whole numbers as integers when
// both sides hold only whole numbers, otherwise as doubles (as the promotion to float64 does).
std::vector<uint64_t> number_keys(const Column& column, bool whole) {
    std::vector<uint64_t> out = large_vector<uint64_t>(column.size());
    column.visit([&](const auto& d) {
        using T = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<T, Bools>) {
            for (size_t i = 0; i < out.size(); ++i)
                out[i] = whole ? int_key(d.values[i]) : double_key(d.values[i]);
        } else if constexpr (std::is_same_v<T, ObjectData> || std::is_same_v<T, Datetimes> ||
                             std::is_same_v<T, CategoryData>) {
            // not reached: only numeric columns come here
        } else {
            for (size_t i = 0; i < out.size(); ++i) {
                const auto v = d[i];
                if constexpr (std::is_floating_point_v<std::decay_t<decltype(v)>>) {
                    if (std::isnan(v))
                        out[i] = kMissingKey;
                    else
                        out[i] = whole ? int_key(static_cast<int64_t>(v))
                                       : double_key(static_cast<double>(v));
                } else {
                    out[i] = whole ? int_key(static_cast<int64_t>(v))
                                   : double_key(static_cast<double>(v));
                }
            }
        }
    });
    return out;
}

// Walks the driving side, finding each row's partners through find(key), which gives a
// bucket (-1 for none): partners.rows[offsets[b]] .. rows[offsets[b + 1] - 1]. bucket_of(j)
// is the bucket of other row j, for the rows that no driving row matched.
template <class DriveKey, class Find, class BucketOf>
Walk walk_buckets(size_t n_drive, DriveKey drive_key, Find find, const Buckets& partners,
                  size_t n_other, BucketOf bucket_of, bool keep_lonely) {
    const size_t count = partners.offsets.size() - 1;
    std::vector<uint8_t> matched(count, 0);
    Walk w;
    w.driving = large_reserved<int64_t, Buffer<int64_t>>(n_drive);
    w.other = large_reserved<int64_t, Buffer<int64_t>>(n_drive);
    for (size_t i = 0; i < n_drive; ++i) {
        const int64_t b = find(drive_key(i));
        const int64_t from = b < 0 ? 0 : partners.offsets[b];
        const int64_t to = b < 0 ? 0 : partners.offsets[b + 1];
        if (from == to) {
            if (keep_lonely) {
                w.driving.push_back(static_cast<int64_t>(i));
                w.other.push_back(-1);
            }
            continue;
        }
        matched[static_cast<size_t>(b)] = 1;
        for (int64_t j = from; j < to; ++j) {
            w.driving.push_back(static_cast<int64_t>(i));
            w.other.push_back(partners.rows[static_cast<size_t>(j)]);
        }
    }
    for (size_t j = 0; j < n_other; ++j)
        if (!matched[static_cast<size_t>(bucket_of(j))])
            w.unmatched_other.push_back(static_cast<int64_t>(j));
    return w;
}

// Indexes the other side's keys, then walks the driving side probing the index.
template <class DriveKey, class OtherKey>
Walk probe_walk(size_t n_drive, DriveKey drive_key, size_t n_other, OtherKey other_key,
                bool keep_lonely) {
    uint64_t lo = kMissingKey, hi = 0;
    for (size_t j = 0; j < n_other; ++j) {
        const uint64_t k = other_key(j);
        if (k == kMissingKey) continue;
        lo = std::min(lo, k);
        hi = std::max(hi, k);
    }
    const uint64_t span = lo <= hi ? hi - lo : 0;
    if (lo > hi || span > std::max<uint64_t>(2 * n_other, 1024)) {
        // Keys far apart: a hash index of codes.
        KeyTable table(n_other);
        std::vector<int64_t> codes = large_vector<int64_t>(n_other);
        for (size_t j = 0; j < n_other; ++j) codes[j] = table.id_of(other_key(j));
        const Buckets partners = bucket(codes, table.keys().size());
        return walk_buckets(
            n_drive, drive_key, [&](uint64_t k) { return table.find(k); }, partners, n_other,
            [&](size_t j) { return codes[j]; }, keep_lonely);
    }
    // A narrow range: the buckets are the possible keys themselves, plus one for missing.
    const size_t missing_slot = static_cast<size_t>(span) + 1;
    const size_t slots = missing_slot + 1;
    auto slot_of = [&](uint64_t k) -> size_t {
        return k == kMissingKey ? missing_slot : static_cast<size_t>(k - lo);
    };
    auto find = [&](uint64_t k) -> int64_t {
        if (k == kMissingKey) return static_cast<int64_t>(missing_slot);
        return (k < lo || k > hi) ? -1 : static_cast<int64_t>(k - lo);
    };
    Buckets partners;
    partners.offsets = large_vector<int64_t>(slots + 1, 0);
    for (size_t j = 0; j < n_other; ++j) ++partners.offsets[slot_of(other_key(j)) + 1];
    int64_t most = 0;
    for (size_t s = 0; s < slots; ++s) {
        most = std::max(most, partners.offsets[s + 1]);
        partners.offsets[s + 1] += partners.offsets[s];
    }
    if (most <= 1) {
        // Unique keys on the other side (the common many-to-one case): one partner per slot,
        // and a left walk gives exactly one result row per driving row.
        std::vector<int64_t> partner = large_vector<int64_t>(slots, -1);
        for (size_t j = 0; j < n_other; ++j)
            partner[slot_of(other_key(j))] = static_cast<int64_t>(j);
        std::vector<uint8_t> matched(slots, 0);
        Walk w;
        w.driving = large_reserved<int64_t, Buffer<int64_t>>(n_drive);
        w.other = large_reserved<int64_t, Buffer<int64_t>>(n_drive);
        for (size_t i = 0; i < n_drive; ++i) {
            const int64_t s = find(drive_key(i));
            const int64_t p = s < 0 ? -1 : partner[static_cast<size_t>(s)];
            if (p >= 0) matched[static_cast<size_t>(s)] = 1;
            if (p >= 0 || keep_lonely) {
                w.driving.push_back(static_cast<int64_t>(i));
                w.other.push_back(p);
            }
        }
        for (size_t j = 0; j < n_other; ++j)
            if (!matched[slot_of(other_key(j))])
                w.unmatched_other.push_back(static_cast<int64_t>(j));
        return w;
    }
    partners.rows = large_vector<int64_t>(n_other);
    {
        std::vector<int64_t> next(partners.offsets.begin(), partners.offsets.end() - 1);
        for (size_t j = 0; j < n_other; ++j)
            partners.rows[static_cast<size_t>(next[slot_of(other_key(j))]++)] =
                static_cast<int64_t>(j);
    }
    return walk_buckets(
        n_drive, drive_key, find, partners, n_other,
        [&](size_t j) { return static_cast<int64_t>(slot_of(other_key(j))); }, keep_lonely);
}

// The walk of the numeric fast path, or nothing when the keys need the general path.
std::optional<Walk> numeric_walk(const std::vector<const Column*>& driving,
                                 const std::vector<const Column*>& other, bool keep_lonely) {
    if (driving.size() != 1 || other.size() != 1) return std::nullopt;
    const Column& a = *driving[0];
    const Column& b = *other[0];
    if (!plain_number(a) || !plain_number(b)) return std::nullopt;
    if (a.kind() == Kind::Int64 && b.kind() == Kind::Int64) {
        const int64_t* x = a.values<int64_t>().data();
        const int64_t* y = b.values<int64_t>().data();
        return probe_walk(
            a.size(), [x](size_t i) { return int_key(x[i]); }, b.size(),
            [y](size_t j) { return int_key(y[j]); }, keep_lonely);
    }
    const bool whole = whole_numbers(a) && whole_numbers(b);
    const std::vector<uint64_t> x = number_keys(a, whole), y = number_keys(b, whole);
    return probe_walk(
        x.size(), [&x](size_t i) { return x[i]; }, y.size(), [&y](size_t j) { return y[j]; },
        keep_lonely);
}

// The walk driven by one side: the numeric fast path when it applies, shared codes otherwise.
Walk drive(const std::vector<const Column*>& driving, const std::vector<const Column*>& other,
           bool keep_lonely) {
    if (driving.empty() || driving.size() != other.size())
        throw std::invalid_argument("a join needs the same number of key columns on each side");
    if (auto w = numeric_walk(driving, other, keep_lonely)) return std::move(*w);
    const SharedCodes codes = shared_codes(driving, other, GroupOrder::FirstAppearance);
    return walk(codes.left, codes.right, codes.count, keep_lonely);
}

}  // namespace

JoinMatch hash_join(const std::vector<const Column*>& left_keys,
                    const std::vector<const Column*>& right_keys) {
    Walk w = drive(left_keys, right_keys, true);
    JoinMatch m;
    m.left.reserve(w.driving.size());
    m.right.reserve(w.driving.size());
    for (size_t i = 0; i < w.driving.size(); ++i) {
        if (w.other[i] < 0) {
            m.left_only.push_back(w.driving[i]);
        } else {
            m.left.push_back(w.driving[i]);
            m.right.push_back(w.other[i]);
        }
    }
    m.right_only = std::move(w.unmatched_other);
    return m;
}

JoinMatch hash_join(const Frame& left, const Frame& right, const std::vector<std::string>& left_on,
                    const std::vector<std::string>& right_on) {
    return hash_join(key_columns(left, left_on), key_columns(right, right_on));
}

JoinRows join_rows(const std::vector<const Column*>& left_keys,
                   const std::vector<const Column*>& right_keys, JoinKind kind, JoinOrder order) {
    const bool keep_left = kind == JoinKind::Left || kind == JoinKind::Outer;
    const bool keep_right = kind == JoinKind::Right || kind == JoinKind::Outer;
    JoinRows rows;
    if (order == JoinOrder::Right) {
        Walk w = drive(right_keys, left_keys, keep_right);
        rows.right = std::move(w.driving);
        rows.left = std::move(w.other);
        if (keep_left)
            for (int64_t l : w.unmatched_other) {
                rows.left.push_back(l);
                rows.right.push_back(-1);
            }
        return rows;
    }
    if (order == JoinOrder::Left) {
        Walk w = drive(left_keys, right_keys, keep_left);
        rows.left = std::move(w.driving);
        rows.right = std::move(w.other);
        if (keep_right)
            for (int64_t r : w.unmatched_other) {
                rows.left.push_back(-1);
                rows.right.push_back(r);
            }
        return rows;
    }
    // Key order: codes that follow the key order, then a stable counting sort by code of the
    // rows in left order, which keeps, within a key, left order with partners in right order.
    const SharedCodes codes = shared_codes(left_keys, right_keys, GroupOrder::Sorted);
    Walk w = walk(codes.left, codes.right, codes.count, keep_left);
    rows.left = std::move(w.driving);
    rows.right = std::move(w.other);
    if (keep_right)
        for (int64_t r : w.unmatched_other) {
            rows.left.push_back(-1);
            rows.right.push_back(r);
        }
    const size_t n = rows.left.size();
    std::vector<int64_t> code = large_vector<int64_t>(n);
    for (size_t i = 0; i < n; ++i)
        code[i] = rows.left[i] >= 0 ? codes.left[static_cast<size_t>(rows.left[i])]
                                    : codes.right[static_cast<size_t>(rows.right[i])];
    const Buckets by_key = bucket(code, codes.count);
    JoinRows sorted;
    sorted.left = large_buffer<int64_t>(n);
    sorted.right = large_buffer<int64_t>(n);
    for (size_t i = 0; i < n; ++i) {
        const auto from = static_cast<size_t>(by_key.rows[i]);
        sorted.left[i] = rows.left[from];
        sorted.right[i] = rows.right[from];
    }
    return sorted;
}

JoinRows join_rows(const Frame& left, const Frame& right, const std::vector<std::string>& left_on,
                   const std::vector<std::string>& right_on, JoinKind kind, JoinOrder order) {
    return join_rows(key_columns(left, left_on), key_columns(right, right_on), kind, order);
}

}  // namespace quobel
