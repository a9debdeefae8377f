#pragma once
// Writing one dataset column as Parquet column chunks: the Parquet type chosen for its kind
// (as pandas' writer chooses it), and the pages of a range of rows.

#include <cstdint>
#include <string>
#include <vector>

#include "frame/column.h"
#include "io/parquet/metadata.h"
#include "io/parquet/pandas_metadata.h"

namespace quobel::parquet {

// How a column is stored. Throws ArrowInvalid for an object column that mixes texts with
// other values (or booleans with numbers), as the data library does.
struct ColumnPlan {
    enum class Source : uint8_t {
        Bool,
        Int8,
        Int16,
        Int32,
        Int64,
        Float32,
        Float64,
        Datetime,          // date-times in nanoseconds: TIMESTAMP(NANOS)
        DatetimeMicros,    // date-times beyond the nanoseconds' range: TIMESTAMP(MICROS)
        Date,              // a %td column of whole days: DATE
        TimeOfDay,         // a %tcHH:MM:SS column on 1960-01-01: TIME(MICROS)
        Text,         // object column of texts and missing values
        ObjectBool,   // object column of booleans and missing values
        ObjectInt,    // ... of integers
        ObjectFloat,  // ... of numbers with at least one float
        Null,         // every value missing
        Category,
    };
    Source source = Source::Float64;
    SchemaElement element;
    PandasColumn pandas;
    // For a category column: how its categories are stored, and their PLAIN encoding.
    Source category_source = Source::Text;
    std::vector<uint8_t> dictionary;
    int32_t dictionary_size = 0;
};

ColumnPlan plan_column(const std::string& name, const Column& column);

// Appends the column chunk of rows [begin, end) to out, whose first byte lies at file_offset
// in the file, and returns its metadata.
ColumnMetaData write_column_chunk(const ColumnPlan& plan, const Column& column, size_t begin,
                                  size_t end, int64_t file_offset, std::vector<uint8_t>& out);

// Python's repr of a text (used in the data library's messages).
std::string python_repr(const std::string& text);

}  // namespace quobel::parquet
