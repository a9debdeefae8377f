// Start-up before the window: the disk-image question over a fake placement (each choice and
// button, the install failure, release before relaunch) and the choice of start directory.
#include "studio/startup.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <stdexcept>

#include "scripted_dialogs.h"
#include "studio/feedback.h"

namespace quobel::studio {
namespace {

// A placement whose answers the test sets, recording what start-up asked of it.
class FakePlacement : public Placement {
  public:
    std::optional<std::string> running_bundle() override { return bundle; }
    // Searching backwards from position 0 can match at the very start and nowhere else, so this is
    // a prefix test: "/Volumes/Quobel 1/Quobel.app" passes, "/Applications/Quobel.app" does not,
    // and an empty optional stops at the first operand.
    bool on_disk_image(const std::optional<std::string>& b) override {
        return b && b->rfind("/Volumes/", 0) == 0;
    }
    std::string install_folder() override { return "/Applications"; }
    std::string decide(const std::string&, const std::string& installed) override {
        // The tests compare these entries as whole strings and in order, so the wording and
        // spacing here are part of the expected values.
        calls.push_back("decide " + installed);
        return choice;
    }
    std::string install(const std::string& running, const std::string& folder) override {
        // Recorded before the throw below, so an install that fails still leaves its entry in the
        // list.
        calls.push_back("install " + running + " " + folder);
        if (install_fails) throw std::runtime_error("disk full");
        return folder + "/Quobel.app";
    }
    // Leaves no entry in `calls`, so the expected lists show the volume just as the last path of a
    // relaunch entry.
    std::optional<std::string> disk_image_volume(const std::optional<std::string>&) override {
        return std::string("/Volumes/Quobel 1");
    }
    void relaunch(const std::string& target, const std::optional<std::string>& volume) override {
        // The guard's state is read at the moment of the relaunch: the entry ends in "released" if
        // the claim was given up beforehand, which checks the order of the two steps and not
        // merely that both happened.
        calls.push_back("relaunch " + target + " " + volume.value_or("none") +
                        (single && single->claimed() ? " claimed" : " released"));
        if (relaunch_fails) throw std::runtime_error("no open");
    }

