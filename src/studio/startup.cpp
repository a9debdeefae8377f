/*
 * Settles two questions at launch: whether another copy of the program takes over, and which
 * directory to work in. The members of Placement forward to the free functions of the same names,
 * so moved_to_applications reaches them through virtual calls. It asks first, copies if need be,
 * then releases the single instance and relaunches. settle_working_directory stands apart: it
 * reads the stored directory and changes the current one, which the whole process shares.
 */
#include "studio/startup.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <exception>
#include <filesystem>

#include "studio/feedback.h"
#include "studio/placement.h"

namespace quobel::studio {

// The placement:: qualifier matters in these forwarders: an unqualified running_bundle() would
// find the member itself and recurse without end.
std::optional<std::string> Placement::running_bundle() {
    return placement::running_bundle();
}
bool Placement::on_disk_image(const std::optional<std::string>& bundle) {
    return placement::on_disk_image(bundle);
}
std::string Placement::install_folder() {
    return placement::install_folder();
}
std::string Placement::decide(const std::string& running, const std::string& installed) {
    return placement::decide(running, installed);
}
std::string Placement::install(const std::string& running, const std::string& folder) {
    return placement::install(running, folder);
}
std::optional<std::string> Placement::disk_image_volume(const std::optional<std::string>& bundle) {
    return placement::disk_image_volume(bundle);
}
void Placement::relaunch(const std::string& bundle, const std::optional<std::string>& volume) {
    placement::relaunch(bundle, volume);
}

// False on each path where this copy goes on: no bundle, no disk image, a declined offer, a failed
// copy or a failed start.
bool moved_to_applications(SingleInstance& single, const PathsCallback& on_message,
                           Placement& placement, Dialogs& dialogs) {
    const std::optional<std::string> running = placement.running_bundle();
    if (!running || !placement.on_disk_image(running)) return false;
    const std::string folder = placement.install_folder();
    const std::string installed = (std::filesystem::path(folder) / placement::APP_NAME).string();
    // One answer, "open-installed", is told apart; whatever else decide returns leads to the offer
    // to copy.
    const std::string choice = placement.decide(*running, installed);

    QMessageBox box;
    box.setWindowTitle("Quobel");
    box.setIcon(QMessageBox::NoIcon);
    QPushButton* accept = nullptr;
    if (choice == "open-installed") {
        box.setText("Quobel is already installed in Applications.");
        box.setInformativeText(
            "This copy is running from the disk image. Open the installed one instead, and "
            "eject the disk image?");
        accept = box.addButton("Open Installed Quobel", QMessageBox::AcceptRole);
    } else {
        box.setText("Move Quobel to your Applications folder?");
        box.setInformativeText(
            "It is running from the disk image, which is a temporary copy. Quobel will copy "
            "itself to Applications, start from there, and eject the disk image.");
        accept = box.addButton("Move to Applications", QMessageBox::AcceptRole);
    }
    box.addButton("Not Now", QMessageBox::RejectRole);
    box.setDefaultButton(accept);
    dialogs.run(box);
    // The buttons are compared by pointer, so Not Now and a box closed without a click both count
    // as a refusal.
    if (box.clickedButton() != accept) return false;

    std::string target = installed;
    if (choice != "open-installed") {
        try {
            // What install returns is started below, not the path built above.
            target = placement.install(*running, folder);
        } catch (const std::exception& error) {
            dialogs.warning(nullptr, "Quobel",
                            "Could not copy Quobel to " + QString::fromStdString(folder) + ": " +
                                QString::fromUtf8(error.what()) +
                                "\n\nIt will keep running from the disk image. You can drag it "
                                "to Applications yourself in Finder.");
            return false;
        }
    }
    // The instance is given up before the other copy starts, so the two do not compete for it. A
    // failure after this line has to claim it again, as the catch below does.
    single.release();
    try {
        placement.relaunch(target, placement.disk_image_volume(running));
    } catch (const std::exception& error) {
        dialogs.warning(nullptr, "Quobel",
                        "Could not start Quobel from " + QString::fromStdString(target) + ": " +
                            QString::fromUtf8(error.what()) +
                            "\n\nIt will keep running from the disk image.");
        single.claim(on_message);
        return false;
    }
    return true;
}

// With home "/Users/sam", "/Users/sam/Desktop" is a Finder start, but "/Users/sam/Desktop/work" is
// not.
bool started_from_finder(const QString& here, const QString& home) {
#ifdef Q_OS_LINUX
    // A Linux desktop starts its programs in the home folder.
    if (here == home) return true;
#endif
    return here == "/" || here == home + "/Desktop" || here.startsWith("/private/var");
}

std::unique_ptr<QSettings> settle_working_directory() {
    std::unique_ptr<QSettings> store = settings();
    const QString remembered = store->value("working_directory", "").toString();
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    const QString home = QString::fromStdString(placement::home_folder());
    if (error || !started_from_finder(QString::fromStdString(here.string()), home)) return store;
    // A remembered folder that was deleted, or is now a file, fails isDir, and home is used.
    const QString target =
        !remembered.isEmpty() && QFileInfo(remembered).isDir() ? remembered : home;
    std::filesystem::current_path(target.toStdString(), error);  // an error leaves it as it was
    return store;
}

}  // namespace quobel::studio
