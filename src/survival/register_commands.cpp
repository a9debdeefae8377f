/*
 * Hands the handlers of the three survival commands to the given registry under their command
 * words, without calling them.
 */
#include "survival/register_commands.h"

#include "session/registry.h"
#include "survival/stcox.h"
#include "survival/sts.h"
#include "survival/stset.h"

namespace quobel::survival {

void register_commands(Registry& registry) {
    registry.register_command("stset", do_stset, 4);
    registry.register_command("sts", do_sts, 3);
    registry.register_command("stcox", do_stcox, 5);
}

}  // namespace quobel::survival
