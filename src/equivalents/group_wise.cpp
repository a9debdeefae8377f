/*
 * Decides from the expression's pandas text whether a plain assignment is enough under a by
 * prefix, or whether each group needs its own evaluation.
 */
#include "equivalents/group_wise.h"

#include "text/pystring.h"

namespace quobel::equivalents {

bool reads_row_positions(const std::string& python) {
    for (const char* marker : {"np.arange(", "len(df)", ".shift(", ".iloc[", ".reindex("})
        if (python.find(marker) != std::string::npos) return true;
    return false;
}

std::vector<std::string> group_wise_lines(const std::string& target,
                                          const std::vector<std::string>& by,
                                          const std::string& python) {
    // The function's parameter is also called df, so the expression text works unchanged on one
    // group. dropna=False keeps rows with a missing by value, and sort_index undoes the
    // group-after-group order.
    if (by.empty() || !reads_row_positions(python)) return {target + " = " + python};
    return {"def by_group(df):", "    return pd.Series(" + python + ", index=df.index)",
            target + " = pd.concat([by_group(group) for _, group in df.groupby(" +
                text::python_list_repr(by) + ", dropna=False)]).sort_index()"};
}

}  // namespace quobel::equivalents
