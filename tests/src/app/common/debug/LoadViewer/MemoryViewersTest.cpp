// The memory pages and their tools over real memory spaces made in the test (and a stand-in
// movable-block heap): label tables, leak lists, budgets, block maps and running out.
#include "ViewerFixture.h"

#include <app/common/debug/LoadViewer/MemoryViewers.h>

#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/TagStatistics.h>

#include <cstdio>

namespace viewer_test {
namespace {

::testing::Environment* const gSpaces = ::testing::AddGlobalTestEnvironment(new ProgramSpaces);

namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
using lv::ViewerKind;

// A movable-block heap of listed blocks, walked in list order.
class StandInHeap : public Alt::ISpace, public Alt::IDebugSpace {
public:
    // The test fills in the fields and the analyzer reads them through the interface. Clearing
    // labelled gives a null label, which is not the same as an empty one.
    struct Block : Alt::IDebugBlock {
        std::string label;
        bool labelled = true;
        std::uint32_t size = 0;
        bool used = true;
        std::uint32_t subHandles = 0, listeners = 0;
        void* GetAddress() override { return nullptr; }
        std::uint32_t GetSize() override { return size; }
        std::uint32_t GetAlignment() override { return 16; }
        const char* GetLabel() override { return labelled ? label.c_str() : nullptr; }
        bool IsUsed() override { return used; }
        bool IsPinned() override { return false; }
        void* GetRecord() override { return nullptr; }
        std::uint32_t GetSubHandleCount() override { return subHandles; }
        std::uint32_t GetListenerCount() override { return listeners; }
    };
    // Walks hand out pointers into this vector, so blocks must not be added while one is running.
    std::vector<Block> blocks;
    // Goes up on Lock and down on Unlock. A test expects zero after a scan, so a lock left held is
    // noticed.
    int locks = 0;

