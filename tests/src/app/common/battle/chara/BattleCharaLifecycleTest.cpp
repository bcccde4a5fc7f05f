// Battle characters' lifecycle: a new character's values, joins and leaves with their hold
// counts, body-part joins, release, and the update entry's scale, flags and scale tween.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/chara/BattleVoiceTimer.h>
#include <app/common/debug_draw/DebugDraw.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugOptions.h>

#include <memory>
#include <string>
#include <vector>

#include "../BattleFixture.h"

namespace vireo::battle::test {
namespace {

// Builds characters in a live battle and checks what joins, leaves, updates and releases do to
// them. make turns the battle's handle into a character and sets its group; tests then set flags,
// fields or battle-wide values and call the entry under test. Tests that need pad, script or scene
// answers install PadServices, or a type derived from it, through setBattleServices before they
// update. The battle's time scale, step and flags and the debug option bits are shared by the
// characters of a test, so loops release their character and options are switched back off. Hold
// counts tie characters together and decide whether a release goes through.
class BattleCharaLifecycleTest : public BattleTest {
protected:
    BattleChara* make(std::int32_t group) {
        // -1 means that no character was made. It has to be caught before the lookup, because the
        // looked-up object is dereferenced at once.
        const std::int32_t h = battle_->createBattleChara();
        if (h == -1) return nullptr;
        BattleChara* c = BattleMain::getBattleObject(h)->asBattleChara();
        c->setGroup(group);
        return c;
    }
};

TEST_F(BattleCharaLifecycleTest, ANewCharacterHasItsDefaults) {
    BattleChara* c = make(-1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getHp(), 500);
    EXPECT_EQ(c->getMaxHp(), 500);
    EXPECT_EQ(c->maxQvt, 10000);
    EXPECT_EQ(c->qvt, 0);
    EXPECT_EQ(c->getGroup(), -1);
    EXPECT_EQ(c->entryKind, -1);
    EXPECT_EQ(c->memberRecord, -1);
    EXPECT_EQ(c->bestiaryId, -1);
    for (std::int32_t h : c->linkHandles) EXPECT_EQ(h, -1);
    EXPECT_NE(c->objectHandle, -1);
    // The low 16 bits of an object handle are its index in the battle's table: a handle of
    // 0x00020005 would be found in entry 5. The bits above are no part of the index.
    EXPECT_EQ(battle_->objectHandles[c->objectHandle & 0xffff], c);
}

TEST_F(BattleCharaLifecycleTest, HitPointsStayInsideTheirBounds) {
    BattleChara* c = make(0);
    // A new character's maximum is 500, so 900 is cut to 500.
    c->setHp(900);
    EXPECT_EQ(c->getHp(), 500);
    // With a floor of 1, a value of -20 ends at 1 rather than at 0.
    c->minHp = 1;
    c->setHp(-20);
    EXPECT_EQ(c->getHp(), 1);
    // A maximum of 0 is stored as 1, so the upper bound does not fall below the floor of 1 set
    // above.
    c->setMaxHp(0);
    EXPECT_EQ(c->getMaxHp(), 1);
    EXPECT_EQ(c->getHp(), 1);
}

TEST_F(BattleCharaLifecycleTest, JoiningTwiceChangesOnceAndRaisesTheEnemyRank) {
    BattleChara* enemy = make(1);
    BattleChara* hero = make(0);
    enemy->specRank = 7;
    // The hero's rank is deliberately above the enemy's: if group 0 counted, the highest rank
    // would read 40 instead of 7.
    hero->specRank = 40;
    battle_->battleTimeMs = 3000;
    // setJoined answers nonzero when it changed something. The repeated call answers 0, which
    // setJoinedWithParts relies on to leave the children alone.
    EXPECT_NE(enemy->setJoined(1), 0);
    EXPECT_EQ(enemy->setJoined(1), 0);
    EXPECT_EQ(enemy->testFlag(2), 1);
    EXPECT_EQ(enemy->testFlag(3), 1);
    EXPECT_EQ(enemy->joinStamp, 3000);
    EXPECT_EQ(enemy->getBattleState(), 0);
    EXPECT_EQ(battle_->highestEnemyRank, 7);
    // Only an enemy's first join counts.
    enemy->setJoined(0);
    // The second join carries a rank of 90, so counting it would be visible in the highest rank.
    enemy->specRank = 90;
    enemy->setJoined(1);
    hero->setJoined(1);
    EXPECT_EQ(battle_->highestEnemyRank, 7);
    // Three joins that changed something and one leave give 2, so the count is not a running total
    // of joins.
    EXPECT_EQ(battle_->joinedCharaCount, 2);
}

TEST_F(BattleCharaLifecycleTest, EntryKindTwoOrThreeJoinsInState44) {
    // -1 is the value a new character has; 1 and 4 are the neighbours just outside the pair that
    // starts in state 44.
    for (std::int32_t kind : {-1, 0, 1, 2, 3, 4}) {
        BattleChara* c = make(1);
        c->entryKind = kind;
        c->setJoined(1);
        // The || binds tighter than the conditional operator, so this reads as (kind is 2 or 3) ?
        // 44 : 0.
        EXPECT_EQ(c->getBattleState(), kind == 2 || kind == 3 ? 44 : 0) << kind;
        battle_->releaseBattleChara(c->getHandle());
    }
}

TEST_F(BattleCharaLifecycleTest, LeavingDropsItsHolds) {
    BattleChara* c = make(0);
    BattleChara* target = make(1);
    c->setJoined(1);
    // The three setters each add one hold on the target. Writing actionTarget directly adds none,
    // which is why the count is 3 and not 4.
    c->setLockTargetHandle(target->getHandle());
    c->setLastAttacker(target->getHandle());
    c->setReactionSource(target->getHandle());
    c->actionTarget = target->getHandle();
    ASSERT_EQ(target->heldByCount, 3);
    // Leaving clears the lock target and the last attacker, which gives back two of the three
    // holds. It also resets actionTarget, which held nothing.
    EXPECT_NE(c->setJoined(0), 0);
    EXPECT_EQ(c->getBattleState(), -1);
    EXPECT_EQ(c->testFlag(2), 0);
    EXPECT_EQ(c->lockTarget, -1);
    EXPECT_EQ(c->lastAttacker, -1);
    EXPECT_EQ(c->actionTarget, -1);
    EXPECT_EQ(target->heldByCount, 1);  // the reaction source stays until release
    // Release gives back the last hold. Without that the target would stay held by a character
    // that is gone, and its own release would be refused.
    c->releaseFromBattle();
    EXPECT_EQ(c->reactionSource, -1);
    EXPECT_EQ(target->heldByCount, 0);
}

TEST_F(BattleCharaLifecycleTest, AParentJoinsItsSevenChildren) {
    BattleChara* body = make(1);
    // Part kind 1 makes this the parent. Link 0 names the parent itself and links 1 to 7 the
    // children, so child i goes into entry i + 1.
    body->setPartKind(1);
    body->linkHandles[0] = body->getHandle();
    BattleChara* parts[7];
    for (std::int32_t i = 0; i < 7; ++i) {
        parts[i] = make(1);
        parts[i]->setPartKind(2);
        body->linkHandles[i + 1] = parts[i]->getHandle();
    }
    BattleChara* outsider = make(1);
    EXPECT_NE(body->setJoinedWithParts(1), 0);
    for (BattleChara* p : parts) EXPECT_EQ(p->testFlag(2), 1);
    EXPECT_EQ(outsider->testFlag(2), 0);
    // Nothing changed: the children are not visited.
    parts[3]->setJoined(0);
    // The parent has already joined, so its own join answers 0 and the walk over the links is
    // skipped. Part 3, which left on its own, therefore stays out.
    EXPECT_EQ(body->setJoinedWithParts(1), 0);
    EXPECT_EQ(parts[3]->testFlag(2), 0);
    // Not a parent: only itself.
    BattleChara* plain = make(1);
    // The link is filled in but no part kind is set, so this shows that the kind, not a valid
    // link, decides whether children follow.
    plain->linkHandles[1] = parts[3]->getHandle();
    plain->setJoinedWithParts(1);
    EXPECT_EQ(parts[3]->testFlag(2), 0);
}

TEST_F(BattleCharaLifecycleTest, UpdateScalesTimeAndClearsPerFrameFlags) {
    BattleChara* c = make(0);
    // These four flags last for one update: whoever needs one has to set it again each frame.
    for (std::int32_t n : {50, 150, 151, 156}) c->setFlag(n);
    c->frameRequest[3] = 9;
    // Both the request array and its id are wiped by the update. The id's empty value is 0xffff,
    // not 0.
    c->frameRequestId = 4;
    battle_->timeScale = 0.5f;
    c->update(16, 16);
    EXPECT_EQ(c->lastActMs, 16);  // not following the global scale
    for (std::int32_t n : {50, 150, 151, 156}) EXPECT_EQ(c->testFlag(n), 0) << n;
    EXPECT_EQ(c->frameRequest[3], 0);
    EXPECT_EQ(c->frameRequestId, 0xffff);
    c->setFlag(22);
    // Flag 22 makes the character follow the battle's scale. The first argument is the action
    // time, 16 * 0.5 = 8, and the second the gauge time, 10 * 0.5 = 5; different inputs show that
    // the two are scaled separately.
    c->update(16, 10);
    EXPECT_EQ(c->lastActMs, 8);
    EXPECT_EQ(c->lastGaugeMs, 5);
}

// The pad and the spec script as the update sees them.
class PadServices : public RecordingServices {
public:
    void padLeftStick(float* x, float* y) override { *x = stickX, *y = stickY; }
    std::uint32_t padButtons() override { return buttons; }
    // Keeps the event numbers in call order, so a test can tell both whether the script was called
    // and with which event.
    std::int32_t callSpecScriptEventValues(const char*, std::int32_t event, std::int32_t, const std::int32_t*,
                                           std::int32_t) override {
        events.push_back(event);
        return 0;
    }
    // An identity matrix and a fixed screen point let the debug views find a place to draw without
    // a real scene.
    bool sceneMatrix(std::int32_t, std::int32_t, Matrix44* out) override {
        out->setIdentity();
        return true;
    }
    bool projectToScreen(const Varn::Kiva::Engine::Math::Vector&, float* x, float* y) override {
        *x = 10.0f, *y = 20.0f;
        return true;
    }
    // The default stick is pushed fully: 0.6 and -0.8 have a length of 1.
    float stickX = 0.6f, stickY = -0.8f;
    std::uint32_t buttons = 0;
    std::vector<std::int32_t> events;
};

TEST_F(BattleCharaLifecycleTest, TheAiStepsOnlyForAnAiDrivenCharacterThatMayAct) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> flags;
        std::int32_t state;
        bool steps;
    };
    const Case cases[] = {
        {"flag 8", {8}, 0, true},
        {"flag 0", {0}, 0, true},
        {"forced AI", {38}, 0, true},
        {"not AI-driven", {}, 0, false},
        {"AI blocked", {8, 21}, 0, false},
        {"global time scale", {8, 22}, 0, false},
        {"state 43", {8}, 43, false},
        {"stopped by overheat", {8, 149}, 0, false},
    };
    battle_->timeScale = 1.0f;
    for (const Case& k : cases) {
        BattleChara* c = make(0);
        for (std::int32_t f : k.flags) c->setFlag(f);
        // The gauge step works on the overheat within the same update. With a large amount flag
        // 149 is still set when the AI is reached; in the other rows the amount has no effect on
        // the result.
        c->overheatAmount = 1000000;
        // State 0 is skipped because a new character needs no change for it. The forced change is
        // used just for the row with state 43.
        if (k.state != 0) c->setActionState(k.state, true);
        c->update(16, 16);
        EXPECT_EQ(c->ai.updateCount, k.steps ? 1 : 0) << k.name;
        // An update either steps the AI or clears its requests, so exactly one of the two counters
        // moves. Requests therefore do not pile up while the AI is held back.
        EXPECT_EQ(c->ai.requestClears, k.steps ? 0 : 1) << k.name;
        EXPECT_EQ(c->ai.lastUpdateMs, k.steps ? 16 : 0) << k.name;
        battle_->releaseBattleChara(c->getHandle());
    }
    // An overheat that runs out in this frame's gauge step no longer holds the AI back.
    BattleChara* c = make(0);
    c->setFlag(8);
    c->setFlag(149);
    // With nothing left to run down, the gauge step drops flag 149 before the AI is considered, so
    // the AI steps in this same update. Swapping those two steps would cost it a frame.
    c->overheatAmount = 0;
    c->update(16, 16);
    EXPECT_EQ(c->testFlag(149), 0);
    EXPECT_EQ(c->ai.updateCount, 1);
}

