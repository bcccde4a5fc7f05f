// Battle commands: operand values, the three queues, the executor's due rules (delays, holds,
// slowed time) and the kinds that act on the battle spine, the block pool, and queues filled
// from other threads while the battle runs.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleCommand.h>
#include <app/common/battle/main/BattleFacade.h>
#include <app/common/battle/camera/BattleCinematicBattleModeControl.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleUiManager.h>
#include <app/common/scene/api/SceneApi.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include "../BattleFixture.h"

namespace vireo::battle::test {
namespace {

// Stands in for the battle's services, so a test can steer what the battle is told by changing a
// public field between passes. What it does not override comes from the recording base class.
class LabelServices : public RecordingServices {
public:
    // A label's start delay is counted in frames. Minus one means the label is unknown, which the
    // command executor answers with a report instead of a follow-up command; the damage source
    // test relies on both answers.
    std::int32_t damageSourceStartDelay(const FixedName& label) override {
        if (std::strcmp(label.c_str(), "ds_slow") == 0) return 30;
        if (std::strcmp(label.c_str(), "ds_now") == 0) return 0;
        return -1;
    }
    float slowedEffectFactor() override { return factor; }
    std::uint32_t applicationOptions2() override { return options; }
    void debugPadWords(std::uint32_t* a, std::uint32_t* b) override {
        *a = w1;
        *b = w2;
    }
    std::uint32_t debugButtonMask(std::int32_t which) override { return which == 0 ? 0x100u : 0x200u; }
    // Scene objects stand where the test puts them; any other object is unknown to the scene.
    bool sceneMatrix(std::int32_t object, std::int32_t, Varn::Kiva::Engine::Math::Matrix44* out) override {
        // A miss returns false and leaves the out matrix untouched, so the caller must check the
        // result before reading it. On a hit the identity is set first, because the translation
        // alone would leave the other cells undefined.
        const auto at = positions.find(object);
        if (at == positions.end()) return false;
        out->setIdentity();
        out->setTranslation(Varn::Kiva::Engine::Math::Vector(at->second[0], at->second[1], at->second[2], 1.0f));
        return true;
    }
    std::int32_t cinemaRecordState() override { return cinemaRecord; }
    std::map<std::int32_t, std::array<float, 3>> positions;
    std::int32_t cinemaRecord = 2;
    // Scales the milliseconds a frame takes off a counted delay while flag 78 is on; at 0.5 a
    // frame of 33 ms counts as 16.
    float factor = 1.0f;
    // Option bits the debug pad handling reads. They start at zero, which leaves the shortcuts off
    // in the other tests.
    std::uint32_t options = 0;
    std::uint32_t w1 = 0;
    std::uint32_t w2 = 0;
};

// Puts the battle where commands are accepted: step 4 with flag 5 on. Tests then either drive
// whole frames, which advance battle time, or call the command passes directly and set the time by
// hand.
class BattleCommandsTest : public BattleTest {
protected:
    void SetUp() override {
        // The base class creates battle_, so it must run first; installing labels_ afterwards
        // makes it the services object in force.
        BattleTest::SetUp();
        setBattleServices(&labels_);
        battle_->setStep(4, true);
        // While flag 5 is off, timed posts are refused and inbox commands are thrown away, so
        // almost no test here would work without it.
        battle_->setFlag(5, true);
    }
    // Fills the first two operands and leaves the rest at their default, which kinds read as zero
    // or false. An omitted b is an integer zero, not an empty operand.
    static BattleCommandOperands ints(std::int32_t a, std::int32_t b = 0) {
        BattleCommandOperands ops;
        ops.op[0] = BattleCommandValue::integer(a);
        ops.op[1] = BattleCommandValue::integer(b);
        return ops;
    }
    // Walks the list from its head without taking the queue's lock, so call it only while no other
    // thread posts.
    std::vector<std::int32_t> timedFirstOperands() {
        std::vector<std::int32_t> v;
        for (BattleCommand* c = battle_->timedCommands.first; c != nullptr; c = c->next) v.push_back(c->operands[0].asInt());
        return v;
    }
    // Counts from one: the answer is the number of frames run, including the one that raised the
    // flag. A flag that was already on gives 1, so check that it is off first. Minus one means the
    // limit passed without it.
    std::int32_t framesUntilFlag(std::int32_t bit, std::int32_t limit) {
        for (std::int32_t n = 1; n <= limit; ++n) {
            frame();
            if (battle_->flag(bit)) return n;
        }
        return -1;
    }
    LabelServices labels_;
};

TEST(BattleCommandValueTest, CopiesConvertsAndRestoresNames) {
    const FixedName name = FixedName::fromText("default_ed_win");
    const BattleCommandValue posted = BattleCommandValue::name(name);
    const BattleCommandValue copy = posted;
    EXPECT_EQ(copy.asName(), name);
    EXPECT_FLOAT_EQ(BattleCommandValue::integer(7).asFloat(), 7.0f);
    // Reading a float as an integer drops the fraction toward zero on both sides, so 2.9 gives 2
    // and -2.9 gives -2, not -3.
    EXPECT_EQ(BattleCommandValue::floating(2.9f).asInt(), 2);
    EXPECT_EQ(BattleCommandValue::floating(-2.9f).asInt(), -2);
    BattleCommandValue text = BattleCommandValue::text("きのこ");
    BattleCommandValue other = text;
    ASSERT_NE(other.asText(), nullptr);
    EXPECT_NE(other.asText(), text.asText());  // duplicated, each freed once
    EXPECT_STREQ(other.asText(), "きのこ");
    EXPECT_EQ(other.asInt(), 0);  // a text's pointer is never read as a number
    EXPECT_EQ(other.word(0), 0);
    // Assigning over a text must drop the owned copy as well as change the type; otherwise asText
    // would still hand out the old pointer.
    other = BattleCommandValue::integer(3);
    EXPECT_EQ(other.asText(), nullptr);
    EXPECT_EQ(BattleCommandValue::text(nullptr).asText(), nullptr);
    const BattleCommandValue w = BattleCommandValue::words(1, 2, 3, 4);
    EXPECT_EQ(w.word(1), 2);
    EXPECT_EQ(w.word(3), 4);
    unsigned char bytes[16];
    for (int i = 0; i < 16; ++i) bytes[i] = static_cast<unsigned char>(i);
    unsigned char swapped[16];
    // The bytes are reversed within each half of eight and the halves keep their places: output 0
    // comes from input 7 and output 8 from input 15.
    byteSwapTwoQwords(bytes, swapped);
    EXPECT_EQ(swapped[0], 7);
    EXPECT_EQ(swapped[7], 0);
    EXPECT_EQ(swapped[8], 15);
    EXPECT_EQ(swapped[15], 8);
}

// The timed queue is sorted by due time, and equal times keep the order of posting: posts due at
// 100, 50 and 100 with operands 1, 2 and 3 come out as 2, 1, 3. An insert before equal entries
// would give 2, 3, 1.
TEST_F(BattleCommandsTest, TimedCommandsKeepDueOrderAndPostingOrder) {
    ASSERT_EQ(battle_->postTimedCommand(56, 100, ints(1), false), 1);
    ASSERT_EQ(battle_->postTimedCommand(56, 50, ints(2), false), 1);
    ASSERT_EQ(battle_->postTimedCommand(56, 100, ints(3), false), 1);
    EXPECT_EQ(timedFirstOperands(), (std::vector<std::int32_t>{2, 1, 3}));
    battle_->setFlag(5, false);
    // With flag 5 off the post answers 0 and queues nothing, even for a command due at once. The
    // three already waiting stay.
    EXPECT_EQ(battle_->postTimedCommand(56, 0, ints(4), false), 0);
    EXPECT_EQ(battle_->timedCommands.count, 3);
    battle_->clearCommandQueues(true);
    // Clearing must hand each block back to the pool; the count of free blocks is how these tests
    // notice a leak.
    EXPECT_EQ(battleCommandPoolFree(), kBattleCommandPoolSize);
}

TEST_F(BattleCommandsTest, InboxCommandsPostedBeforeTheFightAreDropped) {
    EXPECT_FALSE(battle_->moveImmediateCommands());  // an empty inbox
    battle_->setFlag(5, false);
    battle_->postCommand(10, BattleCommandOperands{});
    // The answer tells whether the inbox held anything, not whether something reached the timed
    // queue: here it is true although the command was dropped.
    EXPECT_TRUE(battle_->moveImmediateCommands());
    EXPECT_EQ(battle_->timedCommands.count, 0);
    EXPECT_EQ(battleCommandPoolFree(), kBattleCommandPoolSize);
    // Turning the flag on again shows that the command is gone for good and was not merely parked
    // until the fight began; if it ran, kind 10 would raise flag 17.
    battle_->setFlag(5, true);
    frames(3);
    EXPECT_FALSE(battle_->flag(17));
}

TEST_F(BattleCommandsTest, InboxCommandsRunAfterTheirDelay) {
    // The delay of an inbox command is added to the battle time at which it is moved, not to the
    // time of posting.
    battle_->postImmediateCommand(10, 100, BattleCommandOperands{});
    frame();  // moved into the timed queue
    EXPECT_EQ(battle_->timedCommands.count, 1);
    // A frame of 33 ms moves the command at 33, so it is due at 133. The fourth frame after that
    // reaches 165 and is the first one past it.
    EXPECT_FALSE(battle_->flag(17));
    // Due at 33 + 100 ms of battle time: the frames at 66, 99 and 132 ms are early.
    EXPECT_EQ(framesUntilFlag(17, 10), 4);
}

// Both kind and first operand must match, so the kind 64 command with operand 2 survives the
// removal of kind 65 with operand 2.
TEST_F(BattleCommandsTest, RemovingByKindMatchesTheFirstOperand) {
    battle_->postTimedCommand(65, 1000, ints(2), false);
    battle_->postTimedCommand(65, 1000, ints(3), false);
    battle_->postTimedCommand(64, 1000, ints(2), false);
    battle_->removeCommandsOfKind(battle_->timedCommands, battle_->timedCommandLock, 65, 2);
    ASSERT_EQ(battle_->timedCommands.count, 2);
    EXPECT_EQ(battle_->timedCommands.first->kind, 65);
    EXPECT_EQ(battle_->timedCommands.first->operands[0].asInt(), 3);
    // An operand of minus one matches any first operand, which takes the remaining kind 65 command
    // and leaves one block in use by kind 64.
    battle_->removeCommandsOfKind(battle_->timedCommands, battle_->timedCommandLock, 65, -1);
    EXPECT_EQ(battle_->timedCommands.count, 1);
    EXPECT_EQ(battleCommandPoolFree(), kBattleCommandPoolSize - 1);
}

using BattleCommandsDeathTest = BattleCommandsTest;
// A suite whose name ends in DeathTest is run ahead of the others by googletest. Each death
// statement runs in a child process, so the parent's queue, pool and lock stay as they were before
// it.
TEST_F(BattleCommandsDeathTest, MisuseStops) {
    BattleCommandOperands ops;
    // Reading this as an integer would convert it to 2 and match, but removal by operand insists
    // on a real integer tag and stops instead of converting.
    ops.op[0] = BattleCommandValue::floating(2.0f);
    battle_->postTimedCommand(65, 1000, ops, false);
    EXPECT_DEATH(battle_->removeCommandsOfKind(battle_->timedCommands, battle_->timedCommandLock, 65, 2),
                 "not an integer");
    // A block on the stack stands for one that did not come from the pool; giving it back must
    // stop rather than link it into the free list.
    BattleCommand foreign;
    EXPECT_DEATH(freeBattleCommand(&foreign), "not from the command pool");
    // The pool's lock is not recursive. With it held by this same thread, an allocation stops with
    // a message instead of waiting for itself forever.
    testing::lockCommandPool();
    EXPECT_DEATH(allocateBattleCommand(), "taken again");
    testing::unlockCommandPool();
    std::vector<BattleCommand*> all;
    // Starts at one because the kind 65 command posted above still holds a block: 63 allocations
    // plus that one use up all 64, and the next must stop.
    for (int i = 1; i < kBattleCommandPoolSize; ++i) all.push_back(allocateBattleCommand());
    EXPECT_DEATH(allocateBattleCommand(), "pool of 64 commands is empty");
    for (BattleCommand* c : all) freeBattleCommand(c);
}

// The pools' static lock is destroyed with the other statics when the program returns from
// its entry: a free one is closed, a held one stops the program.
TEST(BattlePoolLockDeathTest, TheCommandPoolsLockHeldAtExitStopsTheProgram) {
    // Leaving through std::exit runs the destructors of static objects, which is where the lock is
    // closed. Exit code 0 proves that a released lock lets the program end normally.
    EXPECT_EXIT(
        {
            testing::lockCommandPool();
            testing::unlockCommandPool();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_DEATH(
        {
            testing::lockCommandPool();
            std::exit(0);
        },
        "lock still held");
    BattlePoolLock own;
    BattlePoolLock::create(&own);
    BattlePoolLock::lock(&own);
    // Destroying a held lock stops only the child process. In the parent the lock is still held,
    // so it has to be released before the real destroy, which then clears the handle.
    EXPECT_DEATH(BattlePoolLock::destroy(&own), "lock still held");
    BattlePoolLock::unlock(&own);
    BattlePoolLock::destroy(&own);
    EXPECT_EQ(nullptr, own.record.handle);
}

TEST_F(BattleCommandsTest, DueNowRunsThisPassAndRepostsRunInALaterOne) {
    // A due time of zero has already been reached, so a single pass runs it without a frame in
    // between.
    battle_->postTimedCommand(60, 0, BattleCommandOperands{}, false);
    battle_->runTimedCommands();
    EXPECT_TRUE(battle_->flag(19));
    // Kind 59 asks again while the cinema player is busy: its repost is not run in the same pass.
    battle_->setFlag(6, true);
    battle_->cinemaPlayer.setStateForTesting(3);
    battle_->postTimedCommand(59, 0, BattleCommandOperands{}, false);
    // No frame runs between these passes, so time alone does not keep the repost back; the pass
    // itself has to leave it for the next one. Run in the same pass, a busy player would be asked
    // over and over without end.
    battle_->runTimedCommands();
    EXPECT_EQ(battle_->timedCommands.count, 1);
    EXPECT_TRUE(battle_->flag(6));
    battle_->runTimedCommands();
    EXPECT_EQ(battle_->timedCommands.count, 1);
    // State 0 ends the waiting: the next pass clears flag 6, posts nothing further and frees the
    // block.
    battle_->cinemaPlayer.setStateForTesting(0);
    battle_->runTimedCommands();
    EXPECT_EQ(battle_->timedCommands.count, 0);
    EXPECT_FALSE(battle_->flag(6));
    EXPECT_EQ(battleCommandPoolFree(), kBattleCommandPoolSize);
}

// The last argument of the post chooses a countdown that is lowered pass by pass, in place of a
// fixed due time. Flag 71 stops that countdown from starting, so after 20 frames the full 100 ms
// are still left.
TEST_F(BattleCommandsTest, DelayedCommandsCountOnlyWhileNotHeld) {
    battle_->setFlag(71, true);
    battle_->postTimedCommand(10, 100, BattleCommandOperands{}, true);
    frames(20);
    ASSERT_EQ(battle_->timedCommands.count, 1);
    EXPECT_EQ(battle_->timedCommands.first->delayStarted, 0);
    EXPECT_EQ(battle_->timedCommands.first->delayMs, 100);
    battle_->setFlag(71, false);
    // The first pass only marks it; then 33 ms a frame: 67, 34, 1, -32.
    EXPECT_EQ(framesUntilFlag(17, 20), 5);
}

// The scaled step is cut to whole milliseconds: 33 times 0.5 is 16.5 and counts as 16. Seven such
// steps take off 112, so with the marking frame the command runs on the eighth.
TEST_F(BattleCommandsTest, SlowedTimeStretchesDelays) {
    labels_.factor = 0.5f;
    battle_->setFlag(78, true);
    // The slow time lasts while its gauge does: the fight's pass lowers it every frame.
    battle_->slowTimeGauge = 100000;
    battle_->postTimedCommand(10, 100, BattleCommandOperands{}, true);
    // 16 ms a frame: marked, then 84, 68, 52, 36, 20, 4, -12.
    EXPECT_EQ(framesUntilFlag(17, 20), 8);
}

// Kind 5 looks up the label's delay and posts kind 6 with the same operands, due that much later:
// 30 frames are 500 ms, so 1000 becomes 1500.
TEST_F(BattleCommandsTest, DamageSourceLabelsDelayOrReport) {
    BattleCommandOperands ops;
    ops.op[0] = BattleCommandValue::words(-1, -1, 0);
    ops.op[1] = BattleCommandValue::name(FixedName::fromText("ds_slow"));
    battle_->battleTimeMs = 1000;
    battle_->postTimedCommand(5, 0, ops, false);
    battle_->runTimedCommands();
    ASSERT_EQ(battle_->timedCommands.count, 1);
    EXPECT_EQ(battle_->timedCommands.first->kind, 6);
    EXPECT_EQ(battle_->timedCommands.first->dueTimeMs, 1500);  // 30 frames at 60 a second
    EXPECT_EQ(battle_->timedCommands.first->operands[1].asName(), FixedName::fromText("ds_slow"));
    // Reading the reports also empties them, so the search below sees only what the second label
    // caused.
    reports();
    ops.op[1] = BattleCommandValue::name(FixedName::fromText("ds_gone"));
    battle_->postTimedCommand(5, 0, ops, false);
    battle_->runTimedCommands();
    EXPECT_NE(reports().find("ダメージそーすラベル<ds_gone>が見つかりません"), std::string::npos);
    // Only the first label's follow-up still waits; an unknown label queues nothing.
    EXPECT_EQ(battle_->timedCommands.count, 1);
}

// The first operand of kind 58 is its retry count. At 0, with the player unable to end, it posts
// itself again with 1; at 1 it gives up waiting and forces the end.
TEST_F(BattleCommandsTest, CinemaEndRetriesOnceThenForcesTheEnd) {
    battle_->cinemaPlayer.setStateForTesting(7);
    battle_->postTimedCommand(58, 0, ints(0), false);
    battle_->runTimedCommands();
    ASSERT_EQ(battle_->timedCommands.count, 1);
    EXPECT_EQ(battle_->timedCommands.first->operands[0].asInt(), 1);
    reports();
    battle_->runTimedCommands();
    const std::string text = reports();
    EXPECT_NE(text.find("CINEMA_END_REQUESTのリトライ回数がMAXを超えたため強制終了"), std::string::npos);
    // The forced end deactivates the cinema's camera, releases it and asks for the reset.
    EXPECT_NE(text.find("バトルシネマ強制終了"), std::string::npos);
    EXPECT_EQ(battle_->cinemaPlayer.state(), BattleCinemaPlayer::STATE_RELEASE);
    EXPECT_EQ(battle_->timedCommands.count, 0);
    std::vector<std::int32_t> kinds;
    for (BattleCommand* c = battle_->immediateCommands.first; c != nullptr; c = c->next) kinds.push_back(c->kind);
    EXPECT_EQ(kinds, (std::vector<std::int32_t>{18, 59}));  // the cinema end request, then the reset
    ASSERT_EQ(battle_->immediateCommands.first->operands[0].tag(), BattleCommandValue::kFloat);
    EXPECT_FLOAT_EQ(battle_->immediateCommands.first->operands[0].asFloat(), 150.0f);
    // The forced end left its two requests in the inbox, and freeing them by hand keeps them from
    // running later. Kind 59 is then posted directly to check the reset alone.
    BattleMain::freeCommandList(battle_->immediateCommands);
    // Command 59 resets the released player and clears bits 6 and 7.
    battle_->setFlag(6, true);
    battle_->postTimedCommand(59, 0, BattleCommandOperands{}, false);
    battle_->runTimedCommands();
    // The released state does not count as busy, so the reset goes through in one pass, unlike the
    // states that make kind 59 post itself again.
    EXPECT_EQ(battle_->cinemaPlayer.state(), 0);
    EXPECT_FALSE(battle_->flag(6));
}

// Flag 35 puts the request off instead of losing it: flag 77 records that one is waiting, and the
// command is posted again one millisecond later, from 200 to 201.
TEST_F(BattleCommandsTest, CinematicRequestWhileHeldIsAskedAgain) {
    battle_->setFlag(35, true);
    BattleCommandOperands ops;
    ops.op[0] = BattleCommandValue::name(FixedName::fromText("cbt_01"));
    battle_->battleTimeMs = 200;
    battle_->postTimedCommand(52, 0, ops, false);
    battle_->runTimedCommands();
    EXPECT_TRUE(battle_->flag(77));
    ASSERT_EQ(battle_->timedCommands.count, 1);
    EXPECT_EQ(battle_->timedCommands.first->kind, 52);
    EXPECT_EQ(battle_->timedCommands.first->dueTimeMs, 201);
}

TEST_F(BattleCommandsTest, CinematicRequestIsRefusedUnderItsBitsAndTakenOtherwise) {
    BattleChara* a = BattleMain::getBattleChara(battle_->createBattleChara());
    BattleChara* b = BattleMain::getBattleChara(battle_->createBattleChara());
    const FixedName clip = FixedName::fromText("cbt_01");
    // Each of these bits must refuse on its own, so each is switched off again before the next. A
    // refusal also has to leave the characters unfrozen, or nothing would release them afterwards.
    for (std::int32_t bit : {61, 62, 47, 39, 26, 35}) {
        SCOPED_TRACE(bit);
        battle_->setFlag(bit, true);
        reports();
        EXPECT_FALSE(battle_->requestCinematicBattle(clip, true));
        EXPECT_NE(reports().find("バトルシネマリクエストが失敗しました"), std::string::npos);
        battle_->setFlag(bit, false);
        EXPECT_FALSE(a->hasMark(BattleChara::kMarkFrozen));
    }
    // The mark of a waiting request does not refuse a new one. Accepting clears it and raises flag
    // 62, which is itself among the refusing bits and so keeps a second request out.
    battle_->setFlag(77, true);
    ASSERT_TRUE(battle_->requestCinematicBattle(clip, true));
    EXPECT_TRUE(battle_->flag(62));
    EXPECT_FALSE(battle_->flag(77));
    EXPECT_TRUE(a->hasMark(BattleChara::kMarkFrozen));
    EXPECT_TRUE(b->hasMark(BattleChara::kMarkFrozen));
    EXPECT_STREQ(battle_->cinematicControl->requestClip.c_str(), "cbt_01");
    EXPECT_TRUE(battle_->cinematicControl->requestValue);
    EXPECT_FALSE(battle_->requestCinematicBattle(clip, false)) << "one pending at a time";
    // Through the command, with op1 as the value.
    battle_->setFlag(62, false);
    BattleCommandOperands ops;
    ops.op[0] = BattleCommandValue::name(FixedName::fromText("cbt_02"));
    battle_->postTimedCommand(52, 0, ops, false);
    battle_->runTimedCommands();
    EXPECT_TRUE(battle_->flag(62));
    EXPECT_STREQ(battle_->cinematicControl->requestClip.c_str(), "cbt_02");
    EXPECT_FALSE(battle_->cinematicControl->requestValue);
    EXPECT_EQ(battle_->timedCommands.count, 0);
}

// Posts each kind due at once and looks at the state it leaves. The flags stay on from one part to
// the next, so new cases must use bits that are still off.
TEST_F(BattleCommandsTest, SpineKindsSetTheirFlags) {
    struct Case {
        std::int32_t kind;
        std::int32_t bit;
    };
    for (const Case& c : {Case{10, 17}, Case{11, 18}, Case{60, 19}, Case{61, 8}, Case{62, 10}}) {
        battle_->postTimedCommand(c.kind, 0, BattleCommandOperands{}, false);
        battle_->runTimedCommands();
        EXPECT_TRUE(battle_->flag(c.bit)) << c.kind;
    }
    battle_->postTimedCommand(24, 0, BattleCommandOperands{}, false);  // retry only over the field
    battle_->runTimedCommands();
    EXPECT_FALSE(battle_->flag(16));
    // Flag 0 is the condition for kind 24. The earlier post was used up without effect and does
    // not come back, which is why it is posted again.
    battle_->setFlag(0, true);
    battle_->postTimedCommand(24, 0, BattleCommandOperands{}, false);
    battle_->runTimedCommands();
    EXPECT_TRUE(battle_->flag(16));
    battle_->postTimedCommand(25, 0, ints(1), false);
    battle_->postTimedCommand(30, 0, BattleCommandOperands{}, false);
    battle_->runTimedCommands();
    EXPECT_TRUE(battle_->flag(20));
    EXPECT_EQ(battle_->uiManager->recentEvent(0), 5);
    battle_->postTimedCommand(29, 0, BattleCommandOperands{}, false);
    battle_->runTimedCommands();
    EXPECT_FALSE(battle_->flag(20));
    BattleCommandOperands rate;
    rate.op[0] = BattleCommandValue::integer(2);  // converted on read
    battle_->postTimedCommand(12, 0, rate, false);
    battle_->runTimedCommands();
    EXPECT_FLOAT_EQ(battle_->lightScale[0], 2.0f);
    // The pause mark: begun once, its span added when it ends.
    battle_->battleTimeMs = 1000;
    battle_->postTimedCommand(69, 0, BattleCommandOperands{}, false);
    battle_->runTimedCommands();
    EXPECT_TRUE(battle_->flag(25));
    battle_->battleTimeMs = 1400;
    battle_->postTimedCommand(70, 0, BattleCommandOperands{}, false);
    battle_->runTimedCommands();
    EXPECT_FALSE(battle_->flag(25));
    EXPECT_EQ(battle_->pausedTotalMs, 400);
}

TEST_F(BattleCommandsTest, CharacterKindsReachTheirSceneObjectUnlessStale) {
    const std::int32_t hero = battle_->createBattleChara();
    ASSERT_NE(hero, -1);
    BattleMain::getBattleObject(hero)->sceneObjectHandle = 12;
    // Keeps the low half of the handle and replaces the high half, so it names the same slot with
    // a different upper part. A lookup that compared only the slot would wrongly find the hero.
    const std::int32_t stale = (hero & 0xffff) | 0x7f0000;
    // Empties the scene commands recorded so far, or the first row would count those from creating
    // the character.
    scene::testing::takeCommands();
    struct Case {
        std::int32_t kind;
        std::int32_t handle;
        std::int32_t value;
        std::int32_t number;  // the scene command expected, -1 none
    };
    // The rows share one battle and depend on their order: holding twice posts 98 once, since the
    // second changes nothing, and the last kind 70 finds no hold left to release. Insert or
    // reorder rows with care.
    const Case cases[] = {
        {1, hero, 1, 41}, {1, hero, 0, 40}, {2, hero, 5, 45}, {82, hero, 1, 40}, {82, hero, 0, -1},
        {1, stale, 1, -1}, {2, stale, 5, -1}, {82, stale, 1, -1}, {71, stale, 0, -1}, {72, stale, 0, -1},
        {73, stale, 0, -1}, {74, stale, 0, -1},
        {13, 1, 0, 98}, {13, 1, 0, -1}, {13, 0, 0, 98},  // hold every character, once; then release
        {69, 0, 0, -1}, {13, 1, 0, 98}, {70, 0, 0, 98}, {70, 0, 0, -1},  // the pause's end releases them
    };
    for (const Case& c : cases) {
        battle_->postTimedCommand(c.kind, 0, ints(c.handle, c.value), false);
        battle_->runTimedCommands();
        const std::vector<scene::SceneApiCall> posted = scene::testing::takeCommands();
        if (c.number < 0) {
            EXPECT_TRUE(posted.empty()) << c.kind;
            continue;
        }
        ASSERT_EQ(posted.size(), 1u) << c.kind;
        EXPECT_EQ(posted[0].number, c.number) << c.kind;
        // Scene commands are addressed to the scene object, not to the character's battle handle.
        EXPECT_EQ(posted[0].object, 12);
    }
    EXPECT_TRUE(BattleMain::getBattleObject(hero) != nullptr);
    battle_->releaseBattleChara(hero);
}

// Characters joined to the battle, each on its own scene object at a point.
class BattleCharaCommandsTest : public BattleCommandsTest {
protected:
    // The battle's destruction releases the characters.
    BattleChara* join(std::int32_t group, float x, float z = 0.0f) {
        const std::int32_t h = battle_->createBattleChara();
        BattleChara* c = BattleMain::getBattleChara(h);
        c->setGroup(group);
        c->setMaxHp(500);
        c->setHp(500);
        c->setFlag(2);
        c->sceneObjectHandle = 100 + std::int32_t(made_.size());
        labels_.positions[c->sceneObjectHandle] = {x, 0.0f, z};
        made_.push_back(h);
        return c;
    }
    // Posts as due now and runs one pass, so the effect is visible on return. That pass runs
    // whatever else in the timed queue is due, but it does not move the inbox.
    void run(std::int32_t kind, const BattleCommandOperands& ops) {
        battle_->postTimedCommand(kind, 0, ops, false);
        battle_->runTimedCommands();
    }
    std::vector<std::int32_t> made_;
};

// Each bit of the mask stands for the group of that number. Distances from self are 9 for far, 3
// for both ties, 1 for nearest and 0.5 for sameGroup, so mask 1 must skip the closer characters of
// other groups.
TEST_F(BattleCharaCommandsTest, NearestOfKindsTakesTheNearestLiveCharacterOfTheMask) {
    BattleChara* self = join(1, 0.0f);
    BattleChara* far = join(0, 9.0f);
    BattleChara* tieFirst = join(0, 0.0f, 3.0f);
    BattleChara* tieSecond = join(3, -3.0f);
    BattleChara* nearest = join(2, 1.0f);
    BattleChara* sameGroup = join(1, 0.5f);
    const std::int32_t stale = (self->getHandle() & 0xffff) | 0x7f0000;
    struct Case {
        const char* what;
        std::int32_t reference;
        std::uint32_t mask;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"no reference", -1, 0xffu, -1},
        {"a stale reference", stale, 0xffu, -1},
        {"group 0 alone", self->getHandle(), 1u, tieFirst->getHandle()},
        {"the first met wins a tie", self->getHandle(), 1u | 8u, tieFirst->getHandle()},
        {"every group but the reference", self->getHandle(), 0xffu, sameGroup->getHandle()},
        {"groups 2 and 3", self->getHandle(), 4u | 8u, nearest->getHandle()},
        {"no group of the mask", self->getHandle(), 1u << 5, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(battle_->nearestOfKinds(c.reference, c.mask, true), c.expected) << c.what;
    // The down, the retired and those not joined are not live.
    tieFirst->setFlag(4);
    EXPECT_EQ(battle_->nearestOfKinds(self->getHandle(), 1u | 8u, false), tieSecond->getHandle());
    tieSecond->setFlag(31);
    EXPECT_EQ(battle_->nearestOfKinds(self->getHandle(), 1u | 8u, false), far->getHandle());
    far->clearFlag(2);
    EXPECT_EQ(battle_->nearestOfKinds(self->getHandle(), 1u | 8u, false), -1);
    // Without a scene object a character stands at the origin.
    nearest->sceneObjectHandle = -1;
    EXPECT_EQ(battle_->nearestOfKinds(self->getHandle(), 4u, false), nearest->getHandle());
}

// Kind 20 downs the opposing groups, here 1 and 5, and kind 21 downs group 0. The ally in group 2
// is touched by neither.
TEST_F(BattleCharaCommandsTest, DebugDeathsDownOneSideWithTheNearestOfTheOtherAsAttacker) {
    BattleChara* heroNear = join(0, 1.0f);
    BattleChara* heroFar = join(0, 8.0f);
    BattleChara* enemy = join(1, 0.0f);
    BattleChara* other = join(5, 9.0f);
    BattleChara* guarded = join(7, 2.0f);
    BattleChara* ally = join(2, 0.5f);
    guarded->setFlag(30);  // invincible
    reports();
    run(20, ints(0));
    EXPECT_TRUE(enemy->isDead());
    EXPECT_EQ(enemy->getHp(), 0);
    // The ally at 0.5 is closer than the hero at 1, yet the hero is named: the attacker is taken
    // from group 0 only. For the enemy at 9 the nearest hero is the one at 8.
    EXPECT_EQ(enemy->lastAttacker, heroNear->getHandle());
    EXPECT_TRUE(other->isDead());
    EXPECT_EQ(other->lastAttacker, heroFar->getHandle());
    EXPECT_FALSE(guarded->isDead());
    EXPECT_EQ(guarded->getHp(), 500);
    EXPECT_NE(reports().find("無敵中のデバッグ死亡処理リクエストは無視します。"), std::string::npos);
    EXPECT_FALSE(heroNear->isDead());
    EXPECT_FALSE(ally->isDead());
    // The party's debug death: group 0 only, attacked by the nearest live character of group 1;
    // the leader-like flag 0 spares with a nonzero operand.
    heroFar->setFlag(0);
    // Without its invincibility the group 7 character could be downed, so its surviving kind 21 is
    // owed to its group alone.
    guarded->clearFlag(30);
    run(21, ints(1));
    EXPECT_TRUE(heroNear->isDead());
    // The group 7 character is alive and near but is not considered, since only group 1 supplies
    // the attacker here.
    EXPECT_EQ(heroNear->lastAttacker, -1);  // the only enemy of group 1 is down
    EXPECT_FALSE(heroFar->isDead());
    EXPECT_FALSE(ally->isDead());
    EXPECT_FALSE(guarded->isDead());
}

// A minimum of 1 keeps the hit points from reaching zero. Kind 20 relies on them reaching zero, so
// the enemy lives on; kind 21 marks the death itself and downs the hero with 1 point left.
TEST_F(BattleCharaCommandsTest, TheEnemyDeathWaitsForTheHitPointsThePartyDeathDoesNot) {
    BattleChara* hero = join(0, 0.0f);
    BattleChara* enemy = join(1, 1.0f);
    enemy->setMinHp(1);
    hero->setMinHp(1);
    run(20, ints(0));
    EXPECT_EQ(enemy->getHp(), 1);
    EXPECT_FALSE(enemy->isDead());
    run(21, ints(0));
    EXPECT_EQ(hero->getHp(), 1);
    EXPECT_TRUE(hero->isDead());
    EXPECT_EQ(hero->lastAttacker, enemy->getHandle());
    // The enemies' stay bit is kept nowhere: sparing enemies downs none.
    enemy->setMinHp(0);
    run(20, ints(1));
    EXPECT_FALSE(enemy->isDead());
}

TEST_F(BattleCharaCommandsTest, DeathLeaveLockOnAndPostsReachTheirCharacters) {
    BattleChara* hero = join(0, 0.0f);
    BattleChara* enemy = join(1, 1.0f);
    BattleChara* other = join(1, 2.0f);
    // Same slot as the enemy but another upper half, so a handle check that looked only at the
    // slot would kill the living enemy.
    const std::int32_t stale = (enemy->getHandle() & 0xffff) | 0x7f0000;
    // Kind 71: the death with op1's killer, motion and drop words; a stale handle does nothing.
    BattleCommandOperands death = ints(stale);
    death.op[1] = BattleCommandValue::words(hero->getHandle(), 1, 0);
    run(71, death);
    EXPECT_FALSE(enemy->isDead());
    death.op[0] = BattleCommandValue::integer(enemy->getHandle());
    run(71, death);
    EXPECT_TRUE(enemy->isDead());
    // One notice for two commands: the stale handle must not be counted as a death.
    EXPECT_EQ(battle_->deathNotices, 1);
    // Kind 16: the leave at once with its two flags.
    BattleCommandOperands leave = ints(other->getHandle(), 0);
    // With operand 1 zero and operand 2 one, flag 134 goes on and flag 32 stays off, which would
    // fail if the two were swapped.
    leave.op[2] = BattleCommandValue::integer(1);
    run(16, leave);
    EXPECT_NE(other->testFlag(31), 0);
    EXPECT_NE(other->testFlag(134), 0);
    EXPECT_EQ(other->testFlag(32), 0);
    // A leave with a delay waits as command 16 in the inbox.
    battle_->requestCharaLeave(hero->getHandle(), 40, true, false);
    EXPECT_EQ(hero->testFlag(31), 0);
    ASSERT_EQ(battle_->immediateCommands.count, 1);
    EXPECT_EQ(battle_->immediateCommands.first->kind, 16);
    EXPECT_EQ(battle_->immediateCommands.first->operands[0].asInt(), hero->getHandle());
    EXPECT_EQ(battle_->immediateCommands.first->operands[1].asInt(), 1);
    BattleMain::freeCommandList(battle_->immediateCommands);
    // Kind 51: the lock-on target and its marker; -1 keeps both.
    ASSERT_NE(battle_->uiManager, nullptr);
    // Taken as a starting count, because the test is about the difference: the real target adds
    // one call and minus one adds none.
    const std::int32_t calls = battle_->uiManager->lockedTargetCalls();
    run(51, ints(enemy->getHandle()));
    EXPECT_EQ(battle_->lockedTargetHandle, enemy->getHandle());
    EXPECT_EQ(battle_->uiManager->lockedTarget(), enemy->getHandle());
    run(51, ints(-1));
    EXPECT_EQ(battle_->lockedTargetHandle, enemy->getHandle());
    EXPECT_EQ(battle_->uiManager->lockedTargetCalls(), calls + 1);
}

// Kind 22 turns a selection into one kind 23 command for each chosen character, with the handle in
// operand 0 and its own operand 1, here 77, passed on unchanged.
TEST_F(BattleCharaCommandsTest, PostsToASelectionCarryTheCharacterFirst) {
    BattleChara* hero = join(0, 0.0f);
    hero->setPartySlot(0);
    BattleChara* targeted = join(1, 1.0f);
    targeted->setFlag(34);
    BattleChara* other = join(5, 2.0f);
    BattleChara* down = join(1, 3.0f);
    // This one is in group 1 like the targeted character, but it is down and must not appear in
    // any selection.
    down->setFlag(4);
    struct Case {
        std::int32_t selection;
        std::vector<std::int32_t> charas;
    };
    battle_->debugWatchHandle = other->getHandle();
    const Case cases[] = {
        {1, {targeted->getHandle()}},
        {2, {other->getHandle()}},
        {0, {hero->getHandle()}},
        {3, {other->getHandle()}},
    };
    for (const Case& c : cases) {
        BattleCommandOperands ops = ints(c.selection, 77);
        run(22, ops);
        std::vector<std::int32_t> got;
        for (BattleCommand* p = battle_->immediateCommands.first; p != nullptr; p = p->next) {
            EXPECT_EQ(p->kind, 23);
            EXPECT_EQ(p->operands[1].asInt(), 77);
            got.push_back(p->operands[0].asInt());
        }
        EXPECT_EQ(got, c.charas) << c.selection;
        // The list is emptied after each row; otherwise the next row would also collect the
        // handles posted before it.
        BattleMain::freeCommandList(battle_->immediateCommands);
    }
    // Selection 3 follows the watched handle, so with none set it must post nothing rather than a
    // command for handle minus one.
    battle_->debugWatchHandle = -1;
    run(22, ints(3, 77));
    EXPECT_EQ(battle_->immediateCommands.count, 0);
}

TEST_F(BattleCommandsTest, CameraKindsPostSceneCommand24ToTheBattleCamera) {
    battle_->cameraHandles[5] = 31;
    // Drops what was recorded during setup, so the counts below belong to these two kinds alone.
    scene::testing::takeCommands();
    battle_->postTimedCommand(66, 0, ints(9), false);
    battle_->runTimedCommands();
    std::vector<scene::SceneApiCall> posted = scene::testing::takeCommands();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].number, 24);
    EXPECT_EQ(posted[0].object, 31);
    EXPECT_EQ(posted[0].values[0], 7);
    EXPECT_EQ(posted[0].values[1], 0);  // zero values whatever the operand
    EXPECT_EQ(posted[0].values[2], 0);
    EXPECT_TRUE(battle_->flag(15));
    BattleCommandOperands ops;
    ops.op[0] = BattleCommandValue::integer(11);
    ops.op[1] = BattleCommandValue::floating(2.5f);
    ops.op[2] = BattleCommandValue::words(13, 14, 15, 16);
    ops.op[3] = BattleCommandValue::text("a text");  // its pointer is never a value
    battle_->postTimedCommand(67, 0, ops, false);
    battle_->runTimedCommands();
    posted = scene::testing::takeCommands();
    ASSERT_EQ(posted.size(), 2u);
    float half = 0.0f;
    // The scene command carries the float as raw bits in an integer slot. Copying the bytes reads
    // it back as 2.5, where a cast would convert the bit pattern as a number.
    std::memcpy(&half, &posted[0].values[2], sizeof half);
    EXPECT_EQ(posted[0].object, 31);
    EXPECT_EQ(posted[0].values[0], 5);
    EXPECT_EQ(posted[0].values[1], 11);
    EXPECT_FLOAT_EQ(half, 2.5f);
    EXPECT_EQ(posted[1].values[0], 6);
    EXPECT_EQ(posted[1].values[1], 13);
    // Operand 3 is a text and reads as zero when a number is wanted, so no address leaks into the
    // scene command.
    EXPECT_EQ(posted[1].values[2], 0);
    EXPECT_EQ(battleCommandPoolFree(), kBattleCommandPoolSize);
}

// Such kinds are still taken off the queue and their blocks freed; only the effect is missing. The
// flag words are compared whole, so a stray bit anywhere in them fails the test.
TEST_F(BattleCommandsTest, EmptyAndUnknownKindsDoNothing) {
    const std::uint32_t before[3] = {battle_->flags[0].load(), battle_->flags[1].load(), battle_->flags[2].load()};
    for (std::int32_t kind : {0, 3, 4, 86}) battle_->postTimedCommand(kind, 0, ints(1), false);
    battle_->runTimedCommands();
    EXPECT_EQ(battle_->timedCommands.count, 0);
    for (int w = 0; w < 3; ++w) EXPECT_EQ(battle_->flags[w].load(), before[w]);
    EXPECT_EQ(battleCommandPoolFree(), kBattleCommandPoolSize);
}

// The deferred queue has its own pass and skips the flag 5 check that guards the other two.
TEST_F(BattleCommandsTest, DeferredCommandsRunInTheCommandPhase) {
    battle_->setFlag(5, false);  // deferred commands do not need the fight
    battle_->postDeferredCommand(60, BattleCommandOperands{});
    battle_->runDeferredCommands();
    EXPECT_TRUE(battle_->flag(19));
    EXPECT_EQ(battleCommandPoolFree(), kBattleCommandPoolSize);
}

TEST_F(BattleCommandsTest, QueuesFilledFromOtherThreadsRunEachCommandOnce) {
    std::atomic<std::int32_t> frameNumber{0};
    std::atomic<bool> stop{false};
    std::atomic<std::int32_t> posted{0};
    // Each thread posts at most once per frame number, so about two blocks are taken per frame and
    // the pool of 64 is not drained. Starting from -1 lets it post for frame 0 as well.
    auto script = [&](bool deferred) {
        std::int32_t seen = -1;
        while (!stop.load()) {
            const std::int32_t now = frameNumber.load();
            if (now == seen) {
                std::this_thread::yield();
                continue;
            }
            seen = now;
            if (deferred) battle_->postDeferredCommand(56, BattleCommandOperands{});
            else battle_->postImmediateCommand(56, 0, BattleCommandOperands{});
            posted.fetch_add(1);
        }
    };
    std::atomic<std::int32_t> overAnswers{0};
    std::thread a(script, false);
    std::thread b(script, true);
    // Asks from a third thread whether the battle is over while frames run; it never ends here, so
    // any nonzero answer is an error.
    std::thread zone([&] {
        while (!stop.load()) {
            if (IsBattleOver() != 0) overAnswers.fetch_add(1);
            std::this_thread::yield();
        }
    });
    // The counter outlives a single test, hence the difference. Reading it after the threads start
    // is fine, since only this thread runs commands and it has not begun to.
    const std::int64_t runBefore = battleCommandsRun();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Stops after 1000 frames or 20 seconds, whichever comes first, so a slow machine shortens the
    // run instead of hanging.
    for (std::int32_t i = 0; i < 1000 && std::chrono::steady_clock::now() < until; ++i) {
        frame();
        battle_->runDeferredCommands();
        frameNumber.fetch_add(1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    stop = true;
    a.join();
    b.join();
    zone.join();
    // Only after the joins is the posted count final. One frame moves what is left in the inbox
    // and the next runs it; the deferred queue needs its own pass.
    frames(2);
    battle_->runDeferredCommands();
    // Fewer runs than posts would mean a lost command and more would mean one run twice.
    EXPECT_EQ(battleCommandsRun() - runBefore, posted.load());
    EXPECT_EQ(overAnswers.load(), 0);
    EXPECT_EQ(battleCommandPoolFree(), kBattleCommandPoolSize);
}

// Each row gives the step, the options and two pad words, and expects at most one queued command.
// Flag 65 goes on just for the two debug deaths, kinds 20 and 21.
TEST_F(BattleCommandsTest, DebugPadShortcutsQueueTheirCommands) {
    struct Case {
        std::int32_t step;
        std::uint32_t options;
        std::uint32_t w1;
        std::uint32_t w2;
        std::int32_t kind;  // -1: nothing queued
        std::int32_t operand;
        bool defeat;  // bit 65
    };
    constexpr std::uint32_t kInput = 1u << 29;
    // In step 3 the lone 0x4000 in the second word still gives kind 10, but the combinations do
    // nothing. The row with option 0x4000000 queues the enemy death with no button held, and in
    // step 16 the mask 0x100 gives kind 10 instead of 21.
    const Case cases[] = {
        {4, 0, 0x4000, 0x10, -1, -1, false},  // the debug-input switch is off
        {4, kInput, 0x4000, 0x10, 20, 0, true},
        {4, kInput, 0x10, 0x4000, 20, 0, true},  // either word may hold 0x4000
        {4, kInput, 0x4000, 0x100, 21, 0, true},
        {4, kInput, 0x4000, 0x800, 24, -1, false},
        {4, kInput, 0x4000, 0x200, 25, 1, false},
        {4, kInput, 0x4000, 0x40, 11, -1, false},
        {4, kInput, 0, 0x4000, 10, -1, false},
        {4, kInput, 0x4000, 0, -1, -1, false},
        {3, kInput, 0, 0x4000, 10, -1, false},
        {3, kInput, 0x4000, 0x10, -1, -1, false},
        {4, kInput | 0x4000000u, 0, 0, 20, 0, true},
        {16, kInput, 0, 0x100, 10, -1, false},
    };
    for (const Case& c : cases) {
        // Clears the queue and flag 65 left by the row before, so a row that queues nothing is not
        // judged by old state.
        battle_->clearCommandQueues(true);
        battle_->setFlag(65, false);
        battle_->setStep(c.step, true);
        labels_.options = c.options;
        labels_.w1 = c.w1;
        labels_.w2 = c.w2;
        // Advancing the time is what reads the pad and posts the command; the move then brings it
        // into the timed queue, where it can be inspected without being run.
        battle_->advanceTime(33);
        battle_->moveImmediateCommands();
        const BattleCommand* queued = battle_->timedCommands.first;
        if (c.kind < 0) {
            EXPECT_EQ(queued, nullptr) << c.step << " " << c.w1 << " " << c.w2;
            continue;
        }
        ASSERT_NE(queued, nullptr) << c.step << " " << c.w1 << " " << c.w2;
        EXPECT_EQ(queued->kind, c.kind) << c.w1 << " " << c.w2;
        // Minus one in the table means the operand is not checked for that row.
        if (c.operand >= 0) {
            EXPECT_EQ(queued->operands[0].asInt(), c.operand);
        }
        EXPECT_EQ(battle_->flag(65), c.defeat) << c.w1 << " " << c.w2;
    }
    // Releases the buttons so that no later frame queues another shortcut, then returns the last
    // row's block to the pool.
    labels_.w1 = labels_.w2 = 0;
    battle_->clearCommandQueues(true);
}

}  // namespace
}  // namespace vireo::battle::test
