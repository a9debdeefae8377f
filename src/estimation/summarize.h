#pragma once
// summarize: one line per numeric variable (Obs, Mean, Std. dev., Min, Max), or with `detail`
// a block of percentiles, extremes and moments per variable; weights, by-groups and masking
// under `set mincell`.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "output/summary_table.h"

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::estimation {

std::string do_summarize(Session& session, const Command& command);

// One group of rows: the table or the detail blocks, with the footnote under `set mincell`.
// Stores the r() results of the last variable, and records the block's pandas when asked
// (a by-group's is recorded once for all groups).
std::string _summarize_block(Session& session, const Frame& frame,
                             const std::vector<std::string>& names,
                             const std::optional<std::vector<double>>& weights,
                             const Command& command, bool record_pandas);

// The detail statistics of one variable's values present (in any order).
output::DetailRecord detail_statistics(const std::string& name, std::vector<double> values);

// The detail block of one variable over the frame's rows (unweighted).
std::string _detail_block(const Frame& frame, const std::string& name, int64_t minimum = 0);

// The line under a masked table: what "<N" means and why Min and Max are hidden.
std::string _summarize_footnote(const std::vector<output::SummaryRecord>& results, int64_t minimum,
                                bool detail);

}  // namespace quobel::estimation
