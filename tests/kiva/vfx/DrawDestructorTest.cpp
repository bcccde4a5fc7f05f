// Draw data sets: the sizes, the build in a caller's buffer (units not marked for draw
// destruction left out with their children), the heap copy with its relinked sets, a failed
// copy, and the execute-then-destroy order.
#include "UnitTreeFixture.h"

#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitDrawDestructor.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using namespace vfxtest;
namespace VfxMemory = ::Varn::Kiva::Engine::Vfx::Common::Memory;

// The 16 bytes after the header are the ones SetUp fills with a pattern for A.
constexpr std::uint32_t kWork = Data::kWorkHeaderSize + 16;  // the keeping module's work

// Root (a plain control) with children A and B, A's child C and B's child D. A, C and D keep
// draw data; B does not.
class DrawDataSets : public ::testing::Test {
protected:
    void SetUp() override {
        keeping = CountingModule("test/Keeping");
        keeping.flags = Control::kModuleFlagDrawDestruct;
        keeping.handlers.drawDestruct = [](void*) {};
        auto control = [&](const Control::ControlModule* m) { return static_cast<std::uint16_t>(tree.AddControl(m)); };
        tree.AddUnit({.controls = {control(&tree.plain)}});
        // The keeping control comes first, so GetControlNode(0) is the keeper in A, C and D, which
        // are all made from instance 1. The plain control after it checks that controls without
        // draw data are passed over.
        tree.AddUnit({.controls = {control(&keeping), control(&tree.plain)}});
        tree.AddUnit({.controls = {control(&tree.plain)}});
        tree.AddInstance({.unit = 0});
        tree.AddInstance({.unit = 1});
        tree.AddInstance({.unit = 2});
        ASSERT_TRUE(tree.Build());
        root = tree.Root();
        ASSERT_NE(root, nullptr);
        a = Unit::UnitNode::CreateUnitNode_Static(&tree.effect, root, &tree.effect.instances[1], 0);
        b = Unit::UnitNode::CreateUnitNode_Static(&tree.effect, root, &tree.effect.instances[2], 0);
        c = Unit::UnitNode::CreateUnitNode_Static(&tree.effect, a, &tree.effect.instances[1], 0);
        d = Unit::UnitNode::CreateUnitNode_Static(&tree.effect, b, &tree.effect.instances[1], 0);
        ASSERT_TRUE(a && b && c && d);
        // Measuring and building are given only the effect, so they reach the units through this
        // root.
        tree.effect.root = root;
        for (Unit::UnitNode* u : {a, b, c, d}) u->SetFlags(Unit::UnitNode::kMayDrop);
        // Only A's work gets the pattern, which lets the tests tell A's data from C's after
        // copying.
        std::memset(static_cast<std::uint8_t*>(a->GetControlNode(0)->GetWork()) + Data::kWorkHeaderSize, 0x5A, 16);
    }
    // The effect lets go of the root before the tree is freed, so it is not left pointing at freed
    // units. The root is still null if SetUp stopped at an early assertion.
    void TearDown() override {
        tree.effect.root = nullptr;
        if (root) UnitTree::Free(root);
    }
    Control::ControlModule keeping;
    UnitTree tree;
    Unit::UnitNode *root = nullptr, *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
    alignas(16) std::uint8_t buffer[1024] = {};
};

TEST_F(DrawDataSets, SizesCountTheHeadersAndTheKeepingControlsWork) {
    // A unit's entry is a 32-byte header followed by one set for each keeping control.
    const std::uint32_t keeper = 32 + Control::ControlDrawDataSet::SizeFor(kWork);
    EXPECT_EQ(Control::DrawDestructorSize(root), 32u) << "no draw-destruct controls";
    EXPECT_EQ(Control::DrawDestructorSize(b), 32u);
    EXPECT_EQ(Control::DrawDestructorSize(a), keeper);
    EXPECT_EQ(Control::ControlDrawDataSet::SizeFor(kWork), 32u + ((kWork + 15u) & ~15u));
    // A set is a 32-byte header plus the work rounded up to a multiple of 16, so a single byte
    // takes 32 + 16 = 48.
    EXPECT_EQ(Control::ControlDrawDataSet::SizeFor(1), 48u);
    // The first 32 is the header of the whole set and the root adds nothing. B and D are counted
    // although the build leaves them out, so the measured size is an upper bound for this tree and
    // not the exact size used.
    EXPECT_EQ(Unit::MeasureUnitDrawData(&tree.effect), 32u + keeper + keeper + 32u + keeper) << "A, C, B and D";
}

TEST_F(DrawDataSets, TheBuildCopiesTheMarkedUnitsAndSkipsTheRestWithTheirChildren) {
    // B's unit data has no draw-destruct module: not marked, so left out with D.
    Unit::UnitDrawDestructor* set = Unit::BuildUnitDrawDestructor(buffer, &tree.effect, sizeof buffer);
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(set->flags & Unit::UnitDrawDestructor::kValid);
    // D keeps draw data of its own but goes with its parent B, which leaves A and C.
    EXPECT_EQ(set->unitCount, 2u);
    ASSERT_NE(set->first, nullptr);
    EXPECT_EQ(set->first->unit, a);
    ASSERT_NE(set->first->next, nullptr);
    EXPECT_EQ(set->first->next->unit, c) << "depth first";
    EXPECT_EQ(set->first->next->next, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(set->first), buffer + 32) << "entries after the 32-byte header";
    const Control::ControlDrawDataSet* data = set->first->sets;
    ASSERT_NE(data, nullptr);
    // The entry refers to the live control node, while the work bytes are copied in behind the
    // set's header.
    EXPECT_EQ(data->control, a->GetControlNode(0));
    EXPECT_EQ(data->next, nullptr) << "the plain control keeps nothing";
    EXPECT_EQ(const_cast<Control::ControlDrawDataSet*>(data)->Data()[Data::kWorkHeaderSize], 0x5A);

}

