// Where the program finds its resources and its build stamp: a package is recognised by the
// stamp file in share/quobel beside its bin/ folder.
#include "core/resource_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "session/version.h"

namespace quobel {
namespace {

namespace fs = std::filesystem;

// Builds a package tree in the temporary folder for each test, with bin/ and share/quobel but no
// stamp file, and removes it afterwards. The executable is not created; the tests pass on only its
// path.
class PackageLayout : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test's name is part of the folder's, so tests of this fixture running side by side
        // do not remove each other's tree.
        root_ = fs::temp_directory_path() /
                ("quobel-package-test-" +
                 std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root_ / "bin");
        fs::create_directories(root_ / "share" / "quobel" / "quobel");
    }
    void TearDown() override { fs::remove_all(root_); }

    void write_stamp(const std::string& text) {
        // Binary mode keeps the line ends of the cases as written on every platform, and the
        // temporary stream closes at the end of the statement, before the stamp is read.
        std::ofstream(root_ / "share" / "quobel" / STAMP_FILE, std::ios::binary) << text;
    }
    std::string executable() const { return (root_ / "bin" / "quobel").string(); }
    std::string share() const { return (root_ / "share" / "quobel").string(); }

    fs::path root_;
};

TEST_F(PackageLayout, WithoutAStampThereIsNoPackage) {
    // The share/quobel folder already exists here, so the folder alone does not make a package.
    EXPECT_EQ(package_root_for(executable()), std::nullopt);
    EXPECT_EQ(stamp_in(share()), std::nullopt);
}

TEST_F(PackageLayout, TheStampFileMarksThePackageAndGivesTheStamp) {
    struct Case {
        std::string file;
        std::optional<std::string> stamp;
    };
    for (const Case& c : std::vector<Case>{{"2026-12-27 abcdef1\n", "2026-12-27 abcdef1"},
                                           {"2026-12-27 abcdef1", "2026-12-27 abcdef1"},
                                           {"2026-12-27 abcdef1\r\n", "2026-12-27 abcdef1"},
                                           {"", std::nullopt},
                                           {"\n", std::nullopt}}) {
        write_stamp(c.file);
        // An empty stamp file still marks a package: the root is found while the stamp is missing,
        // and stamp_or_source then gives "source".
        EXPECT_EQ(package_root_for(executable()), share());
        EXPECT_EQ(stamp_in(share()), c.stamp) << c.file;
        EXPECT_EQ(stamp_or_source(c.stamp), c.stamp.value_or("source"));
    }
}

TEST(ResourceFolder, AnOrdinaryBuildReadsTheSourceTree) {
    EXPECT_EQ(package_root(), std::nullopt);
    EXPECT_EQ(build_stamp(), "source");
    EXPECT_EQ(full_version(), "0.3.3 (source)");
    // With this variable set the folder may lie elsewhere, so the path is checked only without it.
    if (!std::getenv("QUOBEL_RESOURCE_ROOT")) {
        EXPECT_EQ(resource_folder("recipes"),
                  (fs::absolute(fs::path(QUOBEL_SOURCE_DIR)) / "resources" / "recipes").string());
    }
}

}  // namespace
}  // namespace quobel
