#pragma once
// The pieces of the studio's start-up that decide before any window exists: leaving a disk
// image for the installed copy, and the directory to start in.

#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "studio/dialogs.h"
#include "studio/singleton.h"

class QSettings;

namespace quobel::studio {

// The placement services as start-up uses them: the placement module in the program, a fake in
// tests.
class Placement {
  public:
    virtual ~Placement() = default;
    virtual std::optional<std::string> running_bundle();
    virtual bool on_disk_image(const std::optional<std::string>& bundle);
    virtual std::string install_folder();
    virtual std::string decide(const std::string& running, const std::string& installed);
    virtual std::string install(const std::string& running, const std::string& folder);
    virtual std::optional<std::string> disk_image_volume(const std::optional<std::string>& bundle);
    virtual void relaunch(const std::string& bundle, const std::optional<std::string>& volume);
};

// Offers to leave the disk image; true when another copy has been started and this process
// must end. A failed copy or start is shown as a warning, and this copy goes on (claiming the
// single instance again with `on_message` when it had already given it up).
bool moved_to_applications(SingleInstance& single, const PathsCallback& on_message,
                           Placement& placement, Dialogs& dialogs);

// True when the process looks started from the Finder or a desktop: `here` is "/", the
// Desktop folder of `home`, or lies below /private/var; on Linux also `home` itself, where the
// desktop starts programs (plain text comparisons).
bool started_from_finder(const QString& here, const QString& home);
// Changes to the remembered working directory (or the home folder) after a Finder launch and
// leaves a terminal launch where it is; the settings store it read.
std::unique_ptr<QSettings> settle_working_directory();

}  // namespace quobel::studio
