/*
 * Binds six command names to their handlers; each number equals the full length of its name, so
 * none of these commands can be shortened.
 */
#include "data/variables/value_commands.h"

#include "session/registry.h"

namespace quobel::data {

void register_value_commands(Registry& registry) {
    registry.register_command("egen", do_egen, 4);
    registry.register_command("destring", do_destring, 8);
    registry.register_command("tostring", do_tostring, 8);
    registry.register_command("encode", do_encode, 6);
    registry.register_command("decode", do_decode, 6);
    registry.register_command("recode", do_recode, 6);
}

}  // namespace quobel::data