TEST_F(DrawDataSets, ABufferTooSmallGivesAnInvalidSet) {
    // The 32-byte header fits, but the 40 bytes left cannot hold A's entry, which needs at least
    // 32 + 32 + 16 = 80. The caller still gets a set back and has to look at kValid; null comes
    // only when the header itself has no room.
    const Unit::UnitDrawDestructor* set = Unit::BuildUnitDrawDestructor(buffer, &tree.effect, 32 + 40);
    ASSERT_NE(set, nullptr);
    EXPECT_FALSE(set->flags & Unit::UnitDrawDestructor::kValid);
    EXPECT_EQ(Control::CopyDrawDestructor(VfxMemory::kCategoryKax, set), nullptr) << "an invalid set is not copied";
    EXPECT_EQ(Unit::BuildUnitDrawDestructor(buffer, &tree.effect, 16), nullptr) << "no room for the header";
}

TEST_F(DrawDataSets, TheCopyOwnsEachEntryWithItsSetsRelinkedAndOutlivesTheBuffer) {
    Unit::UnitDrawDestructor* built = Unit::BuildUnitDrawDestructor(buffer, &tree.effect, sizeof buffer);
    Control::EffectDrawDestructor* copy = Control::CopyDrawDestructor(VfxMemory::kCategoryKax, built);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->flags & 0x1);
    EXPECT_EQ(copy->count, 2u);
    // Any link still leading into the buffer would now find 0xEE bytes, so the checks below hold
    // only if the copy was relinked to its own memory.
    std::memset(buffer, 0xEE, sizeof buffer);  // the temporal buffer is reused
    for (Control::DrawDestructor* d = copy->first; d; d = d->next) {
        EXPECT_TRUE(d->flags & Control::kFlagOwned);
        ASSERT_NE(d->sets, nullptr);
        const auto* base = reinterpret_cast<std::uint8_t*>(d);
        const auto* at = reinterpret_cast<std::uint8_t*>(d->sets);
        EXPECT_TRUE(at >= base && at < base + d->size) << "the set lives inside its own copy";
        EXPECT_EQ(d->sets->Data()[Data::kWorkHeaderSize], d->unit == a ? 0x5A : 0x00);
    }
    Control::ExecuteDrawDestructor(copy);
    Control::ExecuteDrawDestructor(copy);  // once: nothing more
    EXPECT_TRUE(copy->flags & Control::kFlagExecuted);
    // Executing leaves the entries linked and readable; they are released by the destroy call that
    // follows.
    for (Control::DrawDestructor* d = copy->first; d; d = d->next) EXPECT_TRUE(d->flags & Control::kFlagExecuted);
    Control::DestroyDrawDestructor(copy);
}

// gFailAt is the zero-based number of the allocation that fails. At -1 none does, as the count
// starts at 0.
int gAllocations = 0, gFailAt = -1;
// Blocks handed out and not yet given back; whatever remains after a failed copy is a leak.
std::vector<void*> gLive;
void* FailingAllocate(std::size_t size, std::uint32_t, std::uint32_t, const char*, const char*, std::int32_t) {
    // The count goes up even for the call that fails, so with gFailAt at 2 the third call returns
    // null and gAllocations ends at 3.
    if (gAllocations++ == gFailAt) return nullptr;
    // The size is rounded up because aligned_alloc expects a multiple of the alignment: 40 becomes
    // 48.
    void* block = std::aligned_alloc(16, (size + 15) & ~std::size_t(15));
    gLive.push_back(block);
    return block;
}
void CountingFree(void* block) {
    std::erase(gLive, block);
    std::free(block);
}

TEST_F(DrawDataSets, AFailedCopyFreesWhatItMade) {
    Unit::UnitDrawDestructor* built = Unit::BuildUnitDrawDestructor(buffer, &tree.effect, sizeof buffer);
    gAllocations = 0;
    gFailAt = 2;  // the set, A's copy, then C's copy fails
    gLive.clear();
    // Installed after the build and taken out right after the copy, so only the copy's allocations
    // are counted and TearDown does not pass older blocks to CountingFree.
    VfxMemory::SetCallbacks(&FailingAllocate, &CountingFree, nullptr, nullptr);
    Control::EffectDrawDestructor* copy = Control::CopyDrawDestructor(VfxMemory::kCategoryKax, built);
    const std::size_t live = gLive.size();
    VfxMemory::ResetCallbacks();
    EXPECT_EQ(copy, nullptr);
    // Three calls including the failed one, so the copy does not go on allocating after a failure.
    EXPECT_EQ(gAllocations, 3);
    EXPECT_EQ(live, 0u) << "the set and A's copy were freed";
}

TEST_F(DrawDataSets, DestroyingBeforeExecutionStops) {
    Unit::UnitDrawDestructor* built = Unit::BuildUnitDrawDestructor(buffer, &tree.effect, sizeof buffer);
    Control::EffectDrawDestructor* copy = Control::CopyDrawDestructor(VfxMemory::kCategoryKax, built);
    ASSERT_NE(copy, nullptr);
    // The death test runs the call in a child process, so the copy in this process is untouched
    // and still has to be executed and destroyed below.
    EXPECT_DEATH(Control::DestroyDrawDestructor(copy), "not executed");
    Control::ExecuteDrawDestructor(copy);
    Control::DestroyDrawDestructor(copy);
}

}  // namespace
