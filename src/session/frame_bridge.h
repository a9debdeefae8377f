#pragma once
// The dataset crossing between the engine and Python mode. A Frame becomes a pandas DataFrame
// with a plain 0..n-1 index and the frame's attributes: numbers and true/false as numpy arrays
// of the same type, text columns as object arrays (each cell a str, None, or the number or
// true/false it holds; a missing number stays float('nan')), date-times as datetime64[ns], and
// categories as pandas Categoricals. A DataFrame comes back by the same rules.
//
// Kinds a Frame lacks come back in the kind that holds every value: unsigned integers one size
// up (uint64 as int64 when its values fit), float16 as float32, the nullable kinds (Int64,
// boolean, string, Float64, ...) as their plain kind, or with a missing value as float64 where
// a double holds every number and as objects otherwise; datetime.date values as date-times at
// midnight (beyond the nanosecond range in microseconds), or as their text among other values. True/false
// values with missing ones (nullable boolean, or objects True, False and None) come back as the
// numbers 1 and 0 with missing values, and without a missing value as true/false.
//
// A column that comes back untouched (an object column holding the very cells it crossed
// with; numbers, true/false, date-times or category codes of the same type and bytes) is the
// dataset's column exactly as it was: a line that does not change a column never changes its
// kind. A column that comes back changed in place of one of the dataset's keeps that column's
// kind where its values allow (in_kind_of): whole numbers stay in an integer column's kind,
// date-times keep the display format.
//
// What a Frame cannot hold is refused with a PythonError naming the column: a pandas type other
// than those above (time spans, time zones, complex numbers, intervals, ...), a cell of an
// object column that is not a text, None, a number, true/false or a date, a whole number outside
// 64 bits, a column name that is not a text, and a name used twice. Pandas' own limits apply to
// categories: their values come back as int64 or float64 when they were narrower numbers.
//
// Both directions need the interpreter's lock (py::gil_scoped_acquire).

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "frame/frame.h"

namespace quobel::python {

namespace py = pybind11;

// A new DataFrame with the frame's columns, rows and attributes.
py::object to_pandas(const Frame& frame);

// The object arrays of the text columns that crossed last. Hidden like the Python objects it
// holds.
struct __attribute__((visibility("hidden"))) CrossedTexts {
    // By the digest of each column's content (column_fingerprint).
    std::unordered_map<uint64_t, py::object> arrays;
    // By name, for the text columns of the dataset that crossed or came back last: an array
    // of our own whose cells are that column's cells.
    std::unordered_map<std::string, py::object> columns;
};

// The same, a text column whose content crossed last time crossing as the same object array
// (pandas copies the arrays it is given, so no DataFrame shares it): an unchanged text column
// makes no new str objects. `crossed` then holds this frame's text columns. `digests` are the
// frame's column_fingerprints.
py::object to_pandas(const Frame& frame, CrossedTexts& crossed,
                     const std::vector<uint64_t>& digests);

// The Frame of a DataFrame, read by position (its index is not read: flatten it first).
// Attributes with a text key and a text value come along; others are left behind.
Frame from_pandas(const py::handle& frame);

// The same, where `crossed` holds the text columns of `dataset`: a text column that comes back
// holding the very cells it crossed with (the same objects, in the same places; texts, numbers
// and None are immutable, so the same objects are the same values) is `dataset`'s column,
// shared rather than read again. `crossed` then holds the result's text columns.
Frame from_pandas(const py::handle& frame, const Frame& dataset, CrossedTexts& crossed);

}  // namespace quobel::python
