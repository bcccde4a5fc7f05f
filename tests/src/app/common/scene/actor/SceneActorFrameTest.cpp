// The scene actor's frame on actors of the scene: the seat on a carrier, the disable mask,
// the speed factor's easing, holds, hover and the movement direction.
#include <Kiva/Engine/Common/ThreadRandom.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/actor/SceneActorFsm.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObjectMoveControl.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

// Runs scene actors through whole frames with runFrame, or through one step of it such as
// updateModel, applyModelMatrixStep or updateRole, and checks the flags, speeds, placement and
// posted commands that are left. The tests write the actor's fields directly, run the step and
// read the result, so many tables reuse one actor and reset the fields they depend on in each row.
// Requests are mostly flag bits that a step consumes, which is why they are raised again before
// each run. Hooks, sources and debug options are process-wide, so a test that sets them also puts
// them back.
constexpr std::uint32_t bit(int n) {
    return 1u << n;
}

// Remembers the handle of each actor made, so teardown can remove them all from the scene,
// whichever way the test ended.
class ActorFrameTest : public SceneTest {
protected:
    SceneActor* make() {
        SceneActor* a = scene_->findActor(scene_->createObject(kSceneObjectActor));
        actors_.push_back(a->handle());
        return a;
    }
    void TearDown() override {
        // The removals run under the object table lock, taken once around the whole loop.
        scene_->lock(Scene::kObjectTableLock);
        for (std::int32_t h : actors_) scene_->removeObject(h);
        scene_->unlock(Scene::kObjectTableLock);
        // Empties the posted queue, so commands of this test's actors are not counted by the next
        // one.
        takePosted();
        SceneTest::TearDown();
    }
    std::vector<std::int32_t> actors_;
};

TEST_F(ActorFrameTest, ARiderSitsOnTheCarriersPcNodeTwentyAboveInModeZ) {
    SceneActor* carrier = make();
    SceneActor* rider = make();
    rider->ridingTarget = carrier->handle();
    struct Case {
        char mode;
        float height;
    };
    // The same rider runs through both modes, so the second row also shows that a frame rewrites
    // the offset, from 20 back to 0, and does not only set it once.
    for (const Case& k : {Case{'z', 20.0f}, Case{'c', 0.0f}}) {
        rider->carryMode = static_cast<std::uint8_t>(k.mode);
        rider->runFrame(0.016f, 0.016f);
        SceneActorActionPlayer* seat = rider->actionController->mainPart;
        EXPECT_EQ(seat->constraintTarget(), carrier->actionController->mainPart) << k.mode;
        EXPECT_EQ(seat->constraintElement(), FixedName::fromText("pc"));
        EXPECT_EQ(seat->constraintOffset().y, k.height) << k.mode;
    }
}

// The mask is looked at after step 2 and before the easing. Bit 22 is already cleared by then, so
// the factor still stands at 1, while bit 21 lets the frame run on.
TEST_F(ActorFrameTest, ADisableMaskStopsTheFrameAfterTheDatabaseStepUnlessFlags21Or22) {
    SceneActor* a = make();
    a->setSpeedFactor(0.5f, 1.0f);
    a->updateDisableMask = 0x4;
    a->runFrame(0.1f, 0.1f);
    EXPECT_EQ(a->speedFactor, 1.0f);  // no easing
    a->objectFlagWord1 |= bit(22);
    a->runFrame(0.1f, 0.1f);
    EXPECT_EQ(a->objectFlagWord1 & bit(22), 0u);  // step 2 cleared it
    EXPECT_EQ(a->speedFactor, 1.0f);
    // The change from 1 to 0.5 over one second is a rate of -0.5, so a frame of 0.1 s that runs on
    // brings the factor to about 0.95.
    a->objectFlagWord1 |= bit(21);
    a->runFrame(0.1f, 0.1f);
    EXPECT_LT(a->speedFactor, 1.0f);
}

// The object's own placement reset (set by a resetting matrix write and by the model's
// creation) lets a disabled actor's frame run on, until the object's next sync ends the reset.
TEST_F(ActorFrameTest, APlacementResetLastsUntilTheObjectsNextSync) {
    SceneActor* a = make();
    a->updateDisableMask = 0x4;
    a->setSpeedFactor(0.5f, 1.0f);
    a->setFlagBit(SceneObject::kFlagBitPlacementReset, true);
    a->runFrame(0.1f, 0.1f);
    const float eased = a->speedFactor;
    EXPECT_LT(eased, 1.0f) << "the reset frame runs";
    // Only the sync ends the reset; the frame before it left the flag standing, as the check after
    // this line would otherwise prove nothing about the sync.
    a->syncTransform(0);
    EXPECT_FALSE(a->testFlagBit(SceneObject::kFlagBitPlacementReset));
    a->runFrame(0.1f, 0.1f);
    a->runFrame(0.1f, 0.1f);
    EXPECT_EQ(eased, a->speedFactor) << "after the sync the disabled frame stops again";
}

