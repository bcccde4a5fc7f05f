/*
 * Checks the program-wide table that counts memory per label. Space hooks feed it on allocate,
 * free and resize; TakeSnapshot then makes a sorted copy, which the tests read, while Find looks
 * up positions in the table itself. Because the table is shared by the whole program, it is reset
 * before and after each test, and a snapshot is refreshed only while a tracking flag is on.
 */
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/TagStatistics.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "LogCapture.h"

namespace mem = Varn::Kiva::Engine::Memory;
using mem::TagStatistics;

namespace {

// A space whose hooks feed the program-wide table, as the tracked spaces do. The table
// starts empty and is left empty, with tracking off.
class TrackedSpace : public ::testing::Test {
protected:
    // Entries left by earlier tests are cleared before this space feeds the table. The hooks go in
    // before the first allocation, or a free could be counted with no matching allocation.
    TrackedSpace() : memory_(1 << 20) {
        mem::testing::ResetTagStatistics();
        space_ = mem::CreateSpace(mem::kComplexLink, 1 << 20, memory_.Get(), "Tracked");
        space_->SetHooks(TagStatistics::OnAllocate, TagStatistics::OnFree, TagStatistics::OnResize);
        TagStatistics::SetDefaultSpaceTracked(true);
    }
    ~TrackedSpace() override {
        mem::DestroySpace(space_);
        mem::testing::ResetTagStatistics();
    }
    // Takes a fresh snapshot and searches it by text, because sorting gives entries other
    // positions than Find reports. The null label is asked for as "(NULL)". The result points at
    // the entry, not at a copy made here, so read it before taking a snapshot of a changed table.
    const mem::TagStatisticsEntry* Snapshot(const std::string& label) {
        TagStatistics::TakeSnapshot();
        for (std::uint32_t i = 0; i < TagStatistics::GetSnapshotCount(); ++i)
            if (label == TagStatistics::GetSnapshotEntry(i).label) return &TagStatistics::GetSnapshotEntry(i);
        return nullptr;
    }
    memtest::AlignedMemory memory_;
    mem::Space* space_;
};

TEST_F(TrackedSpace, CountsBytesPeakLiveBlocksAndAllocationsPerLabel) {
    void* a = space_->Allocate(100, "Kiva.Test.A");  // 112 bytes
    void* b = space_->Allocate(20, "Kiva.Test.A");   // 32 bytes
    void* n = space_->Allocate(10, mem::AllocTag{});
    // The peak was 112 + 32 = 144. This free lowers bytes to 32 and live blocks to 1, but leaves
    // the peak and the number of allocations alone.
    space_->Free(a);
    const mem::TagStatisticsEntry* e = Snapshot("Kiva.Test.A");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->bytes, 32u);
    EXPECT_EQ(e->peakBytes, 144u);
    EXPECT_EQ(e->liveBlocks, 1u);
    EXPECT_EQ(e->totalAllocations, 2u);
    const mem::TagStatisticsEntry* null = Snapshot("(NULL)");
    ASSERT_NE(null, nullptr);
    EXPECT_EQ(null->bytes, 16u);
    // Entry 0 belongs to the null label, named labels follow from 1, and -1 means no entry.
    EXPECT_EQ(TagStatistics::Find(nullptr), 0);
    EXPECT_EQ(TagStatistics::Find("Kiva.Test.A"), 1);
    EXPECT_EQ(TagStatistics::Find("Kiva.Test.B"), -1);
    space_->Free(b);
    space_->Free(n);
    EXPECT_EQ(Snapshot("Kiva.Test.A")->bytes, 0u);
}

TEST_F(TrackedSpace, LabelsTakeEntriesInOrderAndTheHundredTwentyEighthIsNotCounted) {
    // Filled completely before the first allocation: growing the vector later would move the
    // strings away from the addresses handed out as labels.
    std::vector<std::string> labels;
    for (int i = 1; i <= 128; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "Label.%03d", i);
        labels.emplace_back(text);
    }
    std::vector<void*> blocks;
    for (const std::string& l : labels) blocks.push_back(space_->Allocate(16, l.c_str()));
    // The null label holds entry 0, so 127 of the 128 entries are left: labels[126] gets entry 127
    // and labels[127] none.
    for (int i = 0; i < 127; ++i) EXPECT_EQ(TagStatistics::Find(labels[i].c_str()), i + 1);
    EXPECT_EQ(TagStatistics::Find(labels[127].c_str()), -1);
    blocks.push_back(space_->Allocate(16, labels[127].c_str()));
    TagStatistics::TakeSnapshot();
    EXPECT_EQ(TagStatistics::GetSnapshotCount(), mem::kTagStatisticsCapacity);
    EXPECT_EQ(Snapshot("Label.128"), nullptr);
    std::uint32_t liveSum = 0;
    for (std::uint32_t i = 0; i < TagStatistics::GetSnapshotCount(); ++i)
        liveSum += TagStatistics::GetSnapshotEntry(i).liveBlocks;
    EXPECT_EQ(liveSum, 127u);  // neither block of the 128th label is counted anywhere
    for (void* p : blocks) space_->Free(p);
}