TEST_F(BattleCharaLifecycleTest, ThePadSteersOnlyTheCharacterThatFollowsIt) {
    PadServices pad;
    setBattleServices(&pad);
    struct Case {
        const char* name;
        std::vector<std::int32_t> flags;
        bool aiPadMode;
        std::int32_t step;
        std::uint32_t inputOff;
        bool frozen;
        bool steered;
    };
    const Case cases[] = {
        {"player's input", {0}, false, 4, 0, false, true},
        {"forced AI in AI-pad mode", {38}, true, 4, 0, false, true},
        {"forced AI without AI-pad mode", {38}, false, 4, 0, false, false},
        {"not following the pad", {8}, true, 4, 0, false, false},
        {"overheat", {0, 149}, false, 4, 0, false, false},
        {"battle step 5", {0}, false, 5, 0, false, false},
        {"input off", {0}, false, 4, 2, false, false},
        {"gauges frozen", {0}, false, 4, 0, true, false},
    };
    for (const Case& k : cases) {
        BattleChara* c = make(0);
        for (std::int32_t f : k.flags) c->setFlag(f);
        c->overheatAmount = 1000000;  // an overheat that lasts past this frame
        battle_->aiPadMode = k.aiPadMode;
        // Step, input-off bits and flag 37 belong to the battle and outlive the character, so each
        // row sets them again, including the values that do not block.
        battle_->setStep(k.step, false);
        battle_->inputOffBits = k.inputOff;
        battle_->setFlag(37, k.frozen);
        // Gives the rows that are not steered something to lose: the old input of 1.0 has to come
        // back as 0, or the character would keep walking after the pad lets go of it.
        c->setMoveInput(1.0f, 0.0f);  // last frame's input
        c->update(16, 16);
        EXPECT_EQ(c->testFlag(12), k.steered ? 1 : 0) << k.name;
        EXPECT_FLOAT_EQ(c->moveInput[0], k.steered ? 0.6f : 0.0f) << k.name;
        EXPECT_FLOAT_EQ(c->moveInput[1], k.steered ? -0.8f : 0.0f) << k.name;
        battle_->releaseBattleChara(c->getHandle());
    }
    // A resting stick steers nothing.
    battle_->aiPadMode = false;
    // The last row leaves flag 37 set, which would stop the pad by itself and hide what the
    // resting stick does.
    battle_->setStep(4, false);
    battle_->inputOffBits = 0;
    battle_->setFlag(37, false);
    BattleChara* c = make(0);
    c->setFlag(0);
    // This stick has a length of about 0.22. It counts as resting, so flag 12 stays clear and the
    // input is zero rather than 0.2.
    pad.stickX = 0.2f, pad.stickY = 0.1f;
    c->update(16, 16);
    EXPECT_EQ(c->testFlag(12), 0);
    EXPECT_FLOAT_EQ(c->moveInput[0], 0.0f);
}

