#pragma once

namespace quobel {
class Registry;
}

namespace quobel::survival {

// stset, sts and stcox.
void register_commands(Registry& registry);

}  // namespace quobel::survival
