#pragma once

namespace quobel {
class Registry;
}

namespace quobel::timeseries {

// tsset, tsline, tssmooth and tsdecomp.
void register_commands(Registry& registry);

}  // namespace quobel::timeseries