TEST_F(BattleCharaLifecycleTest, TheDebugPadSwitchMakesTheSteeredCharacterRunForOneUpdate) {
    PadServices pad;
    setBattleServices(&pad);
    battle_->setStep(4, false);
    BattleChara* c = make(0);
    c->setFlag(0);
    // State 1 is entered by force, and the lambda below checks that it is kept, so a changed
    // result comes from the buttons and not from a change of state.
    c->setActionState(1, true);
    const auto frame = [&](std::uint32_t buttons) {
        pad.buttons = buttons;
        c->update(16, 16);
        EXPECT_EQ(c->getBattleState(), 1);
        EXPECT_EQ(c->testFlag(150), 0) << "cleared at the end of every update";
        // The low four bits of the reaction word hold the movement value compared below: 1
        // normally, 2 when the debug switch makes the character run.
        return std::int32_t(c->reactionWord & 0xfu);
    };
    // This first frame also leaves the pad's steering in place, which the next call needs: the
    // switch looks at the state the frame began with.
    EXPECT_EQ(frame(0x400), 1) << "the option is off";
    setDebugOptionBits(kDebugBattleQvtWord, kDebugPadSwitch, true);
    EXPECT_EQ(frame(0x400), 2);
    // With the option still on, 0x800 gives 1 again, so the run ends with the update in which
    // 0x400 was held.
    EXPECT_EQ(frame(0x800), 1);
    // Only while the pad steered it when the frame began.
    c->setMoveInput(0.0f, 0.0f);
    EXPECT_EQ(frame(0x400), 1);
    // Option bits live outside the battle and would carry over into later tests.
    setDebugOptionBits(kDebugBattleQvtWord, kDebugPadSwitch, false);
}

