#pragma once
// The registration of every R builder, in the order their commands are listed: file and
// inspection commands, variable commands, collapse and contract, combining commands,
// descriptive statistics, models, survey, survival and time series.

#include "equivalents/r_block.h"

namespace quobel::equivalents {

void register_builders(Builders& registry);

}  // namespace quobel::equivalents
