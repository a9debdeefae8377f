/*
 * Binds nine command names to their handlers, with the shortest accepted length beside each. Only
 * generate (1, so "g") and rename (3, so "ren") can be shortened; the others need every letter.
 */
#include "data/variables/variable_commands.h"

#include "session/registry.h"

namespace quobel::data {

void register_variable_commands(Registry& registry) {
    registry.register_command("generate", do_generate, 1);
    registry.register_command("replace", do_replace, 7);
    registry.register_command("rename", do_rename, 3);
    registry.register_command("drop", do_drop, 4);
    registry.register_command("keep", do_keep, 4);
    registry.register_command("sort", do_sort, 4);
    registry.register_command("gsort", do_gsort, 5);
    registry.register_command("label", do_label, 5);
    registry.register_command("order", do_order, 5);
}

}  // namespace quobel::data