    // Starts the walk over and returns the first block, or null for an empty heap. The position is
    // kept in the heap itself, so there is one walk at a time.
    Alt::IDebugBlock* First() override {
        at_ = 0;
        return Next();
    }
    Alt::IDebugBlock* Next() override { return at_ < blocks.size() ? &blocks[at_++] : nullptr; }
    ISpace* GetSpace() override { return this; }
    std::uint32_t GetKind() override { return Alt::kSeparateHeapSpace; }
    Alt::IHandle* AllocateHandle(std::size_t, std::uint32_t, const char*) override { return nullptr; }
    void FreeHandle(Alt::IHandle*) override {}
    void CompactLow() override {}
    void NotifyCompactionCandidates() override {}
    void CompactAlternating() override {}
    // 1 MiB, the 1048576 that the heap page prints as TotalSize.
    std::size_t GetSize() override { return 1 << 20; }
    void* GetMemory() override { return nullptr; }
    const char* GetName() override { return "StandIn"; }
    void Lock() override { ++locks; }
    void Unlock() override { --locks; }
    bool IsCompacting() override { return false; }
    void SetHooks(Alt::HandleAllocHook, Alt::HandleFreeHook) override {}
    // The heap is its own debug view, so the walk and the space's figures come from one object.
    Alt::IDebugSpace* GetDebugSpace() override { return this; }

private:
    std::size_t at_ = 0;
};

// Sizes are rounded up to 16 before they are added: 20 counts as 32, 8 as 16 and 100 as 112.
TEST(MemoryAnalyzer, LabelsCutAt43SortedWithNullFirstAndAFullTableCountsInTotals) {
    StandInHeap heap;
    const std::string fifty(50, 'q');
    heap.blocks.push_back({});
    heap.blocks.back().label = fifty;
    heap.blocks.back().size = 20;  // rounds up to 32
    heap.blocks.push_back({});
    // Has the same first 43 characters as the label above and a different end. Since labels are
    // cut at 43, both blocks fall under one label.
    heap.blocks.back().label = fifty.substr(0, 43) + "different tail";
    heap.blocks.back().size = 16;
    heap.blocks.back().listeners = 2;
    heap.blocks.back().subHandles = 1;
    heap.blocks.push_back({});
    heap.blocks.back().labelled = false;
    heap.blocks.back().size = 8;
    heap.blocks.push_back({});
    // A free block: it counts in freeBytes and blockCount but gets no label, so five blocks give
    // three labels.
    heap.blocks.back().used = false;
    heap.blocks.back().size = 100;
    heap.blocks.push_back({});
    heap.blocks.back().label = "Alpha";
    heap.blocks.back().size = 48;
    // The slot holds a bare pointer to a local, which is why it is set back to null at the end of
    // the test.
    lv::testing::setAnalyzerHeap(1, &heap);
    lv::MemoryAnalyzer analyzer;
    ASSERT_TRUE(analyzer.analyze(1));
    EXPECT_EQ(heap.locks, 0);
    ASSERT_EQ(analyzer.labelCount, 3);
    EXPECT_STREQ(analyzer.labels[0].label, "(NULL)");
    EXPECT_EQ(analyzer.labels[0].size, 16u);
    EXPECT_STREQ(analyzer.labels[1].label, "Alpha");
    EXPECT_EQ(analyzer.labels[2].label, fifty.substr(0, 43));
    // The two blocks that share the label: 32 + 16 = 48.
    EXPECT_EQ(analyzer.labels[2].size, 48u);
    EXPECT_EQ(analyzer.labels[2].blocks, 2u);
    EXPECT_EQ(analyzer.labels[2].listeners, 2u);
    // Each block counts one handle of its own and its sub-handles on top: 1 + (1 + 1) = 3.
    EXPECT_EQ(analyzer.labels[2].handles, 3u);
    EXPECT_EQ(analyzer.usedBytes, 32u + 16 + 16 + 48);
    // The free block's 100 rounded up. The used bytes happen to come to the same 112, so the two
    // checks can't tell the fields apart if they were swapped.
    EXPECT_EQ(analyzer.freeBytes, 112u);
    EXPECT_EQ(analyzer.blockCount, 5u);

    // 127 labels fill the table beside "(NULL)"; the next one is only in the totals.
    heap.blocks.clear();
    // These blocks are all labelled, yet "(NULL)" still holds entry 0. L000 to L126 take entries 1
    // to 127, and L127 finds the table full.
    for (int i = 0; i < 128; ++i) {
        heap.blocks.push_back({});
        char name[16];
        std::snprintf(name, sizeof name, "L%03d", i);
        heap.blocks.back().label = name;
        heap.blocks.back().size = 16;
    }
    ASSERT_TRUE(analyzer.analyze(1));
    EXPECT_EQ(analyzer.labelCount, 128);
    EXPECT_STREQ(analyzer.labels[127].label, "L126");
    EXPECT_EQ(analyzer.usedBytes, 128u * 16);
    std::uint32_t listed = 0;
    // The listed sizes come to 127 * 16 = 2032 while usedBytes is 2048; the difference is the
    // block without an entry.
    for (int i = 0; i < analyzer.labelCount; ++i) listed += analyzer.labels[i].size;
    EXPECT_EQ(listed, 127u * 16);
    lv::testing::setAnalyzerHeap(1, nullptr);
}

TEST_F(ViewerManagerTest, HeapPageListsTotalsAndOneColouredRowPerLabel) {
    StandInHeap heap;
    for (const char* label : {"Vireo.Resource.Model", "Vireo.Resource.Motion"}) {
        heap.blocks.push_back({});
        heap.blocks.back().label = label;
        heap.blocks.back().size = 64;
        heap.blocks.back().listeners = 1;
    }
    heap.blocks.push_back({});
    // Short of the analyzer's own limit of 43, so the cut to 35 is made by the page's row and not
    // by the table.
    heap.blocks.back().label = std::string(40, 'z');  // cut to 35 in its row
    heap.blocks.back().size = 32;
    lv::testing::setAnalyzerHeap(0, &heap);
    manager_->setViewerEnabled(ViewerKind::MemoryBlockAlternative, true);
    // The scan happens in the update, so the size is read after it.
    manager_->update();
    lv::Component* page = manager_->getViewer(ViewerKind::MemoryBlockAlternative);
    EXPECT_EQ(page->getWidth(), 496u);
    EXPECT_EQ(page->getHeight(), 4u * 12 + 100);  // "(NULL)" and three labels
    probe::clearJournal();
    manager_->draw();
    const std::vector<Line> lines = Lines();
    // Seven heading lines, then one row for each label, with the empty "(NULL)" row first.
    ASSERT_EQ(lines.size(), 7u + 4);
    EXPECT_EQ(lines[0].text, "ManagedSpace        ");
    EXPECT_EQ(lines[1].text, "TotalSize                          1048576");
    // 64 + 64 + 32 = 160. These sizes are multiples of 16 already, so rounding doesn't change
    // them.
    EXPECT_EQ(lines[2].text, "UsingSize                              160");
    EXPECT_EQ(lines[3].text, "BlockCount                               3");
    EXPECT_EQ(lines[5].text, "ListenerCount                            2");
    EXPECT_EQ(lines[6].text, "  Tag                                        Size      Block      Child   Listener");
    EXPECT_EQ(lines[7].text, "  (NULL)                                        0          0          0          0");
    EXPECT_EQ(lines[8].text, "  Vireo.Resource.Model                         64          1          1          1");
    EXPECT_EQ(lines[8].color, lv::nameColor("Vireo.Resource.Model"));
    EXPECT_EQ(lines[10].text, "  " + std::string(35, 'z') + "  " + "        32          1          1          0");
    lv::testing::setAnalyzerHeap(0, nullptr);
}

TEST(MemoryInformer, MapEntriesFollowTheBlocksOffsetsInThePageWindow) {
    // The map has 64 entries for a space of 256 bytes. With one page an entry covers 4 bytes, so
    // offset 160 falls on entry 40. With two pages an entry covers 2 bytes and page 1 begins at
    // entry 64: 160 / 2 - 64 = 16, and a length of 8 paints four entries. A length past the end of
    // the space must stop at entry 63.
    struct Case {
        const char* name;
        std::uint64_t offset, length;
        int page, pages;
        std::vector<int> painted;
    } cases[] = {
        {"a used block at offset 0 paints entry 0 on", 0, 16, 0, 1, {0, 1, 2, 3}},
        {"a block at offset 160 paints entry 40", 160, 4, 0, 1, {40}},
        {"the second of two pages shifts the window", 160, 8, 1, 2, {16, 17, 18, 19}},
        {"a block in the other page paints nothing", 0, 16, 1, 2, {}},
        {"the end of the space stops at the last entry", 252, 100, 0, 1, {63}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint32_t> map(64, 0);
        lv::paintBlock(map.data(), 64, c.page, c.pages, c.offset, c.length, 256, 7u);
        std::vector<int> painted;
        for (int i = 0; i < 64; ++i)
            if (map[i] == 7u) painted.push_back(i);
        EXPECT_EQ(painted, c.painted);
    }
}

// Runs the pages over a real space of 1 MiB. Tests put it into whichever informer slot the page
// under test reads.
class MemoryPages : public ViewerManagerTest {
protected:
    void SetUp() override {
        ViewerManagerTest::SetUp();
        space_ = Mem::CreateSpace(Mem::kComplexLink, 1 << 20, nullptr, "TestSpace");
        ASSERT_NE(space_, nullptr);
    }
    // Blocks go back before their space is destroyed, and every slot is emptied before that too,
    // so no page can scan the space once it is gone. What is left in blocks_ must have come from
    // space_.
    void TearDown() override {
        for (void* p : blocks_) space_->Free(p);
        for (int i = 0; i < lv::kInformerSpaceCount; ++i) lv::testing::setInformerSpace(i, {});
        Mem::DestroySpace(space_);
        ViewerManagerTest::TearDown();
    }
    // Appends in order of allocation; tests use the index in blocks_ to find the address a row
    // should show.
    void allocate(int count, std::size_t size, const char* label) {
        for (int i = 0; i < count; ++i) blocks_.push_back(space_->Allocate(size, label));
    }
    Mem::Space* space_ = nullptr;
    std::vector<void*> blocks_;
};

TEST_F(MemoryPages, LeakListsTheFirst165NewBlocksInThreeColumns) {
    lv::testing::setInformerSpace(0, {space_, nullptr});
    allocate(3, 32, "Test.Before");
    // Opening the page takes the snapshot, so allocations before this line are the known ones and
    // those after it are new. Moving it would change the counts below.
    manager_->setViewerEnabled(ViewerKind::MemoryLeak, true);  // snaps the three
    allocate(200, 16, "Test.Leak");
    manager_->update();
    lv::Component* page = manager_->getViewer(ViewerKind::MemoryLeak);
    EXPECT_EQ(page->getWidth(), 3u * 330 + 328);
    EXPECT_EQ(page->getHeight(), 55u * 12 + 40);
    probe::clearJournal();
    manager_->draw();
    const std::vector<Line> lines = Lines();
    // Three heading lines, then the first 165 of the 200 new blocks: three columns of 55.
    ASSERT_EQ(lines.size(), 3u + 165);
    EXPECT_EQ(lines[0].text, "DefaultSpace    ");
    EXPECT_EQ(lines[1].text, "Snaped  :      3 Blocks : Gap :    200 Blocks");
    // The totals cover the 200 new blocks, not just the listed ones: 200 * 16 = 3200 bytes.
    EXPECT_EQ(lines[2].text, "Changed :    200 Blocks : Gap :   3200 Bytes ");
    const int x = int(page->getX()) + 2, y = int(page->getY()) + 2;
    // The rows at the edges: top and bottom of the first column, the tops of the second and third,
    // and the last one listed. Row 55 goes back to the top and moves 330 to the right.
    for (int i : {0, 54, 55, 110, 164}) {
        const Line& l = lines[3 + i];
        EXPECT_EQ(l.x, x + (i / 55) * 330) << i;
        EXPECT_EQ(l.y, y + 36 + (i % 55) * 12) << i;
        char expected[80];
        // The first three blocks belong to the snapshot, so listed row i is block 3 + i. The
        // address is printed as 32 bits, hence the cast to unsigned.
        std::snprintf(expected, sizeof expected, "%-32s %10d 0x%08x", "Test.Leak", 16,
                      unsigned(reinterpret_cast<std::uintptr_t>(blocks_[3 + i])));
        EXPECT_EQ(l.text, expected) << i;
    }
    // A space name with no space behind it shows the header with zero counts.
    static_cast<lv::MemoryLeak*>(page)->selectSpace(1);
    // The page numbers its spaces in its own way: 1 is LaySpace here, while slot 1 of the informer
    // is GuiSpace and LaySpace is slot 2.
    manager_->update();
    probe::clearJournal();
    manager_->draw();
    ASSERT_EQ(Lines().size(), 3u);
    EXPECT_EQ(Lines()[0].text, "LaySpace        ");
    EXPECT_EQ(Lines()[1].text, "Snaped  :      0 Blocks : Gap :      0 Blocks");
}

TEST_F(MemoryPages, SnapperRunningOutOfMemoryIsLeftCleared) {
    allocate(4, 64, "Test.Snap");
    lv::MemorySnapper snapper;
    ASSERT_TRUE(snapper.attach(space_));
    ASSERT_TRUE(snapper.take());
    EXPECT_EQ(snapper.takenCount(), 4u);
    allocate(2, 64, "Test.Snap");
    // Makes the snapper's next allocation fail in the middle of its work.
    lv::testing::failSnapshotAllocations(1);
    // A failed comparison drops the earlier snapshot as well. The counts all return to zero, so no
    // half-made result can be read as real.
    EXPECT_FALSE(snapper.compare());
    EXPECT_EQ(snapper.takenCount(), 0u);
    EXPECT_TRUE(snapper.newBlocks().empty());
    EXPECT_EQ(snapper.gapBlocks(), 0);
    // Armed again for take(), which starts from the cleared state and must end in it.
    lv::testing::failSnapshotAllocations(1);
    EXPECT_FALSE(snapper.take());
    EXPECT_EQ(snapper.takenCount(), 0u);
    lv::testing::failSnapshotAllocations(0);
    // The snapper is still attached after both failures and works once memory is there again: 4 +
    // 2 = 6 blocks.
    ASSERT_TRUE(snapper.take());
    EXPECT_EQ(snapper.takenCount(), 6u);
}

TEST_F(MemoryPages, WatchmanBalanceIsBudgetLessConsumption) {
    lv::testing::setInformerSpace(1, {space_, nullptr});
    // Ten blocks of 10 KiB make exactly 100 KiB, so the consumption column has no rounding in it.
    allocate(10, 10 * 1024, "Test.Watch");
    manager_->setViewerEnabled(ViewerKind::MemoryWatchman, true);
    manager_->update();
    const lv::MemoryInformer& informer = static_cast<lv::MemoryWatchman*>(
        manager_->getViewer(ViewerKind::MemoryWatchman))->informer(1);
    EXPECT_EQ(informer.kind, lv::kInformerComplexLink);
    EXPECT_EQ(informer.usedBytes, 10u * 10 * 1024);
    EXPECT_EQ(informer.size, std::uint32_t(space_->GetDataSize()));
    probe::clearJournal();
    manager_->draw();
    const std::vector<Line> lines = Lines();
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[2].text.substr(0, 20), "GuiSpace            ");
    unsigned allocatable = 0, balance = 0, consumption = 0, budget = 0;
    // The name takes the first 20 columns and the four figures, in KiB, follow it. They are parsed
    // rather than compared as text because three of them depend on the real size of the space.
    ASSERT_EQ(std::sscanf(lines[2].text.c_str() + 20, "%u %u %u %u", &allocatable, &balance, &consumption, &budget),
              4);
    EXPECT_EQ(consumption, 100u);
    EXPECT_EQ(budget, unsigned(space_->GetDataSize() / 1024));
    EXPECT_EQ(balance, budget - consumption);
    // The allocatable figure is the largest single free block, which can be less than the balance
    // when free memory is in pieces.
    EXPECT_EQ(allocatable, space_->GetLargestFree() / 1024);
    // A slot with no space behind it keeps its row and shows zeros.
    EXPECT_EQ(lines[3].text, "LaySpace                       0           0           0           0");
    EXPECT_EQ(lines[11].text.substr(0, 11), "HandleCount");
    EXPECT_EQ(lines[13].text.substr(0, 23), "AvailavleSystemMemory: ");
}

TEST_F(MemoryPages, LaySpaceIsTheLayoutEnginesBackingSpace) {
    namespace Lay = ::Varn::Kiva::Engine::Lay::Calyra;
    // The space is given to the layout engine, not to an informer slot, so the scan has to find it
    // there.
    ASSERT_TRUE(Lay::SetLayoutMemoryBackingSpace(space_, false));
    lv::MemoryInformer informer;
    informer.scan(lv::findInformerSpace("LaySpace"), 0, 0, 1);
    EXPECT_EQ(informer.kind, lv::kInformerComplexLink);
    EXPECT_EQ(informer.size, std::uint32_t(space_->GetDataSize()));
    // Taken back before TearDown destroys the space, or the engine would keep a dead pointer.
    Lay::SetLayoutMemoryBackingSpace(nullptr, false);
    // The same informer is scanned again with nothing behind the slot. Kind and size must be
    // reset, not left from the first scan.
    informer.scan(2, 0, 0, 1);
    EXPECT_EQ(informer.kind, lv::kInformerNoKind);
    EXPECT_EQ(informer.size, 0u);
}

TEST_F(MemoryPages, BlockPageShowsTotalsAndPaintsItsMapAsPoints) {
    lv::testing::setInformerSpace(0, {space_, nullptr});
    allocate(5, 1000, "Test.Map");
    manager_->setViewerEnabled(ViewerKind::MemoryBlock, true);
    manager_->update();
    auto* page = static_cast<lv::MemoryBlock*>(manager_->getViewer(ViewerKind::MemoryBlock));
    EXPECT_EQ(page->getWidth(), 256u);
    // 256 for the map and 88 for the text, so switching the map off at the end leaves 88.
    EXPECT_EQ(page->getHeight(), 256u + 88);
    const lv::MemoryInformer& informer = page->informer();
    // 1000 rounded up to a multiple of 16 is 1008, and five of them give the 5040 printed below.
    EXPECT_EQ(informer.usedBytes, 5u * 1008);  // data sizes rounded to 16
    // The five used blocks and at least one free one.
    EXPECT_GE(informer.blockCount, 6u);
    ASSERT_NE(informer.map(), nullptr);
    // The first used block's header paints its entry in the label's colour.
    const std::uintptr_t header = reinterpret_cast<std::uintptr_t>(blocks_[0]) - Mem::kComplexLinkHeaderSize;
    // Scales the header's offset in the space to a map entry, the same proportion that paintBlock
    // uses for one page. It starts from the header because a block's paint begins there, ahead of
    // its data.
    const std::uint64_t entry = (header - reinterpret_cast<std::uintptr_t>(space_->GetDataArea())) * informer.mapLength() /
                                space_->GetDataSize();
    EXPECT_EQ(informer.map()[entry], lv::nameColor("Test.Map"));
    EXPECT_EQ(informer.map()[informer.mapLength() - 1], 0u);  // the free rest
    probe::clearJournal();
    manager_->draw();
    const std::vector<Line> lines = Lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].text, "DefaultSpace                  COMPLEX_LINK");
    EXPECT_EQ(lines[2].text, "UsingSize                             5040");
    EXPECT_EQ(lines[4].text, "                         Page(   0 /   1 )");
    std::uint32_t points = 0;
    // The points may be spread over several draws, so their counts are added up before the
    // comparison.
    for (const probe::Entry& e : BatchDraws())
        if (e.type == kDevicePointList) points += e.value;
    EXPECT_EQ(points, 252u * 256);
    page->mapOn = false;
    manager_->update();
    EXPECT_EQ(page->getHeight(), 88u);
}

