#pragma once
// Parquet files: the dataset read from and written to Apache Parquet, with the column kinds
// pandas gives and expects.
//
// Reading gives the file's top-level columns in file order. Integers with a missing value become
// float64, booleans with a missing value the numbers 1 and 0 (float64), texts object (read as
// Windows-1252 where a text is not UTF-8), timestamps date-times (a moment in a time zone in
// UTC), dates %td dates, times of day date-times on 1960-01-01, decimals float64; categorical
// columns written by pandas come back as categories, and index columns written by pandas are
// dropped. What the reading had to do to keep every value is said in notes, a line each. A nested column
// (a list, map or struct) becomes a text column holding each row's value as JSON, as
// json.dumps writes what the data library gives: [1, 2, null], [["key", 1]] for a map's
// pairs, {"a": 1} for a struct; a missing value is a missing cell.
//
// Writing follows pandas' to_parquet(path, index=False): one row group per 1,048,576 rows,
// data pages v1 compressed with snappy, every column optional, and the "pandas" metadata.
// Dates (%td) are written as DATE, times of day (%tcHH:MM:SS on 1960-01-01) as TIME in
// microseconds, other date-times as TIMESTAMP (in microseconds beyond the nanoseconds' range).
// The file is written beside the target and renamed over it when complete.
//
// Failures are UnexpectedError with the data library's type name (ArrowInvalid,
// ArrowNotImplementedError, ArrowTypeError, OSError, FileNotFoundError).

#include <string>
#include <vector>

#include "frame/frame.h"

namespace quobel {

Frame read_parquet(const std::string& path, std::vector<std::string>* notes = nullptr);
void write_parquet(const Frame& frame, const std::string& path);

}  // namespace quobel
