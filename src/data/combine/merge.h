#pragma once
// The pieces of merge that other code and tests reach: the kinds of result row and the words
// that name them, and the uniqueness check of a side declared 1.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frame/frame.h"

namespace quobel::data {

// The kinds of result row, in order: the key only in the master data, only in the using data,
// in both. The words are what keep() and assert() accept, the codes the indicator's values.
struct MergeCode {
    std::string_view word;
    int64_t code;
};
inline constexpr std::array<MergeCode, 3> MERGE_CODES = {
    {{"master", 1}, {"using", 2}, {"match", 3}}};

// The MERGE_CODES word a word of keep() or assert() stands for: match, MATCH, 3, _merge==3 and
// _merge=3 all give "match". StataError "<cleaned word> is not one of master, using, match".
std::string merge_word(std::string_view word);

// StataError with the repeat sentence of the side (`which`: "master" or "using") when two rows
// of the frame share a key combination; missing values equal each other.
void require_unique(const Frame& frame, const std::vector<std::string>& keys,
                    std::string_view which);

}  // namespace quobel::data