TEST_F(MemoryPages, MapLengthFailureLeavesNoMap) {
    lv::MemoryInformer informer;
    ASSERT_TRUE(informer.setMapLength(64));
    EXPECT_EQ(informer.mapLength(), 64u);
    // The request fails and also drops the map of 64 made above: pointer and length go to null and
    // 0 together, so no length is left without memory behind it.
    EXPECT_FALSE(informer.setMapLength(0x3FFFFFFF));  // far more than the debug space holds
    EXPECT_EQ(informer.map(), nullptr);
    EXPECT_EQ(informer.mapLength(), 0u);
    // Copies carry the readings, never the map.
    ASSERT_TRUE(informer.setMapLength(8));
    lv::MemoryInformer copy = informer;
    EXPECT_EQ(copy.map(), nullptr);
    // Equality compares the readings and ignores the map, since the copy has none and is still
    // equal.
    EXPECT_TRUE(copy == informer);
}

TEST_F(MemoryPages, ListHasOneRowPerLabelInColumnsOf36) {
    namespace TS = ::Varn::Kiva::Engine::Memory;
    // Static, so that the label text outlives the blocks and the statistics that refer to it.
    static char names[40][16];
    for (int i = 0; i < 40; ++i) std::snprintf(names[i], sizeof names[i], "Test.Tag%02d", i);
    // Clears the tags left by earlier tests before tracking starts, and again at the end so that
    // these don't reach later ones.
    TS::testing::ResetTagStatistics();
    Mem::SetDefaultSpaceTracking(true);
    for (int i = 0; i < 39; ++i) blocks_.push_back(Mem::GetDefaultSpace()->Allocate(32, names[i]));
    lv::MemoryList page;
    page.update();
    // The count is read rather than fixed, because there is at least one row more than the 39 tags
    // made here.
    const auto count = int(TS::TagStatistics::GetSnapshotCount());
    EXPECT_EQ(page.rowCount(), count);
    EXPECT_GE(count, 40);
    // A full column holds 36 rows and the remainder starts another: a count of 40 gives 40 / 36 =
    // 1, so 432 + 430 = 862.
    EXPECT_EQ(page.getWidth(), std::uint32_t(count / 36) * 432 + 430);
    EXPECT_EQ(page.getHeight(), 36u * 12 + 16);
    // These blocks come from the default space, so they are freed here, from the newest back,
    // while tracking is still on. Cutting them off blocks_ below keeps TearDown from handing them
    // to space_, which doesn't own them.
    for (int i = 0; i < 39; ++i) Mem::FreeBlock(blocks_[blocks_.size() - 1 - std::size_t(i)]);
    blocks_.resize(blocks_.size() - 39);
    Mem::SetDefaultSpaceTracking(false);
    TS::testing::ResetTagStatistics();
}

}  // namespace
}  // namespace viewer_test
