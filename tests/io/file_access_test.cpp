// The safe writer every file format goes through: it replaces only regular files, and says
// which folder it cannot write in.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "core/errors.h"
#include "io/csv/csv_write.h"
#include "io/excel/xlsx_write.h"
#include "io/file_access.h"
#include "io/parquet/parquet.h"
#include "io/stata_spss/stata_spss.h"
#include "io_test_util.h"

namespace quobel::io {
namespace {

using testing::ScratchDir;

Frame small_frame() {
    Frame frame;
    frame.set("x", Column(std::vector<double>{1.5, 2.5}));
    return frame;
}

struct Writer {
    const char* name;
    std::function<void(const std::string&)> write;
};

std::vector<Writer> every_writer() {
    return {
        {"csv", [](const std::string& path) { csv::write_csv(small_frame(), path); }},
        {"dta", [](const std::string& path) { stata_spss::write_dta(small_frame(), path); }},
        {"parquet", [](const std::string& path) { write_parquet(small_frame(), path); }},
        {"xlsx", [](const std::string& path) { excel::write_xlsx(small_frame(), path); }},
        {"text", [](const std::string& path) { write_file_atomically(path, "<html></html>"); }},
    };
}

std::string refusal(const Writer& writer, const std::string& path) {
    try {
        writer.write(path);
    } catch (const Error& error) {
        return error.what();
    }
    return "(written)";
}

// A pipe, a device node or a socket put in a target's place would be replaced by a plain file
// (run as root, `export delimited using /dev/null, replace` would destroy the device).
TEST(AtomicFile, OnlyARegularFileIsReplaced) {
    ScratchDir dir;
    const std::string pipe = dir.file("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    std::vector<std::string> targets = {pipe};
    // A device node of our own, standing in for /dev/null, where the system lets us make one.
    const std::string device = dir.file("null");
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) targets.push_back(device);
    // A symbolic link is followed to what it names.
    const std::string link = dir.file("link");
    ASSERT_EQ(::symlink(pipe.c_str(), link.c_str()), 0);
    targets.push_back(link);

    for (const Writer& writer : every_writer())
        for (const std::string& target : targets) {
            EXPECT_EQ(refusal(writer, target), target + " is not a regular file")
                << writer.name << " " << target;
            struct stat info {};
            ASSERT_EQ(::lstat(target == link ? pipe.c_str() : target.c_str(), &info), 0);
            EXPECT_FALSE(S_ISREG(info.st_mode)) << writer.name << " replaced " << target;
        }
    // Nothing was left beside them.
    const auto entries = std::distance(std::filesystem::directory_iterator(dir.path()),
                                       std::filesystem::directory_iterator());
    EXPECT_EQ(static_cast<size_t>(entries), targets.size());
}

// A name with a NUL character would be cut short by the system, naming another file: every
// writer refuses it and the file its first part names is left as it was.
TEST(AtomicFile, ANameWithANulCharacterIsRefused) {
    ScratchDir dir;
    const std::string kept = dir.write("data.dta", "data");
    const std::string name = kept + std::string(1, '\0') + ".csv";
    for (const Writer& writer : every_writer())
        EXPECT_EQ(refusal(writer, name), "the file name " + kept +
                                             "\\0.csv holds a NUL character, which no file name "
                                             "can hold")
            << writer.name;
    EXPECT_EQ(read_whole_file(kept), "data");
    const auto entries = std::distance(std::filesystem::directory_iterator(dir.path()),
                                       std::filesystem::directory_iterator());
    EXPECT_EQ(entries, 1);
}

// A folder the writer cannot create its new file in: said of the folder, since the file named
// may well be writable.
TEST(AtomicFile, AFolderThatCannotBeWrittenIsNamed) {
    ScratchDir dir;
    const std::filesystem::path locked = dir.path() / "locked";
    std::filesystem::create_directory(locked);
    const std::string target = (locked / "out.csv").string();
    ::chmod(locked.c_str(), 0555);
    std::string folder = locked.string();
    if (::access(folder.c_str(), W_OK) == 0) {
        // Permissions do not stop the super-user; the system's own folder does.
        folder = "/sys";
        if (::access(folder.c_str(), F_OK) != 0 || ::mkdir("/sys/quobel-probe", 0755) == 0)
            GTEST_SKIP() << "no folder here refuses new files";
    }
    const std::string file = folder + "/out.csv";
    for (const Writer& writer : every_writer()) {
        try {
            writer.write(file);
            ADD_FAILURE() << writer.name << " wrote into " << folder;
        } catch (const UnexpectedError& error) {
            EXPECT_STREQ(error.type_name(), "PermissionError") << writer.name;
            EXPECT_EQ(std::string(error.what()),
                      "cannot write " + file + ": the folder " + folder + " is not writable")
                << writer.name;
        }
    }
    ::chmod(locked.c_str(), 0755);
}

}  // namespace
}  // namespace quobel::io
