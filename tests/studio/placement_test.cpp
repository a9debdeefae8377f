// Application placement: bundle paths, volumes, Info.plist versions (fixtures written by
// plistlib), the install decision, install in scratch folders with a fake ditto first on the
// search path, and relaunch's programs recorded by fake open and hdiutil.
#include "studio/placement.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace quobel::studio::placement {
namespace {

namespace fs = std::filesystem;
using Key = std::vector<std::string>;

// QUOBEL_TEST_DATA has to be defined by the build as a string with the test data folder.
const fs::path FIXTURES = fs::path(QUOBEL_TEST_DATA) / "studio" / "fixtures" / "placement";

// A scratch folder for one test, removed at its end.
class Scratch {
  public:
    // mkdtemp writes the unique ending into the pattern, which is why that is an array of its own
    // and not a pointer to a literal.
    Scratch() {
        char pattern[] = "/tmp/quobel-placement-XXXXXX";
        path = mkdtemp(pattern);
    }
    // Tests declare Scratch before FakeSystem, so PATH and HOME are restored before the folder
    // they point into disappears.
    ~Scratch() { fs::remove_all(path); }
    fs::path path;
};

// Creates the folders above the file first, because a stream does not. The temporary stream closes
// at the end of its statement, so the text is on disk when the function returns.
void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that is missing reads as an empty string; wait_for_line counts on this.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A bundle folder whose Info.plist gives `version`.
fs::path make_bundle(const fs::path& path, const std::string& version) {
    write_file(path / "Contents" / "Info.plist",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
               "<key>CFBundleShortVersionString</key><string>" +
                   version + "</string>\n</dict>\n</plist>\n");
    // The program's text names the version, so the install tests can tell which copy ended up
    // where.
    write_file(path / "Contents" / "MacOS" / "quobel", "program " + version);
    return path;
}

// The innermost folder ending in ".app" wins, with case respected: the path through Outer.app and
// Inner.app gives Inner.app, and "Quobel.APP" gives nothing. The path is tidied first, so double
// slashes, "." and ".." do not show in the result.
TEST(Placement, BundleOf) {
    struct Case {
        std::string path;
        std::optional<std::string> bundle;
    };
    const std::vector<Case> cases = {
        {"/Applications/Quobel.app/Contents/MacOS/quobel", "/Applications/Quobel.app"},
        {"/Applications/Quobel.app", "/Applications/Quobel.app"},
        {"/Applications/Quobel.app/", "/Applications/Quobel.app"},
        {"/A/Outer.app/Contents/Inner.app/Contents/MacOS/x", "/A/Outer.app/Contents/Inner.app"},
        {"/usr/bin/env", std::nullopt},
        {"/Applications/Quobel.APP/Contents/MacOS/quobel", std::nullopt},
        {"/Applications//Quobel.app/./Contents/../Contents/MacOS/quobel",
         "/Applications/Quobel.app"},
        {"/", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(bundle_of(c.path), c.bundle) << c.path;
    // A relative path is taken from the current folder and comes back absolute.
    EXPECT_EQ(bundle_of("x.app/y"), fs::current_path().string() + "/x.app");
}

// Of the given paths, the first one inside a bundle named exactly Quobel.app counts. Code loaded
// into another program's bundle must not take that host for its own, so Host.app is passed over
// and the search goes on.
TEST(Placement, RunningBundleIsOnlyOurOwn) {
    EXPECT_EQ(bundle_among({"/Volumes/Quobel/Quobel.app/Contents/MacOS/quobel"}),
              "/Volumes/Quobel/Quobel.app");
    EXPECT_EQ(bundle_among({"/Applications/Quobel 2.app/Contents/MacOS/quobel"}), std::nullopt);
    EXPECT_EQ(bundle_among({"/Applications/Host.app/Contents/lib/libquobel.so"}), std::nullopt);
    EXPECT_EQ(bundle_among({"/Applications/Host.app/x", "/Applications/Quobel.app/Contents/y"}),
              "/Applications/Quobel.app");
    EXPECT_EQ(running_bundle(), std::nullopt);  // this test binary runs from no bundle
}

// The volume is the first folder below /Volumes, however deep the bundle lies. A translocated
// bundle gives an empty string, meaning a disk image whose volume is not known, and nullopt means
// no disk image at all. Callers therefore have to test for a value and not for empty text.
TEST(Placement, DiskImageVolume) {
    struct Case {
        std::optional<std::string> bundle;
        std::optional<std::string> volume;
    };
    const std::vector<Case> cases = {
        {"/Volumes/Quobel 1/Quobel.app", "/Volumes/Quobel 1"},
        {"/Volumes/External/Apps/Quobel.app", "/Volumes/External"},
        {"/private/var/folders/x/AppTranslocation/ABC/d/Quobel.app", ""},
        {"/Applications/Quobel.app", std::nullopt},
        {std::nullopt, std::nullopt},
        {"/Volumes", std::nullopt},
        {"Volumes/a/Quobel.app", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(disk_image_volume(c.bundle), c.volume) << c.bundle.value_or("none");
        // The empty string of the translocated case must count as a disk image here.
        EXPECT_EQ(on_disk_image(c.bundle), c.volume.has_value()) << c.bundle.value_or("none");
    }
}

TEST(Placement, VersionOf) {
    Scratch scratch;
    // Puts one fixture in place as the Info.plist of a bundle named after it, so that the bundles
    // do not overwrite each other.
    auto bundle_with = [&](const std::string& fixture) {
        const fs::path bundle = scratch.path / (fixture + ".app");
        fs::create_directories(bundle / "Contents");
        fs::copy_file(FIXTURES / fixture, bundle / "Contents" / "Info.plist");
        return bundle.string();
    };
    // The XML and the binary form of a property list must give the same version.
    EXPECT_EQ(version_of(bundle_with("beta.xml.plist")), (Key{"1", "42"}));
    EXPECT_EQ(version_of(bundle_with("beta.binary.plist")), (Key{"1", "42"}));
    EXPECT_EQ(version_of(bundle_with("empty.xml.plist")), (Key{"0"}));
    EXPECT_EQ(version_of(bundle_with("empty.binary.plist")), (Key{"0"}));
    EXPECT_EQ(version_of(bundle_with("missing.binary.plist")), (Key{"0"}));
    // Nullopt stands for a plist that is absent or not usable, which differs from the "0" of a
    // readable one without version digits.
    EXPECT_EQ(version_of(bundle_with("list.xml.plist")), std::nullopt);
    EXPECT_EQ(version_of((scratch.path / "none.app").string()), std::nullopt);
    write_file(scratch.path / "junk.app" / "Contents" / "Info.plist", "not a property list");
    EXPECT_EQ(version_of((scratch.path / "junk.app").string()), std::nullopt);
    struct Case {
        std::string text;
        Key key;
    };
    // Same splitting as version_tuple: "2." has an empty second part and gives 2, 0, and ".5"
    // gives 0, 5.
    for (const Case& c : std::vector<Case>{{"2.10.3", {"2", "10", "3"}},
                                           {"beta3", {"3"}},
                                           {"2.", {"2", "0"}},
                                           {".5", {"0", "5"}},
                                           {"007", {"7"}}})
        EXPECT_EQ(version_of(make_bundle(scratch.path / ("v" + c.text + ".app"), c.text)), c.key)
            << c.text;
}

// The given folder is used if it exists and can be written to; otherwise the choice falls on
// Applications in the home folder.
TEST(Placement, InstallFolder) {
    Scratch scratch;
    EXPECT_EQ(install_folder(scratch.path.string()), scratch.path.string());
    if (geteuid() != 0) {  // root may write anywhere
        const fs::path locked = scratch.path / "locked";
        fs::create_directories(locked);
        // Takes away the write permission. The folder is empty, so Scratch can still remove it
        // through its parent.
        chmod(locked.c_str(), 0555);
        EXPECT_EQ(install_folder(locked.string()), home_folder() + "/Applications");
    }
    // A folder that does not exist counts as unusable and is not created for the occasion.
    EXPECT_EQ(install_folder((scratch.path / "absent").string()), home_folder() + "/Applications");
}

// The installed copy is opened if it is at least as new as the running one, and in the other cases
// the running one is installed. An installed 2.0 against a running 2.0.0 means install, since the
// shorter version ranks lower. A plain file or an unreadable bundle in the place does not stop an
// install.
TEST(Placement, Decide) {
    Scratch scratch;
    const fs::path& s = scratch.path;
    struct Case {
        std::string installed;  // "" for nothing there, "file" for a plain file
        std::string running;
        const char* decision;
    };
    const std::vector<Case> cases = {
        {"", "2.0", "install"},
        {"file", "2.0", "install"},
        {"2.1", "2.0.9", "open-installed"},
        {"2.0.9", "2.0.9", "open-installed"},
        {"2.0", "2.0.0", "install"},
        {"2.0.8", "2.0.9", "install"},
        {"unreadable", "2.0", "install"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A folder for each case keeps one case's bundles out of the next.
        const fs::path dir = s / std::to_string(n++);
        const fs::path running = make_bundle(dir / "run" / "Quobel.app", c.running);
        const fs::path installed = dir / "inst" / "Quobel.app";
        // With an empty `installed`, none of the branches runs and the place stays vacant.
        if (c.installed == "file")
            write_file(installed, "x");
        else if (c.installed == "unreadable")
            write_file(installed / "Contents" / "Info.plist", "garbage");
        else if (!c.installed.empty())
            make_bundle(installed, c.installed);
        EXPECT_EQ(decide(running.string(), installed.string()), c.decision)
            << c.installed << " vs " << c.running;
    }
}

TEST(Placement, ReplacedName) {
    std::tm when{};
    // tm counts years from 1900 and months from 0, so 2 is March.
    when.tm_year = 2026 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 5;
    when.tm_hour = 9;
    when.tm_min = 15;
    when.tm_sec = 2;
    // Leaves daylight saving to mktime. The name is given in local time as well, so the expected
    // text holds in whatever time zone the test runs.
    when.tm_isdst = -1;
    EXPECT_EQ(replaced_name(std::mktime(&when)), "Quobel (replaced 2026-03-05 091502).app");
}

// Puts a folder of fake programs first on the search path and HOME in the scratch folder, for
// the life of the object.
class FakeSystem {
  public:
    // The old PATH stays behind the fake folder, so the scripts still find tools such as cp. With
    // HOME moved, the Trash and the home Applications folder lie in the scratch folder and not in
    // the real account.
    explicit FakeSystem(const fs::path& root) : bin(root / "bin"), home(root / "home") {
        fs::create_directories(bin);
        fs::create_directories(home);
        // Copied into strings, because the pointer from getenv may not survive the setenv below.
        saved_path_ = std::getenv("PATH");
        saved_home_ = std::getenv("HOME");
        setenv("PATH", (bin.string() + ":" + saved_path_).c_str(), 1);
        setenv("HOME", home.c_str(), 1);
    }
    ~FakeSystem() {
        setenv("PATH", saved_path_.c_str(), 1);
        setenv("HOME", saved_home_.c_str(), 1);
    }
    // Writes a shell script under the given name. It must be made executable, or the search along
    // PATH would pass it over.
    void program(const std::string& name, const std::string& script) {
        write_file(bin / name, "#!/bin/sh\n" + script + "\n");
        fs::permissions(bin / name, fs::perms::owner_all);
    }
    fs::path bin, home;

  private:
    std::string saved_path_, saved_home_;
};

// Stands in for the clock that install is given, so the name of the replaced copy is known:
// 2026-03-05 09:15:02 local time.
std::time_t march_fifth() {
    std::tm when{};
    when.tm_year = 126;
    when.tm_mon = 2;
    when.tm_mday = 5;
    when.tm_hour = 9;
    when.tm_min = 15;
    when.tm_sec = 2;
    when.tm_isdst = -1;
    return std::mktime(&when);
}

TEST(Placement, InstallCopiesThroughStagingAndTrashesTheOldCopy) {
    Scratch scratch;
    FakeSystem system(scratch.path);
    // Logs its arguments and really copies. If the target folder already exists, cp -R copies into
    // it instead of making it, so an old staging folder would show in the result.
    system.program("ditto", "echo \"$@\" >> \"$HOME/ditto.log\"; cp -R \"$1\" \"$2\"");
    const fs::path running = make_bundle(scratch.path / "Volumes" / "Quobel" / "Quobel.app", "2.0");
    const fs::path folder = system.home / "Applications";  // does not exist yet
    EXPECT_EQ(install(running.string(), folder.string(), march_fifth),
              (folder / "Quobel.app").string());
    EXPECT_EQ(read_file(folder / "Quobel.app" / "Contents" / "MacOS" / "quobel"), "program 2.0");
    // The copy goes to the hidden staging name and not to Quobel.app, so a half-finished copy does
    // not stand under the final name.
    EXPECT_EQ(read_file(system.home / "ditto.log"),
              running.string() + " " + (folder / ".Quobel.app.installing").string() + "\n");

    // Again over the installed copy, with a staging folder left by a failed attempt.
    write_file(folder / ".Quobel.app.installing" / "leftover", "x");
    const fs::path newer = make_bundle(scratch.path / "new" / "Quobel.app", "2.1");
    // The staging folder now holds a leftover that must be cleared before the copy, or it would
    // travel into the installed bundle.
    install(newer.string(), folder.string(), march_fifth);
    EXPECT_EQ(read_file(folder / "Quobel.app" / "Contents" / "MacOS" / "quobel"), "program 2.1");
    EXPECT_FALSE(fs::exists(folder / "Quobel.app" / "leftover"));
    EXPECT_FALSE(fs::exists(folder / ".Quobel.app.installing"));
    // The old version is moved to the Trash under its dated name, not deleted.
    const fs::path trashed = system.home / ".Trash" / "Quobel (replaced 2026-03-05 091502).app";
    EXPECT_EQ(read_file(trashed / "Contents" / "MacOS" / "quobel"), "program 2.0");
}

TEST(Placement, InstallFailures) {
    Scratch scratch;
    FakeSystem system(scratch.path);
    const fs::path running = make_bundle(scratch.path / "src" / "Quobel.app", "2.0");
    const fs::path folder = scratch.path / "apps";

    system.program("ditto", "exit 3");
    // The message matters here, so the error is caught by hand: it has to name the program and its
    // exit status.
    try {
        install(running.string(), folder.string(), march_fifth);
        FAIL() << "no error";
    } catch (const PlacementError& error) {
        EXPECT_NE(std::string(error.what()).find("ditto"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("exit status 3"), std::string::npos);
    }

    // The final rename fails (the staging copy is not there): the old copy comes back.
    make_bundle(folder / "Quobel.app", "1.0");
    // This ditto reports success without copying, so the failure first shows at the rename, when
    // the old copy has already been moved aside.
    system.program("ditto", "exit 0");
    EXPECT_THROW(install(running.string(), folder.string(), march_fifth), PlacementError);
    EXPECT_EQ(read_file(folder / "Quobel.app" / "Contents" / "MacOS" / "quobel"), "program 1.0");
    // The old copy must not remain in the Trash as well.
    EXPECT_FALSE(fs::exists(system.home / ".Trash" / "Quobel (replaced 2026-03-05 091502).app"));

    // A folder cannot be created below a plain file. The file system's error has to arrive as a
    // PlacementError too.
    write_file(scratch.path / "plain", "x");
    EXPECT_THROW(install(running.string(), (scratch.path / "plain" / "sub").string(), march_fifth),
                 PlacementError);
}

// Waits until `path` exists and holds a full line, or the time is up.
std::string wait_for_line(const fs::path& path, int ms) {
    // Polls, because the fake programs run on their own and may write after relaunch has returned.
    for (int waited = 0; waited < ms; waited += 50) {
        const std::string text = read_file(path);
        // echo writes the newline last, so a text without one may still be growing.
        if (!text.empty() && text.back() == '\n') return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // After the time is up, what is there is returned, so the failed comparison shows it.
    return read_file(path);
}

TEST(Placement, RelaunchOpensTheBundleAndEjectsTheVolumeLater) {
    Scratch scratch;
    FakeSystem system(scratch.path);
    // The count before the colon shows that the path arrived as one argument.
    system.program("open", "echo \"$#:$1\" > \"$HOME/open.log\"");
    system.program("hdiutil", "echo \"$#:$1:$2:$3\" > \"$HOME/hdiutil.log\"");

    relaunch("/Applications/Quobel.app", std::nullopt);
    EXPECT_EQ(wait_for_line(system.home / "open.log", 5000), "1:/Applications/Quobel.app\n");
    // Without this the next wait would be met by the line of the first launch.
    fs::remove(system.home / "open.log");
    // An empty volume, as disk_image_volume gives for a translocated bundle, must still open the
    // application.
    relaunch("/Applications/Quobel.app", std::string());
    EXPECT_EQ(wait_for_line(system.home / "open.log", 5000), "1:/Applications/Quobel.app\n");

    const auto started = std::chrono::steady_clock::now();
    relaunch("/Applications/Quobel.app", std::string("/Volumes/Quobel 1"));
    // The count of 3 shows that the space in the volume's name did not split it.
    EXPECT_EQ(wait_for_line(system.home / "hdiutil.log", 8000),
              "3:detach:/Volumes/Quobel 1:-quiet\n");
    // The detach follows about three seconds after the start; the bound leaves 100 ms for inexact
    // timers.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2900));
}

TEST(Placement, RelaunchWithoutOpenIsAnError) {
    Scratch scratch;
    FakeSystem system(scratch.path);
    // The fake folder is still empty, and the real programs are now out of reach. FakeSystem puts
    // the saved PATH back at the end.
    setenv("PATH", system.bin.c_str(), 1);  // nothing called open on it
    EXPECT_THROW(relaunch("/Applications/Quobel.app", std::string("/Volumes/Q")), PlacementError);
}

}  // namespace
}  // namespace quobel::studio::placement
