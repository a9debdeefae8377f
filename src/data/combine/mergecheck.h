#pragma once
// Plain-word diagnostics of merge keys: a key that is text on one side and a number on the
// other, a side declared unique whose keys repeat, and the reasons unmatched keys failed to
// meet (surrounding spaces, capital letters, nothing matched at all). Every function reads
// frames and key names and returns text; none changes any data.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/frame.h"

namespace quobel::data {

// How many example keys the repeat sentence and the listing of unmatched keys show.
inline constexpr size_t EXAMPLES = 5;

// The refusal of the first key that is text in one frame and numeric in the other (two lines,
// naming destring for the text side and tostring for the number side); nothing when every key
// is of one kind on both sides. Bool, integer and floating columns are numbers; every other
// kind (text, date-time, category) counts as text.
std::optional<std::string> check_key_types(const Frame& master, const Frame& using_data,
                                           const std::vector<std::string>& keys);

// One row's key as "id=2, year=2019": texts in Python's quoted form, integers as digits,
// floating values as Python prints them (17.0), True/False, and nan for a missing value.
std::string key_text(const Frame& frame, const std::vector<std::string>& keys, size_t row);

// One repeated key combination: a row that holds it, and how many rows do.
struct RepeatedKey {
    size_t row;
    int64_t rows;
};

// The rows whose key combination occurs more than once (missing values equal each other):
// how many rows that is, how many distinct combinations, and up to `limit` examples, the
// combinations with most rows first and, among equal counts, in ascending key order.
struct RepeatSummary {
    int64_t rows_involved = 0;
    int64_t repeated_keys = 0;
    std::vector<RepeatedKey> examples;
};
RepeatSummary repeated_keys(const Frame& frame, const std::vector<std::string>& keys,
                            size_t limit = EXAMPLES);

// The refusal of a side (`which`: "master" or "using") whose key combinations repeat:
// "variable(s) id do not uniquely identify observations in the using data (15 rows share 3
// repeated keys; e.g. id=17 (9 rows), id=4 (3 rows), id=12 (3 rows))".
std::string describe_repeats(const Frame& frame, const std::vector<std::string>& keys,
                             std::string_view which);

// The note lines under the merge table, given the key columns of the unmatched rows of each
// side and the number of matched rows: keys that would match once leading and trailing spaces
// are removed, further keys that would match once capital letters are ignored, and whether
// nothing matched at all. Empty when there is nothing to say.
std::vector<std::string> explain_unmatched(const Frame& master_only, const Frame& using_only,
                                           const std::vector<std::string>& keys, int64_t matched);

// The two lines of merge's diagnose option: the distinct unmatched keys of the master side,
// then of the using side, at most `limit` of each shown.
std::vector<std::string> list_unmatched(const Frame& master_only, const Frame& using_only,
                                        const std::vector<std::string>& keys,
                                        size_t limit = EXAMPLES);

}  // namespace quobel::data