TEST_F(BattleCharaLifecycleTest, TheUpdateRunsTheScriptsMainEventAndTheEffectTimers) {
    PadServices pad;
    setBattleServices(&pad);
    BattleChara* c = make(1);
    c->update(16, 16);
    EXPECT_TRUE(pad.events.empty()) << "no script loaded";
    // Flag 52 marks the script as loaded. With it set, one update makes one call, event 8.
    c->setFlag(52);
    c->update(16, 16);
    ASSERT_EQ(pad.events.size(), 1u);
    EXPECT_EQ(pad.events[0], 8);
    // The timer runs down in milliseconds: 100 - 40 = 60.
    c->effect.styleChangeTimer = 100.0f;
    c->update(40, 40);
    EXPECT_FLOAT_EQ(c->effect.styleChangeTimer, 60.0f);
    // Both run on the character's own time: half the frame at the battle's scale of 0.5.
    c->voiceTimer = std::make_unique<BattleVoiceTimer>();
    c->voiceTimer->init(c->getHandle(), 0);
    battle_->timeScale = 0.5f;
    c->setFlag(22);
    // The scaled step is 40 * 0.5 = 20 ms, so the effect timer goes from 60 to 40. The voice timer
    // counts up in seconds and reaches 0.02.
    c->update(40, 40);
    EXPECT_FLOAT_EQ(c->effect.styleChangeTimer, 40.0f);
    EXPECT_FLOAT_EQ(c->voiceTimer->stateTimer, 0.02f);
}

TEST_F(BattleCharaLifecycleTest, TheBreakablePartsViewIsDrawnWhileItsOptionIsOn) {
    // The debug text list collects only while debug drawing is on.
    struct DebugDrawingOn {
        // The old word is saved on construction and put back by the destructor, so debug drawing
        // is restored even when a failed ASSERT leaves the test early.
        std::uint32_t was = ::vireo::debugOptionWord(::vireo::kDebugDrawWord);
        DebugDrawingOn() { ::vireo::setDebugOptionBits(::vireo::kDebugDrawWord, ::vireo::kDebugDrawSwitch, true); }
        ~DebugDrawingOn() { ::vireo::setDebugOptionWord(::vireo::kDebugDrawWord, was); }
    } drawingOn;
    PadServices pad;
    setBattleServices(&pad);
    BattleChara* c = make(1);
    // The view is drawn at the character's scene object. Any number other than -1 will do here,
    // since PadServices answers for every object.
    c->sceneObjectHandle = 7;
    const auto drawnHeading = [&] {
        c->update(16, 16);
        bool found = false;
        // Taking the texts empties the list, so each call sees just what its own update drew. The
        // loop runs to the end because other texts may be in the list.
        for (const std::string& t : debug::testing::takeDrawnTexts()) found = found || t == "AdditionalParts ";
        return found;
    };
    EXPECT_FALSE(drawnHeading());
    setDebugOptionBits(kDebugBattleQvtWord, kDebugBreakableInfoSwitch, true);
    EXPECT_TRUE(drawnHeading());
    setDebugOptionBits(kDebugBattleQvtWord, kDebugBreakableInfoSwitch, false);
    c->sceneObjectHandle = -1;
}

