#pragma once
// The self-test's reading of a failed command, and its two checks of the Qt side: the studio
// window built offscreen, and the single-instance channel carrying a message within this
// process.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "controller/result.h"

namespace quobel::studio {
class StudioWindow;
}

namespace quobel::launch {

// A check's outcome: whether it passed, and what went wrong when it did not.
using Verdict = std::pair<bool, std::string>;

// The last three lines of a result's text that hold more than white space, joined by "  |  ".
std::string why(const controller::Result& result);

// Sets QT_QPA_PLATFORM to "offscreen" unless the environment holds it (even empty).
void default_to_offscreen();
// Why Qt could not start the platform `platform` names (a QT_QPA_PLATFORM value; empty for
// Qt's default), or none when its plug-in is present. Qt aborts the process on a missing
// platform plug-in, so the checks look before they make an application.
std::optional<std::string> missing_platform_plugin(const std::string& platform);

// Whether a built window has its panes and menus: two tabs, four menus, a command line.
Verdict judge_window(studio::StudioWindow& window);
// Builds the window and judges it: in this process when it has an application object, else in
// a child process, since Qt ends a process whose platform cannot start (no display, for one);
// then the check fails with the reason Qt gave, and the self-test goes on.
Verdict qt_check();
// The reason the child gives when it died without a report: the first two lines Qt wrote
// (without their logging category), or how the child ended.
std::string qt_stop_reason(const std::string& messages, int status);

// The received messages written as a Python list of lists of texts.
std::string messages_repr(const std::vector<std::vector<std::string>>& messages);
// The private server name of this process's single-instance check.
std::string singleton_check_name();
Verdict singleton_check();

}  // namespace quobel::launch
