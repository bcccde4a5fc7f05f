/*
 * Checks BasePool, which keeps chains of fixed-size values inside one block of memory and names
 * them by keys instead of pointers. A root key, numbered from 0x80000001, owns a chain; link keys,
 * numbered from 1, are its elements, and 0 means none or end of chain. The tests follow how freed
 * keys return lowest first, how the high-water marks shrink and what the debug print lists. Misuse
 * is expected to end the process, so those cases run as death tests.
 */
#include "LogCapture.h"

#include <Kiva/Engine/Vfx/Common/Pool.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using Varn::Kiva::Engine::Vfx::Common::Pool::BasePool;

// A 16-byte aligned block with a pool built at its start.
class PoolBlock {
public:
    // The pool is constructed in the block it manages, so the block size covers the pool object as
    // well as its cells.
    PoolBlock(std::uint32_t blockSize, std::uint32_t valueSize)
        : memory_(static_cast<unsigned char*>(::operator new(blockSize, std::align_val_t(16)))) {
        // Filling with a non-zero pattern exposes any field or cell that the pool reads before
        // setting it.
        std::memset(memory_, 0xCD, blockSize);
        pool_ = new (memory_) BasePool(blockSize, valueSize);
    }
    ~PoolBlock() {
        // Placement new needs an explicit destructor call, and it must come before the memory
        // holding the pool is released. The release passes the same alignment of 16 as the
        // allocation.
        pool_->~BasePool();
        ::operator delete(memory_, std::align_val_t(16));
    }
    BasePool& operator*() { return *pool_; }
    BasePool* operator->() { return pool_; }

private:
    unsigned char* memory_;
    BasePool* pool_;
};

// Collects a chain from head to end. The loop relies on 0 never being a link key.
std::vector<std::uint32_t> Chain(BasePool& pool, std::uint32_t root) {
    std::vector<std::uint32_t> links;
    for (std::uint32_t link = pool.GetLinkKeyHead(root); link; link = pool.GetNextLinkKey(link)) links.push_back(link);
    return links;
}

