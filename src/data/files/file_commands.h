#pragma once
// The data-file commands: use, save, import, export and clear. Each makes all of its checks
// before it reads or writes anything or changes the session; a file is written to a temporary
// file beside its target and renamed over it when complete.

#include <map>
#include <string>

#include "frame/frame.h"
#include "session/session.h"

namespace quobel {
class Registry;
struct Command;
}  // namespace quobel

namespace quobel::data {

// use filename [, clear expand(group)]; use ... using filename [, clear expand(group)].
std::string do_use(Session& session, const Command& command);
// save [filename] [, replace]; save using filename [, replace].
std::string do_save(Session& session, const Command& command);
// import delimited [using] filename [, delimiters(text)]; import excel [using] filename
// [, sheet(name) firstrow].
std::string do_import(Session& session, const Command& command);
// export delimited using filename [, replace]; export excel using filename [, replace].
std::string do_export(Session& session, const Command& command);
// clear: no dataset in memory.
std::string do_clear(Session& session, const Command& command);

// The dataset in memory replaced by one read from a file: the frame and its labels, the
// file's name, no survey design; the settings that described the old dataset (survival,
// time series, which label sets its variables used) are dropped.
void replace_dataset(Session& session, Frame frame, std::string filename,
                     std::map<std::string, std::string> variable_labels,
                     std::map<std::string, ValueLabels> value_labels);

// use, save, import, export, clear, sysuse and the working-directory commands.
void register_file_commands(Registry& registry);

}  // namespace quobel::data
