#pragma once
// The reader of every data-file type, chosen by the end of the path compared in lower case:
// ".dta" and ".sav" with their variable and value labels, ".parquet", ".csv" and ".txt"
// (comma-separated), ".tsv" (tab-separated), and ".json", ".jsonl" and ".ndjson" through the
// JSON table reader. `use`, `sysuse` and the commands that take a second file read with it.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "session/session.h"

namespace quobel::data {

struct DataFileRead {
    Frame frame;
    std::map<std::string, std::string> variable_labels;  // only columns with a label
    std::map<std::string, ValueLabels> value_labels;
    std::vector<std::string> notes;  // the reader's lines about values it kept another way
};

// The path as typed; "~" is expanded for the file system only. A path at which nothing exists
// is tried with ".dta" appended. StataError "file PATH not found" and "do not know how to read
// NAME"; failures of the readers themselves pass through as they are.
DataFileRead read_any(const std::string& path);

struct JsonFileRead {
    Frame frame;
    std::string note;  // "" when nothing was expanded
};

// A JSON or JSON Lines file made into a table, the named repeated group expanded; a file that
// is not a table is a StataError with the reader's message.
JsonFileRead read_json_file(const std::string& path,
                            const std::optional<std::string>& group = std::nullopt);

// The ".dta" fallback of use and read_any: the path itself when something exists there, else
// the path with ".dta" when that exists; nothing when neither does.
std::optional<std::string> existing_data_path(const std::string& path);

}  // namespace quobel::data
