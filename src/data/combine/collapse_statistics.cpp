/*
 * Computes one value per group from a column, for groups given as ids, as key values read as
 * slots, or as a single group. with_group_of picks a functor from row to group index once, and
 * with_numbers hands over the values in their stored type, so the row loops make no kind checks.
 * Floating-point totals go through chunked_sums, which may split the rows over threads; max, min,
 * first and last choose a row per group and gather it. key_slots builds groups from a key column,
 * which must outlive them because they keep its address; the functions after it turn slots into
 * counts, rows and key values.
 */
#include "data/combine/collapse_statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <type_traits>

#include "frame/gather.h"
#include "frame/parallel.h"
#include "session/data_tables.h"

namespace quobel::data {

namespace {

// The group of a row: read from the ids, the slot of a whole-number key, or 0 for every row.
struct ById {
    const int64_t* ids;
    size_t operator()(size_t row) const { return static_cast<size_t>(ids[row]); }
};
template <class K>
struct ByIntegerKey {
    const K* keys;
    int64_t min;
    size_t operator()(size_t row) const {
        // The subtraction is done in int64, so a narrow key cannot overflow: an int8 key of 100
        // with a minimum of -100 gives slot 200, which int8 could not hold.
        return static_cast<size_t>(static_cast<int64_t>(keys[row]) - min);
    }
};
struct ByFloatKey {
    const double* keys;
    double min;
    size_t missing_slot;
    size_t operator()(size_t row) const {
        const double v = keys[row];
        // NaN has to be caught before the cast, since converting it to an integer is undefined.
        // Keys 3, 5 and NaN with min 3 and four slots give slots 0, 2 and 3.
        return std::isnan(v) ? missing_slot : static_cast<size_t>(v - min);
    }
};
struct OneGroup {
    size_t operator()(size_t) const { return 0; }
};

// Calls job once with the functor that fits the groups, so job is compiled separately for each
// form and the choice stays outside the row loop. All those instances must return the same type.
// Ids take precedence when a key is set as well.
template <class Job>
decltype(auto) with_group_of(const StatisticGroups& groups, Job job) {
    if (groups.ids) return job(ById{groups.ids->data()});
    if (groups.key) {
        const Column::Storage& storage = groups.key->storage();
        // The last slot is passed as the missing slot even when the key has no missing values. It
        // then belongs to the largest key, and the NaN branch that would use it is never taken.
        if (const auto* d = std::get_if<std::vector<double>>(&storage))
            return job(
                ByFloatKey{d->data(), static_cast<double>(groups.key_min), groups.count - 1});
        if (const auto* d = std::get_if<std::vector<int8_t>>(&storage))
            return job(ByIntegerKey<int8_t>{d->data(), groups.key_min});
        if (const auto* d = std::get_if<std::vector<int16_t>>(&storage))
            return job(ByIntegerKey<int16_t>{d->data(), groups.key_min});
        if (const auto* d = std::get_if<std::vector<int32_t>>(&storage))
            return job(ByIntegerKey<int32_t>{d->data(), groups.key_min});
        // int64 is the one kind left of those key_slots accepts, so a key of another kind must not
        // be put into the groups by hand.
        return job(ByIntegerKey<int64_t>{groups.key->values<int64_t>().data(), groups.key_min});
    }
    return job(OneGroup{});
}

// Row chunks for the statistics that add up: several when there are many rows for each
// group, so that every chunk's own totals stay small beside its rows. Where the chunks part
// decides the last bits of a sum, so their number is the same on every machine (threads
// beyond the cores simply wait their turn).
size_t chunks_for(const StatisticGroups& groups) {
    constexpr size_t kMinRows = size_t{1} << 20;
    constexpr size_t kSumChunks = 8;
    // 2^20 rows give 2^20 / 2^18 = 4 chunks, and from 2^21 rows on the cap of 8 holds.
    const size_t chunks =
        groups.rows < kMinRows ? 1 : std::min(kSumChunks, groups.rows / (kMinRows / 4));
    // Splitting needs at least four rows for each total kept across all chunks. With 2^20 rows and
    // 4 chunks that allows up to 65536 groups; beyond that, one chunk does all the work.
    return groups.count * chunks * 4 <= groups.rows ? chunks : 1;
}

// NaN is the missing marker of floating-point data. Integer and true/false values have none, so
// for them the test is a constant false that drops out of the loops.
template <class T>
bool missing(T value) {
    if constexpr (std::is_floating_point_v<T>)
        return std::isnan(value);
    else
        return false;
}

// Calls job(values) with the column's numbers as a vector of their own type (true/false as
// 0/1 bytes). The column must be numeric.
template <class Job>
decltype(auto) with_numbers(const Column& column, Job job) {
    // The return type is fixed from job's result on a vector of doubles, because every branch of
    // the visit, the throwing one included, must have the same type. A job therefore has to return
    // that type for integer vectors too.
    return column.visit([&](const auto& data) -> decltype(job(std::vector<double>{})) {
        using D = std::decay_t<decltype(data)>;
        if constexpr (std::is_same_v<D, Bools>)
            return job(data.values);
        else if constexpr (std::is_same_v<D, ObjectData> || std::is_same_v<D, Datetimes> ||
                           std::is_same_v<D, CategoryData>)
            throw std::invalid_argument("a statistic of numbers over a column that holds none");
        else
            return job(data);
    });
}

// Sums that carry the rounding error along (Kahan), as pandas' group sums and means do, with
// the number of values added. A group's total, error and count sit side by side, so that adding
// a row to a group touches one cache line however many groups there are.
struct CompensatedSums {
    struct Total {
        double sum = 0.0, error = 0.0;
        int64_t n = 0;
    };
    std::vector<Total> totals;
    std::vector<int64_t> rows;  // each group's rows, values or not, when counted
    explicit CompensatedSums(size_t groups, bool count_rows = false)
        : totals(groups), rows(count_rows ? groups : 0, 0) {}
    // error holds how much more than y the last addition really added, and the next value is
    // corrected by it. At a sum of 1e16, adding 1 leaves the sum unchanged and sets error to -1;
    // adding another 1 then makes y = 2 and the sum 1e16 + 2. Compiler options that let
    // floating-point terms be reordered would cancel the correction.
    void add(size_t g, double x) {
        Total& t = totals[g];
        const double y = x - t.error;
        const double s = t.sum + y;
        t.error = (s - t.sum) - y;
        t.sum = s;
        ++t.n;
    }
    double sum(size_t g) const { return totals[g].sum; }
    int64_t n(size_t g) const { return totals[g].n; }
    std::vector<double> sums() const {
        std::vector<double> out(totals.size());
        for (size_t g = 0; g < totals.size(); ++g) out[g] = totals[g].sum;
        return out;
    }
    // The totals of a later chunk of rows added to these.
    void absorb(const CompensatedSums& later) {
        for (size_t g = 0; g < totals.size(); ++g) {
            // rows is empty unless rows are counted, and both objects must have been built with
            // the same setting. This comes before the skip below because a group can have rows in
            // the later chunk without a single value.
            if (!rows.empty()) rows[g] += later.rows[g];
            const Total& more = later.totals[g];
            // A group without values in the later chunk keeps its sum and error untouched.
            if (more.n == 0) continue;
            const int64_t before = totals[g].n;
            add(g, more.sum);
            // The error is a surplus contained in the sum, so the better estimate of the later
            // total is sum minus error, hence the sign.
            add(g, -more.error);
            // The two calls to add raised n by 2, whatever the number of values behind them.
            // Setting it from the saved count puts that right: 5 values before and 3 more give 8,
            // not 7.
            totals[g].n = before + more.n;
        }
    }
};

// The compensated sums of add(values[i]) over the rows for which take(i) holds, chunk by chunk
// on several threads, the chunks' totals then added in row order.
// `totals` is the number of sums kept (one or more per group).
template <class Add>
CompensatedSums chunked_sums(const StatisticGroups& groups, size_t rows, size_t totals, Add add,
                             bool count_rows = false) {
    const size_t chunks = chunks_for(groups);
    // With one chunk the partials stay empty and the rows go straight into total. With several, a
    // thread writes only to the partial of its chunk, so no locking is needed; add must likewise
    // change nothing but the sums it is given.
    std::vector<CompensatedSums> partial(chunks,
                                         CompensatedSums(chunks > 1 ? totals : 0, count_rows));
    CompensatedSums total(totals, count_rows);
    with_group_of(groups, [&](auto group_of) {
        parallel_chunks(rows, chunks, [&](size_t c, size_t begin, size_t end) {
            CompensatedSums& sums = chunks > 1 ? partial[c] : total;
            for (size_t i = begin; i < end; ++i) add(sums, group_of(i), i);
        });
        return 0;
    });
    // The partials are folded in by chunk number, not in the order the threads finish, which keeps
    // the last bits of the result repeatable.
    if (chunks > 1)
        for (const CompensatedSums& sums : partial) total.absorb(sums);
    return total;
}

// With kCountRows, every group's rows are counted too (CompensatedSums::rows).
template <bool kCountRows = false>
CompensatedSums value_sums(const Column& column, const StatisticGroups& groups) {
    return with_numbers(column, [&](const auto& values) {
        return chunked_sums(
            groups, values.size(), groups.count,
            [&](CompensatedSums& sums, size_t g, size_t i) {
                // Counted ahead of the missing test so that rows without a value are included. The
                // test is made at compile time because rows has no elements when counting is off,
                // and indexing it would run out of bounds.
                if constexpr (kCountRows) ++sums.rows[g];
                if (!missing(values[i])) sums.add(g, static_cast<double>(values[i]));
            },
            kCountRows);
    });
}

// The means; with sizes, the number of rows of each group from the same pass.
Column means(const Column& column, const StatisticGroups& groups,
             std::vector<int64_t>* sizes = nullptr) {
    const CompensatedSums sums =
        sizes ? value_sums<true>(column, groups) : value_sums(column, groups);
    if (sizes) {
        sizes->resize(groups.count);
        for (size_t g = 0; g < groups.count; ++g) (*sizes)[g] = sums.rows[g];
    }
    std::vector<double> out(groups.count);
    // The divisor is the number of values present, not of rows: a group holding 2, missing and 4
    // has mean 6 / 2 = 3, while its entry in sizes is 3 rows.
    for (size_t g = 0; g < groups.count; ++g)
        out[g] = sums.n(g) ? sums.sum(g) / static_cast<double>(sums.n(g)) : kNaN;
    return Column(std::move(out));
}

// Integer sums stay whole numbers; a total that leaves the int64 range makes the column float.
Column sums(const Column& column, const StatisticGroups& groups) {
    if (!is_float_kind(column.kind())) {
        std::vector<int64_t> out(groups.count, 0);
        const bool overflow = with_numbers(column, [&](const auto& values) {
            return with_group_of(groups, [&](auto group_of) {
                for (size_t i = 0; i < values.size(); ++i) {
                    int64_t& total = out[group_of(i)];
                    // The check is on the running total, so a sum that passes the limit midway
                    // counts as overflow even if later negative values would bring it back. The
                    // wrapped total does no harm, because the whole of out is dropped and the
                    // column is summed again in floating point.
                    if (__builtin_add_overflow(total, static_cast<int64_t>(values[i]), &total))
                        return true;
                }
                return false;
            });
        });
        if (!overflow) return Column(std::move(out));
    }
    return Column(value_sums(column, groups).sums());
}

Column counts(const Column& column, const StatisticGroups& groups) {
    std::vector<int64_t> out(groups.count, 0);
    with_group_of(groups, [&](auto group_of) {
        // Numeric columns are tested value by value in their own type. Other kinds cannot go
        // through with_numbers, which throws for them, so they use the column's missing mask.
        if (column.is_numeric()) {
            with_numbers(column, [&](const auto& values) {
                for (size_t i = 0; i < values.size(); ++i) out[group_of(i)] += !missing(values[i]);
                return 0;
            });
        } else {
            const std::vector<uint8_t> absent = column.missing_mask();
            for (size_t i = 0; i < absent.size(); ++i) out[group_of(i)] += !absent[i];
        }
        return 0;
    });
    return Column(std::move(out));
}

// The row each group's value comes from (-1 when the group has none): the largest or smallest
// value, or the first or last one present.
std::vector<int64_t> chosen_rows(const Column& column, const StatisticGroups& groups,
                                 CollapseStatistic statistic) {
    std::vector<int64_t> rows(groups.count, -1);
    with_group_of(groups, [&](auto group_of) {
        if (statistic == CollapseStatistic::First || statistic == CollapseStatistic::Last) {
            // The mask works for every kind of column, which is what lets first and last take text
            // and dates.
            const std::vector<uint8_t> absent = column.missing_mask();
            const bool first = statistic == CollapseStatistic::First;
            for (size_t i = 0; i < absent.size(); ++i) {
                if (absent[i]) continue;
                int64_t& row = rows[group_of(i)];
                // Rows are visited in ascending order: first keeps the row it stored earliest,
                // while last overwrites it at each value present.
                if (!first || row < 0) row = static_cast<int64_t>(i);
            }
            return 0;
        }
        const bool largest = statistic == CollapseStatistic::Max;
        with_numbers(column, [&](const auto& values) {
            for (size_t i = 0; i < values.size(); ++i) {
                if (missing(values[i])) continue;
                int64_t& row = rows[group_of(i)];
                // The row < 0 test must come first, since -1 cast to size_t would index far
                // outside the values. The strict comparisons keep the earliest row among ties: for
                // the maximum of 3, 7, 7 row 1 is chosen.
                if (row < 0 || (largest ? values[i] > values[static_cast<size_t>(row)]
                                        : values[i] < values[static_cast<size_t>(row)]))
                    row = static_cast<int64_t>(i);
            }
            return 0;
        });
        return 0;
    });
    return rows;
}

// Each group's values present, group after group: group g's run starts at offsets[g].
struct GroupedValues {
    std::vector<size_t> offsets;
    std::vector<double> values;
};

// A counting sort by group in two passes over the rows: the first counts the values to fix where
// each run starts, the second drops each value into its run.
GroupedValues grouped_values(const Column& column, const StatisticGroups& groups) {
    GroupedValues out;
    out.offsets.assign(groups.count + 1, 0);
    with_numbers(column, [&](const auto& values) {
        with_group_of(groups, [&](auto group_of) {
            // Counts are stored one place to the right so that the running sum below turns them
            // into starts. Group counts 2, 0, 3 are held as 0, 2, 0, 3 and become offsets 0, 2, 2,
            // 5, the last being the total.
            for (size_t i = 0; i < values.size(); ++i)
                if (!missing(values[i])) ++out.offsets[group_of(i) + 1];
            for (size_t g = 0; g < groups.count; ++g) out.offsets[g + 1] += out.offsets[g];
            // The write positions are a copy because filling advances them, while offsets must
            // keep the starts for the caller.
            std::vector<size_t> next(out.offsets.begin(), out.offsets.end() - 1);
            out.values.resize(out.offsets.back());
            for (size_t i = 0; i < values.size(); ++i)
                if (!missing(values[i]))
                    out.values[next[group_of(i)]++] = static_cast<double>(values[i]);
            return 0;
        });
        return 0;
    });
    return out;
}

Column medians(const Column& column, const StatisticGroups& groups) {
    GroupedValues grouped = grouped_values(column, groups);
    std::vector<double> out(groups.count, kNaN);
    for (size_t g = 0; g < groups.count; ++g) {
        double* begin = grouped.values.data() + grouped.offsets[g];
        const size_t n = grouped.offsets[g + 1] - grouped.offsets[g];
        // A group without values keeps the NaN set above; going on would read an element that is
        // not in its run.
        if (n == 0) continue;
        double* middle = begin + n / 2;
        // Puts the element of rank n / 2 in its sorted place with nothing larger before it, which
        // is cheaper than sorting the run. It reorders the values, which is fine as grouped is a
        // local copy.
        std::nth_element(begin, middle, begin + n);
        if (n % 2 == 1) {
            out[g] = *middle;
        } else {
            // For an even n the lower middle value is the largest of the first half. For 9, 1, 5,
            // 3 the element at index 2 is 5, the largest before it is 3, and the median is 4.
            const double below = *std::max_element(begin, middle);
            out[g] = (below + *middle) / 2.0;
        }
    }
    return Column(std::move(out));
}

// Two passes: the mean first, then the squared distances from it.
Column standard_deviations(const Column& column, const StatisticGroups& groups) {
    const std::vector<double> mean = means(column, groups).values<double>();
    std::vector<double> squares(groups.count, 0.0);
    std::vector<int64_t> n(groups.count, 0);
    with_numbers(column, [&](const auto& values) {
        with_group_of(groups, [&](auto group_of) {
            for (size_t i = 0; i < values.size(); ++i) {
                if (missing(values[i])) continue;
                const size_t g = group_of(i);
                const double d = static_cast<double>(values[i]) - mean[g];
                // mean[g] is NaN only for groups without values, and no row of those gets here.
                // For 2, 4, 9 the mean is 5 and the squares add up to 9 + 1 + 16 = 26, so the
                // result below is the root of 26 / 2, about 3.61.
                squares[g] += d * d;
                ++n[g];
            }
            return 0;
        });
        return 0;
    });
    std::vector<double> out(groups.count);
    // Groups with under two values are set to missing explicitly. An empty one would otherwise
    // divide 0 by -1 and come out as a zero.
    for (size_t g = 0; g < groups.count; ++g)
        out[g] = n[g] < 2 ? kNaN : std::sqrt(squares[g] / static_cast<double>(n[g] - 1));
    return Column(std::move(out));
}

}  // namespace

// The match is exact, so the word must already be in lower case. It has to be both in
// COLLAPSE_STATISTICS and in the table here: a new statistic needs an entry in each, besides its
// enumerator and its case in collapse_column.
std::optional<CollapseStatistic> collapse_statistic_named(std::string_view word) {
    static const std::pair<std::string_view, CollapseStatistic> words[] = {
        {"mean", CollapseStatistic::Mean},     {"sum", CollapseStatistic::Sum},
        {"count", CollapseStatistic::Count},   {"max", CollapseStatistic::Max},
        {"min", CollapseStatistic::Min},       {"sd", CollapseStatistic::Sd},
        {"median", CollapseStatistic::Median}, {"first", CollapseStatistic::First},
        {"last", CollapseStatistic::Last},     {"rawsum", CollapseStatistic::RawSum},
    };
    if (!COLLAPSE_STATISTICS.count(word)) return std::nullopt;
    for (const auto& [name, statistic] : words)
        if (name == word) return statistic;
    return std::nullopt;
}

bool takes_any_kind(CollapseStatistic statistic) {
    return statistic == CollapseStatistic::Count || statistic == CollapseStatistic::First ||
           statistic == CollapseStatistic::Last;
}

Column collapse_column(const Column& values, const StatisticGroups& groups,
                       CollapseStatistic statistic) {
    switch (statistic) {
        case CollapseStatistic::Mean:
            return means(values, groups);
        case CollapseStatistic::Sum:
        // No weights reach this function, so sum and rawsum are the same total here.
        case CollapseStatistic::RawSum:
            return sums(values, groups);
        case CollapseStatistic::Count:
            return counts(values, groups);
        case CollapseStatistic::Sd:
            return standard_deviations(values, groups);
        case CollapseStatistic::Median:
            return medians(values, groups);
        case CollapseStatistic::Max:
        case CollapseStatistic::Min:
        case CollapseStatistic::First:
        case CollapseStatistic::Last:
            return take(values, chosen_rows(values, groups, statistic));
    }
    throw std::invalid_argument("unknown statistic");
}

Column collapse_column(const Column& values, const StatisticGroups& groups,
                       CollapseStatistic statistic, std::vector<int64_t>& sizes) {
    // With many groups the wider totals cost more cache than the pass they save.
    constexpr size_t kFewGroups = 4096;
    // Only means can fill sizes from its own pass. A Total takes 24 bytes against 8 for a plain
    // count, so 4096 groups already use about 96 KB.
    if (statistic == CollapseStatistic::Mean && values.is_numeric() && groups.count <= kFewGroups)
        return means(values, groups, &sizes);
    sizes = group_sizes(groups);
    return collapse_column(values, groups, statistic);
}

// Totals are interleaved, group g using 2g for value times weight and 2g + 1 for the weight, so
// both lie side by side in memory. weights is indexed by the same row as values and must be at
// least as long.
Column weighted_collapse_column(const Column& values, const std::vector<double>& weights,
                                const StatisticGroups& groups, CollapseStatistic statistic) {
    // Each usable row adds its value times its weight to one total and its weight to another.
    const CompensatedSums both = with_numbers(values, [&](const auto& x) {
        return chunked_sums(groups, x.size(), 2 * groups.count,
                            [&](CompensatedSums& sums, size_t g, size_t i) {
                                // A row lacking either part is left out of both totals, so that
                                // the mean divides by the weights of exactly the rows in its
                                // numerator.
                                if (missing(x[i]) || std::isnan(weights[i])) return;
                                sums.add(2 * g, static_cast<double>(x[i]) * weights[i]);
                                sums.add(2 * g + 1, weights[i]);
                            });
    });
    std::vector<double> out(groups.count);
    for (size_t g = 0; g < groups.count; ++g) {
        const double product = both.sum(2 * g), total = both.sum(2 * g + 1);
        // Sum returns the product total and every other statistic is treated as the mean. Values
        // 10 and 20 with weights 1 and 3 give 70 for the sum and 70 / 4 = 17.5 for the mean.
        out[g] = statistic == CollapseStatistic::Sum ? product
                 : total == 0.0                      ? kNaN
                                                     : product / total;
    }
    return Column(std::move(out));
}

std::optional<StatisticGroups> key_slots(const Column& key) {
    const size_t rows = key.size();
    // The slot range may reach twice the number of rows, but at least 65536 and at most 2^26: 10
    // rows allow 65536 and 100000 rows allow 200000.
    const double limit =
        static_cast<double>(std::min<size_t>(std::max<size_t>(2 * rows, 65536), size_t{1} << 26));
    return key.visit([&](const auto& data) -> std::optional<StatisticGroups> {
        using D = std::decay_t<decltype(data)>;
        if constexpr (std::is_same_v<D, std::vector<double>>) {
            const size_t chunks = chunk_count(rows);
            std::vector<double> los(chunks, INFINITY), his(chunks, -INFINITY);
            // Bytes rather than vector<bool>, whose packed bits would make threads writing
            // neighbouring flags race with each other.
            std::vector<uint8_t> missing(chunks, 0), fraction(chunks, 0);
            parallel_chunks(rows, chunks, [&](size_t c, size_t begin, size_t end) {
                double l = INFINITY, h = -INFINITY;
                bool gap = false, part = false;
                for (size_t i = begin; i < end; ++i) {
                    const double v = data[i];
                    if (std::isnan(v)) {
                        gap = true;
                        continue;
                    }
                    // Infinities equal their own truncation and so pass as whole here; the range
                    // test further down turns them away.
                    part = part || v != std::trunc(v);
                    l = std::min(l, v);
                    h = std::max(h, v);
                }
                los[c] = l;
                his[c] = h;
                missing[c] = gap;
                fraction[c] = part;
            });
            double lo = *std::min_element(los.begin(), los.end());
            double hi = *std::max_element(his.begin(), his.end());
            const bool any_missing = std::find(missing.begin(), missing.end(), 1) != missing.end();
            const bool whole = std::find(fraction.begin(), fraction.end(), 1) == fraction.end();
            if (!whole) return std::nullopt;
            // Such a key ends up with two slots: slot 0, which no row holds, and slot 1 for the
            // missing values.
            if (lo > hi) lo = hi = 0.0;  // nothing but missing values
            // Written as a negated comparison so that NaN is refused too: if every value is the
            // same infinity, hi - lo is NaN and compares false with the limit.
            if (!(hi - lo < limit)) return std::nullopt;
            return StatisticGroups{nullptr,
                                   &key,
                                   static_cast<int64_t>(lo),
                                   rows,
                                   static_cast<size_t>(hi - lo) + 1 + (any_missing ? 1 : 0),
                                   any_missing};
        } else if constexpr (std::is_same_v<D, std::vector<int8_t>> ||
                             std::is_same_v<D, std::vector<int16_t>> ||
                             std::is_same_v<D, std::vector<int32_t>> ||
                             std::is_same_v<D, std::vector<int64_t>>) {
            // The vectors below are seeded with data[0], which an empty column does not have.
            if (data.empty()) return std::nullopt;
            using T = typename D::value_type;
            const size_t chunks = chunk_count(rows);
            std::vector<T> los(chunks, data[0]), his(chunks, data[0]);
            parallel_chunks(rows, chunks, [&](size_t c, size_t begin, size_t end) {
                const auto [l, h] = std::minmax_element(data.begin() + begin, data.begin() + end);
                los[c] = *l;
                his[c] = *h;
            });
            const T lo = *std::min_element(los.begin(), los.end());
            const T hi = *std::max_element(his.begin(), his.end());
            // The range is compared as doubles because hi - lo could overflow for int64 keys near
            // both ends of the type. Once it has passed, the integer subtraction below cannot
            // overflow.
            if (!(static_cast<double>(hi) - static_cast<double>(lo) < limit)) return std::nullopt;
            return StatisticGroups{
                nullptr, &key, static_cast<int64_t>(lo), rows,
                static_cast<size_t>(static_cast<int64_t>(hi) - static_cast<int64_t>(lo)) + 1};
        } else {
            return std::nullopt;
        }
    });
}

std::vector<int64_t> group_sizes(const StatisticGroups& groups) {
    const size_t chunks = chunks_for(groups);
    std::vector<int64_t> sizes(groups.count, 0);
    // Counts directly in 64 bits when there is one chunk, or when a chunk would have too many rows
    // for the 32-bit counters.
    if (chunks == 1 || groups.rows / chunks >= std::numeric_limits<uint32_t>::max() / 2) {
        with_group_of(groups, [&](auto group_of) {
            for (size_t i = 0; i < groups.rows; ++i) ++sizes[group_of(i)];
            return 0;
        });
        return sizes;
    }
    // Each chunk counts in 32 bits, half the cache that 64-bit counts take with many groups
    // (its rows are fewer than 2^31, as checked above).
    std::vector<std::vector<uint32_t>> partial(chunks);
    with_group_of(groups, [&](auto group_of) {
        parallel_chunks(groups.rows, chunks, [&](size_t c, size_t begin, size_t end) {
            // Each chunk sizes and fills only its own table. Whole-number counts add up exactly,
            // so unlike the sums the result does not depend on where the chunks part.
            std::vector<uint32_t>& counts = partial[c];
            counts.assign(groups.count, 0);
            for (size_t i = begin; i < end; ++i) ++counts[group_of(i)];
        });
        return 0;
    });
    for (const std::vector<uint32_t>& counts : partial)
        for (size_t g = 0; g < groups.count; ++g) sizes[g] += counts[g];
    return sizes;
}

// Writes whichever form the groups have as explicit ids, the form StatisticGroups::ids points to.
std::vector<int64_t> row_slots(const StatisticGroups& groups) {
    std::vector<int64_t> slots(groups.rows);
    with_group_of(groups, [&](auto group_of) {
        for (size_t i = 0; i < groups.rows; ++i) slots[i] = static_cast<int64_t>(group_of(i));
        return 0;
    });
    return slots;
}

GroupMembers slot_members(const StatisticGroups& groups) {
    const std::vector<int64_t> sizes = group_sizes(groups);
    std::vector<int64_t> start(groups.count, 0);
    GroupMembers members;
    members.offsets.push_back(0);
    // Empty slots get a start but no offset, so members.offsets counts only slots that hold rows.
    // Sizes 2, 0, 3 give starts 0, 2, 2 and offsets 0, 2, 5, where the second group is slot 2.
    for (size_t slot = 0; slot < groups.count; ++slot) {
        start[slot] = members.offsets.back();
        if (sizes[slot] > 0) members.offsets.push_back(members.offsets.back() + sizes[slot]);
    }
    members.rows.resize(groups.rows);
    // Going through the rows in ascending order is what keeps each slot's rows in row order. start
    // is used up on the way, each entry moving on to the next free place.
    with_group_of(groups, [&](auto group_of) {
        for (size_t i = 0; i < groups.rows; ++i)
            members.rows[static_cast<size_t>(start[group_of(i)]++)] = static_cast<int64_t>(i);
        return 0;
    });
    return members;
}

// The inverse of the slot functors: key_min plus the slot gives the key back. groups.key must be
// set, so groups made from ids do not qualify.
Column slot_keys(const StatisticGroups& groups, const std::vector<int64_t>& slots) {
    return groups.key->visit([&](const auto& data) -> Column {
        using D = std::decay_t<decltype(data)>;
        if constexpr (std::is_same_v<D, std::vector<double>> ||
                      std::is_same_v<D, std::vector<int8_t>> ||
                      std::is_same_v<D, std::vector<int16_t>> ||
                      std::is_same_v<D, std::vector<int32_t>> ||
                      std::is_same_v<D, std::vector<int64_t>>) {
            using T = typename D::value_type;
            D out(slots.size());
            for (size_t k = 0; k < slots.size(); ++k) {
                // The last slot stands for missing only when the groups say so; otherwise it is
                // the largest key. With key_min 3, four slots and missing values, slots 0, 2, 3
                // give 3, 5 and NaN.
                const bool missing_slot = std::is_floating_point_v<T> &&
                                          static_cast<size_t>(slots[k]) == groups.count - 1 &&
                                          groups.missing_slot;
                out[k] =
                    missing_slot ? static_cast<T>(kNaN) : static_cast<T>(groups.key_min + slots[k]);
            }
            return Column(std::move(out));
        } else {
            throw std::invalid_argument("slots of a key that is not a whole number");
        }
    });
}

}  // namespace quobel::data
