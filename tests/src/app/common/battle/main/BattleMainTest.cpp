// The battle main object: creation and destruction orders, the constructed fields, the flag
// words, the step history ring, the four time types and the result-time cap, and handle lookups.
#include <app/common/battle/ai/BattleAi.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/chara/BattleCharaParam.h>
#include <app/common/battle/camera/BattleCinematicBattleModeControl.h>
#include <app/common/battle/damage/BattleDamageSource.h>
#include <app/common/battle/main/BattleFacade.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/effect/EffectApi.h>
#include <gtest/gtest.h>

#include "../BattleFixture.h"

namespace vireo::battle::test {
namespace {

// The least an entry of the battle's object table needs: getHandle answers the stored handle, so a
// test can give the object any handle through setHandle and put it in a slot by itself.
class TableObject : public BattleObject {
public:
    std::int32_t getHandle() const override { return handle(); }
};

using BattleMainDeathTest = BattleTest;

// EXPECT_DEATH runs its statement in a child process, so the battle and the lock here are
// untouched by the failed calls. The order matters: the lock must be released before the real
// destroy, and the last check needs the battle gone.
TEST_F(BattleMainDeathTest, LifecycleMisuseStops) {
    EXPECT_DEATH(createBattleMain(), "already exists");
    ThreadUtil::MutexEx::lock(&battle_->timedCommandLock);
    EXPECT_DEATH(destroyBattleMain(), "timedCommandLock is still held");
    ThreadUtil::MutexEx::unlock(&battle_->timedCommandLock);
    destroyBattleMain();
    EXPECT_EQ(BattleMain::instance(), nullptr);
    EXPECT_DEATH(destroyBattleMain(), "no battle main object");
}

// Three words of 32 bits hold bits 0 to 95, so 96 is the first bad one. The low part of a handle
// is its slot: 0x10013 gives 0x13 = 19, and the lookup stops instead of answering null.
TEST_F(BattleMainDeathTest, BadBitsAndSlotsStop) {
    EXPECT_DEATH(BattleMain::testFlag(96), "flag bit 96");
    EXPECT_DEATH(BattleMain::getBattleObject(0x10013), "slot 19");
}

// Handles and modes that mean "none" start at -1, not 0, so a new such field of the battle has to
// be set in construction and added to these lists.
TEST_F(BattleTest, ConstructionSetsEveryStartingValue) {
    BattleMain& b = *battle_;
    EXPECT_EQ(b.currentStep(), 0);
    EXPECT_TRUE(BattleMain::isIdle());
    for (std::int32_t bit = 0; bit < kBattleFlagBits; ++bit) EXPECT_FALSE(b.flag(bit)) << bit;
    for (std::int32_t h : {b.leaderHandle, b.reserveHandle, b.playerHandle, b.winnerHandle, b.lastHitHandle,
                           b.spareHandle, b.targetHandle, b.previousTargetHandle, b.focusHandle, b.lockedTargetHandle,
                           b.protectedHandle, b.highlightHandle, b.debugWatchHandle, b.debugHandle, b.cameraMode,
                           b.cameraArtsOwner, b.resultMark, b.cameraArtsPriority})
        EXPECT_EQ(h, -1);
    for (std::int32_t h : b.partyHandles) EXPECT_EQ(h, -1);
    for (std::int32_t h : b.memberSlots) EXPECT_EQ(h, -1);
    for (std::int32_t h : b.cameraHandles) EXPECT_EQ(h, -1);
    for (std::int32_t h : b.stageObjects) EXPECT_EQ(h, -1);
    EXPECT_EQ(b.cameraArtsState, 255);
    EXPECT_FLOAT_EQ(b.timeScale, 1.0f);
    EXPECT_FLOAT_EQ(b.cameraZoom, 0.15f);
    EXPECT_FLOAT_EQ(b.stageAngle, 1.2217f);
    for (float s : b.stageScales) EXPECT_FLOAT_EQ(s, 1.0f);
    EXPECT_EQ(b.timeScaleTransition.current, 1000);
    EXPECT_EQ(b.timeScaleTransition.from, 1000);
    EXPECT_EQ(b.timeScaleTransition.to, 1000);
    EXPECT_EQ(b.timeScaleTransition.phase, 0);
    EXPECT_EQ(b.charas.count, 0);
    EXPECT_EQ(b.battleResult, 0);
    ASSERT_NE(b.cinematicControl, nullptr);
    EXPECT_TRUE(b.cinematicControl->started());
    ASSERT_NE(b.uiManager, nullptr);
    EXPECT_EQ(BattleMain::instance(), battle_);
}

TEST_F(BattleTest, CreationPrintsTheClassSizeDump) {
    destroyBattleMain();
    // Called only to drop what was reported so far, so that the text read below comes from the
    // creation.
    reports();
    battle_ = createBattleMain();
    const std::string text = reports();
    EXPECT_NE(text.find("--------------- battle class size dump ---------------"), std::string::npos);
    // The labels are part of the expected text and need not equal the type name: the third line
    // prints the size of BattleCharaStatusEffect under another label. Sizes come from sizeof, so a
    // layout change does not break the test.
    const std::pair<const char*, std::size_t> lines[] = {
        {"BattleChara", sizeof(BattleChara)},
        {"BattleDamageSource", sizeof(BattleDamageSource)},
        {"BattleCharaStatusModifyInfoItem", sizeof(BattleCharaStatusEffect)},
        {"BattleCharaParam", sizeof(BattleCharaParam)},
        {"BattleAi", sizeof(BattleAi)},
    };
    for (const auto& [name, size] : lines) {
        // The closing newline makes the whole number match; without it a size of 12 would also be
        // found in a line that says 128.
        const std::string line = std::string(name) + " = " + std::to_string(size) + "\n";
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
}

// The battle main object lives from the program's start; the effects' battle word says a
// battle runs only from its set-up to its return to the field, so the field reads it as 0.
TEST_F(BattleTest, TheEffectsBattleWordIsOnFromTheSetUpToTheReturnToTheField) {
    EXPECT_EQ(effect::getEffectManagerMode(), 0);
    services_.scenes.insert(42);
    const BattleSceneRequest request{42, 0};
    ASSERT_EQ(SetupBattle(request, 1), 1);
    EXPECT_NE(effect::getEffectManagerMode(), 0);
    battle_->returnToField(false);
    EXPECT_EQ(effect::getEffectManagerMode(), 0);
    // Set by hand because the return to the field has already cleared the word; otherwise the 0
    // read after the destruction would prove nothing.
    effect::setEffectManagerMode(1, 0);
    destroyBattleMain();
    battle_ = nullptr;
    EXPECT_EQ(effect::getEffectManagerMode(), 0);
    battle_ = createBattleMain();
    EXPECT_EQ(effect::getEffectManagerMode(), 0);
}

TEST_F(BattleTest, FlagBitsAreNumberedAcrossThreeWords) {
    // The first and last bit of each word. Bit 95, for example, is word 95 / 32 = 2 and mask 1u <<
    // 31. Comparing the whole word also shows that no neighbouring bit was touched.
    for (std::int32_t bit : {0, 31, 32, 63, 64, 95}) {
        battle_->setFlag(bit, true);
        EXPECT_TRUE(BattleMain::testFlag(bit));
        EXPECT_EQ(battle_->flags[bit / 32].load(), 1u << (bit % 32)) << bit;
        battle_->setFlag(bit, false);
        EXPECT_FALSE(BattleMain::testFlag(bit));
    }
    destroyBattleMain();
    // Without a battle a valid bit reads as false and does not stop the program.
    EXPECT_FALSE(BattleMain::testFlag(5));
}

TEST_F(BattleTest, StepHistoryRingWrapsAndClearsTheNextSlot) {
    // Each step stores its predecessor, so 33 calls write 0 to 32. The kept entries are 2 to 32,
    // which with the one cleared slot makes a ring of 32: the cleared slot marks where the history
    // ends.
    for (std::int32_t s = 1; s <= 33; ++s) battle_->setStep(s, true);
    const std::int32_t pos = testing::stepHistoryPosition();
    EXPECT_EQ(testing::stepHistory(pos), 0);
    EXPECT_EQ(testing::stepHistory(pos - 1), 32);  // the 33rd step's predecessor
    EXPECT_EQ(testing::stepHistory(pos - 2), 31);
    EXPECT_EQ(testing::stepHistory(pos + 1), 2);  // the oldest kept entry
}

TEST_F(BattleTest, SetStepRestartsBothWatchesAndTheSubStep) {
    battle_->setStep(4, true);
    battle_->setSubStep(5, true);
    // The watches read the battle's clock, so moving clockMs forward is enough to let time pass.
    battle_->clockMs += 700;
    EXPECT_EQ(battle_->stepWatch.elapsed(), 700);
    EXPECT_EQ(battle_->subStepWatch.elapsed(), 700);
    battle_->setSubStep(6, false);
    EXPECT_EQ(battle_->subStepWatch.elapsed(), 0);
    battle_->setStep(15, true);
    // The sub-step was 6: a new step takes it back to 0 as well as restarting its watch.
    EXPECT_EQ(battle_->subStep, 0);
    EXPECT_EQ(battle_->stepWatch.elapsed(), 0);
    EXPECT_EQ(battle_->subStepWatch.elapsed(), 0);
}

TEST_F(BattleTest, TimeTypes) {
    BattleTimeStamp stamp;
    battle_->battleTimeMs = 12345;
    stamp.disarm();
    // A disarmed stamp reads as long past, whatever the battle time: 0x20000000 ms is a little
    // over six days, so a test for enough time passed succeeds.
    EXPECT_GE(stamp.elapsed(), 0x20000000);

    BattleLimitTimer limit;
    limit.limitMs = 1000;
    limit.begin();
    battle_->battleTimeMs += 400;
    EXPECT_EQ(limit.remaining(), 600);
    EXPECT_FALSE(limit.expired());
    limit.stop();
    battle_->battleTimeMs += 5000;  // not running: not counted
    EXPECT_EQ(limit.elapsed(), 400);
    // Beginning again continues the count: 400 + 900 = 1300 ms is past the limit of 1000, and the
    // remaining time is held at 0 instead of going to -300.
    limit.begin();
    battle_->battleTimeMs += 900;
    EXPECT_TRUE(limit.expired());
    EXPECT_EQ(limit.remaining(), 0);

    BattleLimitTimer endless;
    // A limit of -1 never expires, here after more than 27 hours.
    endless.limitMs = -1;
    endless.begin();
    battle_->battleTimeMs += 100000000;
    EXPECT_FALSE(endless.expired());

    BattleRateAccumulator rate;
    // A total of -1 marks an accumulator that is not armed. Arming starts it from 0, so 200 ms at
    // a rate of 0.5 gives exactly 100.
    EXPECT_FLOAT_EQ(rate.total, -1.0f);
    rate.arm();
    battle_->battleTimeMs += 200;
    rate.add(0.5f);
    EXPECT_FLOAT_EQ(rate.total, 100.0f);
}

using BattleTimeDeathTest = BattleTest;
TEST_F(BattleTimeDeathTest, NegativeRateOrUnarmedAccumulatorStops) {
    BattleRateAccumulator rate;
    EXPECT_DEATH(rate.add(1.0f), "before it was armed");
    // Arming has to come first, or the negative rate would stop with the message about arming
    // instead.
    rate.arm();
    EXPECT_DEATH(rate.add(-0.5f), "negative rate");
}

TEST_F(BattleTest, StopwatchesReadZeroWithoutABattle) {
    battle_->clockMs = 5000;
    BattleStopwatch watch;
    watch.reset();
    EXPECT_EQ(watch.mark, 5000);
    destroyBattleMain();
    // With no battle the clock counts as 0, so resetting replaces the old mark of 5000 and the
    // elapsed time is 0 - 0.
    watch.reset();
    EXPECT_EQ(watch.mark, 0);
    EXPECT_EQ(watch.elapsed(), 0);
}

TEST_F(BattleTest, ShownResultTimeNeverPassesItsCap) {
    // Battle time stands still up to step 3, so the frames below would add nothing without this.
    battle_->setStep(4, true);
    // 100 hours of one-second fight frames.
    for (std::int32_t i = 0; i < 100 * 3600; ++i) battle_->advanceTime(1000);
    EXPECT_EQ(battle_->battleTimeMs, 360000000);
    EXPECT_EQ(battle_->shownResultTimeMs(), 359999000);  // 99:59:59.000
    // A pause in progress is taken off what is shown.
    battle_->pauseMarkMs = battle_->battleTimeMs - 2000;
    battle_->setFlag(25, true);
    // The 2000 ms come off the capped 359999000, not off the full 360000000, which would give
    // 359998000.
    EXPECT_EQ(battle_->shownResultTimeMs(), 359997000);
}

TEST_F(BattleTest, ResultTimeFreezesWithBit37AndBattleTimeOnlyRunsAfterStep3) {
    battle_->setStep(3, true);
    battle_->advanceTime(100);
    EXPECT_EQ(battle_->battleTimeMs, 0);
    // The clock runs in every step tested here, while battle time waits for step 4.
    EXPECT_EQ(battle_->clockMs, 100);
    battle_->setStep(4, true);
    battle_->setFlag(37, true);
    battle_->advanceTime(100);
    EXPECT_EQ(battle_->battleTimeMs, 100);
    EXPECT_EQ(battle_->battleTimeDeltaMs, 100);
    EXPECT_EQ(battle_->resultTimeMs, 0);
    battle_->setFlag(37, false);
    battle_->advanceTime(50);
    // Only the new 50 ms count: the 100 ms that passed while bit 37 was set are not made up later.
    EXPECT_EQ(battle_->resultTimeMs, 50);
}

TEST_F(BattleTest, LookupsCompareTheObjectsOwnHandle) {
    TableObject object;
    object.setHandle(0x20003);
    // The table holds a plain pointer to this local object, and the test takes it out again before
    // the battle is destroyed.
    battle_->objects[3] = &object;
    EXPECT_EQ(BattleMain::getBattleObject(-1), nullptr);
    EXPECT_EQ(BattleMain::getBattleObject(0x20003), &object);
    EXPECT_EQ(BattleMain::getBattleObject(0x10003), nullptr);  // a kept handle of the slot's last object
    EXPECT_EQ(BattleMain::getBattleObject(0x20004), nullptr);  // a free slot
    battle_->objects[3] = nullptr;
    EXPECT_EQ(BattleMain::getBattleObject(0x20003), nullptr);
    destroyBattleMain();
    EXPECT_EQ(BattleMain::getBattleObject(0x20003), nullptr);
    EXPECT_TRUE(BattleMain::isIdle());
}

}  // namespace
}  // namespace vireo::battle::test
