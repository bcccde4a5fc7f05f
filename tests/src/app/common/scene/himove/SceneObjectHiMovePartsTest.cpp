// The move and jump units, the ground part's routing, the target-move cycle, the move-stop
// control and the sector classification.
#include <app/common/scene/actor/SceneActorFsm.h>
#include <app/common/scene/himove/Parts/SceneObjectHiMovePartsJump.h>
#include <app/common/scene/himove/Parts/SceneObjectHiMovePartsMove.h>
#include <app/common/scene/himove/SceneObjectHiMoveControlMoveTo.h>
#include <app/common/scene/himove/SceneObjectHiMoveControlOnGround.h>
#include <app/common/scene/himove/Unit/SceneObjectHiMoveUnitTargetMove.h>

#include <cmath>

#include "HiMoveFixture.h"

namespace vireo::scene::test {
namespace {

namespace api = ::vireo::scene::api;

TEST(HiMoveSectors, AngleToSectorClassifiesFiveSectors) {
    // Sector 0 lies ahead, 1 and 2 follow on the positive side, 3 and 4 on the negative side, with
    // 2 and 4 behind. 7.0 is more than a full turn; less one turn it is about 0.717, which still
    // belongs to sector 0.
    const std::pair<float, std::int32_t> cases[] = {{0.5f, 0},  {1.0f, 1},  {-1.0f, 3},  {3.0f, 2},
                                                    {-3.0f, 4}, {0.0f, 0},  {7.0f, 0},   {-0.7f, 0},
                                                    {2.0f, 1},  {-2.0f, 3}, {3.1415f, 2}};
    for (const auto& [angle, sector] : cases) EXPECT_EQ(angleToSector(angle), sector) << angle;
}

TEST(HiMoveHeading, ASmallTurnIsHalvedAndResetsTheFactor) {
    float factor = 3.0f;
    // The first argument is the cosine of the angle still to turn. 0.05 is below the limit of 0.1,
    // so half of it, 0.025, is turned in this step, and the factor that had grown to 3 falls back
    // to 1.
    const float angle = SceneObjectHiMoveMoveToPos::headingStep(std::cos(0.05f), 0.1f, 1, false, &factor);
    EXPECT_NEAR(angle, 0.025f, 1e-4f);
    EXPECT_EQ(factor, 1.0f);
}

TEST(HiMoveHeading, TheTurnFactorNeverPassesFive) {
    for (const std::int32_t kind : {1, 4}) {
        float factor = 1.0f, last = 0.0f;
        // A cosine of 0 is a quarter turn, far beyond the limit of 0.01, so each call is limited
        // and lets the factor grow. A hundred calls are more than enough to reach the limit of 5,
        // where a step is 0.01 times 5.
        for (int i = 0; i < 100; ++i) last = SceneObjectHiMoveMoveToPos::headingStep(0.0f, 0.01f, kind, false, &factor);
        EXPECT_EQ(factor, SceneObjectHiMoveMoveToPos::kTurnFactorLimit) << kind;
        EXPECT_NEAR(last, 0.05f, 1e-6f) << kind;  // the limit times the factor
    }
    float factor = 4.0f;
    // The turn is as large as above, so the reset from 4 to 1 comes from the flag argument and not
    // from a small angle.
    SceneObjectHiMoveMoveToPos::headingStep(0.0f, 0.01f, 1, true, &factor);
    EXPECT_EQ(factor, 1.0f);  // motion flag 9
}

TEST(HiMoveFamily, GravityAndJumpFieldsDecode) {
    struct Case {
        std::uint32_t jumpWord, gravityWord;
        float gravity, jump;
    };
    // The jump value is a signed byte in bits 9 to 16, counted in sixteenths: 0xF0 is -16 and
    // gives -1.0, 0x7F is 127 and gives 7.9375. The gravity is six unsigned bits from bit 25,
    // where 0 stands for the default of 9.8. The extra bits 0 to 8, 24 and 31 lie next to the
    // fields and must not leak into them.
    const Case cases[] = {
        {0, 0, 9.8f, 0.0f},
        {static_cast<std::uint32_t>(0xF0u) << 9, 0, 9.8f, -1.0f},  // -16 sixteenths
        {0x20u << 9 | 0x1FF, 12u << 25, 12.0f, 2.0f},              // neighbour bits ignored
        {0x7Fu << 9, 0x3Fu << 25 | 0x81000000u, 63.0f, 7.9375f},
    };
    for (const Case& c : cases) {
        float g = 0.0f, j = 0.0f;
        hiMoveDecodeFamilyJump(c.jumpWord, c.gravityWord, &g, &j);
        // Exact comparison is fine because sixteenths and small whole numbers have exact float
        // values.
        EXPECT_EQ(g, c.gravity);
        EXPECT_EQ(j, c.jump);
    }
}

TEST_F(HiMoveTest, AMissingCharaSpecReportsAndUsesTheDefaults) {
    const std::int32_t a = makeActor("nobody");
    actor(a)->charaSpecName = name("no_such_spec");
    SceneObjectHiMoveTargetJump jump;
    // False means that no spec was found, but the unit is still filled with usable defaults, so a
    // caller may go on without checking.
    EXPECT_FALSE(hiMoveApplyCharaJumpValues(actor(a), &jump));
    EXPECT_EQ(jump.gravity, 9.8f);
    EXPECT_EQ(jump.jumpValue, 5.0f);
    EXPECT_EQ(count(screenText(), "名前no_such_specのキャラスペックが見つかりません"), 2u);
    // The jump unit's own reading reports its message and keeps the gravity.
    jump.gravity = 3.0f;
    jump.loadJumpParams(actor(a));
    EXPECT_EQ(jump.gravity, 3.0f);
    EXPECT_EQ(jump.jumpValue, 5.0f);
    EXPECT_EQ(count(screenText(), "名前no_such_specからキャラスペック検索に失敗しました。"), 1u);
}

TEST_F(HiMoveTest, GroundPartRoutesParameters) {
    SceneObjectHiMoveGroundPosition ground;
    ground.init(nullptr, nullptr);
    // Parameter 65 packs a point and a radius into one vector, with the radius in w. Radii below
    // 10 are raised to 10, so 4 becomes 10 while 12 below is kept. The stored point gets w = 1
    // again, as a position needs.
    ground.setParam(5, 65, HiMoveParamValue::ofVector({1.0f, 2.0f, 3.0f, 4.0f}));
    EXPECT_EQ(ground.formation().guardRadius, 10.0f);
    EXPECT_EQ(ground.formation().guardPoint.w, 1.0f);
    ground.setParam(5, 65, HiMoveParamValue::ofVector({1.0f, 2.0f, 3.0f, 12.0f}));
    EXPECT_EQ(ground.formation().guardRadius, 12.0f);
    // Zero clears the flag and one sets it; testing both ways shows that the bit is not merely
    // switched on by the presence of the id.
    ground.setParam(5, 67, HiMoveParamValue::ofInt(1));
    EXPECT_EQ(ground.formation().flags & 0x20000u, 0x20000u);
    ground.setParam(5, 67, HiMoveParamValue::ofInt(0));
    EXPECT_EQ(ground.formation().flags & 0x20000u, 0u);
    ground.setParam(5, 51, HiMoveParamValue::ofInt(90));
    float heading = 0.0f;
    ASSERT_TRUE(ground.getHeading(&heading));
    EXPECT_EQ(heading, 90.0f);
    // Id 0 is the move unit's target; id 1 (past its one parameter) the jump unit's id 0.
    ground.setParam(5, 0, HiMoveParamValue::ofVector({5.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(ground.moveUnit->getTargetPoint().x, 5.0f);
    // Giving the unit a target is also what activates it; no separate start call is made here.
    EXPECT_TRUE(ground.moveUnit->isActive());
    // A parameter past the move unit's own range is passed on with that range subtracted. The
    // count of 2 below is the sum over both units, one parameter each, so a further move parameter
    // would shift the jump ids.
    ground.setParam(5, 1, HiMoveParamValue::ofFloat(2.5f));
    HiMoveParamValue out;
    ground.getParam(5, 1, &out);
    EXPECT_EQ(out.asFloat(), 2.5f);
    EXPECT_EQ(ground.getParamCount(), 2);
}

TEST_F(HiMoveTest, ATargetAtTheOwnersPositionStopsAtOnce) {
    const std::int32_t a = makeActor("walker", {3.0f, 0.0f, 3.0f, 1.0f});
    // The owner is set moving first, so that the stop is seen to come from the step. With target
    // and owner at the same point there is no direction to walk in, and the step answers -1
    // instead of trying to derive one.
    move(a)->setMoveDirection({0.0f, 0.0f, 1.0f, 1.0f});
    SceneObjectHiMoveMoveToPos unit;
    unit.start({3.0f, 0.0f, 3.0f, 1.0f});
    EXPECT_EQ(unit.step(actor(a), nullptr, 1), -1);
    EXPECT_EQ(move(a)->moveMode(), SceneObjectMoveControl::kMoveStopped);
}

TEST_F(HiMoveTest, AFarTargetAheadIsWalkedToAndABehindOneIsTurnedTo) {
    const std::int32_t a = makeActor("walker");
    frame();  // a frame time for the turn limit
    // The unit is driven directly, without a control around it, so start() and step() have to be
    // called by hand in this order.
    SceneObjectHiMoveMoveToPos unit;
    unit.start({0.0f, 0.0f, 10.0f, 1.0f});
    unit.step(actor(a), nullptr, 1);
    EXPECT_EQ(move(a)->moveMode(), SceneObjectMoveControl::kMoveToPoint);
    unit.start({0.0f, 0.0f, -10.0f, 1.0f});
    // The walk begun by the first step is ended here, so that the second step starts from a
    // standing owner. The target behind is half a turn away, more than one step may turn, so the
    // unit turns first.
    move(a)->stopMoving();
    unit.step(actor(a), nullptr, 1);
    EXPECT_NE(unit.stepFlags & SceneObjectHiMoveMoveToPos::kTurning, 0);
    EXPECT_EQ(move(a)->turnMode(), SceneObjectMoveControl::ToDirection);
}

// Counts the casts; every cast hits a wall 1 m ahead.
std::int32_t gCasts = 0;
// Takes the place of the layout's line cast. It is a plain function without captured state, so it
// counts in a global. The normal points to -z, against a walker heading for +z, so the hit is a
// wall met head on.
bool recordingCast(const float*, const float*, std::uint32_t, LayoutRayHit* out) {
    ++gCasts;
    *out = LayoutRayHit{};
    out->distance = 1.0f;
    out->normal[2] = -1.0f;
    return true;
}

TEST_F(HiMoveTest, TheAvoidanceProbeNeverRunsOnIntervalFrames) {
    castLinesWith(recordingCast);
    const std::int32_t a = makeActor("walker");
    actor(a)->actionController->setStateCode(1);
    actor(a)->setFlagBits(0x80000000u, true);
    SceneObjectHiMoveMoveToPos unit;
    std::int32_t intervalFrames = 0;
    bool avoided = false;
    for (int i = 0; i < 12; ++i) {
        frame();
        gCasts = 0;
        // The frame is classified by the same function and interval that the unit is checked
        // against, and after frame() has advanced the count, so the expectation belongs to the
        // very frame in which step() runs.
        const bool interval = hiMoveIsIntervalFrame(*actor(a), SceneObjectHiMoveMoveToPos::kProbeInterval);
        intervalFrames += interval;
        // The target is given anew in each round, so the step always has an active target and does
        // not depend on how the round before ended.
        unit.start({0.0f, 0.0f, 10.0f, 1.0f});
        unit.step(actor(a), nullptr, 1);
        EXPECT_EQ(gCasts, interval ? 0 : 1) << "frame " << i;
        // Which frames are interval frames depends on the scene's frame count so far.
        if (!interval) avoided = avoided || (unit.stepFlags & SceneObjectHiMoveMoveToPos::kAvoiding) != 0;
    }
    // Both bounds are needed: with interval frames only, or with none, the check in the loop would
    // have tested just one of its two cases.
    EXPECT_GT(intervalFrames, 0);
    EXPECT_LT(intervalFrames, 12);
    EXPECT_TRUE(avoided) << "a probe that hits turns the walker aside";
}

TEST_F(HiMoveTest, AnUpdateStepReturningZeroKeepsPhaseOne) {
    const std::int32_t a = makeActor("walker");
    api::SetObjectHiMoveMode(a, 5);
    api::SetObjectHiMoveParam(a, 5, 0, HiMoveParamValue::ofVector({0.0f, 0.0f, 10.0f, 1.0f}));
    run();
    // The control is fetched through the type that holds the phase cycle. Phase 0 means that the
    // begin step has not succeeded yet, phase 1 that updates are running; a step answer of 0 keeps
    // the phase, so the walk goes on until a step answers otherwise.
    auto* c = control<SceneObjectTargetMove>(a);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->phase, 0);
    frame();
    EXPECT_EQ(c->phase, 1);  // begin answered 1
    for (int i = 0; i < 3; ++i) {
        frame();
        EXPECT_EQ(c->phase, 1);  // onMove answers 0
    }
    EXPECT_EQ(move(a)->moveMode(), SceneObjectMoveControl::kMoveToPoint);
}

TEST_F(HiMoveTest, MoveStopWithoutAHeadingNeverTurnsAndStopsEachFrame) {
    const std::int32_t a = makeActor("stander");
    api::SetObjectHiMoveMode(a, 18);
    api::SetObjectHiMoveParam(a, 18, 0, HiMoveParamValue::ofInt(1));
    run();
    // The owner is set moving again before each frame, so a stop made just once, at the begin,
    // would fail in the second round.
    for (int i = 0; i < 2; ++i) {
        move(a)->setMoveDirection({0.0f, 0.0f, 1.0f, 1.0f});
        frame();
        EXPECT_EQ(move(a)->moveMode(), SceneObjectMoveControl::kMoveStopped);
        EXPECT_EQ(move(a)->turnMode(), 0);
    }
}

// The heading of 180 is opposite to the way the actor faces, so there is always something to turn.
// The second half repeats the same setup with the scene flag as its only difference.
TEST_F(HiMoveTest, MoveStopTurnsTowardItsHeadingUnlessTheSceneForbids) {
    const std::int32_t a = makeActor("stander");
    actor(a)->createFsmContext();
    actor(a)->fsmContext->changeState(0, 0, true);  // a state index
    api::SetObjectHiMoveMode(a, 18);
    api::SetObjectHiMoveParam(a, 18, 0, HiMoveParamValue::ofInt(1));
    api::SetObjectHiMoveParam(a, 18, 51, HiMoveParamValue::ofInt(180));
    run();
    frame();
    EXPECT_EQ(move(a)->turnMode(), SceneObjectMoveControl::ToDirection);
    // Detaching and attaching again starts the control afresh; otherwise the turn begun above
    // could still be running when the flag is checked.
    api::SetObjectHiMoveMode(a, 0);
    run();
    api::SetObjectHiMoveMode(a, 18);
    api::SetObjectHiMoveParam(a, 18, 0, HiMoveParamValue::ofInt(1));
    api::SetObjectHiMoveParam(a, 18, 51, HiMoveParamValue::ofInt(180));
    run();
    // The flag is set before the first frame of the new control, so the turn is never started
    // rather than broken off.
    scene_->setFlagBits(0x80, true);
    frame();
    EXPECT_EQ(move(a)->turnMode(), 0);
}

TEST_F(HiMoveTest, MoveStopIdZeroPausesAndResumesAndDetachResumes) {
    const std::int32_t a = makeActor("stander");
    api::SetObjectHiMoveMode(a, 18);
    // Parameter 0 asks for a state: 0 pauses through command 41, and 40 is the matching resume.
    api::SetObjectHiMoveParam(a, 18, 0, HiMoveParamValue::ofInt(0));
    run();
    frame();
    EXPECT_EQ(executed(41), 1);  // pause
    api::SetObjectHiMoveParam(a, 18, 0, HiMoveParamValue::ofInt(1));
    run();
    frame();
    // A second frame gives a late resume the chance to show up before the count is checked.
    frame();
    EXPECT_EQ(executed(40), 0);  // the requested state was already applied
    api::SetObjectHiMoveMode(a, 0);
    // One run() executes the detaching, and the next one leaves room for the resume that it posts.
    // An actor paused by this control must not stay paused once the control is gone.
    run();
    run();
    EXPECT_EQ(executed(40), 1);  // detaching resumes
}

TEST_F(HiMoveTest, KindSevenIsInertUntilItsDirectionArrives) {
    const std::int32_t a = makeActor("runner");
    // The actor is hidden on purpose: the control shows its owner once it starts to work, so the
    // flag reveals whether it has acted.
    actor(a)->setFlagBit(SceneObject::kFlagBitHidden, true);
    api::SetObjectHiMoveMode(a, 7);
    run();
    frame();
    EXPECT_TRUE(actor(a)->testFlagBit(SceneObject::kFlagBitHidden));
    EXPECT_EQ(move(a)->moveMode(), SceneObjectMoveControl::kMoveStopped);
    // Still inert after this frame: the refused vector must not count as the arrival of a
    // direction. The vector of length 1 below is accepted.
    api::SetObjectHiMoveParam(a, 7, 0, HiMoveParamValue::ofVector({1.5f, 0.0f, 0.0f, 1.0f}));  // refused
    run();
    frame();
    EXPECT_TRUE(actor(a)->testFlagBit(SceneObject::kFlagBitHidden));
    api::SetObjectHiMoveParam(a, 7, 0, HiMoveParamValue::ofVector({1.0f, 0.0f, 0.0f, 1.0f}));
    run();
    frame();
    EXPECT_FALSE(actor(a)->testFlagBit(SceneObject::kFlagBitHidden));
    EXPECT_EQ(move(a)->moveMode(), SceneObjectMoveControl::kMoveAlongVector);
    HiMoveParamValue out;
    control(a)->getParam(7, 0, &out);
    EXPECT_EQ(out.asVector().x, 1.0f);
}

// What kind 7 tells its owner's state machine: the asked direction's angle from the facing
// (+z here) and its sectors, none while no direction or no speed is asked for.
TEST_F(HiMoveTest, KindSevenProbesTheAskedDirectionAgainstTheFacing) {
    const std::int32_t a = makeActor("runner");
    api::SetObjectHiMoveMode(a, 7);
    run();
    auto* c = control<SceneObjectHiMoveControlMoveDirAutoJump>(a);
    ASSERT_NE(c, nullptr);
    constexpr float kPi = 3.1415927410125732f;
    // Angles are positive toward -x and negative toward +x. The sector is the angle divided by the
    // sector width, rounded and wrapped. For (0.6, 0.8) the angle is -0.6435, or 5.640 as a
    // positive turn: with a width of 0.785 that is 7.18, octant 7; with 1.571 it is 3.59, which
    // rounds to 4 and wraps to quadrant 0. Sector 0 is thus centred on the facing, not started
    // there.
    const struct {
        float x, y, z, speed;
        float angle;
        std::int32_t half, quadrant, octant;
    } cases[] = {
        {0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0, 0, 0},        // ahead
        {0.0f, 0.0f, -1.0f, 1.0f, kPi, 1, 2, 4},        // behind
        {1.0f, 0.0f, -0.2f, 1.0f, -1.7682f, 1, 3, 6},   // +x, a little behind
        {-1.0f, 0.0f, 0.2f, 1.0f, 1.3734f, 0, 1, 2},    // -x, a little ahead
        {0.6f, 0.0f, 0.8f, 0.5f, -0.6435f, 0, 0, 7},    // between ahead and +x
        {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, -1, -1, -1},     // no speed: no move asked for
        {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, -1, -1, -1},     // no direction
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.x) + " " + std::to_string(k.z) + " " + std::to_string(k.speed));
        // The w component carries the speed. The parameter is set directly on the control, so it
        // applies at once without a run().
        c->setParam(7, 0, HiMoveParamValue::ofVector({k.x, k.y, k.z, k.speed}));
        const SceneObjectHiMoveControl::ContactProbe p = c->contactProbe();
        EXPECT_EQ(p.half, k.half);
        EXPECT_EQ(p.quadrant, k.quadrant);
        EXPECT_EQ(p.octant, k.octant);
        // A probe without a move has the sectors -1, and its angle carries no meaning.
        if (k.half < 0) continue;
        // The size is compared first, because straight behind may be reported as plus or minus
        // half a turn.
        EXPECT_NEAR(std::fabs(p.angle), std::fabs(k.angle), 1e-4f);
        // Straight behind, either sign of the half turn.
        if (std::fabs(k.angle) < 3.0f) {
            EXPECT_NEAR(p.angle, k.angle, 1e-4f);
        }
    }
}

TEST_F(HiMoveTest, KindSevenRoutesTheJumpValueByKindAndRefusesUnknownIds) {
    const std::int32_t a = makeActor("runner");
    api::SetObjectHiMoveMode(a, 7);
    run();
    auto* c = control<SceneObjectHiMoveControlMoveDirAutoJump>(a);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->jumpPart->jumpValue, 5.0f);  // no chara spec: the default
    // The kind passed along chooses the receiver, even on a control of kind 7: as kind 5, id 1
    // reaches the jump part, while the same id as kind 7 below leaves the jump value at 2.
    c->setParam(5, 1, HiMoveParamValue::ofFloat(2.0f));
    EXPECT_EQ(c->jumpPart->jumpValue, 2.0f);
    c->setParam(7, 1, HiMoveParamValue::ofFloat(3.0f));
    EXPECT_EQ(c->jumpPart->jumpValue, 2.0f);
    // 77 marks the output, so that a write for the refused id would be noticed.
    HiMoveParamValue untouched = HiMoveParamValue::ofInt(77);
    api::PostCommand55(a, 7, 12, HiMoveParamValue::ofInt(1));
    run();
    c->getParam(7, 12, &untouched);
    EXPECT_EQ(untouched.asInt(), 77);
    EXPECT_EQ(count(screenText(), "parameter 12 of kind 7 refused"), 1u);
}

}  // namespace
}  // namespace vireo::scene::test

