#include "frame/frame.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "frame_builders.h"

namespace quobel {
namespace {

using namespace quobel::testing;

const void* values_of(const Frame& frame, const std::string& name) {
    return frame.column(name).values<double>().data();
}

// A selection shares its columns with the frame it came from; writing one of them gives the
// selection its own copy of that column only, and the frame keeps its values.
TEST(FrameSelect, SharesColumnsUntilOneIsWritten) {
    Frame frame;
    frame.set("a", doubles({1, 2, 3}));
    frame.set("b", doubles({4, 5, 6}));
    frame.set("c", doubles({7, 8, 9}));
    frame.attrs["tsset"] = "a";

    Frame picked = frame.select({"c", "a"});
    EXPECT_EQ(picked.names(), (std::vector<std::string>{"c", "a"}));
    EXPECT_EQ(picked.nrows(), 3u);
    EXPECT_EQ(picked.attrs, frame.attrs);
    EXPECT_EQ(values_of(picked, "c"), values_of(frame, "c"));
    EXPECT_EQ(values_of(picked, "a"), values_of(frame, "a"));
    EXPECT_TRUE(frame.shares(0));
    EXPECT_FALSE(frame.shares(1));

    picked.column("a").values<double>()[0] = 100;
    EXPECT_NE(values_of(picked, "a"), values_of(frame, "a"));
    EXPECT_EQ(values_of(picked, "c"), values_of(frame, "c"));
    EXPECT_EQ(std::as_const(frame).column("a").values<double>()[0], 1);
    EXPECT_FALSE(frame.shares(0));
}

TEST(FrameSelect, NamesOnceAndRefusesUnknownNames) {
    Frame frame;
    frame.set("a", ints({1, 2}));
    frame.set("b", ints({3, 4}));
    EXPECT_EQ(frame.select({"b", "a", "b"}).names(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(frame.select({}).ncols(), 0u);
    EXPECT_EQ(frame.select({}).nrows(), 2u);
    EXPECT_THROW(frame.select({"a", "zz"}), std::out_of_range);
}

}  // namespace
}  // namespace quobel
