#pragma once

namespace quobel {
class Registry;
}

namespace quobel::survival {

// stset, sts; stcox keeps its place until Cox regression lands.
void register_commands(Registry& registry);

}  // namespace quobel::survival
