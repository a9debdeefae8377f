#pragma once

namespace quobel {
class Registry;
}

namespace quobel::timeseries {

// tsset, tssmooth and tsdecomp; tsline keeps its place until the chart pages land.
void register_commands(Registry& registry);

}  // namespace quobel::timeseries
