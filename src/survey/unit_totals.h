#pragma once
// Weighted totals per sampling unit, kept sparse: a unit holds an entry only for the cells (or
// levels) its rows fall in. A survey table's linearised values are combinations of these
// totals, so the variances of its estimates come from them without a matrix of units by cells.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "survey/linearised.h"

namespace quobel::survey {

// One list of (index, total) per unit, indices ascending within a unit.
struct UnitTotals {
    std::vector<size_t> begin;  // per unit: where its entries start; then the end
    std::vector<int32_t> index;
    std::vector<double> total;

    size_t units() const { return begin.empty() ? 0 : begin.size() - 1; }
    size_t size() const { return index.size(); }
    // The sum of each index's totals over the units, in unit order.
    std::vector<double> sums(size_t count) const;
};

// The totals of the weights of each design row's cell: `cell_of` holds one cell number per
// design row, below `cells` (-1 for a row that enters no cell). Each unit's rows are added in
// frame order.
UnitTotals cell_totals(const DesignFrame& frame, const std::vector<int32_t>& cell_of, size_t cells);

// The totals of groups of cells: `group_of` gives each cell's group, 0 .. groups - 1 (a row
// level, a column level, or 0 for the whole table). Each unit's cells are added in ascending
// cell order.
UnitTotals grouped_totals(const UnitTotals& cells, const std::vector<int32_t>& group_of,
                          size_t groups);

// The units of each stratum: the unit numbers stratum by stratum, ascending within each.
struct UnitsByStratum {
    std::vector<size_t> begin;  // per stratum: where its units start; then the end
    std::vector<int32_t> units;
};
UnitsByStratum units_by_stratum(const DesignFrame& frame);

}  // namespace quobel::survey