TEST_F(BattleCharaLifecycleTest, TheVoiceViewShowsThePlayersHitPointsAndTheEnemiesShare) {
    // The debug text list collects only while debug drawing is on.
    struct DebugDrawingOn {
        std::uint32_t was = ::vireo::debugOptionWord(::vireo::kDebugDrawWord);
        DebugDrawingOn() { ::vireo::setDebugOptionBits(::vireo::kDebugDrawWord, ::vireo::kDebugDrawSwitch, true); }
        ~DebugDrawingOn() { ::vireo::setDebugOptionWord(::vireo::kDebugDrawWord, was); }
    } drawingOn;
    PadServices pad;
    setBattleServices(&pad);
    BattleChara* hero = make(0);
    BattleChara* a = make(1);
    BattleChara* b = make(1);
    BattleChara* late = make(1);
    // Before storeEnemyHpTotal there is no total to divide by, and the ratio answers 0.
    EXPECT_FLOAT_EQ(battle_->getEnemyHpRatio(), 0.0f) << "no sum taken yet";
    a->setJoined(1);
    b->setJoined(1);
    // The sum is fixed at this moment: a and b with 500 each give 1000. Later joins change the
    // ratio but not this total.
    battle_->storeEnemyHpTotal();
    EXPECT_EQ(battle_->enemyHpTotalAtStart, 1000) << "an enemy not joined at the start does not count";
    // The late enemy counts in the present sum though not in the stored one: (250 + 500 + 500) /
    // 1000 = 1.25. The ratio can therefore exceed 1.
    late->setJoined(1);
    a->setHp(250);
    EXPECT_FLOAT_EQ(battle_->getEnemyHpRatio(), 1.25f);
    // With the late enemy gone and b dead, a is left alone: 250 / 1000 = 0.25.
    late->setJoined(0);
    b->setFlag(4);
    EXPECT_FLOAT_EQ(battle_->getEnemyHpRatio(), 0.25f) << "the dead and the departed count nothing";
    hero->voiceTimer = std::make_unique<BattleVoiceTimer>();
    hero->voiceTimer->init(hero->getHandle(), 0);
    hero->sceneObjectHandle = 7;
    // 125 of 500 gives the 0.25 shown for the player.
    hero->setHp(125);
    battle_->playerHandle = hero->getHandle();
    // Throws away what was drawn so far, so that the empty check below speaks for the hero's
    // update alone.
    debug::testing::takeDrawnTexts();
    const auto drawn = [&] {
        // Zero time keeps timers and hit points where they are, so the text shows exactly the
        // values set above.
        hero->update(0, 0);
        return debug::testing::takeDrawnTexts();
    };
    EXPECT_TRUE(drawn().empty());
    setDebugOptionBits(kDebugBattleQvtWord, kDebugVoiceInfoSwitch, true);
    const std::vector<std::string> lines = drawn();
    // Has to be an ASSERT: the lines are indexed right after it.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "BattleVoice");
    EXPECT_EQ(lines[2], "[pcHP 0.25][emPH 0.25]");
    hero->sceneObjectHandle = -1;
    EXPECT_TRUE(drawn().empty()) << "no scene object, nothing to draw at";
    setDebugOptionBits(kDebugBattleQvtWord, kDebugVoiceInfoSwitch, false);
}

TEST_F(BattleCharaLifecycleTest, ACharacterOutsideTheGlobalScaleRunsAtItsActorsSpeed) {
    struct SlowActor : PadServices {
        float actorSpeedFactor(std::int32_t object) override { return object == 7 ? 0.25f : 1.0f; }
    } slow;
    setBattleServices(&slow);
    BattleChara* c = make(1);
    // A battle scale of 2.0 differs from both 1.0 and the actor's 0.25, so each of the three
    // results below points to one source of speed.
    battle_->timeScale = 2.0f;
    const auto stepOf = [&](std::int32_t ms) {
        // Refilled before each update, so the drop is the scaled time of that one step; up to 100
        // ms can be measured this way.
        c->effect.styleChangeTimer = 100.0f;
        c->update(ms, ms);
        return 100.0f - c->effect.styleChangeTimer;
    };
    EXPECT_FLOAT_EQ(stepOf(40), 40.0f) << "no scene object: its own time";
    c->sceneObjectHandle = 7;
    // 40 * 0.25 = 10, and the battle's scale of 2.0 is left out.
    EXPECT_FLOAT_EQ(stepOf(40), 10.0f);
    EXPECT_EQ(c->lastActMs, 10);
    c->setFlag(22);
    // 40 * 2.0 = 80. If the actor's speed counted as well, the result would be 20.
    EXPECT_FLOAT_EQ(stepOf(40), 80.0f) << "following the battle's scale, the actor's speed does not count";
    c->sceneObjectHandle = -1;
}