    // The defaults lead to the install question: a bundle under /Volumes/ and the choice
    // "install". Each test changes just what it is about.
    std::optional<std::string> bundle = "/Volumes/Quobel 1/Quobel.app";
    std::string choice = "install";
    bool install_fails = false;
    bool relaunch_fails = false;
    // Borrowed from run_question, whose local variable it points to, so it is good only while that
    // function runs. Null until then, hence the check in relaunch.
    SingleInstance* single = nullptr;
    std::vector<std::string> calls;
};

// The process id keeps two test programs running at once from meeting in the same guard name.
QString private_name(const char* test) {
    return QString("quobel-test-%1-%2").arg(test).arg(QCoreApplication::applicationPid());
}

// What the box showed, what start-up asked of the placement and how the guard ended. The texts
// stay empty when no box was run.
struct Question {
    bool moved;
    std::vector<std::string> calls;
    QString text, informative, accept_text;
    bool accept_is_default;
    std::vector<ScriptedDialogs::Asked> asked;
    bool claimed_after;
};

// Runs the question with `press` choosing what the user does with the box.
Question run_question(FakePlacement& placement, const std::function<void(QMessageBox&)>& press) {
    SingleInstance single(private_name("moved"));
    // The claim has to hold before the question is asked, or "released" and claimed_after would
    // say nothing about what start-up did.
    EXPECT_TRUE(single.claim([](const std::vector<std::string>&) {}));
    placement.single = &single;
    ScriptedDialogs dialogs;
    // The braces set the three flags to false, so a run without a box does not leave them
    // undefined.
    Question run{};
    // Reads the box first and presses last, since the press may close it.
    dialogs.on_run = [&](QDialog& dialog) {
        auto& box = static_cast<QMessageBox&>(dialog);
        run.text = box.text();
        run.informative = box.informativeText();
        const QList<QAbstractButton*> buttons = box.buttons();
        for (QAbstractButton* b : buttons)
            if (box.buttonRole(b) == QMessageBox::AcceptRole) {
                // The button is found by its role and not by its label, so the label itself can be
                // checked by the caller.
                run.accept_text = b->text();
                run.accept_is_default = box.defaultButton() == b;
            }
        EXPECT_EQ(box.windowTitle(), "Quobel");
        EXPECT_EQ(box.icon(), QMessageBox::NoIcon);
        press(box);
    };
    run.moved = moved_to_applications(
        single, [](const std::vector<std::string>&) {}, placement, dialogs);
    run.calls = placement.calls;
    run.asked = dialogs.asked;
    // Read while `single` still exists; the guard goes away when this function returns.
    run.claimed_after = single.claimed();
    return run;
}

// Labels are compared in full. One that matches no button clicks nothing.
void click(QMessageBox& box, const QString& text) {
    for (QAbstractButton* b : box.buttons())
        if (b->text() == text) b->click();
}

TEST(MovedToApplications, NoQuestionOffADiskImage) {
    // The two ways of not being on a disk image: no bundle at all, and a bundle installed
    // elsewhere. The empty call list shows that even `decide` is not reached.
    for (std::optional<std::string> bundle :
         {std::optional<std::string>(), std::optional<std::string>("/Applications/Quobel.app")}) {
        FakePlacement placement;
        placement.bundle = bundle;
        const Question run =
            run_question(placement, [](QMessageBox&) { ADD_FAILURE() << "asked"; });
        EXPECT_FALSE(run.moved);
        EXPECT_TRUE(run.calls.empty());
    }
}

TEST(MovedToApplications, ChoiceAndButtonTable) {
    const QString move_text = "Move Quobel to your Applications folder?";
    const QString open_text = "Quobel is already installed in Applications.";
    struct Case {
        std::string choice;
        const char* pressed;  // a button's text, or "Escape"
        bool moved;
        std::vector<std::string> calls;
    };
    // `decide` comes before the box, so declining leaves that one entry. The path install returns,
    // "/Applications" plus "/Quobel.app", is what relaunch must receive; "open-installed" reaches
    // the same target with no install entry.
    const std::vector<Case> cases = {
        {"install",
         "Move to Applications",
         true,
         {"decide /Applications/Quobel.app", "install /Volumes/Quobel 1/Quobel.app /Applications",
          "relaunch /Applications/Quobel.app /Volumes/Quobel 1 released"}},
        {"install", "Not Now", false, {"decide /Applications/Quobel.app"}},
        {"install", "Escape", false, {"decide /Applications/Quobel.app"}},
        {"open-installed",
         "Open Installed Quobel",
         true,
         {"decide /Applications/Quobel.app",
          "relaunch /Applications/Quobel.app /Volumes/Quobel 1 released"}},
        {"open-installed", "Not Now", false, {"decide /Applications/Quobel.app"}},
        {"open-installed", "Escape", false, {"decide /Applications/Quobel.app"}},
    };
    for (const Case& c : cases) {
        FakePlacement placement;
        placement.choice = c.choice;
        const Question run = run_question(placement, [&](QMessageBox& box) {
            // Escape goes in as a key press because it closes the box without a button being
            // clicked; it must count as a refusal, just like "Not Now".
            if (QString(c.pressed) == "Escape")
                QTest::keyClick(&box, Qt::Key_Escape);
            else
                click(box, c.pressed);
        });
        const bool installing = c.choice == "install";
        EXPECT_EQ(run.moved, c.moved) << c.choice << " " << c.pressed;
        EXPECT_EQ(run.calls, c.calls) << c.choice << " " << c.pressed;
        EXPECT_EQ(run.text, installing ? move_text : open_text);
        EXPECT_EQ(run.informative,
                  installing ? "It is running from the disk image, which is a temporary copy. "
                               "Quobel will copy itself to Applications, start from there, and "
                               "eject the disk image."
                             : "This copy is running from the disk image. Open the installed "
                               "one instead, and eject the disk image?");
        EXPECT_EQ(run.accept_text, installing ? "Move to Applications" : "Open Installed Quobel");
        EXPECT_TRUE(run.accept_is_default);
        // The guard is given up exactly when another copy takes over. After a refusal this process
        // goes on and must still hold it.
        EXPECT_EQ(run.claimed_after, !c.moved);
        EXPECT_EQ(run.asked.size(), 1u);
    }
}

TEST(MovedToApplications, FailedInstallWarnsAndGoesOn) {
    FakePlacement placement;
    placement.install_fails = true;
    const Question run =
        run_question(placement, [](QMessageBox& box) { click(box, "Move to Applications"); });
    EXPECT_FALSE(run.moved);
    EXPECT_TRUE(run.claimed_after);
    // The first entry is the question and the second the warning; the size is asserted because the
    // lines below index the second.
    ASSERT_EQ(run.asked.size(), 2u);
    EXPECT_EQ(run.asked[1].kind, "warning");
    EXPECT_EQ(run.asked[1].title, "Quobel");
    EXPECT_EQ(run.asked[1].text,
              "Could not copy Quobel to /Applications: disk full\n\nIt will keep running from the "
              "disk image. You can drag it to Applications yourself in Finder.");
}

// The guard is released before the relaunch, so when that throws it has to be claimed anew:
// claimed_after is true here although the attempt had already let go.
TEST(MovedToApplications, FailedRelaunchWarnsAndClaimsAgain) {
    FakePlacement placement;
    placement.choice = "open-installed";
    placement.relaunch_fails = true;
    const Question run =
        run_question(placement, [](QMessageBox& box) { click(box, "Open Installed Quobel"); });
    EXPECT_FALSE(run.moved);
    EXPECT_TRUE(run.claimed_after);
    ASSERT_EQ(run.asked.size(), 2u);
    EXPECT_EQ(run.asked[1].kind, "warning");
    EXPECT_EQ(run.asked[1].text,
              "Could not start Quobel from /Applications/Quobel.app: no open\n\nIt will keep "
              "running from the disk image.");
}

TEST(StartDirectory, FinderLaunchTable) {
    const QString home = "/Users/ann";
    struct Case {
        const char* here;
        bool finder;
    };
    // "/private/variable" shows that the temporary area is matched as a plain string prefix, not
    // by whole folder names. The rows with a trailing slash and "//" show that the other places
    // are compared exactly, with no tidying of the path.
    for (const Case& c : std::vector<Case>{{"/", true},
                                           {"/Users/ann/Desktop", true},
                                           {"/private/var/folders/xy/T", true},
                                           {"/private/variable", true},
#ifdef Q_OS_LINUX
                                           // Where a Linux desktop starts its programs.
                                           {"/Users/ann", true},
#else
                                           {"/Users/ann", false},
#endif
                                           {"/Users/ann/", false},
                                           {"/Users/ann/Desktop/", false},
                                           {"/tmp", false},
                                           {"//", false}})
        EXPECT_EQ(started_from_finder(c.here, home), c.finder) << c.here;
}

// Runs settle_working_directory from `start`, restoring the directory afterwards; where it left
// the process.
std::string settled_from(const std::filesystem::path& start) {
    // The working directory belongs to the whole process, so without putting it back the later
    // tests would start wherever this one ended.
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(start);
    settle_working_directory();
    const std::string here = std::filesystem::current_path().string();
    std::filesystem::current_path(saved);
    return here;
}

TEST(StartDirectory, SettleWorkingDirectory) {
    // The settings store is shared by every test in the program, so it is emptied here and again
    // at the end.
    settings()->clear();
    const std::string home = QDir::homePath().toStdString();
    QTemporaryDir remembered;
    settings()->setValue("working_directory", remembered.path());
    // "/" counts as a Finder launch, so the remembered folder is used; "/tmp" does not, so the
    // process stays where it was started, although a folder is remembered.
    EXPECT_EQ(settled_from("/"), remembered.path().toStdString());
    EXPECT_EQ(settled_from("/tmp"), "/tmp");
    // A remembered folder that no longer exists falls back to the home folder, as does having none
    // remembered, which is checked last.
    settings()->setValue("working_directory", remembered.path() + "/gone");
    EXPECT_EQ(settled_from("/"), home);
#ifdef Q_OS_LINUX
    // A desktop launch in the home folder goes back to the remembered folder.
    settings()->setValue("working_directory", remembered.path());
    EXPECT_EQ(settled_from(home), remembered.path().toStdString());
#endif
    settings()->remove("working_directory");
    EXPECT_EQ(settled_from("/"), home);
    settings()->clear();
}

}  // namespace
}  // namespace quobel::studio
