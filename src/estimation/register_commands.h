#pragma once
// The statistical commands: descriptive tables, estimators, models and their svy: forms.

#include <set>
#include <string>

namespace quobel {
class Registry;
}

namespace quobel::estimation {

// The statistic words tabstat's statistics() option accepts.
extern const std::set<std::string> TABSTAT_STATISTICS;

// Replaces the placeholders of the statistical commands that are built with their handlers.
void register_commands(Registry& registry);

}  // namespace quobel::estimation