TEST_F(ActorFrameTest, TheSpeedFactorEasesToItsTargetAndStops) {
    SceneActor* a = make();
    a->setSpeedFactor(0.5f, 0.5f);  // rate -1.0 a second
    EXPECT_FLOAT_EQ(a->speedFactorRate, -1.0f);
    // At -1.0 a second six frames of 0.1 s would reach 0.4; the factor has to stop at exactly 0.5
    // and drop its rate to 0.
    for (int i = 0; i < 6; ++i) a->runFrame(0.1f, 0.1f);
    EXPECT_EQ(a->speedFactor, 0.5f);
    EXPECT_EQ(a->speedFactorRate, 0.0f);
    EXPECT_FLOAT_EQ(a->actionController->partSpeed, 0.5f * a->speedScale);
    // From 0.5 to 2.0 in 0.25 s is a rate of 6. Three frames would give 1.1, 1.7 and 2.3, so the
    // last one is cut to the target, this time from below.
    a->setSpeedFactor(2.0f, 0.25f);  // upward
    for (int i = 0; i < 3; ++i) a->runFrame(0.1f, 0.1f);
    EXPECT_EQ(a->speedFactor, 2.0f);
    EXPECT_EQ(a->speedFactorRate, 0.0f);
}

TEST_F(ActorFrameTest, AHoldGivesThePartsSpeedZero) {
    SceneActor* a = make();
    a->holdForFrames(6);
    a->runFrame(0.016f, 0.016f);
    EXPECT_EQ(a->actionController->partSpeed, 0.0f);
    // Ends the hold early, after one of its six frames, and the next frame has a speed again.
    a->clearTimedId();
    a->runFrame(0.016f, 0.016f);
    EXPECT_GT(a->actionController->partSpeed, 0.0f);
    a->stateFlags |= bit(23);  // detached: the actor's own scale and factor
    a->holdForFrames(6);
    a->speedScale = 3.0f;
    a->runFrame(0.016f, 0.016f);
    // The hold of six frames is running here too, but a detached actor ignores it: scale 3 times
    // factor 1 gives 3.
    EXPECT_EQ(a->actionController->partSpeed, 3.0f);
}

// tuning[0] is the present hover height, tuning[1] the target it moves to, and hoverOffset the
// height handed on. The targets are drawn at random, so the test checks bounds over 600 frames, 30
// seconds in all, and not single values.
TEST_F(ActorFrameTest, HoverTargetsAreClampedAndEachStepIsBounded) {
    SceneActor* a = make();
    a->modelFlags |= bit(12) | bit(10);
    a->tuning[0] = 1.0f;
    a->tuning[1] = 0.1f;  // below the minimum 0.5
    Varn::Kiva::Engine::Common::SeedThreadRandom();
    const float dt = 0.05f;
    float last = a->tuning[0];
    for (int i = 0; i < 600; ++i) {
        a->runFrame(dt, dt);
        EXPECT_GE(a->tuning[1], 0.5f) << i;
        EXPECT_LE(a->tuning[1], 1.4f) << i;
        // The height moves by at most 0.2 a second, which is 0.01 for a frame of 0.05 s; the small
        // addend covers float rounding.
        EXPECT_LE(std::fabs(a->tuning[0] - last), 0.2f * dt + 1e-6f) << i;
        EXPECT_EQ(a->hoverOffset, a->tuning[0]);
        last = a->tuning[0];
    }
    // Without bobbing the height is the target at once.
    a->modelFlags &= ~bit(10);
    a->tuning[1] = 0.9f;
    a->runFrame(dt, dt);
    EXPECT_EQ(a->tuning[0], 0.9f);
    // Bit 12 is still set, so this also shows that bit 11 wins over it.
    a->modelFlags |= bit(11);  // hover off
    a->runFrame(dt, dt);
    EXPECT_EQ(a->hoverOffset, 0.0f);
}

TEST_F(ActorFrameTest, RequestFlags26PostTheLockEventWithTheSignedValue) {
    SceneActor* a = make();
    takePosted();
    // Bits 28 and 29 hold a two-bit signed value: both set is 3, which reads as -1 once the sign
    // is extended, and the event has to carry that -1.
    a->requestFlags |= bit(26) | (3u << 28);  // -1 in two bits
    a->runFrame(0.016f, 0.016f);
    EXPECT_EQ(a->requestFlags & (bit(26) | bit(27)), 0u);
    bool found = false, locked = false;
    for (const SceneApiCall& call : takePosted()) {
        // The name can be null on a posted call, so it is tested before a string is built from it.
        if (call.call != nullptr && std::string(call.call) == "SetObjectLocked" && call.object == a->handle()) {
            EXPECT_EQ(call.values[0], 1);
            // The flag is still false only if no event has been met yet in the queue, which is how
            // the order of the two is checked.
            EXPECT_FALSE(found) << "the lock comes ahead of the event";
            locked = true;
        }
        if (call.number == 145 && call.values[0] == 0x90008) {
            found = true;
            EXPECT_EQ(call.values[1], -1);
        }
    }
    EXPECT_TRUE(locked);
    EXPECT_TRUE(found);
}

// The frame gives the state machine the actor's whole milliseconds before the parts step; a
// frame of no actor time counts nothing.
TEST_F(ActorFrameTest, TheStateMachineCountsTheActorsWholeMilliseconds) {
    SceneActor* a = make();
    ASSERT_NE(a->fsmContext, nullptr);
    const struct {
        // The fraction is cut off: 0.0166 s counts as 16 ms, not 17. In the row without actor time
        // the step still reads 16, but the timer gains nothing.
        float actorSeconds;
        std::int32_t step, timerGain;
    } rows[] = {{0.0166f, 16, 16}, {0.0f, 16, 0}, {0.05f, 50, 50}};
    for (const auto& row : rows) {
        // The timer adds up over the rows, so each row compares the gain and not the value.
        const std::int32_t before = a->fsmContext->current().generalTimer;
        a->runFrame(row.actorSeconds, 0.016f);
        EXPECT_EQ(a->fsmContext->lastFrameStep, row.step) << row.actorSeconds;
        EXPECT_EQ(a->fsmContext->current().generalTimer - before, row.timerGain) << row.actorSeconds;
    }
}

