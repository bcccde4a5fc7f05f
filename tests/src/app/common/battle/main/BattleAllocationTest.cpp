// Once the battle main object exists a battle frame allocates nothing: characters, commands and
// tables come from pools. Every C runtime allocation of this program goes through
// posix_memalign (global new before the memory spaces exist), which the link wraps to count.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <pthread.h>
#include <cstdlib>

namespace {
std::atomic<long> gAllocations{0};
std::atomic<long> gLocks{0};
}

extern "C" int __real_posix_memalign(void** out, std::size_t alignment, std::size_t size);
extern "C" int __wrap_posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    gAllocations.fetch_add(1);
    return __real_posix_memalign(out, alignment, size);
}

// Every lock of the program (MutexEx, the platform's mutexes, the row handles' live lists)
// ends in pthread_mutex_lock, which the link wraps as well.
extern "C" int __real_pthread_mutex_lock(pthread_mutex_t* mutex);
extern "C" int __wrap_pthread_mutex_lock(pthread_mutex_t* mutex) {
    gLocks.fetch_add(1);
    return __real_pthread_mutex_lock(mutex);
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
    b->stateBytes[BattleMain::kEnemyAliveByte] = 1;  // an enemy alive: the fight goes on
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

// The Qvt gauges of 19 joined characters, a leader with its style gauges among them, for a
// thousand frames: no allocation and no lock.
TEST(BattleAllocationTest, GaugeUpdatesAllocateNothingAndTakeNoLock) {
    initDebugLog();
    BattleServices services;
    setBattleServices(&services);
    BattleMain* b = createBattleMain();
    b->currentStyle = 1;
    b->stateBytes[0] = 3;
    b->stateBytes[BattleMain::kEnemyAliveByte] = 1;  // an enemy alive: the fight goes on  // three party members: all 19 slots may hold characters
    BattleChara* charas[kBattleObjectCount] = {};
    for (int i = 0; i < kBattleObjectCount; ++i) {
        charas[i] = b->objectOf(b->createBattleChara())->asBattleChara();
        BattleChara& c = *charas[i];
        c.maxQvt = 10000;
        c.qvt = 100 * i;
        c.qvtRecoveryBase = 700;
        c.qvtDebt = i * 10;
        c.setFlag(0);
        if (i == 0) {
            c.setFlag(1);
            c.setFlag(6);
            for (BattleChara::StyleGauge& g : c.styleGauges) g.max = 1000000, g.ratePerSecond = 20000;
        }
        // Some characters are in action, which holds their recovery.
        if (i % 3 == 1) c.setFlag(6);
    }
    // Once before counting: the play statistics' counters and the gauge sound's one notice.
    for (BattleChara* c : charas) {
        c->playGaugeSound();
        c->updateQvt(16);
    }
    charas[5]->qvt = 10000;
    charas[5]->updateQvt(16);
    const long allocations = gAllocations.load();
    const long locks = gLocks.load();
    for (int frame = 0; frame < 1000; ++frame) {
        for (BattleChara* c : charas) {
            c->updateQvt(16);
            if (frame % 100 == 0) c->qvt = 0;
        }
    }
    EXPECT_EQ(gAllocations.load() - allocations, 0);
    EXPECT_EQ(gLocks.load() - locks, 0);
    EXPECT_GT(charas[0]->styleGauges[0].value, 0);  // an inactive style refills even in action
    destroyBattleMain();
    setBattleServices(nullptr);
}

// Status records for every slot, the four aggressive actions and the nearest-target search
// over 19 characters: pools and arrays only, nothing from the heap.
TEST(BattleAllocationTest, RecordsAndTargetSearchAllocateNothing) {
    initDebugLog();
    BattleServices services;
    setBattleServices(&services);
    BattleMain* b = createBattleMain();
    b->stateBytes[0] = 3;
    b->stateBytes[BattleMain::kEnemyAliveByte] = 1;  // an enemy alive: the fight goes on
    b->releaseBattleChara(b->createBattleChara());
    for (int i = 0; i < kBattleObjectCount; ++i) {
        BattleChara* c = b->objectOf(b->createBattleChara())->asBattleChara();
        c->setGroup(i < 3 ? 0 : (i % 2 == 0 ? 1 : 5));
        c->setMaxHp(100);
        c->setHp(100);
        c->setJoined(1);
    }
    const std::int32_t searcher = b->objects[0]->handle();
    BattleMain::TargetQuery q;
    q.searcher = searcher;
    long before = 0;
    BattleCharaStatusEffect* records[kBattleStatusItemCount];
    // The first round makes the program-wide registries of the records' rows once.
    for (int round = 0; round < 4; ++round) {
        if (round == 1) before = gAllocations.load();
        for (int i = 0; i < kBattleStatusItemCount; ++i) {
            records[i] = b->allocEnduranceRecord(i % 50, 0, 10, 1, searcher, -1, FixedName{});
            ASSERT_NE(records[i], nullptr) << i;
        }
        for (BattleCharaStatusEffect* r : records) b->freeStatusEffect(r);
        std::int32_t actions[kBattleAggressiveActionCount];
        for (int i = 0; i < kBattleAggressiveActionCount; ++i) actions[i] = b->createAggressiveAction(searcher, i);
        for (std::int32_t h : actions) b->releaseAggressiveAction(h, false);
        for (int i = 0; i < 100; ++i) ASSERT_NE(b->findNearestTarget(q), -1);
    }
    EXPECT_EQ(gAllocations.load() - before, 0);
    destroyBattleMain();
    setBattleServices(nullptr);
}

}  // namespace
}  // namespace vireo::battle
