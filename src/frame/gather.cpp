#include "frame/gather.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>

#include "frame/large_vector.h"
#include "frame/parallel.h"
#include "frame/promote.h"

namespace quobel {

namespace {

// Checks every position and tells whether any is -1.
bool any_absent_row(std::span<const int64_t> rows, size_t size) {
    const size_t chunks = chunk_count(rows.size(), kJumpingChunks);
    std::vector<int64_t> los(chunks, 0), his(chunks, -1);
    parallel_chunks(rows.size(), chunks, [&](size_t c, size_t begin, size_t end) {
        int64_t lo = 0, hi = -1;
        for (size_t i = begin; i < end; ++i) {
            lo = std::min(lo, rows[i]);
            hi = std::max(hi, rows[i]);
        }
        los[c] = lo;
        his[c] = hi;
    });
    const int64_t lo = *std::min_element(los.begin(), los.end());
    const int64_t hi = *std::max_element(his.begin(), his.end());
    if (lo < -1 || (hi >= 0 && static_cast<size_t>(hi) >= size))
        throw std::out_of_range("row position " + std::to_string(lo < -1 ? lo : hi) +
                                " is outside a column of " + std::to_string(size) + " rows");
    return lo == -1;
}

template <class T>
std::vector<T> gather(const std::vector<T>& values, std::span<const int64_t> rows, T fill,
                      bool any_absent) {
    std::vector<T> out = large_vector<T>(rows.size());
    const T* src = values.data();
    T* dst = out.data();
    parallel_chunks(rows.size(), chunk_count(rows.size(), kJumpingChunks),
                    [&](size_t, size_t begin, size_t end) {
                        if (any_absent) {
                            for (size_t i = begin; i < end; ++i)
                                dst[i] = rows[i] < 0 ? fill : src[rows[i]];
                        } else {
                            constexpr size_t kAhead = 32;
                            size_t i = begin;
                            for (; i + kAhead < end; ++i) {
                                __builtin_prefetch(src + rows[i + kAhead]);
                                dst[i] = src[rows[i]];
                            }
                            for (; i < end; ++i) dst[i] = src[rows[i]];
                        }
                    });
    return out;
}

// An integer column gathered with missing rows: float64 straight away.
template <class T>
std::vector<double> gather_as_doubles(const std::vector<T>& values, std::span<const int64_t> rows) {
    std::vector<double> out = large_vector<double>(rows.size());
    parallel_chunks(rows.size(), chunk_count(rows.size(), kJumpingChunks),
                    [&](size_t, size_t begin, size_t end) {
                        for (size_t i = begin; i < end; ++i)
                            out[i] = rows[i] < 0 ? kNaN : static_cast<double>(values[rows[i]]);
                    });
    return out;
}

template <class T>
std::vector<T> keep(const std::vector<T>& values, const std::vector<uint8_t>& mask, size_t count) {
    std::vector<T> out = large_vector<T>(count);
    T* dst = out.data();
    size_t j = 0;
    const size_t n = values.size();
    // Branch-free: write every cell, advance only past kept ones (the last write lands on a
    // kept cell or past the end, which the guard below avoids).
    for (size_t i = 0; i < n && j < count; ++i) {
        dst[j] = values[i];
        j += mask[i] != 0;
    }
    return out;
}

// Runs job(c) for every column c, on several threads when the frame is large.
template <class Job>
void for_each_column(size_t ncols, size_t nrows, Job job) {
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t threads = std::min({ncols, cores, size_t{8}});
    if (threads <= 1 || nrows < 200000) {
        for (size_t c = 0; c < ncols; ++c) job(c);
        return;
    }
    std::atomic<size_t> next{0};
    std::vector<std::exception_ptr> errors(threads);
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (size_t t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            try {
                for (size_t c = next++; c < ncols; c = next++) job(c);
            } catch (...) {
                errors[t] = std::current_exception();
            }
        });
    }
    for (auto& thread : pool) thread.join();
    for (auto& error : errors)
        if (error) std::rethrow_exception(error);
}

