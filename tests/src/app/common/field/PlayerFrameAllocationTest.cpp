// The player's frame allocates nothing: the player controller's update and her control's two
// updates over a scripted walk, counted by a replacement of the global allocator (the
// per-frame encounter descriptor comes from the layout space, the double's malloc here).
#include <app/common/field/FieldInterface.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

#include "EncountRecordWriter.h"
#include "PlayerDoubles.h"

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
}  // namespace

// The global operator new of this program takes its blocks from posix_memalign while no
// default memory space exists (as here): counting that counts every global allocation.
extern "C" int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
    void* p = aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}

namespace vireo::field::test {
namespace {

TEST(PlayerFrameAllocationTest, AWalkingFrameAllocatesNothingButItsDescriptor) {
    initDebugLog();
    ds::DatasheetManager::createInstance();
    FieldInterface::create();
    PlayerController* player = PlayerController::getInstance();
    ASSERT_NE(nullptr, player);
    RecordSpec r;
    r.defaults[0] = {"enc_walk", 1.0f};
    const ds::Datasheet* records = writeEncountRecords({r});
    PlayerWalkRig rig;
    rig.setUp(*player, records, records->findRecord(name("r0"), true));
    for (std::int32_t i = 0; i < 30; ++i) rig.step(*player);  // past the start-up locks and the entry
    ASSERT_EQ(5, player->territoryId());
    const std::int32_t before = rig.n.allocations;
    gAllocations = 0;
    gCounting = true;
    for (std::int32_t i = 0; i < 300; ++i) rig.step(*player);
    gCounting = false;
    const long counted = gAllocations.load();
    gCounting = true;
    delete new std::int32_t(1);  // the counter sees a global allocation
    gCounting = false;
    EXPECT_EQ(counted + 1, gAllocations.load());
    gAllocations = counted;
    EXPECT_EQ(0, gAllocations.load());
    EXPECT_EQ(300, rig.n.allocations - before) << "one descriptor a frame";
    EXPECT_EQ(rig.n.allocations, rig.n.frees);
    EXPECT_GT(player->stickMagnitude(), 0.9f);
    rig.tearDown();
    FieldInterface::destroy();
    ds::DatasheetManager::destroyInstance();
}

}  // namespace
}  // namespace vireo::field::test
