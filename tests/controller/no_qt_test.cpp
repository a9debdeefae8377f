// The engine and quobel-run build and run without the GUI toolkit: neither this test program
// (which links the whole engine) nor quobel-run loads a Qt library.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

TEST(EngineWithoutQt, ThisProgramLoadsNoQtLibrary) {
    std::ifstream maps("/proc/self/maps");
    ASSERT_TRUE(maps.good());
    std::string line;
    while (std::getline(maps, line)) EXPECT_EQ(line.find("libQt"), std::string::npos) << line;
}

TEST(EngineWithoutQt, QuobelRunNeedsNoQtLibrary) {
    FILE* pipe = popen("ldd '" QUOBEL_RUN "' 2>&1", "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    ASSERT_EQ(pclose(pipe), 0) << output;
    EXPECT_NE(output.find("libc.so"), std::string::npos) << output;
    EXPECT_EQ(output.find("libQt"), std::string::npos) << output;
}

}  // namespace
