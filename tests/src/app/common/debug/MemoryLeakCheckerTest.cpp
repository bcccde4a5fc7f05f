/*
 * Runs the leak checker over a small real memory space and a fake handle heap and compares the
 * exact text it prints. The fixture registers the space in the viewer slots, sends the printer's
 * output to gLines and enables the checker. A test then takes a snapshot, allocates or frees, and
 * calls checkLeaks, which reports the difference from the snapshot and drops it. The viewer slots
 * and the printer are global, so the fixture's destructor puts them back before it frees the
 * memory they refer to.
 */
#include <app/common/debug/MemoryLeakChecker.h>

#include <Kiva/Engine/Memory/Space.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace mem = ::Varn::Kiva::Engine::Memory;
namespace lv = ::vireo::debug::LoadViewer;

namespace {

// Global because capture receives the line and no context pointer; the fixture clears it for each
// test.
std::vector<std::string> gLines;
void capture(const char* line) {
    gLines.emplace_back(line);
}

class LeakCheck : public ::testing::Test {
protected:
    static constexpr std::size_t kSize = 64 * 1024;

    LeakCheck() {
        // aligned_alloc wants a size that is a multiple of the alignment; 64 * 1024 is.
        memory_ = std::aligned_alloc(64, kSize);
        space_ = mem::CreateSpace(mem::kComplexLink, kSize, memory_, "Test.LeakSpace");
        // Only the test space and the test heap are looked at.
        for (int i = 0; i < lv::kViewerSpaceCount; ++i) lv::testing::setViewerSpace(i, nullptr);
        lv::testing::setViewerSpace(0, space_);
        lv::testing::setViewerSpace(1, space_);  // the same space twice must not confuse
        vireo::debug::testing::setLeakPrinter(capture);
        gLines.clear();
        checker_.setEnabled(true);
    }
    ~LeakCheck() override {
        // Makes the checker let go of a snapshot a test may have left. It has to happen while the
        // space exists, since checker_ itself is destroyed after this body has run.
        checker_.checkLeaks();
        vireo::debug::testing::setLeakPrinter(nullptr);
        for (int i = 0; i < lv::kViewerSpaceCount; ++i) lv::testing::setViewerSpace(i, nullptr);
        for (int i = 0; i < lv::kViewerHeapCount; ++i) lv::setViewerHeap(i, nullptr);
        mem::DestroySpace(space_);
        std::free(memory_);
    }

    // Pins the viewer to spaces 0 and 1 only when a test wants the others skipped.
    void onlySpaceZero() { lv::testing::setViewerSpace(1, nullptr); }

    void* memory_;
    mem::Space* space_;
    vireo::debug::MemoryLeakChecker checker_;
};

TEST_F(LeakCheck, AGameThatGivesEverythingBackPrintsNothing) {
    // Taken before the snapshot and still held at the check, so it belongs to the baseline and is
    // no leak.
    void* before = space_->Allocate(100, "Test.Old");
    checker_.takeLeakSnapshot();
    void* a = space_->Allocate(40, "Test.A");
    void* b = space_->Allocate(400, "Test.B");
    space_->Free(a);
    space_->Free(b);
    checker_.checkLeaks();
    EXPECT_TRUE(gLines.empty());
    space_->Free(before);
}

TEST_F(LeakCheck, FreeingOneOldBlockAndTakingOneOfItsSizePrintsNothing) {
    onlySpaceZero();
    void* old = space_->Allocate(96, "Test.Old");
    void* keep = space_->Allocate(32, "Test.Keep");
    checker_.takeLeakSnapshot();
    space_->Free(old);
    // One block of 96 went and one of 96 came, so neither the number of blocks nor their total
    // size has grown, and that counts as no leak.
    void* fresh = space_->Allocate(96, "Test.Fresh");
    checker_.checkLeaks();
    EXPECT_TRUE(gLines.empty());
    space_->Free(fresh);
    space_->Free(keep);
}

TEST_F(LeakCheck, ALeakNamesItsLabelSizeAndWholeAddress) {
    onlySpaceZero();
    checker_.takeLeakSnapshot();
    void* leaked = space_->Allocate(200, "Game.Leaky");
    // The expected size is asked from the space, because a block may be larger than the 200 bytes
    // requested.
    const std::uint32_t size = space_->GetBlockSize(leaked);
    checker_.checkLeaks();
    // Five lines: the space's name, the growth in blocks and bytes, the number of changed blocks,
    // one line for the block, and a rule of 35 dashes.
    ASSERT_EQ(gLines.size(), 5u);
    EXPECT_EQ(gLines[0], "Kiva Memory Leak : Test.LeakSpace\n");
    EXPECT_EQ(gLines[1], "1 Gap Blocks : " + std::to_string(size) + " Gap Size\n");
    EXPECT_EQ(gLines[2], "1 Change blocks\n");
    char expect[160];
    std::snprintf(expect, sizeof expect, "%-46s %9u 0x%016llx\n", "Game.Leaky", size,
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(leaked)));
    EXPECT_EQ(gLines[3], expect);
    EXPECT_EQ(gLines[4], std::string(35, '-') + "\n");
    space_->Free(leaked);

    // The check detached everything: a second check prints nothing.
    gLines.clear();
    checker_.checkLeaks();
    EXPECT_TRUE(gLines.empty());
}

TEST_F(LeakCheck, DisabledCheckerTouchesNothing) {
    checker_.setEnabled(false);
    // Has no effect while the checker is disabled, so the later check has nothing to compare with.
    checker_.takeLeakSnapshot();
    void* leaked = space_->Allocate(64, "Game.Leaky");
    checker_.checkLeaks();
    EXPECT_TRUE(gLines.empty());
    space_->Free(leaked);
}

// Shows the checker whatever the test puts in handles, so a leak is made by adding an entry
// between snapshot and check.
class FakeHeap : public lv::IHandleHeapView {
public:
    const char* name() const override { return "MovieHeap0"; }
    void forEachHandle(void (*visit)(const lv::HandleInfo&, void*), void* context) const override {
        for (const lv::HandleInfo& h : handles) visit(h, context);
    }
    std::vector<lv::HandleInfo> handles;
};

TEST_F(LeakCheck, HeapHandlesThatStayAreListed) {
    onlySpaceZero();
    FakeHeap heap;
    heap.handles = {{0x1000, 64, "Movie.Frame"}};
    lv::setViewerHeap(1, &heap);
    checker_.takeLeakSnapshot();
    // The first handle is in the snapshot and stays unreported; this one is new. Its first two
    // values come back as the printed address and size.
    heap.handles.push_back({0x2000, 512, "Movie.Audio"});
    checker_.checkLeaks();
    ASSERT_EQ(gLines.size(), 5u);
    EXPECT_EQ(gLines[0], "Kiva Memory Leak : MovieHeap0\n");
    EXPECT_EQ(gLines[1], "1 Gap Handles\n");
    EXPECT_EQ(gLines[2], "1 Change Handles\n");
    char expect[160];
    std::snprintf(expect, sizeof expect, "%-46s %9u 0x%016llx\n", "Movie.Audio", 512u, 0x2000ull);
    EXPECT_EQ(gLines[3], expect);
}

TEST(MemorySnapper, RefusesNullSpaceAndReportsNothingDetached) {
    lv::MemorySnapper snap;
    EXPECT_FALSE(snap.attach(nullptr));
    // Nothing was attached, so take and compare both fail by returning false.
    EXPECT_FALSE(snap.take());
    EXPECT_FALSE(snap.compare());
}

}  // namespace
