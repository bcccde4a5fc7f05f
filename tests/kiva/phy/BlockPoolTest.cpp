/*
 * Checks how the block pool hands out, takes back and counts its elements, and how an index finds
 * its entry in a chain of proxy tables. A pool made with createIn occupies an element of another
 * pool, so the root's free count shows whether release and unref gave that element back. The root
 * starts without a chunk; the first pool created in it brings 32 elements.
 */
#include <Kiva/Engine/Kinet/Base/Memory/BlockPool.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Varn::Kiva::Engine::Kinet::Base::Memory::BlockPool;
using Varn::Kiva::Engine::Kinet::Base::Memory::ProxyTable;
using Varn::Kiva::Engine::Kinet::Base::Memory::elementAt;

TEST(BlockPool, ElementsFillChunksOfThirtyTwoAndComeBack) {
    BlockPool pool;
    EXPECT_EQ(0, pool.chunkCount());
    std::vector<std::uint8_t*> elements;
    for (int i = 0; i < 33; ++i) elements.push_back(static_cast<std::uint8_t*>(pool.allocateElement()));
    EXPECT_EQ(2, pool.chunkCount());
    EXPECT_EQ(31, pool.freeCount());
    // Stops before element 32, which lies in the second chunk, at an unrelated address.
    for (int i = 1; i < 32; ++i) EXPECT_EQ(std::ptrdiff_t(BlockPool::kElementSize), elements[i] - elements[i - 1]);
    EXPECT_EQ(99328u, BlockPool::kChunkSize);
    // Frees that must change nothing: outside, inside an element, already free.
    std::uint8_t outside[16];
    for (void* p : {static_cast<void*>(outside), static_cast<void*>(elements[3] + 1), static_cast<void*>(nullptr)})
        pool.freeElement(p);
    EXPECT_EQ(31, pool.freeCount());
    pool.freeElement(elements[5]);
    // The second free finds the element already free, so the count goes from 31 to 32 and not to
    // 33.
    pool.freeElement(elements[5]);
    EXPECT_EQ(32, pool.freeCount());
    EXPECT_EQ(elements[5], pool.allocateElement());  // the lowest free element again
    EXPECT_EQ(2, pool.chunkCount());
    pool.reset();
    EXPECT_EQ(0, pool.chunkCount());
    EXPECT_EQ(0, pool.freeCount());
}

TEST(BlockPool, ReleaseGoesDownTheChainAndGivesElementsBack) {
    BlockPool root;
    BlockPool* pool = BlockPool::createIn(&root);
    ASSERT_NE(nullptr, pool);
    BlockPool* chained = BlockPool::createIn(&root);
    ASSERT_NE(nullptr, chained);
    pool->setChained(chained);
    ASSERT_NE(nullptr, chained->allocateElement());
    ASSERT_NE(nullptr, pool->allocateElement());
    // Two of the root's 32 elements hold the two pools; the elements allocated above come from the
    // pools' own chunks.
    EXPECT_EQ(30, root.freeCount());
    BlockPool::release(pool);
    EXPECT_EQ(32, root.freeCount());  // both elements back, the chunks of both freed (ASan)
    EXPECT_EQ(nullptr, BlockPool::createIn(nullptr));
}

TEST(BlockPool, UnrefReleasesAtZeroAndClearsTheHolder) {
    BlockPool root;
    BlockPool* pool = BlockPool::createIn(&root);
    ASSERT_NE(nullptr, pool);
    // A new pool starts with one reference, so this makes two, one for each holder below.
    pool->addRef();
    BlockPool* first = pool;
    BlockPool* second = pool;
    BlockPool::unref(&first);
    EXPECT_EQ(nullptr, first);
    EXPECT_EQ(1, second->refCount());
    EXPECT_EQ(31, root.freeCount());
    BlockPool::unref(&second);
    EXPECT_EQ(nullptr, second);
    EXPECT_EQ(32, root.freeCount());
    BlockPool::unref(&second);  // null holder: nothing
    BlockPool::unref(nullptr);
}

TEST(ProxyTables, ElementAtWalksTheChain) {
    ProxyTable tables[3];
    tables[0].next = &tables[1];
    tables[1].next = &tables[2];
    struct Case {
        std::int32_t n;
        void* expected;
    };
    // Each table holds 64 entries: 130 skips two tables (128) and lands on entry 2, and 192 runs
    // off the end of the third.
    const Case cases[] = {
        {0, tables[0].entries[0]},   {63, tables[0].entries[63]}, {64, tables[1].entries[0]},
        {130, tables[2].entries[2]}, {191, tables[2].entries[63]}, {192, nullptr},
        {-1, nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, elementAt(tables, c.n)) << c.n;
    EXPECT_EQ(nullptr, elementAt(nullptr, 0));
}

}  // namespace