TEST_F(TrackedSpace, LabelsAreCutToFiftyOneCharactersAndMatchedOnThem) {
    const std::string longA = std::string(51, 'k') + "A.tail";
    const std::string longB = std::string(51, 'k') + "B.other";
    void* a = space_->Allocate(16, longA.c_str());
    void* b = space_->Allocate(32, longB.c_str());
    // Both labels are cut to the same 51 characters, so one entry holds 16 + 32 = 48 bytes.
    const mem::TagStatisticsEntry* e = Snapshot(std::string(51, 'k'));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->liveBlocks, 2u);
    EXPECT_EQ(e->bytes, 48u);
    space_->Free(a);
    space_->Free(b);
}

// Labels are found by their text, whatever address carries it: one buffer holding two texts in
// turn feeds two entries, and two copies of one text feed one.
TEST_F(TrackedSpace, LabelsAreFoundByTextNotByAddress) {
    char buffer[32] = "Kiva.Test.First";
    const std::string copy = "Kiva.Test.First";
    void* a = space_->Allocate(16, buffer);
    std::strcpy(buffer, "Kiva.Test.Second");
    void* b = space_->Allocate(32, buffer);
    void* c = space_->Allocate(48, copy.c_str());
    EXPECT_EQ(TagStatistics::Find(buffer), 2);
    EXPECT_EQ(TagStatistics::Find(copy.c_str()), 1);
    const mem::TagStatisticsEntry* first = Snapshot("Kiva.Test.First");
    const mem::TagStatisticsEntry* second = Snapshot("Kiva.Test.Second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->bytes, 64u);
    EXPECT_EQ(first->liveBlocks, 2u);
    EXPECT_EQ(second->bytes, 32u);
    // A free is counted under the text the label holds when the block goes back.
    space_->Free(b);
    EXPECT_EQ(Snapshot("Kiva.Test.Second")->bytes, 0u);
    // The label of a points at buffer, which now reads Second. Without the old text back, its 16
    // bytes would be taken from the wrong entry.
    std::strcpy(buffer, "Kiva.Test.First");
    space_->Free(a);
    space_->Free(c);
    EXPECT_EQ(Snapshot("Kiva.Test.First")->bytes, 0u);
    EXPECT_EQ(Snapshot("Kiva.Test.First")->liveBlocks, 0u);
    mem::testing::ResetTagStatistics();
    // The reset has also turned tracking off.
    TagStatistics::SetDefaultSpaceTracked(true);
    // After a reset the table starts again from entry 1.
    void* d = space_->Allocate(16, copy.c_str());
    EXPECT_EQ(TagStatistics::Find(copy.c_str()), 1);
    std::strcpy(buffer, "Kiva.Test.Third");
    EXPECT_EQ(TagStatistics::Find(buffer), -1);
    space_->Free(d);
}

TEST_F(TrackedSpace, SnapshotIsSortedByteWise) {
    // Upper case has lower byte values than lower case, so kiva.lower comes last, and the
    // parenthesis of (NULL) precedes both. That entry appears although no block here uses it.
    for (const char* l : {"Vireo.Global", "Kiva.Fw", "Kiva.Dw.Renderer", "Vireo.GameMain", "kiva.lower"})
        space_->Allocate(16, l);
    TagStatistics::TakeSnapshot();
    std::vector<std::string> got;
    for (std::uint32_t i = 0; i < TagStatistics::GetSnapshotCount(); ++i)
        got.emplace_back(TagStatistics::GetSnapshotEntry(i).label);
    EXPECT_EQ(got, (std::vector<std::string>{"(NULL)", "Kiva.Dw.Renderer", "Kiva.Fw", "Vireo.GameMain",
                                             "Vireo.Global", "kiva.lower"}));
}

TEST_F(TrackedSpace, SnapshotOnlyWhileTrackingIsOn) {
    space_->Allocate(16, "Kiva.Test.Early");
    // Early is in the table by now, yet no snapshot shows it until a tracking flag is on again.
    // Either flag will do; the count is then 2, with (NULL).
    TagStatistics::SetDefaultSpaceTracked(false);
    TagStatistics::TakeSnapshot();
    EXPECT_EQ(TagStatistics::GetSnapshotCount(), 1u);  // still the empty snapshot
    TagStatistics::SetVolatileSpaceTracked(true);
    TagStatistics::TakeSnapshot();
    EXPECT_EQ(TagStatistics::GetSnapshotCount(), 2u);
}

TEST(TagStatistics, ResizeMovesBytesOfItsLabel) {
    mem::testing::ResetTagStatistics();
    mem::Space* heap = mem::CreateSpace(mem::kSystemHeap, 0, nullptr, "Heap");
    heap->SetHooks(TagStatistics::OnAllocate, TagStatistics::OnFree, TagStatistics::OnResize);
    TagStatistics::SetDefaultSpaceTracked(true);
    void* p = heap->Allocate(16, "Kiva.Test.Grow");
    // The new size replaces the old 16 bytes: 112, not 128. The block may move, so the returned
    // pointer is the one to free.
    p = heap->Reallocate(p, 100);
    TagStatistics::TakeSnapshot();
    // Index 1, because (NULL) sorts first and this is the one other label.
    EXPECT_EQ(TagStatistics::GetSnapshotEntry(1).bytes, 112u);
    heap->Free(p);
    TagStatistics::TakeSnapshot();
    EXPECT_EQ(TagStatistics::GetSnapshotEntry(1).bytes, 0u);
    EXPECT_EQ(TagStatistics::GetSnapshotEntry(1).liveBlocks, 0u);
    mem::DestroySpace(heap);
    mem::testing::ResetTagStatistics();
}

}  // namespace
