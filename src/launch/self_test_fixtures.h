#pragma once
// The files the self-test reads back: two small Stata datasets written straight through
// ReadStat's writer (never through a command of the program), the JSON file with a repeated
// group, and the do-file script.

#include <string>
#include <string_view>

namespace quobel::launch {

// Eight observations of psu, stratum, y, w and g (two strata, four clusters, two groups).
void write_test_dataset(const std::string& path);
// Two observations of g (1, 2) and label ("one", "two").
void write_lookup_dataset(const std::string& path);

// The JSON file's exact text: one line, no newline at its end.
inline constexpr std::string_view JSON_TEXT =
    R"({"data": [{"id": 1, "where": {"district": "Patna"}, "members": [{"age": 40}, {"age": 12}]}]})";

// The do-file for the data file at `data_path`: six lines, each ended by a newline.
std::string dofile_script(const std::string& data_path);

}  // namespace quobel::launch
