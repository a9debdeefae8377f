#pragma once
// The two fixed lists of command lines that the self-test runs through one studio, each with
// the text its result must contain. Several rows rely on rows before them (the dataset, the
// survey design, the survival and time-series settings, mincell, show, the input language), so
// they run in list order.

#include <array>
#include <string>
#include <string_view>

namespace quobel::launch {

struct ListRow {
    // The command line; "%s" in it stands for the full path of `file` in the self-test's folder.
    std::string_view command;
    // The file the "%s" names, or empty when the line holds none.
    std::string_view file;
    // The text the result must contain, or empty when succeeding is enough.
    std::string_view expected;
};

extern const std::array<ListRow, 53> FIRST_LIST;
extern const std::array<ListRow, 17> SECOND_LIST;

// The row's command line with "%s" replaced by the full path of its file inside `folder`.
std::string filled(const ListRow& row, const std::string& folder);

}  // namespace quobel::launch