namespace vireo::scene::test {
namespace {

TEST_F(HiMoveTest, TheTraceWritesWhileSwitchedOnAndStopsAtItsBlock) {
    // The tracer writes into memory that the caller owns. The block is static, so it outlives each
    // step, and its size in bytes is divided by the size of a float to get the element count.
    alignas(16) static float block[kMoveToPosTraceBlockSize / sizeof(float)];
    setMoveToPosTraceBlock(block);
    const std::int32_t a = makeActor("walker", {1.0f, 0.0f, 2.0f, 1.0f});
    SceneObjectHiMoveMoveToPos unit;
    unit.start({1.0f, 0.0f, 20.0f, 1.0f});
    unit.step(actor(a), nullptr, 1);
    EXPECT_EQ(moveToPosTraceCount(), 0);  // switched off
    setMoveToPosTraceSwitch(true);
    // Ten steps more than the block has room for. The count has to stop at the capacity, because
    // one more record would be written past the end of the array.
    for (int i = 0; i < kMoveToPosTraceRecords + 10; ++i) unit.step(actor(a), nullptr, 1);
    // The switch is global, so it is turned off again before the results are checked.
    setMoveToPosTraceSwitch(false);
    EXPECT_EQ(moveToPosTraceCount(), kMoveToPosTraceRecords);
    // The first record: position, direction, forward axis, target point.
    EXPECT_EQ(block[0], 1.0f);
    EXPECT_EQ(block[2], 2.0f);
    // A record consists of vectors of four floats, so the target point takes the elements 12 to 15
    // and its z is element 14.
    EXPECT_EQ(block[14], 20.0f);
    // The tracer must not keep a pointer to this test's block, or later tests could write into it.
    setMoveToPosTraceBlock(nullptr);
}

}  // namespace
}  // namespace vireo::scene::test

