#pragma once
// FILE_FORMATS: for each data-file extension, the pandas and R calls that read and write such a
// file, and the two operations that fill a path into them. `use` and `save` record the pandas
// call as their equivalent step; the R builders take the R calls.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "equivalents/r_text.h"

namespace quobel::equivalents {

// Four call templates, each holding "{p}" where the quoted path goes; absent where the type
// has no such call.
struct FileFormat {
    std::string pandas_read;
    std::optional<std::string> pandas_write;
    std::string r_read;
    std::optional<std::string> r_write;
};

// Keyed by the lower-case extension with its dot: ".dta", ".sav", ".parquet", ".csv", ".txt",
// ".tsv", ".json", ".jsonl", ".ndjson".
extern const std::map<std::string, FileFormat, std::less<>> FILE_FORMATS;

// The extension of a path's last component from its last dot, dot included; dots at the start
// of the component do not count, so ".dta" alone has none ("").
std::string file_extension(std::string_view path);
// The table's row for the path's extension compared in lower case, or nothing.
const FileFormat* format_of(std::string_view path);

// The path goes in as `quoted` writes it (r_text.h): a double-quoted literal read alike by
// Python and R.

// The pandas and the R call with the path filled in; nothing where the table has none (both
// for an extension it does not know).
struct Calls {
    std::optional<std::string> pandas;
    std::optional<std::string> r;
};
Calls read_calls(std::string_view path);
Calls write_calls(std::string_view path);

}  // namespace quobel::equivalents