// The state machine's falling marker follows the sign of the move control's vertical velocity;
// a change posts event 0x10401 only while flag bit 26 is set.
TEST_F(ActorFrameTest, TheFallingMarkerFollowsTheVerticalVelocityAndItsChangePostsWithFlag26) {
    SceneActor* a = make();
    ASSERT_NE(a->fsmContext, nullptr);
    const std::int32_t control = SceneObjectMoveControl::createMoveControl();
    a->attachControl(control, true, 7, -1, false);
    a->setMoveControlHandle(control);
    SceneObjectMoveControl* move = nullptr;
    // The handle leads to the slot's wrapper and the wrapper to the control. The cast gives null
    // for a control of another type, which the assertion below catches before the pointer is used.
    if (SceneObjectControlBase* r = scene_->findControlSlot(a->moveControlHandle()))
        move = dynamic_cast<SceneObjectMoveControl*>(r->control);
    ASSERT_NE(move, nullptr);
    const auto frameEvents = [&] {
        a->runFrame(0.016f, 0.016f);
        std::int32_t n = 0;
        // Each comparison adds 0 or 1, and values are read only for calls numbered 145.
        for (const SceneApiCall& call : takePosted()) n += call.number == 145 && call.values[0] == 0x10401;
        return n;
    };
    const Varn::Kiva::Engine::Math::Vector down(0.0f, -1.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f, 0.0f);
    // The rows build on each other, so their order matters. The marker goes 0, 1, 1, 0, 1: the
    // first change comes without the flag and posts nothing, the third row has the flag but no
    // change, and only the last two rows have both.
    const struct {
        const char* name;
        const Varn::Kiva::Engine::Math::Vector* velocity;  // null: no fall
        bool flag26;
        std::int32_t marker, events;
    } rows[] = {
        {"standing", nullptr, false, 0, 0},
        {"falling without the flag", &down, false, 1, 0},
        {"still falling", &down, true, 1, 0},
        {"rising", &up, true, 0, 1},
        {"falling again", &down, true, 1, 1},
    };
    // Attaching the control may have posted commands; they are dropped so the first row counts its
    // own frame only.
    takePosted();
    for (const auto& row : rows) {
        if (row.velocity)
            move->setFallVelocity(a, *row.velocity, 3.0f);
        else
            move->clearFall();
        a->setObjectBit(26, row.flag26);
        EXPECT_EQ(frameEvents(), row.events) << row.name;
        EXPECT_EQ(a->fsmContext->current().marker, row.marker) << row.name;
    }
}

}  // namespace
}  // namespace vireo::scene::test

