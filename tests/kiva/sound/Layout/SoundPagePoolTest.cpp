// The page pools: strides, address-order free list, exhaustion and return, and the sizes
// the page's nodes and page-0 point sounds take.
#include <Kiva/Engine/Sd/Layout/SoundPagePool.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

namespace Layout = Varn::Kiva::Engine::Sd::Layout;
using Layout::SoundPagePool;

// The expected strides are the size, raised to at least 8 bytes and rounded up to the alignment.
// Size 17 at alignment 4 gives 20, and size 449 at 16 gives 464. Size 1 at alignment 4 gives 8,
// not 4, and size 3 at 16 goes to 16.
TEST(SoundPagePoolTest, StridesFollowSizeAndAlignment) {
    struct Case {
        std::size_t size;
        std::uint32_t alignment;
        std::size_t stride;
    } cases[] = {{1, 4, 8}, {16, 4, 16}, {17, 4, 20}, {448, 16, 448}, {449, 16, 464}, {3, 16, 16}};
    for (const Case& c : cases) {
        SoundPagePool pool;
        ASSERT_TRUE(pool.Create(c.size, c.alignment, 3)) << c.size;
        EXPECT_EQ(c.stride, pool.GetStride()) << c.size << " " << c.alignment;
        // Walk the whole free list: with a stride of 20 every other link sits at an address
        // that is 4- but not 8-aligned.
        std::vector<void*> taken;
        while (void* item = pool.Take()) {
            EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(item) % c.alignment);
            taken.push_back(item);
        }
        ASSERT_EQ(3u, taken.size()) << c.size;
        // Returned in the order taken, so the next Take answers taken[2], then taken[1]: the free
        // list is last in, first out.
        for (void* item : taken) pool.Return(item);
        EXPECT_EQ(3, pool.GetFreeCount());
        EXPECT_EQ(taken[2], pool.Take());
        EXPECT_EQ(taken[1], pool.Take());
    }
    // An alignment of 3 (no power of two) and a count of 0 are both refused. A pool that was not
    // created answers Take with null.
    SoundPagePool bad;
    EXPECT_FALSE(bad.Create(16, 3, 2));
    EXPECT_FALSE(bad.Create(16, 4, 0));
    EXPECT_EQ(nullptr, bad.Take());
}

TEST(SoundPagePoolTest, TakesInAddressOrderAndReusesTheLastReturned) {
    SoundPagePool pool;
    ASSERT_TRUE(pool.Create(Layout::kPageObjectBlockSize, Layout::kPageObjectAlignment, 3));
    std::vector<std::uint8_t*> items;
    for (int i = 0; i < 3; ++i) items.push_back(static_cast<std::uint8_t*>(pool.Take()));
    EXPECT_EQ(nullptr, pool.Take());
    EXPECT_EQ(0, pool.GetFreeCount());
    EXPECT_EQ(items[0] + pool.GetStride(), items[1]);
    EXPECT_EQ(items[1] + pool.GetStride(), items[2]);
    EXPECT_TRUE(pool.Owns(items[2]));
    // Owns accepts the start of a block, not an address inside it, and not the address one stride
    // past the last block.
    EXPECT_FALSE(pool.Owns(items[2] + 1));
    EXPECT_FALSE(pool.Owns(items[2] + pool.GetStride()));
    pool.Return(items[0]);
    pool.Return(items[2]);
    // Returning null changes nothing: the free count stays at 2.
    pool.Return(nullptr);
    EXPECT_EQ(2, pool.GetFreeCount());
    EXPECT_EQ(items[2], pool.Take());
    EXPECT_EQ(items[0], pool.Take());
}

TEST(SoundPagePoolTest, NodeAndBlockSizesHoldTheirTypes) {
    EXPECT_GE(Layout::kPageNodeSize, sizeof(Layout::SoundPageNode));
    // Multiples of 16 keep consecutive blocks 16-byte aligned with no padding between them.
    EXPECT_EQ(0u, Layout::kPageNodeSize % 16);
    EXPECT_GE(Layout::kPageObjectBlockSize, sizeof(Layout::PointSound));
    EXPECT_EQ(0u, Layout::kPageObjectBlockSize % 16);
    EXPECT_GE(alignof(Layout::PointSound), 1u);
    EXPECT_LE(alignof(Layout::PointSound), std::size_t(Layout::kPageObjectAlignment));
}

}  // namespace