TEST_F(BattleCharaLifecycleTest, TheSpecialMovementRunsEachUpdateAndHoldsTheFacing) {
    struct Seen {
        std::int32_t updates = 0, lastMs = 0, deleted = 0;
        BattleChara* owner = nullptr;
    } seen;
    // The mover writes to Seen through a plain pointer, even in its destructor, so Seen has to
    // outlive the mover.
    struct Mover : BattleCharaExMoveControl {
        explicit Mover(Seen* s) : seen(s) {}
        ~Mover() override { ++seen->deleted; }
        void update(BattleChara& owner, std::int32_t ms) override {
            ++seen->updates;
            seen->lastMs = ms;
            seen->owner = &owner;
        }
        // An arbitrary value that is easy to recognise when the turn functions pass it on.
        std::uint32_t query() const override { return 77; }
        Seen* seen;
    };
    PadServices pad;
    setBattleServices(&pad);
    BattleChara* c = make(0);
    BattleChara* t = make(1);
    c->sceneObjectHandle = 5;
    t->sceneObjectHandle = 6;
    EXPECT_FALSE(c->exMove.running());
    c->update(16, 16);
    c->turnToTargetNow(t->getHandle());
    // A turn leaves its target in linkedHandle. It is set back to -1 afterwards so that a turn
    // during the special movement would show.
    EXPECT_EQ(c->linkedHandle, t->getHandle()) << "no movement: the turn runs";
    c->linkedHandle = -1;

    // The control's ownership goes to exMove, which deletes it when another kind is set.
    c->exMove.setKind(1, std::make_unique<Mover>(&seen));
    battle_->timeScale = 0.5f;
    c->setFlag(22);
    c->update(40, 40);
    EXPECT_EQ(seen.updates, 1);
    EXPECT_EQ(seen.lastMs, 20) << "the character's scaled time";
    EXPECT_EQ(seen.owner, c);
    // While it runs the turns answer the movement's value or nothing, and turn nobody.
    EXPECT_EQ(c->turnToTarget(t->getHandle(), 0.0f), 77u);
    EXPECT_EQ(c->turnToTargetContinuously(t->getHandle()), 77u);
    EXPECT_EQ(c->turnToTargetNow(t->getHandle()), 0);
    EXPECT_EQ(c->turnToTargetIfNeeded(t->getHandle(), false, true), 0);
    EXPECT_EQ(c->linkedHandle, -1);
    // The same kind keeps its control; another kind deletes it.
    c->exMove.setKind(1, nullptr);
    EXPECT_NE(c->exMove.control, nullptr);
    c->setExMoveKind(2);
    EXPECT_EQ(seen.deleted, 1);
    EXPECT_EQ(c->exMove.control, nullptr) << "no control of kind 2 is made yet";
    // Running depends on the kind, not on the control: kind 2 without a control still counts as
    // running and blocks turns, which then answer 0.
    EXPECT_TRUE(c->exMove.running());
    EXPECT_EQ(c->turnToTarget(t->getHandle(), 0.0f), 0u);
    // An update without a control must not call anything; the counter stays at 1.
    c->update(16, 16);
    EXPECT_EQ(seen.updates, 1);
    c->setExMoveKind(0);
    EXPECT_FALSE(c->exMove.running());
    c->exMove.setKind(2, std::make_unique<Mover>(&seen));
    // Another kind lets it go now, while what it counts in is still there.
    c->setExMoveKind(0);
    EXPECT_EQ(seen.deleted, 2);
    c->sceneObjectHandle = -1;
    t->sceneObjectHandle = -1;
}

TEST_F(BattleCharaLifecycleTest, PendingInstantDeathKillsOrHoldsAtOneHitPoint) {
    BattleChara* killer = make(0);
    BattleChara* c = make(1);
    c->setJoined(1);
    // The death has an attacker to be credited to, and that hold stays on the killer during the
    // test.
    c->setLastAttacker(killer->getHandle());
    c->setFlag(103);
    // Flag 103 asks for the death. In the no-damage mode the request is not carried out but stays
    // set, so it is still pending for the updates that follow.
    battle_->noDamageMode = true;
    c->update(16, 16);
    EXPECT_EQ(c->testFlag(4), 0) << "the no-damage mode keeps it alive";
    battle_->noDamageMode = false;
    // Flag 83 turns the death into a hold at one hit point, reported by flag 84. The request
    // survives this update too.
    c->setFlag(83);
    c->update(16, 16);
    EXPECT_EQ(c->getHp(), 1);
    EXPECT_EQ(c->testFlag(84), 1);
    EXPECT_EQ(c->testFlag(4), 0);
    // With nothing in the way the request still pending from the start now kills, and flag 103 is
    // dropped once it has been carried out.
    c->clearFlag(83);
    c->update(16, 16);
    EXPECT_EQ(c->testFlag(4), 1);
    EXPECT_EQ(c->testFlag(103), 0);
}

TEST_F(BattleCharaLifecycleTest, AStoppedCharacterDoesNotRegenerate) {
    BattleChara* running = make(0);
    BattleChara* stopped = make(0);
    stopped->setFlag(149);
    stopped->overheatAmount = 1000000;
    for (BattleChara* c : {running, stopped}) {
        // Below the maximum of 500, so there is room to regenerate; at full hit points the two
        // characters could not be told apart.
        c->setHp(400);
        c->param.setRaw(2, kLayerValue, 10000);
        c->update(16, 16);
    }
    EXPECT_EQ(running->hpFraction, 8);  // 500 hundredths a second for 16 ms
    EXPECT_EQ(stopped->hpFraction, 0);
    EXPECT_EQ(stopped->getHp(), 400);
}