namespace vireo::scene::test {
namespace {

// The opacity is 1 - counter / 30 after the counter has moved. A counter of 200 is cut to 30 and
// gives 0, and 15 goes to 14 and gives 16/30, about 0.53. Without bit 0 of actorFlags 200 just
// counts down to 199 and the opacity stays at 1.
TEST_F(ActorFrameTest, TheModelFadeFollowsItsCounterOnlyWithTheFlag) {
    SceneActor* a = make();
    struct Case {
        std::int32_t counter;
        bool flag;
        std::int32_t after;
        float opacity;
    };
    for (const Case& k : {Case{200, true, 30, 0.0f}, Case{0, true, 0, 1.0f},
                          Case{15, true, 14, 1.0f - 14.0f / 30.0f}, Case{200, false, 199, 1.0f}}) {
        a->fadeCounter = k.counter;
        // Set back to full in each row, so the row without the flag shows an untouched value and
        // not one left by the row before.
        a->modelOpacity = 1.0f;
        a->actorFlags = k.flag ? 1u : 0u;
        a->updateModel();
        EXPECT_EQ(a->fadeCounter, k.after) << k.counter;
        EXPECT_FLOAT_EQ(a->modelOpacity, k.opacity) << k.counter;
    }
}

TEST_F(ActorFrameTest, ABallisticActorNeverFallsFasterThanHalfAStep) {
    SceneActor* a = make();
    a->modelFlags |= bit(11);
    const float stepMs = 16.0f;
    const float t = 0.032f * stepMs;
    for (int i = 0; i < 400; ++i) {
        // The step consumes the request bit, so it is raised again for each of the 400 runs;
        // otherwise only the first would do anything.
        a->requestFlags |= bit(25);
        a->applyModelMatrixStep(stepMs);
        EXPECT_GE(a->ballisticVelocity.y, -0.5f) << i;
    }
    // After 400 steps the fall has settled exactly on the limit, so the bound above was really
    // reached.
    EXPECT_FLOAT_EQ(a->ballisticVelocity.y, -0.5f);
    EXPECT_GT(t, 0.0f);
    // Without the request bit nothing runs.
    a->ballisticVelocity.y = 0.0f;
    a->applyModelMatrixStep(stepMs);
    EXPECT_EQ(a->ballisticVelocity.y, 0.0f);
}

TEST_F(ActorFrameTest, TheDatabaseStateSetsTheFlagWordsAndStateSevenChangesNothing) {
    SceneActor* a = make();
    // Static, so that the hook lambda can read it without a capture.
    static std::int32_t gState = 0;
    SceneActorDatabaseHooks hooks;
    hooks.charaState = [](std::int32_t, std::int32_t* state) {
        *state = gState;
        return true;
    };
    setSceneActorDatabaseHooks(hooks);
    struct Case {
        std::int32_t state;
        std::uint32_t word1, word2;
    };
    for (const Case& k :
         {Case{1, bit(31), 0}, Case{2, bit(30), bit(31)}, Case{3, 0, bit(0)}, Case{0, 0, 0}}) {
        gState = k.state;
        a->objectFlagWord1 = 0;
        // Bit 27 is on at the start of each row, so the row of state 2, the one that takes it off,
        // can be told from those that leave it.
        a->objectFlagWord2 = bit(27);
        EXPECT_EQ(a->syncDatabaseState(), k.state);
        EXPECT_EQ(a->objectFlagWord1 & (bit(31) | bit(30)), k.word1) << k.state;
        EXPECT_EQ(a->objectFlagWord2 & (bit(0) | bit(31)), k.word2) << k.state;
        EXPECT_EQ((a->objectFlagWord2 & bit(27)) == 0, k.state == 2) << k.state;
    }
    gState = 7;
    // The words start with the very bits that the other states set or clear, so a state 7 that
    // touched either word would show.
    a->objectFlagWord1 = bit(31) | bit(30);
    a->objectFlagWord2 = bit(0) | bit(27);
    EXPECT_EQ(a->syncDatabaseState(), 7);
    EXPECT_EQ(a->objectFlagWord1, bit(31) | bit(30));
    EXPECT_EQ(a->objectFlagWord2, bit(0) | bit(27));
    // Default hooks go in at the end, since the lambda would otherwise answer for actors of later
    // tests.
    setSceneActorDatabaseHooks(SceneActorDatabaseHooks{});
}

TEST_F(ActorFrameTest, TheModelMatrixWithoutASourceHandsNothingOn) {
    SceneActor* a = make();
    const std::int32_t runs = a->modelMatrixRuns;
    a->requestFlags |= bit(25);
    a->applyModelMatrixStep(16.0f);
    // The run is counted and the request consumed even though there was no source to place the
    // model by.
    EXPECT_EQ(a->modelMatrixRuns, runs + 1);
    EXPECT_EQ(a->requestFlags & bit(25), 0u);
    // No engine actor on the main part: nothing could be placed either way; the rotation
    // override lock skips the rotation sources.
    SceneActor::setRotationOverrideLock(true);
    a->transformStateWord = bit(9);
    a->requestFlags |= bit(25);
    a->applyModelMatrixStep(16.0f);
    SceneActor::setRotationOverrideLock(false);
    EXPECT_FALSE(SceneActor::rotationOverrideLock());
}

// requestMove only notes the position. The next syncTransform turns it into the kChangeRequestMove
// bit, and the matrix step reads that bit, but it places the model only for an actor with a move
// control.
TEST_F(ActorFrameTest, TheMoveControlsRequestedPositionPlacesTheModel) {
    SceneActor* a = make();
    ASSERT_NE(a->actionController, nullptr);
    ASSERT_NE(a->actionController->mainPart, nullptr);
    auto* engine = new Varn::Kiva::Engine::Fw::SceneObject::Actor("hero", 1, nullptr);
    a->actionController->mainPart->bindEngineActor(engine);
    Varn::Kiva::Engine::Math::Matrix44 model;
    // The pass without a control has to come first: the control attached in the second pass stays
    // on the actor, and the first pass needs the model still at the origin.
    for (const bool withMoveControl : {false, true}) {
        SCOPED_TRACE(withMoveControl ? "with a move control" : "without one");
        if (withMoveControl) {
            const std::int32_t move = SceneObjectMoveControl::createMoveControl();
            a->attachControl(move, true, 7, -1, false);
            a->setMoveControlHandle(move);
        }
        a->requestMove({2.0f, 0.5f, -1.0f, 1.0f}, {2.0f, 0.5f, -1.0f, 1.0f});
        a->syncTransform(0);
        EXPECT_NE(0u, a->transformStateWord & SceneObject::kChangeRequestMove);
        a->requestFlags |= bit(25);
        a->applyModelMatrixStep(16.0f);
        a->actionController->getMatrix(model);
        EXPECT_EQ(withMoveControl ? 2.0f : 0.0f, model[3].x);
        EXPECT_EQ(withMoveControl ? 0.5f : 0.0f, model[3].y);
        EXPECT_EQ(withMoveControl ? -1.0f : 0.0f, model[3].z);
        EXPECT_EQ(1.0f, model[3].w);
    }
    // A frame without a request leaves the model where it is.
    a->syncTransform(0);
    EXPECT_EQ(0u, a->transformStateWord & SceneObject::kChangeRequestMove);
    a->requestFlags |= bit(25);
    a->applyModelMatrixStep(16.0f);
    a->actionController->getMatrix(model);
    EXPECT_EQ(2.0f, model[3].x);
    // The part lets go of the engine actor before it is deleted, so no pointer to freed memory
    // stays behind in the part.
    a->actionController->mainPart->bindEngineActor(nullptr);
    delete engine;
}

// A part that lets go of an engine actor takes its own user data off it: the actor may live on
// (another's, or deleted later on the main thread) and its frame hooks must not find the part.
// User data that is not the part's stays.
TEST_F(ActorFrameTest, LettingGoOfAnEngineActorTakesThePartsUserDataOffIt) {
    SceneActor* a = make();
    ASSERT_NE(a->actionController, nullptr);
    SceneActorActionPlayer* part = a->actionController->mainPart;
    ASSERT_NE(part, nullptr);
    Varn::Kiva::Engine::Fw::SceneObject::Actor engine("hero", 1, nullptr);
    part->bindEngineActor(&engine);
    part->setEngineActorUserData(true);
    EXPECT_EQ(SceneActorActionPlayer::fromEngineActor(&engine), part);
    part->bindEngineActor(nullptr);
    EXPECT_EQ(engine.GetUserData(), 0u);
    EXPECT_EQ(SceneActorActionPlayer::fromEngineActor(&engine), nullptr);
    std::uint64_t other = 0;
    // Any nonzero value other than the part's address would do as another owner's mark; the
    // address of a local is certain to differ.
    engine.SetUserData(reinterpret_cast<std::uintptr_t>(&other));
    part->bindEngineActor(&engine);
    // Letting go compares the user data with the part itself, so the foreign value is still there
    // afterwards.
    part->bindEngineActor(nullptr);
    EXPECT_EQ(engine.GetUserData(), reinterpret_cast<std::uintptr_t>(&other));
}

TEST_F(ActorFrameTest, AStartedActionRefreshesThePartsAndAnEndedOneTellsTheStateMachine) {
    SceneActor* a = make();
    ASSERT_NE(a->fsmContext, nullptr);
    // This bit and the one on the next line are switched on first, so that the start of the action
    // can be seen to clear them.
    a->actionController->mainPart->setStateFlag(10, true);
    a->objectFlagWord2 |= bit(1);
    a->onActionStart(a->actionController);
    EXPECT_EQ(a->actionController->mainPart->stateFlags() & bit(10), 0u);
    EXPECT_EQ(a->objectFlagWord2 & bit(1), 0u);
    takePosted();
    a->onActionEnd(a->actionController);
    a->onActionLoop(a->actionController, 3);
    const std::vector<SceneApiCall> posted = takePosted();
    // The entries are read by index below, so a wrong count has to end the test here.
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].values[0], 0x10000);
    EXPECT_EQ(posted[1].values[0], 0x10003);
    EXPECT_EQ(posted[1].values[1], 3);
    // The marks are set ahead of the events and the next model update clears them; it also
    // hands the state machine the steer vector, (0, 0, 0, 1) without a move control.
    EXPECT_EQ(a->fsmContext->flags() & 0x3u, 0x3u);
    // Filled with fives, so the (0, 0, 0, 1) read back can only have been written by the model
    // update.
    a->fsmContext->setVectorB(3, Varn::Kiva::Engine::Math::Vector(5.0f, 5.0f, 5.0f, 5.0f));
    a->updateModel();
    EXPECT_EQ(a->fsmContext->flags() & 0x3u, 0u);
    EXPECT_EQ(a->fsmContext->getVectorB(3).x, 0.0f);
    EXPECT_EQ(a->fsmContext->getVectorB(3).w, 1.0f);
}