#include <app/common/scene/himove/Parts/SceneObjectHiMovePartsTargetStorageManager.h>

namespace vireo::scene::test {
namespace {

// A route of three points with a cursor.
class ThreePoints : public HiMoveTargetStorageManagerBase {
public:
    // At the end of the route the base version is run for its effect, its answer is dropped by the
    // comma operator and false is returned; the cursor stays within 0 to 2.
    bool movePrev() override { return at > 0 ? (--at, true) : (HiMoveTargetStorageManagerBase::movePrev(), false); }
    bool moveNext() override { return at < 2 ? (++at, true) : (HiMoveTargetStorageManagerBase::moveNext(), false); }
    // The x of each point equals its index, so a value read by a peek tells which point it came
    // from.
    Vector getCurrentPosition() const override { return {static_cast<float>(at), 0.0f, 0.0f, 1.0f}; }
    std::int32_t at = 0;
};

TEST(HiMovePathBases, PeeksReadTheNeighboursAndKeepCursorAndState) {
    ThreePoints route;
    route.at = 1;
    // An arbitrary mark: a peek works by moving along the route, and it has to put back both the
    // cursor and the state afterwards, also when it fails.
    route.state = 7;
    Vector v{};
    EXPECT_TRUE(route.peekPrev(&v));
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_TRUE(route.peekNext(&v));
    EXPECT_EQ(v.x, 2.0f);
    // From point 1 the first step succeeds and the second one does not. The failing peek must
    // therefore undo the step already made, which the check of the cursor below confirms.
    EXPECT_FALSE(route.peekAfterNext(&v));
    EXPECT_EQ(route.at, 1);
    EXPECT_EQ(route.state, 7);
    route.at = 0;
    EXPECT_TRUE(route.peekAfterNext(&v));
    EXPECT_EQ(v.x, 2.0f);
    EXPECT_EQ(route.at, 0);
    // These are the answers that a derived route or builder inherits if it overrides nothing: no
    // movement in either class, just fixed values.
    HiMoveTargetStorageManagerBase base;
    EXPECT_FALSE(base.moveByFlag(true));
    EXPECT_EQ(base.getState(), 3);
    EXPECT_EQ(base.checkRoute(), 2);
    PathSearchStorageBuilderBase builder;
    EXPECT_EQ(builder.getSearchRadius(), 10.0f);
    EXPECT_EQ(builder.poll(), 1);
}

}  // namespace
}  // namespace vireo::scene::test
