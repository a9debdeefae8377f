#pragma once
// The pandas definitions of excel_match and excel_key, which the printed code of the
// spreadsheet conditional aggregates (SUMIFS and its family) calls: the criterion test and
// the comparison key, by the spreadsheet's rules (a blank cell never satisfies an ordering
// comparison; text matching ignores letter case).

#include <string>
#include <vector>

namespace quobel::equivalents {

extern const std::vector<std::string> SPREADSHEET_HELPERS_PYTHON;

}  // namespace quobel::equivalents
