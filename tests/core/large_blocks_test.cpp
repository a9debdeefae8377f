/*
 * Tests a pool of large memory blocks, where a released block is kept and can serve a later
 * request of about its size. The pool is reached through free functions and no test empties it, so
 * counters are compared with a reading taken earlier in the same test.
 */
#include "core/large_blocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace quobel {
namespace {

TEST(LargeBlocks, AFreedBlockIsReusedForTheNextRequestOfItsSize) {
    const LargeBlockStats before = large_block_stats();
    void* first = large_block_allocate(size_t{24} << 20);
    ASSERT_NE(first, nullptr);
    std::memset(first, 7, size_t{24} << 20);
    ASSERT_TRUE(large_block_release(first));
    // A request 100 bytes short of the kept block still gets it: the sizes need not match exactly.
    void* second = large_block_allocate((size_t{24} << 20) - 100);
    EXPECT_EQ(second, first);
    const LargeBlockStats after = large_block_stats();
    EXPECT_EQ(after.reuses, before.reuses + 1);
    ASSERT_TRUE(large_block_release(second));
}

TEST(LargeBlocks, AReusedLargerBlockIsKeptAgainAtItsWholeSize) {
    constexpr size_t kMB = size_t{1} << 20;
    void* larger = large_block_allocate(40 * kMB);
    ASSERT_TRUE(large_block_release(larger));
    const LargeBlockStats before = large_block_stats();
    void* reused = large_block_allocate(34 * kMB);
    EXPECT_EQ(reused, larger);
    // The 40 MB request is kept as 42 MB, and handing it out for 34 MB takes all 42 MB off the
    // kept bytes.
    EXPECT_EQ(large_block_stats().kept_bytes, before.kept_bytes - 42 * kMB);
    ASSERT_TRUE(large_block_release(reused));
    EXPECT_EQ(large_block_stats().kept_bytes, before.kept_bytes);
}

TEST(LargeBlocks, AMuchLargerFreedBlockIsNotHandedToASmallRequest) {
    void* large = large_block_allocate(size_t{64} << 20);
    ASSERT_TRUE(large_block_release(large));
    void* small = large_block_allocate(size_t{4} << 20);
    EXPECT_NE(small, large);
    ASSERT_TRUE(large_block_release(small));
}

TEST(LargeBlocks, PointersFromElsewhereAreNotThePools) {
    int on_stack = 0;
    EXPECT_FALSE(large_block_release(&on_stack));
    auto small = std::make_unique<char[]>(64);
    EXPECT_FALSE(large_block_release(small.get()));
    EXPECT_FALSE(large_block_release(nullptr));
}

TEST(LargeBlocks, LargeVectorsGoThroughThePoolAndKeepTheirValues) {
    const LargeBlockStats before = large_block_stats();
    std::vector<double> values(size_t{1} << 20, 1.5);
    std::vector<double> copy = values;
    EXPECT_EQ(copy.back(), 1.5);
    // 2^20 doubles of 8 bytes are 8 MB, so the vector and its copy together hold at least 16 MB
    // here.
    EXPECT_GE(large_block_stats().live_bytes, before.live_bytes + 2 * (size_t{8} << 20));
}

}  // namespace
}  // namespace quobel