Column take_checked(const Column& column, std::span<const int64_t> rows, bool any_absent) {
    return column.visit([&](const auto& d) -> Column {
        using T = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<T, Bools>) {
            if (!any_absent) return Column::bools(gather<uint8_t>(d.values, rows, 0, false));
            ObjectData out;
            out.reserve(rows.size());
            for (int64_t r : rows) {
                if (r < 0)
                    out.push_missing();
                else
                    out.push_bool(d.values[r] != 0);
            }
            return Column(std::move(out));
        } else if constexpr (std::is_same_v<T, ObjectData>) {
            return Column(d.take(rows));
        } else if constexpr (std::is_same_v<T, Datetimes>) {
            return Column::datetimes_like(d, gather<int64_t>(d.values, rows, kNaT, any_absent));
        } else if constexpr (std::is_same_v<T, CategoryData>) {
            CategoryData out{gather<int32_t>(d.codes, rows, -1, any_absent), d.categories,
                             d.ordered};
            return Column(Column::Storage(std::move(out)));
        } else {
            using V = typename T::value_type;
            if constexpr (std::is_integral_v<V>) {
                if (any_absent) return Column(gather_as_doubles(d, rows));
                return Column(gather<V>(d, rows, 0, false));
            } else {
                return Column(gather<V>(d, rows, std::numeric_limits<V>::quiet_NaN(), any_absent));
            }
        }
    });
}

size_t count_kept(const std::vector<uint8_t>& mask, size_t size) {
    if (mask.size() != size)
        throw std::invalid_argument("the mask has " + std::to_string(mask.size()) +
                                    " rows; the data have " + std::to_string(size));
    size_t count = 0;
    for (uint8_t m : mask) count += m != 0;
    return count;
}

Column filter_counted(const Column& column, const std::vector<uint8_t>& mask, size_t count) {
    return column.visit([&](const auto& d) -> Column {
        using T = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<T, Bools>) {
            return Column::bools(keep(d.values, mask, count));
        } else if constexpr (std::is_same_v<T, ObjectData>) {
            return Column(d.filter(mask, count));
        } else if constexpr (std::is_same_v<T, Datetimes>) {
            return Column::datetimes_like(d, keep(d.values, mask, count));
        } else if constexpr (std::is_same_v<T, CategoryData>) {
            CategoryData out{keep(d.codes, mask, count), d.categories, d.ordered};
            return Column(Column::Storage(std::move(out)));
        } else {
            return Column(keep(d, mask, count));
        }
    });
}

Frame assemble(const Frame& frame, std::vector<Column> columns, size_t nrows) {
    Frame out(nrows);
    for (size_t c = 0; c < columns.size(); ++c) out.set(frame.name(c), std::move(columns[c]));
    out.attrs = frame.attrs;
    return out;
}

}  // namespace

Column take(const Column& column, std::span<const int64_t> rows) {
    const bool any_absent = any_absent_row(rows, column.size());
    return take_checked(column, rows, any_absent);
}

CheckedRows check_rows(std::span<const int64_t> rows, size_t column_size) {
    return {rows, column_size, any_absent_row(rows, column_size)};
}

Column take_checked_rows(const Column& column, const CheckedRows& rows) {
    if (column.size() != rows.column_size)
        throw std::invalid_argument("rows checked for a column of " +
                                    std::to_string(rows.column_size) + " rows, taken from one of " +
                                    std::to_string(column.size()));
    return take_checked(column, rows.rows, rows.any_absent);
}

Column filter(const Column& column, const std::vector<uint8_t>& mask) {
    return filter_counted(column, mask, count_kept(mask, column.size()));
}

Frame take_rows(const Frame& frame, std::span<const int64_t> rows) {
    const bool any_absent = any_absent_row(rows, frame.nrows());
    std::vector<Column> columns(frame.ncols());
    for_each_column(frame.ncols(), rows.size(), [&](size_t c) {
        columns[c] = take_checked(frame.column(c), rows, any_absent);
    });
    return assemble(frame, std::move(columns), rows.size());
}

Frame filter_rows(const Frame& frame, const std::vector<uint8_t>& mask) {
    const size_t count = count_kept(mask, frame.nrows());
    std::vector<Column> columns(frame.ncols());
    for_each_column(frame.ncols(), frame.nrows(),
                    [&](size_t c) { columns[c] = filter_counted(frame.column(c), mask, count); });
    return assemble(frame, std::move(columns), count);
}

}  // namespace quobel
