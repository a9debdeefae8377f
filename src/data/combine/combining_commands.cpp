/*
 * Passes merge and append on to the shared routines with read_any as the file reader, and
 * registers them with preserve and restore.
 */
#include "data/combine/combining_commands.h"

#include "data/combine/using_data.h"
#include "data/files/read_any.h"
#include "session/registry.h"

namespace quobel::data {

std::string do_merge(Session& session, const Command& command) {
    return merge_using(session, command, read_any);
}

std::string do_append(Session& session, const Command& command) {
    return append_using(session, command, read_any);
}

void register_combining_commands(Registry& registry) {
    // Each number is the full length of its name, so no abbreviation is accepted.
    registry.register_command("append", do_append, 6);
    registry.register_command("merge", do_merge, 5);
    registry.register_command("preserve", do_preserve, 8);
    registry.register_command("restore", do_restore, 7);
}

}  // namespace quobel::data
