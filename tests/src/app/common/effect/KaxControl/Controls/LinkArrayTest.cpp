// The link array over a counting heap and the item pool laid over a buffer.
#include <app/common/effect/KaxControl/Controls/Common/ItemPool.h>
#include <app/common/effect/KaxControl/Controls/Common/LinkArray.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include "PrinterHistory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace vireo::effect::KaxControl::Controls;
using Varn::Kiva::Engine::Vfx::Common::Io::Printer;

// Exercises two index-linked containers that keep each item on either a free or a used list. The
// link array gets its blocks from a counting heap, may span several blocks, and leaves it to the
// caller to move an item between lists; the item pool lives in a buffer the caller supplies and
// moves items itself. The heap counts live blocks to expose leaks, can be told to fail, and
// remembers the last size requested. Both containers report waste or exhaustion through the
// printer, whose history the tests count.
class HeapMemory final : public ControlMemory {
public:
    std::int32_t live = 0;
    std::size_t lastSize = 0;
    bool fail = false;
    void* allocate(std::size_t size) override {
        if (fail) return nullptr;
        lastSize = size;
        ++live;
        // aligned_alloc wants a size that is a multiple of the alignment, so 168 bytes become 176.
        // lastSize keeps the size as it was requested.
        return std::aligned_alloc(16, (size + 15) / 16 * 16);
    }
    void release(void* block) override {
        // Releasing null is allowed and must not lower the count.
        if (!block) return;
        --live;
        std::free(block);
    }
    const void* work() const override { return nullptr; }
};

using effect_test::countLines;

// Takes the array's next free item as a mass generator does.
std::int32_t take(LinkArray* array, std::int32_t* block) {
    // findFree only locates an item. It may also move *block on to a later block, so the index is
    // valid only together with the updated block number.
    const std::int32_t index = array->findFree(block);
    if (index < 0) return -1;
    LinkArray& b = array[*block];
    b.unlink(index);
    // The item must come off the free list first, because a node that is still linked is refused.
    // Inserting right after the head puts the newest item first.
    EXPECT_TRUE(b.insertAfter(b.usedHead(), index));
    // The caller keeps the count up to date. usedTotal and updatePeak depend on it.
    ++b.usedCount;
    return index;
}

TEST(LinkArrayTest, CapacityFollowsTheByteRuleAndTheLinkWidth) {
    HeapMemory memory;
    // 2^30 / 1,024 = 1,048,576 items by bytes; 16-bit links hold 32,765.
    LinkArray* big = createLinkArray(memory, 2000000, 1020);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->capacity, kMaxLinkArrayBlockItems);
    EXPECT_EQ(big->totalCount(), 32765);
    // Every item is reachable and the list ends: indices never wrapped.
    std::int32_t walked = 0;
    // The walk ends at the first negative index, so a link that wrapped below zero would cut the
    // count short of 32,765.
    for (std::int32_t i = big->links[big->freeHead()].next; i >= 0; i = big->links[i].next) ++walked;
    EXPECT_EQ(walked, 32765);
    destroyLinkArray(memory, big);
    EXPECT_EQ(memory.live, 0);

    LinkArray* small = createLinkArray(memory, 10, 12);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->capacity, 10);
    EXPECT_EQ(memory.lastSize, (LinkArray::blockBytes(10, 12) + 15) / 16 * 16);
    // Each item costs its 12 bytes plus a 4-byte link, and the two list heads add 8: 120 + 40 + 8
    // = 168.
    EXPECT_EQ(LinkArray::blockBytes(10, 12), 10u * 12 + 10 * 4 + 8);
    destroyLinkArray(memory, small);

    // A failed allocation gives null and leaves nothing to release.
    memory.fail = true;
    EXPECT_EQ(createLinkArray(memory, 10, 12), nullptr);
    EXPECT_EQ(memory.live, 0);
}

TEST(LinkArrayTest, FreeListAscendsAndTakenItemsComeOffIt) {
    HeapMemory memory;
    LinkArray* array = createLinkArray(memory, 4, 8);
    ASSERT_NE(array, nullptr);
    std::int32_t block = 0;
    for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(take(array, &block), i);
    // With all four items taken, findFree answers negative and no list is touched.
    EXPECT_EQ(take(array, &block), -1);
    // A linked node is not inserted again.
    EXPECT_FALSE(array->insertAfter(array->freeHead(), 2));
    // Unlinking sets both links to -1, and from that state the item can be inserted again.
    array->unlink(2);
    EXPECT_EQ(array->links[2].next, -1);
    EXPECT_EQ(array->links[2].previous, -1);
    EXPECT_TRUE(array->insertAfter(array->freeHead(), 2));
    // The search starts at the block number passed in, so it is put back to the array's only
    // block.
    block = 0;
    EXPECT_EQ(array->findFree(&block), 2);
    destroyLinkArray(memory, array);
}

TEST(LinkArrayTest, FindFreeMovesToTheNextBlock) {
    HeapMemory memory;
    std::vector<LinkArray> blocks(2, LinkArray{});
    // Two blocks of 2 and 3 items form one array, and the total of 5 is available from the first
    // block.
    ASSERT_TRUE(blocks[0].allocateBlock(memory, 2, 0, 2, 16));
    ASSERT_TRUE(blocks[1].allocateBlock(memory, 2, 1, 3, 16));
    EXPECT_EQ(blocks[0].totalCount(), 5);
    std::int32_t block = 0;
    EXPECT_EQ(take(blocks.data(), &block), 0);
    EXPECT_EQ(take(blocks.data(), &block), 1);
    EXPECT_EQ(block, 0);
    // Indices start again at 0 in the second block, so an item is identified by block and index
    // together.
    EXPECT_EQ(take(blocks.data(), &block), 0);
    EXPECT_EQ(block, 1);
    EXPECT_EQ(blocks[0].usedTotal(), 3);
    // The block headers live in the vector here, so only the data each of them allocated is
    // released.
    for (LinkArray& b : blocks) memory.release(b.data);
    EXPECT_EQ(memory.live, 0);
}