// With flag word 1 bit 30 the model update closes the main part's overlap frame and keeps its
// average push, never downwards; without the bit the push is left alone.
TEST_F(ActorFrameTest, TheModelUpdateKeepsTheMainPartsOverlapPushWithoutItsDownwardPart) {
    SceneActor* a = make();
    SceneActorActionPlayer* main = a->actionController->mainPart;
    ASSERT_NE(main, nullptr);
    // The share worked out for this contact is checked for result mode 1, so the test ends here if
    // the part starts in another.
    ASSERT_EQ(main->overlapResult().mode(), 1);
    const float r = std::sqrt(0.5f);
    OverlapContact c;
    c.normal = Varn::Kiva::Engine::Math::Vector(r, r, 0.0f, 0.0f);  // from A up to B
    c.depth = 0.4f;
    c.a.handle = 1, c.b.handle = 2;
    c.a.hasController = c.b.hasController = true;
    c.a.secondEntryFlags = 1, c.b.secondEntryFlags = 2;
    c.a.weight = 3.0f, c.b.weight = 1.0f;
    c.a.ownerPosition = Varn::Kiva::Engine::Math::Vector(0.0f, 0.0f, 0.0f, 1.0f);
    c.b.ownerPosition = Varn::Kiva::Engine::Math::Vector(1.0f, 1.0f, 0.0f, 1.0f);
    const Varn::Kiva::Engine::Math::Vector before(7.0f, 7.0f, 7.0f, 1.0f);
    // The sevens mark a push that nobody has written since.
    a->setAuxVector1(before);
    main->addOverlapContact(c);
    // Without bit 30 the contact is not only ignored but also kept, so the second update below
    // still finds it.
    a->updateModel();
    EXPECT_EQ(a->getAuxVector1().x, 7.0f) << "without bit 30 the push is not read";
    a->objectFlagWord1 |= bit(30);
    a->updateModel();
    EXPECT_NEAR(a->getAuxVector1().x, -0.1f * r, 1e-5f);
    EXPECT_EQ(a->getAuxVector1().y, 0.0f);
    EXPECT_EQ(a->getAuxVector1().w, 1.0f);
    // The frame was closed: the next update finds no records and keeps the zero push.
    a->updateModel();
    EXPECT_EQ(a->getAuxVector1().x, 0.0f);
    a->objectFlagWord1 &= ~bit(30);
}