TEST_F(BattleCharaLifecycleTest, ScaleTweenReachesItsTargetAndStays) {
    BattleChara* c = make(0);
    c->startScaleTween(2.0f, 1000, 0);  // from 1.0 over a second
    // The tween covers 1.0 in 1000 ms, 0.1 for each 100 ms step, so nine steps reach 1.9. The
    // comparison has a tolerance because the steps add up rounding errors.
    for (int i = 0; i < 9; ++i) c->update(100, 100);
    EXPECT_NEAR(c->modelScale, 1.9f, 1e-4f);
    c->update(100, 100);
    EXPECT_NEAR(c->modelScale, 2.0f, 1e-4f);
    // Updates after the end must not push the scale past 2.0.
    for (int i = 0; i < 5; ++i) c->update(100, 100);
    EXPECT_FLOAT_EQ(c->modelScale, 2.0f);
    // A target of 0 is raised to 0.001, so the model's scale does not become zero.
    c->startScaleTween(0.0f, 100, 0);
    EXPECT_FLOAT_EQ(c->modelScaleTarget, 0.001f);
    // One step far longer than the 100 ms tween still ends exactly on the target. The second
    // argument is 0, so the tween runs on the action time.
    c->update(1000, 0);
    EXPECT_FLOAT_EQ(c->modelScale, 0.001f);
}

}  // namespace
}  // namespace vireo::battle::test

namespace vireo::battle::test {
namespace {

TEST_F(BattleCharaLifecycleTest, TheAiWorkKnowsItsOwnerAndItsTables) {
    BattleChara* c = make(1);
    EXPECT_EQ(c->ai.ownerHandle(), c->getHandle());
    EXPECT_EQ(c->getTargetHandle(), -1);
    EXPECT_EQ(c->getAiSecondTargetHandle(), -1);
    EXPECT_FALSE(c->ai.work.isBusy());
    // Both tables get a value, so that clearing the first also shows that the second is left
    // alone. An emptied entry has the value -1 and a name that ends at once.
    c->ai.work.firstScriptTable[4].value = 12;
    c->ai.work.firstScriptTable[4].name[0] = 'x';
    c->ai.work.secondScriptTable[9].value = 3;
    c->ai.work.clearFirstScriptTable();
    EXPECT_EQ(c->ai.work.firstScriptTable[4].value, -1);
    EXPECT_EQ(c->ai.work.firstScriptTable[4].name[0], 0);
    EXPECT_EQ(c->ai.work.secondScriptTable[9].value, 3);
    c->ai.work.clearSecondScriptTable();
    EXPECT_EQ(c->ai.work.secondScriptTable[9].value, -1);
    // Bits 14 to 18 are clear and the rest are set. The counter fills these five bits, so its
    // largest value is 31.
    c->ai.work.countWord = 0xfff83fffu;  // neighbouring bits set
    // 40 increments go past the limit of 31. The counter has to stop there: a wrap would show a
    // small number.
    for (int i = 0; i < 40; ++i) c->ai.incrementAttackedTargetCount();
    EXPECT_EQ(c->ai.work.attackedTargetCount(), 31);
    EXPECT_EQ(c->ai.work.countWord, 0xffffffffu);
}

}  // namespace
}  // namespace vireo::battle::test

#include <app/common/db/chara/DatabaseChara.h>
#include <app/common/db/chara/DatabaseCharaManager.h>

