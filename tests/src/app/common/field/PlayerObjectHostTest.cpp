// The heroine's control host over a live scene: the move level, the move and the warp reach
// the bound actor's movement kind and move control through the scene's command lists.
#include <app/common/field/FieldApi.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/field/PlayerObjectController.h>
#include <app/common/scene/actor/ActorMotionComponent.h>
#include <app/common/scene/actor/SceneActorFsm.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObjectMoveControl.h>

#include <array>
#include <cmath>
#include <vector>

#include "../scene/SceneFixture.h"

namespace vireo::field::test {
namespace {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;
using scene::SceneObjectMoveControl;

// Drives the player object host against one live actor and checks what each request leaves behind.
// Set-up binds the actor and gives it a move control; a test then calls the host, usually lets
// run() carry out the scene's command lists, and reads the actor or that control. Motion requests
// are checked earlier, as posted calls or listed commands, without run(). The host is reached
// through a global accessor, so the actor bound in set-up is unbound again in tear-down.
class PlayerObjectHostTest : public scene::test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        scene_->enableApi();
        scene_->updateActors(9900);
        setPlayerObjectHost(nullptr);
        handle_ = scene_->createObject(scene::kSceneObjectActor);
        actor_ = scene_->findActor(handle_);
        ASSERT_NE(nullptr, actor_);
        // The move level test reads the movement kind through this context, so it has to exist
        // before any request runs.
        if (!actor_->fsmContext) actor_->createFsmContext();
        const std::int32_t move = SceneObjectMoveControl::createMoveControl();
        actor_->attachControl(move, true, 7, -1, false);
        // Attaching alone is not enough for these tests: move() finds the control through the
        // handle recorded here.
        actor_->setMoveControlHandle(move);
        host().bindActor(actor_);
    }
    void TearDown() override {
        // Unbound while the scene still stands, so the host does not keep a pointer to an actor of
        // a scene that is gone.
        host().bindActor(nullptr);
        takePosted();
        SceneTest::TearDown();
    }
    static PlayerObjectHost& host() { return playerObjectHost(); }
    // Host requests are checked on the actor only after this. The order is list 4, the main lists,
    // then list 2.
    void run() {
        scene_->runCommandList(4);
        scene_->runMainCommandLists();
        scene_->runCommandList(2);
    }
    // Looks the control up afresh on each call; null when the slot is not found or holds another
    // kind of control.
    SceneObjectMoveControl* move() {
        scene::SceneObjectControlBase* r = scene_->findControlSlot(actor_->moveControlHandle());
        return r ? dynamic_cast<SceneObjectMoveControl*>(r->control) : nullptr;
    }
    Vector position() {
        Matrix44 m;
        actor_->getPendingMatrix(&m);
        // Row 3 holds the translation, the same place setMatrix takes it from in elements 12 to
        // 14.
        return m.row[3];
    }
    std::int32_t handle_ = -1;
    scene::SceneActor* actor_ = nullptr;
};

TEST_F(PlayerObjectHostTest, TheMoveLevelBecomesTheActorsMovementKind) {
    // Each level differs from the one before it, so a kind left over from the previous round
    // cannot pass.
    for (const std::int32_t level : {2, 1, 4, 0}) {
        host().setMoveLevel(level);
        run();
        EXPECT_EQ(level, actor_->fsmContext->current().moveKind) << level;
    }
}

