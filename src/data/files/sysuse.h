#pragma once
// sysuse: the sample datasets that ship with the application, listed and loaded by name.

#include <string>

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::data {

// The folder of the sample datasets (it need not exist): "quobel/datasets" under the resource
// root that a packaged application declares in QUOBEL_RESOURCE_ROOT, otherwise the
// resources/datasets folder beside the program's sources.
std::string datasets_dir();

// `sysuse [dir]` lists the datasets of that folder; `sysuse name [, clear]` loads one.
std::string do_sysuse(Session& session, const Command& command);

}  // namespace quobel::data