namespace vireo::battle::test {
namespace {

TEST_F(BattleCharaLifecycleTest, TheDatabaseCharacterHoldsTheHandleUntilRelease) {
    // The database manager is a single instance made for this test and destroyed at its end, after
    // the battle character has let go of its entry.
    db::DatabaseCharaManager::createInstance();
    const db::DatabaseCharaHandle hero =
        db::createChara(nullptr, FixedName::fromText("hero"), FixedName::fromText("c000"));
    ASSERT_FALSE(hero.isEmpty());
    db::DatabaseCharaHandle view = hero;
    // Set by hand so that the check after the release shows that letting go clears it.
    view.setFlag(2);
    BattleChara* c = make(0);
    const std::int32_t h = c->getHandle();
    c->attachDatabaseChara(hero, false);
    EXPECT_EQ(db::getCharaBattleHandle(hero), h);
    // The database reads the character's battle values through the battle.
    c->setHp(321);
    // The value is looked up through the stored battle handle, not copied at the attach: it
    // follows the change to 321 and answers 0 once the handle is -1.
    EXPECT_EQ(view.getBattleHp(), 321);
    battle_->releaseBattleChara(h);
    EXPECT_EQ(db::getCharaBattleHandle(hero), -1);
    EXPECT_FALSE(view.testFlag(2));
    EXPECT_EQ(view.getBattleHp(), 0);
    db::testing::destroyCharaManager();
}

TEST_F(BattleCharaLifecycleTest, BindingWithItsSceneObjectPlacesTheCharacterWhereTheDatabaseKeepsIt) {
    db::DatabaseCharaManager::createInstance();
    const db::DatabaseCharaHandle hero =
        db::createChara(nullptr, FixedName::fromText("hero"), FixedName::fromText("c000"));
    Varn::Kiva::Engine::Math::Matrix44 m;
    m.setIdentity();
    // Row 3 holds the translation; x and z are the values found again in the placement.
    m.row[3] = {2.0f, 0.0f, -3.0f, 1.0f};
    ASSERT_TRUE(db::setCharaTransform(hero, m));
    db::attachCharaSceneObject(hero, 77);
    // Two battle characters are bound to the same database character, and the second argument
    // alone decides whether the scene object is taken.
    BattleChara* c = make(0);
    c->attachDatabaseChara(hero, false);
    EXPECT_EQ(c->sceneObjectHandle, -1) << "not asked to take the scene object";
    BattleChara* d = make(0);
    d->attachDatabaseChara(hero, true);
    EXPECT_EQ(d->sceneObjectHandle, 77);
    EXPECT_EQ(d->placement.row[3].x, 2.0f);
    EXPECT_EQ(d->placement.row[3].z, -3.0f);
    EXPECT_EQ(d->testFlag(126), 0) << "the database character had its object";
    EXPECT_EQ(db::getCharaOwner(hero), 2) << "in the battle's mode";
    battle_->releaseBattleChara(d->getHandle());
    battle_->releaseBattleChara(c->getHandle());
    // The owner goes back to 0 after both characters are released.
    EXPECT_EQ(db::getCharaOwner(hero), 0) << "back in the mode it had";
    db::testing::destroyCharaManager();
}

// In a battle entered from the field a field character fights where its object stands; one
// whose object the battle has just made (it stood at the scene's origin, every combatant on
// one spot) takes its database character's place like any other.
TEST_F(BattleCharaLifecycleTest, InAFieldEntryBattleOnlyAnObjectTheBattleDidNotMakeKeepsItsPlace) {
    db::DatabaseCharaManager::createInstance();
    const db::DatabaseCharaHandle hero =
        db::createChara(nullptr, FixedName::fromText("hero"), FixedName::fromText("c000"));
    Varn::Kiva::Engine::Math::Matrix44 m;
    m.setIdentity();
    m.row[3] = {2.0f, 0.0f, -3.0f, 1.0f};
    ASSERT_TRUE(db::setCharaTransform(hero, m));
    BattleChara* c = make(0);
    c->attachDatabaseChara(hero, false);
    battle_->setFlag(23, true);
    c->setFlag(71);
    struct Case {
        const char* name;
        bool made;
        float x, z;  // the object stands at the origin: no scene holds it here
    };
    for (const Case& k : {Case{"made by the battle", true, 2.0f, -3.0f}, Case{"the field's own", false, 0.0f, 0.0f}}) {
        SCOPED_TRACE(k.name);
        // Flag 126 says that the battle made the object. The row where it is set runs first and
        // leaves 2 and -3 in the placement, so the zeros of the second row must have been written
        // anew.
        k.made ? c->setFlag(126) : c->clearFlag(126);
        c->initForSceneObject(77, nullptr, nullptr);
        EXPECT_EQ(c->placement.row[3].x, k.x);
        EXPECT_EQ(c->placement.row[3].z, k.z);
    }
    battle_->setFlag(23, false);
    c->clearFlag(126);
    c->sceneObjectHandle = -1;
    battle_->releaseBattleChara(c->getHandle());
    db::testing::destroyCharaManager();
}

}  // namespace
}  // namespace vireo::battle::test

namespace vireo::battle::test {
namespace {

TEST_F(BattleCharaLifecycleTest, AHeldCharacterIsNotReleased) {
    BattleChara* holder = make(0);
    BattleChara* held = make(1);
    const std::int32_t h = held->getHandle();
    holder->setLastAttacker(h);
    // Reading the reports empties them, so the search below finds just what the release wrote.
    reports();
    // The holder still names this character as its last attacker, so the release reports it and
    // leaves the object in the table.
    battle_->releaseBattleChara(h);
    EXPECT_NE(reports().find("is held 1 times"), std::string::npos);
    EXPECT_EQ(BattleMain::getBattleObject(h), held);
    // Setting -1 gives the hold back, and the same release then goes through.
    holder->setLastAttacker(-1);
    battle_->releaseBattleChara(h);
    EXPECT_EQ(BattleMain::getBattleObject(h), nullptr);
    // Holds between characters do not keep the battle from ending.
    BattleChara* other = make(1);
    // The two hold each other, so neither could be released first by the normal rule. Ending the
    // battle has to free both, which the full pool of the new battle confirms.
    holder->setLockTargetHandle(other->getHandle());
    other->setReactionSource(holder->getHandle());
    destroyBattleMain();
    battle_ = createBattleMain();
    EXPECT_EQ(battleCharaPoolFree(), kBattleObjectCount);
}

// The battle's objects close with the player first: the enemies that aimed at it, struck it
// and reacted to it let go before, so it is released at once and nothing is reported.
TEST_F(BattleCharaLifecycleTest, ThePlayerIsReleasedFirstAtTheCloseThoughEnemiesNameIt) {
    BattleChara* player = make(0);
    const std::int32_t p = player->getHandle();
    // The close finds the player through this handle.
    battle_->playerHandle = p;
    for (int i = 0; i < 2; ++i) {
        BattleChara* enemy = make(1);
        // Three holds from each of two enemies make the 6 checked below.
        enemy->setLockTargetHandle(p);
        enemy->setLastAttacker(p);
        enemy->setReactionSource(p);
    }
    ASSERT_EQ(player->heldByCount, 6);
    reports();
    battle_->closeBattleObjects(true);
    EXPECT_EQ(BattleMain::getBattleObject(p), nullptr);
    EXPECT_EQ(reports().find("is held"), std::string::npos);
    // The two enemies are still in the list: this close released the player, and releaseAllCharas
    // clears the rest.
    EXPECT_EQ(battle_->charas.count, 2);
    battle_->releaseAllCharas(false);
    EXPECT_EQ(battle_->charas.count, 0);
}

}  // namespace
}  // namespace vireo::battle::test