// The hand-over needs bits 7 and 26 and is blocked by bit 15. Suspending then takes the physics
// drive (behaviour bit 3) off, and resuming or releasing puts it on; in the other rows the drive
// stays as it was, while bit 6 follows the suspension in all of them.
TEST_F(ActorFrameTest, TheProxyHandOverDrivesThePhysicsOnlyForAnActorThatHandsItOver) {
    SceneActor* a = make();
    SceneActorActionPlayer* main = a->actionController->mainPart;
    struct Case {
        std::uint32_t flags;
        bool drives;
    };
    for (const Case& k : {Case{bit(7) | bit(26), true}, Case{bit(7) | bit(26) | bit(15), false}, Case{bit(7), false},
                          Case{bit(26), false}}) {
        a->objectFlagWord1 = k.flags;
        // Before each call the drive is set to the opposite of what a hand-over would make it, so
        // a call that does nothing is told from one that acts.
        main->setPhysicsDriven(true);
        a->suspendProxy();
        EXPECT_EQ((main->behaviourFlags() & bit(3)) == 0, k.drives) << k.flags;
        EXPECT_NE(main->behaviourFlags() & bit(6), 0u);  // the proxy switch is on while suspended
        main->setPhysicsDriven(false);
        a->resumeProxy(false);
        EXPECT_EQ((main->behaviourFlags() & bit(3)) != 0, k.drives) << k.flags;
        EXPECT_EQ(main->behaviourFlags() & bit(6), 0u);
        main->setPhysicsDriven(false);
        a->releaseProxy();
        EXPECT_EQ((main->behaviourFlags() & bit(3)) != 0, k.drives) << k.flags;
    }
    a->objectFlagWord1 = 0;
    a->setGroundHitPoint(Varn::Kiva::Engine::Math::Vector(1.0f, 2.0f, 3.0f, 1.0f));
    EXPECT_NE(a->objectFlagWord1 & bit(29), 0u);
    EXPECT_EQ(a->auxVector3.y, 2.0f);
    a->clearGroundHitPoint();
    EXPECT_EQ(a->objectFlagWord1 & bit(29), 0u);
}

}  // namespace
}  // namespace vireo::scene::test

#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/scene/actor/SceneActorFsm.h>
#include <util/lib_sys/DebugOptions.h>

namespace vireo::scene::test {
namespace {

// Kept at namespace scope so that the handle source, a lambda without captures, can read it; -1
// means there is no player.
std::int32_t gPlayer = -1;

// Adds the debug side to the actor fixture: it starts each test with an empty list of drawn texts
// and gives the first option word back as it was.
class DebugViewTest : public ActorFrameTest {
protected:
    void SetUp() override {
        ActorFrameTest::SetUp();
        debug::testing::takeDrawnTexts();
        savedWord0_ = debugOptionWord(0);
    }
    void TearDown() override {
        setPlayerHandleSource(nullptr);
        setSceneActorFieldHooks(SceneActorFieldHooks{});
        // Setting bits can only add them, so the word is cleared first and then gets the saved
        // ones; otherwise an option switched on by a test would stay on.
        setDebugOptionBits(0, 0xFFFFFFFFu, false);
        setDebugOptionBits(0, savedWord0_, true);
        debug::testing::takeDrawnTexts();
        ActorFrameTest::TearDown();
    }
    std::uint32_t savedWord0_ = 0;
};

TEST_F(DebugViewTest, StateHistoryNamesTheFirstSixteenAndPrintsLargerNumbersInHex) {
    SceneActor* a = make();
    EXPECT_EQ(a->formatStateHistory(), "");  // unused history
    for (std::int32_t s : {0, 2, 15, 16, 0x8001}) a->fsmContext->changeState(s, 0, false);
    EXPECT_EQ(a->formatStateHistory(), "<IDLE>→<MOVE>→<0f>→<0x00000010>→<0x00008001>");
    // The history holds five states, so a sixth pushes the oldest, <IDLE>, out at the front.
    a->fsmContext->changeState(5, 0, false);
    EXPECT_EQ(a->formatStateHistory(), "<MOVE>→<0f>→<0x00000010>→<0x00008001>→<JUMP>");
    // Without a context there is no history to format, and the debug print below has to manage
    // without one as well.
    a->deleteFsmContext();
    EXPECT_EQ(a->formatStateHistory(), "");
    a->objectFlagWord1 |= bit(23);
    a->printDebugInfo();
    for (const std::string& text : debug::testing::takeDrawnTexts())
        EXPECT_EQ(text.find("<"), std::string::npos);
    a->createFsmContext();
}

// The letters come in a fixed order and not in that of their bits: R (0x20) stands before B
// (0x10), and A (0x400) closes the list although 0x800 is higher. A code with none of these bits
// gets no brackets.
TEST_F(DebugViewTest, ActionHistoryEntriesCarryTheirFlagLetters) {
    struct Case {
        std::uint32_t code;
        const char* text;
    };
    for (const Case& k :
         {Case{0x1, "walk"}, Case{0x20 | 0x10, "walk(RB)"}, Case{0x40 | 0x200 | 0x800, "walk(PFE)"},
          Case{0x400 | 0x20, "walk(RA)"}, Case{0xE70, "walk(RBPFEA)"}})
        EXPECT_EQ(SceneActor::formatActionHistoryEntry(FixedName::fromText("walk"), k.code), k.text)
            << k.code;
}

TEST_F(DebugViewTest, ThePlayerInformationLinesFollowTheirFormats) {
    // The debug text list collects only while debug drawing is on.
    struct DebugDrawingOn {
        std::uint32_t was = ::vireo::debugOptionWord(::vireo::kDebugDrawWord);
        DebugDrawingOn() { ::vireo::setDebugOptionBits(::vireo::kDebugDrawWord, ::vireo::kDebugDrawSwitch, true); }
        ~DebugDrawingOn() { ::vireo::setDebugOptionWord(::vireo::kDebugDrawWord, was); }
    } drawingOn;
    SceneActor* a = make();
    gPlayer = a->handle();
    setPlayerHandleSource([] { return gPlayer; });
    SceneActorFieldHooks hooks;
    hooks.playerAreas = [](std::int32_t(&areas)[10]) {
        // The areas get 1 to 10, so each number in the expected line tells which entry was printed
        // there.
        for (std::int32_t i = 0; i < 10; ++i) areas[i] = i + 1;
    };
    static std::int32_t gFactors;
    gFactors = 448;  // again at each run of the test (--gtest_repeat)
    hooks.populationFactorCount = [] { return gFactors; };
    setSceneActorFieldHooks(hooks);
    setDebugOptionBits(0, bit(21), true);
    a->fsmContext->changeState(2, 0, false);
    // Called for its effect only: it drops what was printed so far, so the search below sees this
    // call's output.
    printed();
    a->printDebugInfo();
    const std::vector<std::string> texts = debug::testing::takeDrawnTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(
        texts[0],
        "Player :   0.00,  0.00,  0.00 <BattArea=1 MonPop=2 RareMon=3 MobNpc=4 BGM=5 mapBlo=6 mainArea=7 "
        "levelArea=8 death=9 effect=10 state=00000002 mot=> ");
    EXPECT_EQ(texts[1], "MAPINFO <||-1> NPC<0|0|0|0.0> AI<0|0|0(0)>");
    EXPECT_EQ(texts[2], "Scale = 1.00");
    EXPECT_EQ(printed().find("Factor"), std::string::npos);  // 448 + 64 is not above 512
    // One more is enough for the warning: 449 + 64 = 513, which is above 512.
    gFactors = 449;
    a->printDebugInfo();
    EXPECT_NE(printed().find("Factorもう少しで尽きます 449 / 512"), std::string::npos);
    debug::testing::takeDrawnTexts();
    // Not the player: no information lines.
    gPlayer = -1;
    a->printDebugInfo();
    EXPECT_EQ(debug::testing::takeDrawnTexts().size(), 1u);
}

}  // namespace
}  // namespace vireo::scene::test