TEST(BasePool, CellsKeysChainsAndShrinkingHighWater) {
    PoolBlock pool(4160, 4);
    EXPECT_EQ(pool->GetCellCapacity(), 512u);
    // Key 0 counts in both marks, so an empty pool has link and root marks of 1. The peaks here
    // fit link mark plus twice root mark: 1 + 2 * 1 = 3 now, and 4 + 2 * 2 = 8 with one root and
    // three links.
    EXPECT_EQ(pool->GetPeakCells(), 3u);
    const std::uint32_t root = pool->CreateRootKey();
    EXPECT_EQ(root, 0x80000001u);
    EXPECT_EQ(pool->CreateLinkKey(root), 1u);
    EXPECT_EQ(pool->CreateLinkKey(root), 2u);
    EXPECT_EQ(pool->CreateLinkKey(root), 3u);
    EXPECT_EQ(pool->GetPeakCells(), 4u + 2 * 2);
    // Freeing returns the link that followed, so a caller can go on walking: 3 after 2, and 0
    // after the last one.
    EXPECT_EQ(pool->FreeLinkKey_(root, 2), 3u);
    EXPECT_EQ(Chain(*pool, root), (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(pool->FreeLinkKey_(root, 3), 0u);
    // The mark is one past the highest key in use. With only link 1 left it falls from 4 to 2.
    EXPECT_EQ(pool->GetLinkHighWater(), 2u) << "3 was topmost and 2 blank";
    EXPECT_EQ(pool->CreateLinkKey(root), 2u);
    EXPECT_EQ(Chain(*pool, root), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(pool->GetPeakCells(), 8u) << "the peak remembers";
}

TEST(BasePool, BlankKeysComeBackLowestFirst) {
    PoolBlock pool(4160, 4);
    const std::uint32_t root = pool->CreateRootKey();
    for (int i = 0; i < 6; ++i) pool->CreateLinkKey(root);  // 1..6
    // Link 6 stays in use, so the mark doesn't shrink and 4, 2 and 5 become blanks. They return as
    // 2, 4, 5 whatever the order of freeing, and only then is the new key 7 taken.
    for (std::uint32_t link : {4u, 2u, 5u}) pool->FreeLinkKey_(root, link);
    EXPECT_EQ(pool->CreateLinkKey(root), 2u);
    EXPECT_EQ(pool->CreateLinkKey(root), 4u);
    EXPECT_EQ(pool->CreateLinkKey(root), 5u);
    EXPECT_EQ(pool->CreateLinkKey(root), 7u);
    // A new link joins the end of the chain even when its key is a reused low one, so chain order
    // is order of creation and not of keys.
    EXPECT_EQ(Chain(*pool, root), (std::vector<std::uint32_t>{1, 3, 6, 2, 4, 5, 7}));
    EXPECT_EQ(pool->GetLinkKeyAt(root, 3), 2u);
    EXPECT_EQ(pool->GetLinkKeyAt(root, 7), 0u);
}

TEST(BasePool, FreeingTheTopKeyDropsBlankKeysAboveTheNewHighWater) {
    PoolBlock pool(4160, 4);
    const std::uint32_t root = pool->CreateRootKey();
    for (int i = 0; i < 6; ++i) pool->CreateLinkKey(root);  // 1..6
    for (std::uint32_t link : {2u, 4u, 5u}) pool->FreeLinkKey_(root, link);
    pool->FreeLinkKey_(root, 6);  // highest in use below is 3: blanks 4, 5 go, 2 stays
    EXPECT_EQ(pool->GetLinkHighWater(), 4u);
    EXPECT_EQ(pool->CreateLinkKey(root), 2u);
    // Key 4 comes from the lowered mark, not from the blanks. The count of 5 is links 1, 2, 3 and
    // 4 plus the reserved key 0.
    EXPECT_EQ(pool->CreateLinkKey(root), 4u);
    EXPECT_EQ(pool->GetLinkCount(), 5u);
}

TEST(BasePool, RootsGrowDownwardAndReuseTheirKeys) {
    PoolBlock pool(4160, 4);
    const std::uint32_t a = pool->CreateRootKey();
    const std::uint32_t b = pool->CreateRootKey();
    const std::uint32_t c = pool->CreateRootKey();
    EXPECT_EQ(b, 0x80000002u);
    pool->CreateLinkKey(b);
    pool->CreateLinkKey(b);
    pool->FreeRootKey(b);
    EXPECT_EQ(pool->GetLinkCount(), 1u) << "its links went with it";
    EXPECT_EQ(pool->CreateRootKey(), b);
    pool->FreeRootKey(c);
    // Freeing the topmost root lowers the mark from 4 to 3, one past b; freeing b and then a
    // brings it down to 1, the reserved key alone.
    EXPECT_EQ(pool->GetRootHighWater(), 3u);
    pool->FreeRootKey(b);
    pool->FreeRootKey(a);
    EXPECT_EQ(pool->GetRootHighWater(), 1u);
    EXPECT_EQ(pool->GetRootCount(), 1u);
}

TEST(BasePool, ValuesAreFoundInChainOrder) {
    PoolBlock pool(1024, 8);
    const std::uint32_t root = pool->CreateRootKey();
    const std::uint64_t values[] = {5, 9, 9};
    std::uint32_t links[3];
    for (int i = 0; i < 3; ++i) {
        links[i] = pool->CreateLinkKey(root);
        std::memcpy(pool->GetValue(links[i]), &values[i], 8);
    }
    const std::uint64_t nine = 9, four = 4;
    // The value 9 is stored twice, and the search answers the first match in the chain.
    EXPECT_EQ(pool->FindLinkKey(root, &nine), links[1]);
    EXPECT_EQ(pool->FindLinkKey(root, &four), 0u);
    pool->FreeLinkKeys(root);
    // Freeing the links keeps the root valid, so its empty chain can still be walked.
    EXPECT_TRUE(Chain(*pool, root).empty());
}

TEST(BasePool, ZeroTolerantFormsIgnoreRootZero) {
    PoolBlock pool(1024, 4);
    // With root 0 these forms return 0 and leave the pool as it was; with a real root they act
    // like the plain ones.
    EXPECT_EQ(pool->CreateLinkKeyTolerant(0), 0u);
    EXPECT_EQ(pool->FreeLinkKeyTolerant(0, 5), 0u);
    pool->FreeLinkKeysTolerant(0);
    pool->FreeRootKeyTolerant(0);
    EXPECT_EQ(pool->GetLinkCount(), 1u);
    const std::uint32_t root = pool->CreateRootKey();
    EXPECT_EQ(pool->CreateLinkKeyTolerant(root), 1u);
}

TEST(BasePool, DebugPrintListsRootsAndBlanks) {
    vfxtest::LogCapture capture;
    PoolBlock pool(1024, 4);
    const std::uint32_t root = pool->CreateRootKey();
    pool->CreateLinkKey(root);
    pool->CreateLinkKey(root);
    pool->CreateLinkKey(root);
    pool->FreeLinkKey_(root, 2);
    pool->DebugPrint();
    std::vector<std::string> lines;
    for (const auto& line : vfxtest::LogCapture::Lines()) lines.push_back(line.text);
    // The counts include key 0, so links 1 and 3 give count(3). In this output blank(2) is the
    // blank key itself, not a number of blanks, as the list at the end holds one entry. The
    // comparison is exact, so any further line logged by the pool would fail the test.
    const std::vector<std::string> expected = {
        "[vfx] [BasePool] debug print. -----------\n",
        "[vfx] \t\t\t\tkey.\t\tcount(2), max(2), blank(0)\n",
        "[vfx] \t\t\t\tlinkkey.\tcount(3), max(4), blank(2)\n",
        "  [vfx] root-key(x80000001)\n",
        "    [vfx] 0.\t\tlinkkey(x00000001)\n",
        "    [vfx] 1.\t\tlinkkey(x00000003)\n",
        "  [vfx] blank root-key\n",
        "    [vfx] non\n",
        "  [vfx] blank link-key\n",
        "    [vfx] 0.\t\tlinkkey(x00000002)\n",
    };
    EXPECT_EQ(lines, expected);
}

TEST(BasePoolDeathTest, MisuseStops) {
    // Links 1 and 3 belong to a and link 2 to b. Freeing 2 through a searches a's chain, doesn't
    // find it and stops, although the key itself is in use.
    EXPECT_DEATH(
        {
            PoolBlock pool(1024, 4);
            const std::uint32_t a = pool->CreateRootKey();
            const std::uint32_t b = pool->CreateRootKey();
            pool->CreateLinkKey(a);
            const std::uint32_t other = pool->CreateLinkKey(b);
            pool->CreateLinkKey(a);
            pool->FreeLinkKey_(a, other);
        },
        "\\[BasePool\\] FreeLinkKey_ error\\. missing key\\(x00000002\\)");
    // The loop has no exit of its own: it ends only when the pool stops the process for lack of
    // room.
    EXPECT_DEATH(
        {
            PoolBlock pool(256, 4);
            const std::uint32_t root = pool->CreateRootKey();
            for (;;) pool->CreateLinkKey(root);
        },
        "\\[BasePool\\] buffer over\\.");
    // Key 1 lacks the high bit that root keys carry, so it can't be used as a root.
    EXPECT_DEATH(
        {
            PoolBlock pool(1024, 4);
            pool->CreateLinkKey(1);
        },
        "");
    EXPECT_DEATH(
        {
            PoolBlock pool(1024, 4);
            const std::uint32_t root = pool->CreateRootKey();
            pool->FreeLinkKey_(root, 1);
        },
        "");
    // Refused at construction: a value size of 6, where 4 and 8 are accepted, and a block of only
    // 80 bytes.
    EXPECT_DEATH(PoolBlock(1024, 6), "");
    EXPECT_DEATH(PoolBlock(80, 4), "");
}

}  // namespace
