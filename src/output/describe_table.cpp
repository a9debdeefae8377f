#include "output/describe_table.h"

#include <algorithm>

#include "output/number_format.h"
#include "output/text_table.h"
#include "text/utf8.h"

namespace quobel::output {

std::string describe_table(const std::vector<DescribeRow>& rows, int64_t observations,
                           int64_t variables, const std::optional<std::string>& filename) {
    const std::string rule(78, '-');
    std::string out = "Contains data";
    if (filename && !filename->empty()) out += " from " + *filename;
    out += "\n Observations: " + right_align(counted(observations), 12);
    out += "\n    Variables: " + right_align(counted(variables), 12);
    // The storage column is 8 wide, or as wide as its longest type ("datetime64[ns]"): every
    // column after it moves along with the headings, so no type runs into the format.
    int storage_width = 8;
    for (const auto& row : rows)
        storage_width =
            std::max(storage_width, static_cast<int>(text::code_point_length(row.storage)));
    const std::string wider(static_cast<size_t>(storage_width - 8), ' ');
    out += "\n" + rule;
    out += "\nVariable     " + wider + " Storage   Display    Value";
    out += "\n    name     " + wider + "    type    format    label      Variable label";
    out += "\n" + rule;
    for (const auto& row : rows) {
        out += "\n" + left_align(truncate(row.name, 13), 13) + " " +
               right_align(row.storage, storage_width) + " " + right_align(row.format, 9) +
               std::string(11, ' ') + std::string(6, ' ') + truncate(row.label, 28);
    }
    out += "\n" + rule;
    return out;
}

}  // namespace quobel::output
