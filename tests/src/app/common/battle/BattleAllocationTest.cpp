// Once the battle main object exists a battle frame allocates nothing: characters, commands and
// tables come from pools. Every C runtime allocation of this program goes through
// posix_memalign (global new before the memory spaces exist), which the link wraps to count.
#include <app/common/battle/BattleMain.h>
#include <app/common/battle/BattleServices.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cstdlib>

namespace {
std::atomic<long> gAllocations{0};
}

extern "C" int __real_posix_memalign(void** out, std::size_t alignment, std::size_t size);
extern "C" int __wrap_posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    gAllocations.fetch_add(1);
    return __real_posix_memalign(out, alignment, size);
}

namespace vireo::battle {
namespace {

TEST(BattleAllocationTest, BattleFramesAllocateNothing) {
    initDebugLog();
    BattleServices services;
    setBattleServices(&services);
    const long atStart = gAllocations.load();
    BattleMain* b = createBattleMain();
    EXPECT_GT(gAllocations.load() - atStart, 0);  // the counter sees the object's own tables
    b->stateBytes[0] = 3;
    // The first character makes the program-wide registries of its row records once.
    b->releaseBattleChara(b->createBattleChara());
    const long before = gAllocations.load();
    for (int i = 0; i < 19; ++i) ASSERT_NE(b->createBattleChara(), -1);
    b->setStep(4, true);
    b->setFlag(5, true);
    BattleCommandOperands ops;
    ops.op[0] = BattleCommandValue::integer(1);
    ops.op[1] = BattleCommandValue::name(FixedName::fromText("ds_none"));
    for (int frame = 0; frame < 300; ++frame) {
        // Commands due within the frame, so the pool of 64 never runs dry.
        for (int i = 0; i < 8; ++i) b->postTimedCommand(56, i * 2, ops, (i & 1) != 0);
        for (int i = 0; i < 8; ++i) b->postImmediateCommand(60, 0, ops);
        for (int i = 0; i < 8; ++i) b->postDeferredCommand(10, ops);
        b->runStep(true, 33);
        b->runDeferredCommands();
        for (int h = 0; h < 19; ++h) (void)BattleMain::getBattleObject(b->objects[h]->handle());
    }
    EXPECT_EQ(gAllocations.load() - before, 0);
    b->clearCommandQueues(true);
    destroyBattleMain();
    setBattleServices(nullptr);
}

}  // namespace
}  // namespace vireo::battle
