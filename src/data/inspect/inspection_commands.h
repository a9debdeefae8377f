#pragma once
// The registration of the inspection commands: describe, count, list, browse, edit, assert,
// isid, duplicates, codebook and misstable.

namespace quobel {
class Registry;
}

namespace quobel::data {

void register_inspection_commands(Registry& registry);

}  // namespace quobel::data
