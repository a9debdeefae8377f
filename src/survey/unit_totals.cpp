/*
 * Sums design weights per sampling unit into sparse lists, first by table cell and then, from
 * those lists, by group of cells. A counting sort puts each unit's rows side by side; UnitAdder
 * accumulates one unit at a time in dense scratch arrays and appends its entries to the output.
 * Units must be added in unit order, because a unit's number is its position in begin.
 */
#include "survey/unit_totals.h"

#include <algorithm>

namespace quobel::survey {

namespace {

// Counting sort of items 0 .. n - 1 by their key below `keys`: the positions where each key's
// items start (then the end), and the items key by key, in their own order within a key.
template <class KeyOf>
std::pair<std::vector<size_t>, std::vector<int32_t>> grouped(size_t n, size_t keys, KeyOf key_of) {
    // Counts go one slot to the right, so the running sum turns them into starts: keys 1, 0, -1, 1
    // with two keys give begin {0, 1, 3} and items {1, 0, 3}. A negative key leaves its item out.
    std::vector<size_t> begin(keys + 1, 0);
    for (size_t i = 0; i < n; ++i)
        if (const int64_t k = key_of(i); k >= 0) ++begin[size_t(k) + 1];
    for (size_t k = 0; k < keys; ++k) begin[k + 1] += begin[k];
    std::vector<int32_t> items(begin[keys]);
    std::vector<size_t> at(begin.begin(), begin.end() - 1);
    for (size_t i = 0; i < n; ++i)
        if (const int64_t k = key_of(i); k >= 0) items[at[size_t(k)]++] = int32_t(i);
    return {std::move(begin), std::move(items)};
}

// Adds the entries of one unit into `out`: `visit(add)` calls add(index, value) for each, and
// the unit's indices come out ascending, each once.
class UnitAdder {
  public:
    explicit UnitAdder(size_t indices) : sum_(indices, 0.0), seen_(indices, 0) {}

    template <class Visit>
    void add_unit(UnitTotals& out, Visit visit) {
        visit([&](int32_t index, double value) {
            // The flag, not a nonzero sum, marks an index as met, so an index whose values sum to
            // zero still gets its one entry.
            if (!seen_[size_t(index)]) {
                seen_[size_t(index)] = 1;
                touched_.push_back(index);
            }
            sum_[size_t(index)] += value;
        });
        std::sort(touched_.begin(), touched_.end());
        for (int32_t index : touched_) {
            out.index.push_back(index);
            out.total.push_back(sum_[size_t(index)]);
            // Clearing just the touched slots readies the scratch for the next unit at a cost that
            // follows the unit's entries, not the number of indices.
            sum_[size_t(index)] = 0.0;
            seen_[size_t(index)] = 0;
        }
        touched_.clear();
        // Pushed even for a unit with no entries, which then has an empty range.
        out.begin.push_back(out.index.size());
    }

  private:
    std::vector<double> sum_;
    std::vector<uint8_t> seen_;
    std::vector<int32_t> touched_;
};

}  // namespace

std::vector<double> UnitTotals::sums(size_t count) const {
    std::vector<double> out(count, 0.0);
    for (size_t e = 0; e < index.size(); ++e) out[size_t(index[e])] += total[e];
    return out;
}

UnitTotals cell_totals(const DesignFrame& frame, const std::vector<int32_t>& cell_of,
                       size_t cells) {
    const auto [row_begin, rows] = grouped(frame.size(), frame.units(), [&](size_t i) {
        return cell_of[i] < 0 ? int64_t{-1} : int64_t{frame.unit[i]};
    });
    UnitTotals out;
    out.begin.reserve(frame.units() + 1);
    out.begin.push_back(0);
    UnitAdder adder(cells);
    for (size_t u = 0; u < frame.units(); ++u)
        adder.add_unit(out, [&](auto add) {
            for (size_t r = row_begin[u]; r < row_begin[u + 1]; ++r) {
                const auto i = size_t(rows[r]);
                add(cell_of[i], frame.w[i]);
            }
        });
    return out;
}

UnitTotals grouped_totals(const UnitTotals& cells, const std::vector<int32_t>& group_of,
                          size_t groups) {
    UnitTotals out;
    out.begin.reserve(cells.begin.size());
    out.begin.push_back(0);
    UnitAdder adder(groups);
    // A unit holding 2 in cell 0, 3 in cell 1 and 1 in cell 3, with group_of {0, 0, 1, 1}, gets 5
    // for group 0 and 1 for group 1.
    for (size_t u = 0; u < cells.units(); ++u)
        adder.add_unit(out, [&](auto add) {
            for (size_t e = cells.begin[u]; e < cells.begin[u + 1]; ++e)
                add(group_of[size_t(cells.index[e])], cells.total[e]);
        });
    return out;
}

UnitsByStratum units_by_stratum(const DesignFrame& frame) {
    // Not const, since moving from const bindings would copy the vectors.
    auto [begin, units] = grouped(frame.units(), size_t(frame.strata),
                                  [&](size_t u) { return int64_t{frame.unit_stratum[u]}; });
    return {std::move(begin), std::move(units)};
}

}  // namespace quobel::survey
