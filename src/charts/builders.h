#pragma once
// The chart builders: each turns the selected rows of one `graph` command into its payload.

#include <string>

#include "charts/catalogue.h"

namespace quobel::charts {

// The histogram's bin count for n usable values when bin() does not give one.
size_t default_bin_count(size_t n);

ChartPayload build_histogram(Session& session, const Command& command, const std::string& rest,
                             const Frame& frame, const Weights& weights);
ChartPayload build_kdensity(Session& session, const Command& command, const std::string& rest,
                            const Frame& frame, const Weights& weights);
ChartPayload build_violin(Session& session, const Command& command, const std::string& rest,
                          const Frame& frame, const Weights& weights);

}  // namespace quobel::charts
