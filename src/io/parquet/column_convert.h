#pragma once
// From a Parquet column's physical values and annotations to a dataset column: integers with a
// missing value become float64, booleans with a missing value the numbers 1 and 0 (float64),
// texts object (Windows-1252 where a text is not UTF-8), timestamps date-times (in UTC for a
// moment in a time zone), dates %td dates, times of day %tcHH:MM:SS date-times on 1960-01-01,
// decimals float64. Dates and times beyond the nanoseconds' range are kept in microseconds.

#include <string>
#include <string_view>
#include <vector>

#include "frame/column.h"
#include "io/parquet/column_chunk.h"
#include "io/parquet/metadata.h"

namespace quobel::parquet {

// What a leaf column becomes, decided from its annotations and physical type.
struct ValueType {
    enum class Id : uint8_t {
        Bool,
        Int8,
        Int16,
        Int32,
        Int64,
        UInt8,
        UInt16,
        UInt32,
        UInt64,
        Float16,
        Float32,
        Float64,
        Text,
        Bytes,
        Date,
        Time,
        Timestamp,
        Int96Timestamp,
        Decimal,
        Null,
    };
    Id id = Id::Int32;
    TimeUnit unit = TimeUnit::Millis;
    int32_t scale = 0;
};

ValueType value_type_of(const LeafColumn& leaf);

// The display format of a time of day read from a TIME column (written back as TIME).
inline constexpr const char* kTimeOfDayFormat = "%tcHH:MM:SS";

// Builds the column; values is consumed. Lines for the user about what the reading had to do
// (texts read as Windows-1252, moments in a time zone read as UTC, decimals with more digits
// than a double keeps) are added to notes.
Column to_column(ColumnValues& values, const LeafColumn& leaf,
                 std::vector<std::string>* notes = nullptr);

// Builds a category column whose categories are the dictionary values in the order the
// file lists them, followed by any other values in order of appearance; missing rows get
// code -1. Falls back to to_column when the values' kind cannot be a category.
Column to_category(ColumnValues& values, const LeafColumn& leaf, bool ordered,
                   std::vector<std::string>* notes = nullptr);

// An IEEE half-precision value (FLOAT16's two bytes, little-endian) as a float.
float half_to_float(uint16_t half);
// v as a big-endian two's complement integer of width bytes (at most 8).
std::string big_endian_of(int64_t v, size_t width);

// The texts Python gives for these values (exposed for tests).
std::string date_text(int32_t days);                  // "2020-01-31"
std::string time_text(int64_t value, TimeUnit unit);  // "12:34:56" or "12:34:56.123456"
std::string decimal_text(const std::string& big_endian, int32_t scale);  // "-12.50"
std::string hex_text(std::string_view bytes);                            // "00ff10"
// Valid UTF-8 without control characters other than tab, newline and carriage return.
bool reads_as_text(std::string_view bytes);

}  // namespace quobel::parquet