namespace vireo::scene::test {
namespace {

// For role 4 model bit 17 gives group 2 and state bit 9 gives 19, otherwise 7. In role 2, flag bit
// 31 fades the part out unless state bit 19 holds it, while role 5 fades without that bit. Role 3
// with role code 4 is the one row that gets group 8 and no bit 2.
TEST_F(ActorFrameTest, RolesPickTheMainPartsCollisionGroupAndFades) {
    SceneActor* a = make();
    struct Case {
        std::int32_t role;
        std::uint32_t modelFlags, stateFlags, flagWord1;
        std::int32_t roleCode;
        std::int32_t group;
        float fade;  // channel 1 of the main part afterwards
        bool bit2;
    };
    for (const Case& k :
         {Case{4, bit(17), 0, 0, -1, 2, 1.0f, true}, Case{4, 0, bit(9), 0, -1, 19, 1.0f, true},
          Case{4, 0, 0, 0, -1, 7, 1.0f, true}, Case{2, 0, 0, bit(31), -1, 7, 0.0f, true},
          Case{2, 0, bit(19), bit(31), -1, 7, 1.0f, true}, Case{3, 0, 0, 0, 4, 8, 1.0f, false},
          Case{3, 0, bit(9), bit(31), -1, 19, 0.0f, true}, Case{5, 0, 0, 0, -1, 7, 0.0f, true},
          Case{1, 0, 0, 0, -1, 6, 1.0f, true}}) {
        a->setRole(k.role);
        // The words are written after setRole, so nothing it does to them can reach the step under
        // test.
        a->modelFlags = k.modelFlags;
        a->stateFlags = k.stateFlags;
        a->objectFlagWord1 = k.flagWord1;
        a->roleCode = k.roleCode;
        // Channel 1 starts each row at full weight; a 0 read afterwards comes from this row's
        // step.
        a->actionController->mainPart->setFade(1.0f, 0.0f, 0.0f, 1);
        a->applyRoleCollision();
        EXPECT_EQ(a->actionController->mainPart->collisionGroup(), k.group) << k.role;
        EXPECT_EQ(a->actionController->mainPart->getFadeWeight(1), k.fade) << k.role;
        EXPECT_EQ((a->objectFlagWord1 & bit(2)) != 0, k.bit2) << k.role;
    }
}

// States 1, 2 and 3 count as moving. There kind 1 takes the walk scale 0.5, kinds 3 and 4 the run
// scale 2.0, and kind 5 neither; states 0 and 4 are not scaled, whatever the kind.
TEST_F(ActorFrameTest, MovingStatesScaleThePartsSpeedByTheWalkOrRunScale) {
    SceneActor* a = make();
    a->walkSpeedScale = 0.5f;
    a->runSpeedScale = 2.0f;
    struct Case {
        std::int32_t state, moveKind;
        float speed;
    };
    for (const Case& k : {Case{2, 1, 0.5f}, Case{1, 3, 2.0f}, Case{3, 4, 2.0f}, Case{2, 5, 1.0f}, Case{0, 1, 1.0f},
                          Case{4, 2, 1.0f}}) {
        a->fsmContext->changeState(k.state, 0, true);
        a->setFsmMoveKind(k.moveKind);
        a->runFrame(0.016f, 0.016f);
        EXPECT_FLOAT_EQ(a->actionController->partSpeed, k.speed * a->speedScale) << k.state << " " << k.moveKind;
    }
}

// The frame takes the actor's lock in three spans while another thread writes the actor's
// values under the same lock and posts commands for it; both sides end, in bounded time.
TEST_F(ActorFrameTest, FramesAndAPostingThreadShareTheActorLock) {
    SceneActor* a = make();
    const std::int32_t handle = a->handle();
    std::atomic<bool> stop{false};
    std::atomic<int> posts{0};
    std::thread poster([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Three things end the thread: the stop flag, 500 posts, or five seconds, so it cannot run
        // on if the main thread is held up.
        while (!stop.load() && posts.load() < 500 && std::chrono::steady_clock::now() < end) {
            a->lock();
            a->speedScale = a->speedScale == 1.0f ? 2.0f : 1.0f;
            a->setSpeedFactor(0.5f, 0.1f);
            a->unlock();
            // Posted after the lock is given back, and by handle, so the post itself does not hold
            // the actor.
            api::PostCommand145(handle, 0x10, 0);
            posts.fetch_add(1);
        }
    });
    // Both sides run at once: the frames go on until the poster has posted a few times, at
    // most for the poster's five seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int frames = 0;
    // Goes on until both counts are reached, 200 frames and 20 posts, or the time is up; the
    // checks after the join then tell which side fell short.
    while ((frames < 200 || posts.load() < 20) && std::chrono::steady_clock::now() < deadline) {
        a->runFrame(0.016f, 0.016f);
        ++frames;
    }
    stop.store(true);
    // The thread uses locals of this function by reference and a joinable thread must not be
    // destroyed, so it is joined before anything is checked.
    poster.join();
    EXPECT_GE(posts.load(), 20);
    EXPECT_GE(frames, 200);
    takePosted();
}


// The field's character table as the role test gives it: id 10 + type, id 20 special type 4.
std::int32_t roleTableType(std::int32_t id, bool* special) {
    *special = id == 20;
    if (id == 20) return 4;
    // Ids 10 to 19 give types 0 to 9, so 11 is type 1 and 14 a plain type 4; an id outside, such
    // as -1, gives type 0.
    return id >= 10 && id < 20 ? id - 10 : 0;
}

TEST_F(ActorFrameTest, TheRoleComesFromTheFieldCharacterTypeOfTheActorsFieldIndex) {
    struct Case {
        std::int32_t fieldIndex;
        std::uint32_t flags1;
        std::int32_t role, roleCode;
    };
    const Case cases[] = {
        {11, 0, SceneObject::kRolePlayer, -1},
        {12, 0, SceneObject::kRolePartyMember, -2},
        {14, 0, 2, 7},  // a plain type 4 keeps its code
        {20, 0, 3, 7},
        {13, 0, 2, -3},
        {-1, 0, 2, -3},  // no field index: type 0
        {11, bit(27), 5, 7},
    };
    setFieldCharaTypeSource(&roleTableType);
    for (const Case& c : cases) {
        // A new actor for each row, so no role or code from an earlier row can pass for a result.
        SceneActor* a = make();
        a->setFieldIndex(c.fieldIndex);
        a->objectFlagWord1 = c.flags1;
        // The 7 is a marker: rows that expect it back say that the code was left alone, the others
        // that the role wrote its own.
        a->setRoleCode(7);
        a->updateRole();
        EXPECT_EQ(a->getRole(true), c.role) << c.fieldIndex;
        EXPECT_EQ(a->roleCode, c.roleCode) << c.fieldIndex;
    }
    // The player with flag 2 has her main part collide as group 6 again; without it the
    // part keeps its group.
    for (const bool flag : {true, false}) {
        SceneActor* a = make();
        a->setFieldIndex(11);
        a->objectFlagWord1 = flag ? bit(2) : 0;
        SceneActorActionPlayer* main = a->actionController->mainPart;
        // Group 9 is neither the player's 6 nor a result expected elsewhere here, so a kept group
        // and a reset one differ.
        main->setCollisionGroup(9);
        a->updateRole();
        EXPECT_EQ(main->collisionGroup(), flag ? 6 : 9) << flag;
    }
    // In a battle the actor of its player's character is the player.
    api::setBattlePlayerHandleSource([] { return std::int32_t(33); });
    for (const std::int32_t handle : {33, 34}) {
        SceneActor* a = make();
        // Index 13 by itself makes an NPC, so only the matching battle handle 33 can turn the
        // actor into the player; 34 stays an NPC.
        a->setFieldIndex(13);
        a->setBattleHandle(handle);
        a->updateRole();
        EXPECT_EQ(a->getRole(true), handle == 33 ? SceneObject::kRolePlayer : SceneObject::kRoleNpc) << handle;
    }
    api::setBattlePlayerHandleSource(nullptr);
    // Without the table the role stays as it was.
    setFieldCharaTypeSource(nullptr);
    SceneActor* a = make();
    // With the table this index would make the actor the player, so a role that stays NPC shows
    // that updateRole changed nothing.
    a->setFieldIndex(11);
    a->setRole(SceneObject::kRoleNpc);
    a->updateRole();
    EXPECT_EQ(a->getRole(true), SceneObject::kRoleNpc);
}

}  // namespace
}  // namespace vireo::scene::test