TEST(LinkArrayTest, PeakFlagAndWasteLine) {
    Printer::GetInstance()->SetLevelLimit(100);
    HeapMemory memory;
    struct NullSink final : TextSink {
        std::vector<std::string> lines;
        void line(const char* text) override { lines.push_back(text); }
    };
    // Every item in use at once: the flag is set, no waste line, and the info line says eco.
    LinkArray* full = createLinkArray(memory, 8, 32);
    std::int32_t block = 0;
    for (int i = 0; i < 8; ++i) take(full, &block);
    // Taking items raises only the used count. The peak that destroyLinkArray judges by has to be
    // recorded here.
    full->updatePeak();
    EXPECT_EQ(full->peak, 8);
    EXPECT_EQ(full->wellSized, 1);
    NullSink sink;
    printLinkArrayInfo(sink, full);
    ASSERT_EQ(sink.lines.size(), 2u);
    // The memory size counts item bytes without links: 8 x 32 = 256 bytes, or 0.25 KB.
    EXPECT_EQ(sink.lines[0], "LinkArrayInfo: Free(0) Use(8) Total(8) ExtensionSize(32) TotalMemorySize(0.25 KB)");
    EXPECT_EQ(sink.lines[1], "  eco eco eco");
    const std::int32_t before = countLines(4, "Not eco data!");
    destroyLinkArray(memory, full);
    EXPECT_EQ(countLines(4, "Not eco data!"), before);

    // Half the items ever used: the waste line reports the other half.
    LinkArray* half = createLinkArray(memory, 8, 1024);
    block = 0;
    for (int i = 0; i < 4; ++i) take(half, &block);
    half->updatePeak();
    EXPECT_EQ(half->wellSized, 0);
    sink.lines.clear();
    printLinkArrayInfo(sink, half);
    EXPECT_EQ(sink.lines.size(), 1u);
    destroyLinkArray(memory, half);
    // Four of eight items were never used, so 4 x 1,024 bytes are reported as 4.000 KB.
    EXPECT_EQ(countLines(4, "Not eco data! Num:4/8 Muda memory size:4.000KB"), 1);
    EXPECT_EQ(memory.live, 0);
}

TEST(ItemPoolTest, NewestFirstAndTheLastFreedComesBack) {
    std::vector<std::uint8_t> bytes(ItemPool::requiredSize(8, 4));
    ItemPool* pool = ItemPool::init(8, 4, bytes.data());
    ASSERT_NE(pool, nullptr);
    for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(pool->allocate(), i);
    EXPECT_EQ(pool->firstUsed(), 3);
    EXPECT_EQ(pool->nextUsed(3), 2);
    const std::int32_t before = countLines(3, "メモリ確保出来ませんでした。");
    EXPECT_EQ(pool->allocate(), -1);
    EXPECT_EQ(countLines(3, "メモリ確保出来ませんでした。"), before + 1);
    pool->free(1);
    // The second free must leave the lists and the count alone. Otherwise item 1 would be handed
    // out twice.
    pool->free(1);  // no longer in use: ignored
    EXPECT_EQ(pool->usedCount(), 3);
    pool->free(3);
    // Freed items come back in reverse order: 3 was freed after 1, so it is the first to return.
    EXPECT_EQ(pool->allocate(), 3);
    EXPECT_EQ(pool->allocate(), 1);
    // A linked node is refused.
    EXPECT_FALSE(pool->insertAfter(pool->capacity(), 0));
    // The header holds two pointers here: header rounded to 16, items and links, two heads.
    EXPECT_EQ(ItemPool::requiredSize(8, 4) % 4, 0u);
    // One more item adds its 8 bytes and a 4-byte link.
    EXPECT_EQ(ItemPool::requiredSize(8, 5) - ItemPool::requiredSize(8, 4), 12u);
}

TEST(ItemPoolDeathTest, BadSetUpStops) {
    std::vector<std::uint8_t> bytes(ItemPool::requiredSize(8, 4));
    // Each bad argument stops the program with its own message. The statement runs in a child
    // process, so this test carries on afterwards.
    EXPECT_DEATH(ItemPool::init(8, 4, nullptr), "バッファがNULLです");
    EXPECT_DEATH(ItemPool::init(0, 4, bytes.data()), "拡張サイズが不正です");
    EXPECT_DEATH(ItemPool::init(8, 0, bytes.data()), "アイテム数が不正です");
    // Previous indices keep 14 bits: 16,382 items would overflow them.
    std::vector<std::uint8_t> large(ItemPool::requiredSize(4, 16382));
    EXPECT_DEATH(ItemPool::init(4, 16382, large.data()), "アイテム数が不正です");
    std::vector<std::uint8_t> largest(ItemPool::requiredSize(4, ItemPool::kMaxCapacity));
    ItemPool* pool = ItemPool::init(4, ItemPool::kMaxCapacity, largest.data());
    ASSERT_NE(pool, nullptr);
    std::int32_t last = -1;
    // Taking every item at the largest capacity shows that the highest index survives its packing
    // into the links.
    for (std::int32_t i = 0; i < ItemPool::kMaxCapacity; ++i) last = pool->allocate();
    EXPECT_EQ(last, ItemPool::kMaxCapacity - 1);
    EXPECT_EQ(pool->usedCount(), ItemPool::kMaxCapacity);
}

}  // namespace