TEST_F(PlayerObjectHostTest, AStickMoveWalksTheMoveControlAndAZeroMoveStopsIt) {
    ASSERT_NE(nullptr, move());
    // A unit direction (0.36 + 0.64 = 1); how hard the stick is pushed travels separately, as the
    // ratio 0.7.
    const float v[4] = {0.6f, 0.0f, -0.8f, 0.0f};
    host().move(v, 0.7f);
    run();
    EXPECT_EQ(SceneObjectMoveControl::Direction, move()->moveMode());
    EXPECT_FLOAT_EQ(0.6f, move()->inputDirection.x);
    EXPECT_FLOAT_EQ(-0.8f, move()->inputDirection.z);
    EXPECT_FLOAT_EQ(0.7f, move()->inputRatio);

    // One update asks for a position along the stick.
    const Vector before = actor_->pendingBlock().requestedPosition;
    // Steps the control directly by 0.1, so the difference in requested position comes from this
    // one update.
    move()->updateWithStep(actor_, 0.1f);
    const Vector after = actor_->pendingBlock().requestedPosition;
    EXPECT_GT(after.x - before.x, 0.0f);
    EXPECT_LT(after.z - before.z, 0.0f);
    // (0.8, 0.6) is perpendicular to the stick (0.6, -0.8): a step of length s gives 0.48s - 0.48s
    // = 0, so any sideways drift shows up here.
    EXPECT_NEAR(0.0f, (after.x - before.x) * 0.8f + (after.z - before.z) * 0.6f, 1e-4f);

    const float zero[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    host().move(zero, 0.0f);
    run();
    EXPECT_EQ(SceneObjectMoveControl::Stop, move()->moveMode());
    EXPECT_EQ(0.0f, move()->inputRatio);
}

TEST_F(PlayerObjectHostTest, TheSpeedScaleRunsHerHighLevelMoveAlongTheMoveAtThatRatio) {
    // A direction inside the unit circle keeps its length, so (0, 0.5) stays 0.5. A longer one is
    // scaled to length 1: (1.2, 1.2) is about 1.697 long, and 1.2 / 1.697 gives 0.7071.
    struct Case {
        float x, z, scale, wantX, wantZ;
    } cases[] = {
        {0.0f, 0.5f, 0.8f, 0.0f, 0.5f},                     // a half stick
        {1.2f, 1.2f, 1.0f, 0.70710677f, 0.70710677f},       // past the stick's circle: held at 1
    };
    for (const Case& k : cases) {
        const float v[4] = {k.x, 0.0f, k.z, 0.0f};
        host().move(v, 1.0f);
        // The move before it carries ratio 1, so the ratio expected below equals the scale itself.
        host().setSpeedScale(k.scale);
        run();
        ASSERT_EQ(7, actor_->hiMoveKind());
        ASSERT_NE(-1, actor_->hiMoveControlHandle());
        // The high-level move hands the move control its direction on its frame.
        for (int i = 0; i < 2; ++i) {
            scene_->runUpdatePhase(6, 0);
            run();
        }
        EXPECT_EQ(SceneObjectMoveControl::Direction, move()->moveMode());
        EXPECT_NEAR(k.wantX, move()->inputDirection.x, 1e-5f);
        EXPECT_NEAR(k.wantZ, move()->inputDirection.z, 1e-5f);
        EXPECT_FLOAT_EQ(k.scale, move()->inputRatio);
    }
    // A zero move carries ratio 0: she stands.
    const float zero[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    host().move(zero, 0.0f);
    // A scale set after a zero move must not set her walking again: the ratio stays 0, not 0.5.
    host().setSpeedScale(0.5f);
    run();
    scene_->runUpdatePhase(6, 0);
    run();
    EXPECT_EQ(0.0f, move()->inputRatio);
}

TEST_F(PlayerObjectHostTest, TheWarpPlacesTheActorAndHerMoveGoesOnFromThere) {
    const float v[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    host().move(v, 1.0f);
    run();
    ASSERT_EQ(SceneObjectMoveControl::Direction, move()->moveMode());
    float m[16] = {};
    // Steps of 5 hit elements 0, 5, 10 and 15, the diagonal, which makes an identity before the
    // translation is written.
    for (int k = 0; k < 16; k += 5) m[k] = 1.0f;
    m[12] = 4.0f, m[13] = 0.5f, m[14] = -2.0f;
    host().setMatrix(m);
    run();
    const Vector at = position();
    EXPECT_EQ(4.0f, at.x);
    EXPECT_EQ(0.5f, at.y);
    EXPECT_EQ(-2.0f, at.z);
    // The next stick move walks on from the warp.
    host().move(v, 1.0f);
    run();
    move()->updateWithStep(actor_, 0.1f);
    const Vector next = actor_->pendingBlock().requestedPosition;
    // The window of 4 to 6 tells a step taken from the warped place from one taken from where she
    // stood before; z must stay at the warp's -2.
    EXPECT_GT(next.x, 4.0f);
    EXPECT_LT(next.x, 6.0f);
    EXPECT_NEAR(-2.0f, next.z, 1e-4f);
}

TEST_F(PlayerObjectHostTest, TheStickIsTakenThroughTheSceneCameraAndBack) {
    // A level camera turned a quarter about the vertical: its z axis along world +x.
    Matrix44 camera;
    camera.setIdentity();
    // Row 1 stays the identity's up axis. With these rows a stick (x, y) comes out as x times row
    // 0 plus y times row 2, so (0, 0.5) gives (0.5, 0) in world x and z.
    camera.row[0] = {0.0f, 0.0f, -1.0f, 0.0f};
    camera.row[2] = {1.0f, 0.0f, 0.0f, 0.0f};
    camera.row[3] = {0.0f, 1.5f, 0.0f, 1.0f};
    Matrix44 identity;
    identity.setIdentity();
    scene_->setCameraMatrices(camera, identity, 1.0f);
    struct Case {
        float x, y, wx, wz;
    } cases[] = {{0.0f, 1.0f, 1.0f, 0.0f}, {0.0f, 0.5f, 0.5f, 0.0f}, {1.0f, 0.0f, 0.0f, -1.0f}};
    for (const Case& k : cases) {
        float out[4];
        host().cameraDirection(k.x, k.y, out);
        EXPECT_NEAR(k.wx, out[0], 1e-5f) << k.x << "," << k.y;
        EXPECT_EQ(0.0f, out[1]);
        EXPECT_NEAR(k.wz, out[2], 1e-5f) << k.x << "," << k.y;
        // The auto-move's way back: a world direction becomes the stick that gives it.
        const float n = std::hypot(out[0], out[2]);
        // stickOf gets a unit direction, so the push strength is lost on the way back: (0, 0.5)
        // returns as (0, 1), hence the division by the length below. No case is a zero stick,
        // which would divide by zero.
        const float unit[4] = {out[0] / n, 0.0f, out[2] / n, 0.0f};
        float sx = 0.0f, sy = 0.0f;
        host().stickOf(unit, &sx, &sy);
        EXPECT_NEAR(k.x / std::hypot(k.x, k.y), sx, 1e-5f);
        EXPECT_NEAR(k.y / std::hypot(k.x, k.y), sy, 1e-5f);
    }
}

TEST_F(PlayerObjectHostTest, MotionRequestsGoToTheMotionComponentAndMotionIdsPlay) {
    // Drops calls posted during set-up, so that the list compared below starts with this test's
    // own.
    takePosted();
    host().requestMotion(66817);
    host().postRequest(589861);
    host().playMotion(42);
    std::vector<std::array<std::int32_t, 3>> seen;
    for (const scene::SceneApiCall& c : takePosted())
        if (c.object == handle_) seen.push_back({c.number, c.values[0], c.values[1]});
    // requestMotion and postRequest both arrive as call 145, playMotion as call 140; the
    // comparison also fixes their order.
    const std::vector<std::array<std::int32_t, 3>> want = {{145, 66817, 0}, {145, 589861, 0}, {140, 42, 0}};
    EXPECT_EQ(want, seen);
}

// The late update's idle motion plays by name on her actor, once (neither looped nor held), and
// her motion state is her motion component's: none without one, else its state word.
TEST_F(PlayerObjectHostTest, NamedMotionsPlayOnTheActorAndTheMotionStateIsHerComponents) {
    // The list may already hold commands, so only entries past this count are searched. run() is
    // not called, which leaves the new command in the list to be read.
    const std::size_t before = scene_->listedCommands(1).size();
    host().playMotionName("z_idle9");
    std::vector<scene::SceneCommand> seen;
    const std::vector<scene::SceneCommand> listed = scene_->listedCommands(1);
    for (std::size_t i = before; i < listed.size(); ++i)
        if (listed[i].id == 147 && listed[i].arg(0) == handle_) seen.push_back(listed[i]);
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(FixedName::fromText("z_idle9"), seen[0].slots[1].asName());
    EXPECT_EQ(0x1c | 0x800, seen[0].arg(2)) << "once, with the by-name bit";

    EXPECT_EQ(-1, host().motionState());
    scene::ActorMotionComponent component;
    actor_->motionComponent = &component;
    // State 0 is tried as well, because it must stay distinct from the -1 that means no component.
    for (const std::int32_t state : {1, 0}) {
        component.record[0] = state;
        EXPECT_EQ(state, host().motionState());
    }
    // The component is a local of this test, so the actor must let go of it before it goes out of
    // scope.
    actor_->motionComponent = nullptr;
}

// The controller's one-shot timer runs on the scene's running (scaled) time: a 100 ms timer
// fires once in the fourth 33 ms frame and not while the scene is paused.
TEST_F(PlayerObjectHostTest, TheOneShotTimerRunsOnTheScenesRunningTime) {
    PlayerController* p = PlayerController::create();
    EXPECT_EQ(std::int32_t(scene_->totalMsScaled()), host().sceneTimeMs());
    p->startTimer(100, host().sceneTimeMs());
    std::vector<bool> fired;
    for (int i = 0; i < 5; ++i) {
        scene_->updateActors(9900);
        // Elapsed time at the polls is 33, 66, 99, 132 and 165 ms: 99 is still short of 100, 132
        // fires, and the fifth poll answers false because the timer is spent.
        fired.push_back(p->pollTimer(host().sceneTimeMs()));
    }
    EXPECT_EQ((std::vector<bool>{false, false, false, true, false}), fired);
    PlayerController::destroy();
}

TEST_F(PlayerObjectHostTest, WithoutABoundActorNothingIsPosted) {
    // Undoes the binding made in set-up; each request below must then be dropped quietly.
    host().bindActor(nullptr);
    takePosted();
    const float v[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    float m[16] = {};
    host().setMoveLevel(2);
    host().move(v, 1.0f);
    host().setMatrix(m);
    host().setSpeedScale(1.0f);
    host().requestMotion(66817);
    host().postRequest(589861);
    host().playMotion(42);
    // Named motions go to a command list and not to the posted calls, so this count is compared as
    // well as the empty queue.
    const std::size_t named = scene_->listedCommands(1).size();
    host().playMotionName("z_idle9");
    EXPECT_EQ(-1, host().motionState());
    EXPECT_EQ(named, scene_->listedCommands(1).size());
    EXPECT_TRUE(takePosted().empty());
}

// The action machine's field questions are the field's own: the play-through cycle, the
// queued safe-action scripts (which hold back her strike) and the nearest enemy symbol.
TEST_F(PlayerObjectHostTest, TheCycleTheSafeActionScriptsAndTheNearestEnemyAreTheFields) {
    // The cycle is set through a global call, so the old value is kept and put back.
    const std::int32_t cycle = api::GetGameCycle();
    api::SetGameCycle(3);
    EXPECT_EQ(3, host().gameCycle());
    api::SetGameCycle(cycle);
    EXPECT_EQ(0, host().safeActionScripts());  // no manager
    // Starts from a value that is not the answer, so the -1 proves that the call wrote to it.
    std::int32_t id = 7;
    EXPECT_EQ(FieldObjectManager::kNoEnemyDistance, host().nearestEnemySymbol(&id));
    EXPECT_EQ(-1, id);
    FieldObjectManager* objects = FieldObjectManager::create();
    ASSERT_NE(nullptr, objects);
    const FixedName a = FixedName::fromText("a"), b = FixedName::fromText("b");
    objects->pushSafeActionCinemaScript(a, b, a);
    objects->pushSafeActionCinemaScript(b, a, b);
    EXPECT_EQ(2, host().safeActionScripts());
    FixedName names[3];
    ASSERT_TRUE(objects->popSafeActionCinemaScript(names));
    EXPECT_EQ(1, host().safeActionScripts());
    id = 7;
    // With a manager but no enemy symbols, the answer is the same as with no manager at all.
    EXPECT_EQ(FieldObjectManager::kNoEnemyDistance, host().nearestEnemySymbol(&id));
    EXPECT_EQ(-1, id);
    FieldObjectManager::destroy();
}

}  // namespace
}  // namespace vireo::field::test
