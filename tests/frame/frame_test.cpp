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

// Every name is found at its position after each change of the columns, and a name no longer
// there is not found; a copy finds its names on its own.
void expect_found_where_they_stand(const Frame& frame, const std::vector<std::string>& gone) {
    for (size_t i = 0; i < frame.ncols(); ++i) EXPECT_EQ(frame.find(frame.name(i)), i) << i;
    for (const std::string& name : gone) EXPECT_FALSE(frame.has(name)) << name;
}

TEST(FrameNames, AreFoundAtTheirPositionsThroughEveryChange) {
    Frame frame;
    for (int i = 0; i < 1000; ++i) frame.set("v" + std::to_string(i), ints({i, i}));
    expect_found_where_they_stand(frame, {"v1000"});

    frame.insert(3, "early", ints({0, 0}));
    EXPECT_EQ(frame.find("early"), 3u);
    EXPECT_EQ(frame.find("v3"), 4u);
    expect_found_where_they_stand(frame, {});

    frame.rename("v10", "ten");
    expect_found_where_they_stand(frame, {"v10"});
    frame.rename("ten", "ten");
    expect_found_where_they_stand(frame, {"v10"});
    EXPECT_THROW(frame.rename("ten", "v11"), std::invalid_argument);

    frame.drop("early");
    EXPECT_EQ(frame.find("v3"), 3u);
    frame.drop(std::vector<std::string>{"v999", "v0", "v500"});
    EXPECT_EQ(frame.ncols(), 997u);
    EXPECT_EQ(frame.name(0), "v1");
    expect_found_where_they_stand(frame, {"early", "v0", "v500", "v999"});
    // A list with an unknown or repeated name drops nothing.
    EXPECT_THROW(frame.drop(std::vector<std::string>{"v1", "zz"}), std::out_of_range);
    EXPECT_THROW(frame.drop(std::vector<std::string>{"v1", "v1"}), std::out_of_range);
    EXPECT_EQ(frame.ncols(), 997u);

    std::vector<std::string> reversed(frame.names().rbegin(), frame.names().rend());
    frame.reorder(reversed);
    EXPECT_EQ(frame.name(0), "v998");
    expect_found_where_they_stand(frame, {});

    const Frame copy = frame;
    frame.drop("v998");
    expect_found_where_they_stand(copy, {});
    EXPECT_EQ(copy.find("v998"), 0u);
    expect_found_where_they_stand(frame, {"v998"});
    expect_found_where_they_stand(frame.select({"v5", "v1"}), {"v2"});
}

}  // namespace
}  // namespace quobel
