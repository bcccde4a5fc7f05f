// The angel pair's movement in fixed steps over a live scene: the centre following a target
// object, radius and spin build-up and wind-down with the default tuning, angle wrapping and
// the states that drive them; then the pair itself in a battle: placement, the flight phases
// at 33 ms steps, the dismissal and the frame step in slow motion.
#include <app/common/battle/chara/BattleAngelControl.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/scene/object/SceneObjectHandle.h>

#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cmath>
#include <map>
#include <vector>

#include "../../scene/SceneFixture.h"
#include "../BattleFixture.h"

namespace vireo::battle::test {
namespace {

namespace sapi = ::vireo::scene::api;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;
constexpr float kPi = 3.1415927f;

// Gives the tests a live scene with one empty object as the target to follow. A control is made
// fresh in each test and driven by hand, so its state, speeds and centre can be set directly
// before a step.
class BattleAngelControlTest : public scene::test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        target_ = sapi::CreateObject(scene::kSceneObjectNull);
        place(0.0f, 0.0f, 0.0f);
    }
    // Moves the target between steps; the control reads the position from the scene, so a new
    // place counts from its next step.
    void place(float x, float y, float z) { sapi::SetObjectPosition(target_, Vector(x, y, z, 1.0f), 1); }
    std::int32_t target_ = -1;
};

TEST_F(BattleAngelControlTest, StartsIdleWithoutTargetOrAngelsAndWithTheDefaultTuning) {
    const BattleAngelControl c;
    EXPECT_EQ(c.state, BattleAngelControl::kIdle);
    EXPECT_EQ(c.target, -1);
    EXPECT_TRUE(c.angel1.isNone());
    EXPECT_TRUE(c.angel2.isNone());
    EXPECT_EQ(c.angle, 0.0f);
    EXPECT_EQ(c.angularSpeed, 0.0f);
    // Speeds are per 1,000 step units. At an acceleration of a quarter of pi the maximum of half
    // pi is reached after 2,000 units, which the spin test below counts out.
    EXPECT_FLOAT_EQ(c.tuning.spinMax, kPi / 2);
    EXPECT_FLOAT_EQ(c.tuning.spinAcceleration, kPi / 4);
    EXPECT_FLOAT_EQ(c.tuning.spinDeceleration, kPi / 4);
    EXPECT_FLOAT_EQ(c.tuning.radiusMax, 4.0f);
    EXPECT_FLOAT_EQ(c.tuning.followSpeedB, 1.0f);
}

TEST_F(BattleAngelControlTest, WithoutTargetTheCentreStaysWhileRadiusAndAngleAdvance) {
    BattleAngelControl c;
    c.centre = Vector(1.0f, 2.0f, 3.0f, 1.0f);
    c.state = BattleAngelControl::kFollowB;
    // A missing target holds back only the centre. Radius and angle do not depend on it and must
    // grow in the same step.
    c.update(100);
    EXPECT_EQ(c.centre.x, 1.0f);
    EXPECT_EQ(c.centre.y, 2.0f);
    EXPECT_EQ(c.centre.z, 3.0f);
    EXPECT_GT(c.radius, 0.0f);
    EXPECT_GT(c.angle, 0.0f);
}

TEST_F(BattleAngelControlTest, CentreSnapsOntoTargetWithinOneStepAndFollowsVerticallyApart) {
    struct Case {
        float tx, ty, tz;
        std::int32_t dt;
        float x, y, z;
    };
    // Speed B is 1 unit per 1,000 step units horizontally and vertically.
    const Case cases[] = {
        {3.0f, 0.0f, 4.0f, 5000, 3.0f, 0.0f, 4.0f},   // s 5 = distance 5: snap
        {3.0f, 0.0f, 4.0f, 1000, 0.6f, 0.0f, 0.8f},   // one unit along the direction
        {0.5f, 2.0f, 0.0f, 1000, 0.5f, 1.0f, 0.0f},   // x snaps, y moves by one unit
        {0.0f, -0.5f, 0.0f, 1000, 0.0f, -0.5f, 0.0f}, // y within the step: onto the target
    };
    for (const Case& k : cases) {
        place(k.tx, k.ty, k.tz);
        BattleAngelControl c;
        c.target = target_;
        c.centre = Vector(0.0f, 0.0f, 0.0f, 1.0f);
        c.moveCenter(k.dt, c.tuning.followSpeedB, c.tuning.followSpeedBY);
        EXPECT_NEAR(c.centre.x, k.x, 1e-5f) << k.tx << "," << k.ty << "," << k.tz;
        EXPECT_NEAR(c.centre.y, k.y, 1e-5f) << k.tx << "," << k.ty << "," << k.tz;
        EXPECT_NEAR(c.centre.z, k.z, 1e-5f) << k.tx << "," << k.ty << "," << k.tz;
        EXPECT_EQ(c.centre.w, 1.0f);
    }
}

TEST_F(BattleAngelControlTest, IntroNeverMovesTheCentreVertically) {
    place(0.0f, 10.0f, 0.0f);
    BattleAngelControl c;
    c.target = target_;
    c.state = BattleAngelControl::kIntro;
    // Fifty steps of 33 make 1,650 units with the target 10 above, ample for a vertical move to
    // show if the intro made one.
    for (int i = 0; i < 50; ++i) c.update(33);
    EXPECT_EQ(c.centre.y, 0.0f);
    // Without a first angel the intro waits for its motion's end.
    EXPECT_EQ(c.state, BattleAngelControl::kIntro);
    // The state is set by hand because the intro does not end here. The first follow climbs at 0.5
    // per 1,000 units, so one step of 1,000 gives 0.5.
    c.state = BattleAngelControl::kFollowA;
    c.update(1000);
    EXPECT_NEAR(c.centre.y, 0.5f, 1e-6f);
}

TEST_F(BattleAngelControlTest, AngleWrapsIntoOneTurn) {
    BattleAngelControl c;
    // With the maximum equal to the current speed, the step cannot accelerate and the angle grows
    // by exactly 1.0 * 100 / 1000 = 0.1. From 3.1 it reaches 3.2, beyond pi, and one full turn is
    // taken off.
    c.tuning.spinMax = 1.0f;
    c.angularSpeed = 1.0f;
    c.angle = 3.1f;
    c.spinUp(100);
    EXPECT_NEAR(c.angle, 3.2f - 2.0f * kPi, 1e-5f);
    EXPECT_NEAR(c.angle, -3.0832f, 1e-4f);
}

TEST_F(BattleAngelControlTest, RadiusStopsAtItsMaximumWhileItsSpeedStillRises) {
    BattleAngelControl c;
    c.radius = 3.99f;
    c.updateRadius(100);
    // The speed gains 0.25 per 1,000 units, so 100 units give 0.025.
    EXPECT_FLOAT_EQ(c.radiusSpeed, 0.025f);
    c.updateRadius(1000);
    // The long step would carry the radius beyond 4, so it is set to the maximum exactly and can
    // be compared without a tolerance.
    EXPECT_EQ(c.radius, 4.0f);
    EXPECT_LT(c.radiusSpeed, c.tuning.radiusSpeedMax);
    const float speed = c.radiusSpeed;
    c.updateRadius(100);
    EXPECT_EQ(c.radius, 4.0f);
    EXPECT_GT(c.radiusSpeed, speed);
    // A hundred steps of 0.025 would add 2.5, far more than is missing, so the speed must end on
    // its limit of 1 while the radius stays where it is.
    for (int i = 0; i < 100; ++i) c.updateRadius(100);
    EXPECT_EQ(c.radiusSpeed, 1.0f);
}

TEST_F(BattleAngelControlTest, SpinBuildsUpInTwoThousandUnitsAndWindsDownInTwoThousand) {
    BattleAngelControl c;
    // Nineteen steps add 19 * 0.0785 = 1.49, just below half pi at 1.571. The twentieth reaches it
    // but for rounding, and the next one is cut to the exact maximum.
    for (int i = 0; i < 19; ++i) c.spinUp(100);
    EXPECT_LT(c.angularSpeed, c.tuning.spinMax);
    c.spinUp(100);
    EXPECT_NEAR(c.angularSpeed, kPi / 2, 1e-5f);
    c.spinUp(100);
    EXPECT_EQ(c.angularSpeed, c.tuning.spinMax);

    // Without angels the ending does not finish by itself, so the updates go on winding down in
    // the same state. The way down mirrors the way up: twenty steps to nearly zero, and one more
    // to reach exactly 0.
    c.state = BattleAngelControl::kEnding;
    for (int i = 0; i < 19; ++i) c.update(100);
    EXPECT_GT(c.angularSpeed, 0.0f);
    c.update(100);
    EXPECT_NEAR(c.angularSpeed, 0.0f, 1e-5f);
    c.update(100);
    EXPECT_EQ(c.angularSpeed, 0.0f);
    // At zero speed the angle must stay put exactly, hence the comparison without a tolerance.
    const float stopped = c.angle;
    c.update(100);
    EXPECT_EQ(c.angle, stopped);
}

TEST_F(BattleAngelControlTest, ScriptSwitchesAndTheRefusedStart) {
    BattleAngelControl c;
    c.switchToSecondFollow();
    EXPECT_EQ(c.state, BattleAngelControl::kFollowB);
    // A refused start answers 0. The later request to end still takes effect, as it only has to
    // change the state.
    EXPECT_EQ(c.start(target_), 0);
    c.requestEnd();
    EXPECT_EQ(c.state, BattleAngelControl::kEnding);
}

// Two angels with scene objects of their own in a battle that holds their handles.
class BattleAngelPairTest : public BattleAngelControlTest {
protected:
    void SetUp() override {
        BattleAngelControlTest::SetUp();
        // The services are in place before the battle is created, and TearDown goes the other way
        // round: the battle is destroyed while its services and the scene still exist, then the
        // services are taken away, and the scene goes last.
        setBattleServices(&services_);
        battle_ = createBattleMain();
    }
    void TearDown() override {
        if (BattleMain::instance() != nullptr) destroyBattleMain();
        setBattleServices(nullptr);
        BattleAngelControlTest::TearDown();
    }
    BattleCharaHandle makeAngel(bool withObject) {
        const std::int32_t h = battle_->createBattleChara();
        BattleChara* c = BattleMain::getBattleChara(h);
        // Without this the character exists but has no scene object, the case in which the pair
        // must leave an angel out.
        if (withObject) c->sceneObjectHandle = sapi::CreateObject(scene::kSceneObjectNull);
        return BattleCharaHandle(h);
    }
    // The warps (58) listed since the last call, by object.
    std::map<std::int32_t, Matrix44> warps() {
        std::map<std::int32_t, Matrix44> out;
        const std::vector<scene::SceneCommand> listed = scene_->listedCommands(0);
        // The scene's list is not emptied between calls, so reading goes on from where the last
        // call stopped.
        for (std::size_t i = seenWarps_; i < listed.size(); ++i) {
            if (listed[i].id != 58) continue;
            Matrix44 m;
            std::int32_t object = -1;
            listed[i].readMatrix(&m, &object);
            // A later warp of the same object replaces the earlier one, so the size of the result
            // counts objects moved and not warps listed.
            out[object] = m;
        }
        // This remembers the length of the whole list, with commands of other kinds included,
        // since it is used as an index into that list.
        seenWarps_ = listed.size();
        return out;
    }
    // Needs a living character, as the handle is followed straight away. For one about to be
    // released the object has to be read beforehand.
    static std::int32_t objectOf(const BattleCharaHandle& h) { return h.get()->sceneObjectHandle; }
    static bool placedFlag(std::int32_t object) {
        return scene::SceneObjectHandle::resolve(object)->testFlagBit(37);
    }
    // The dismissals (73) waiting in the battle's immediate queue, by character handle.
    std::vector<std::int32_t> dismissals() const {
        std::vector<std::int32_t> out;
        // The queue is only read and nothing is taken out, so dismissals found once are found
        // again by the next call.
        for (const BattleCommand* c = battle_->immediateCommands.first; c != nullptr; c = c->next)
            if (c->kind == 73) out.push_back(c->operands[0].asInt());
        return out;
    }
    RecordingServices services_;
    BattleMain* battle_ = nullptr;
    std::size_t seenWarps_ = 0;
};

TEST_F(BattleAngelPairTest, ThePairStandsOppositeAcrossTheCentreFacingAlongTheTurn) {
    BattleAngelControl c;
    c.angel1 = makeAngel(true);
    c.angel2 = makeAngel(true);
    c.centre = Vector(1.0f, 0.5f, 2.0f, 1.0f);
    c.radius = 2.0f;
    c.angle = 0.3f;
    c.placeAngels();
    const std::map<std::int32_t, Matrix44> placed = warps();
    ASSERT_EQ(placed.size(), 2u);
    const float sa = std::sin(0.3f), ca = std::cos(0.3f);
    const Matrix44& first = placed.at(objectOf(c.angel1));
    const Matrix44& second = placed.at(objectOf(c.angel2));
    // The first angel stands at the centre minus radius times (sin, cos) of the angle, the second
    // at plus. With sin 0.3 = 0.2955 and cos 0.3 = 0.9553 that is about (0.409, 0.089) and (1.591,
    // 3.911) in x and z.
    EXPECT_NEAR(first.row[3].x, 1.0f - 2.0f * sa, 1e-5f);
    EXPECT_NEAR(first.row[3].z, 2.0f - 2.0f * ca, 1e-5f);
    EXPECT_NEAR(second.row[3].x, 1.0f + 2.0f * sa, 1e-5f);
    EXPECT_NEAR(second.row[3].z, 2.0f + 2.0f * ca, 1e-5f);
    EXPECT_NEAR(first.row[3].y, 0.5f, 1e-6f);
    EXPECT_NEAR(second.row[3].y, 0.5f, 1e-6f);
    // Each faces along its own side of the turn: the second is the first turned half round.
    EXPECT_NEAR(first.row[2].x, sa, 1e-6f);
    EXPECT_NEAR(first.row[2].z, ca, 1e-6f);
    // Half a turn about the vertical axis flips x and z of the side and forward rows and leaves
    // the up row alone, which is checked separately.
    for (int r : {0, 2})
        for (int i : {0, 2}) EXPECT_NEAR(second.row[r][i], -first.row[r][i], 1e-6f) << r << "," << i;
    EXPECT_NEAR(second.row[1].y, 1.0f, 1e-6f);
    EXPECT_TRUE(placedFlag(objectOf(c.angel1)));
    EXPECT_TRUE(placedFlag(objectOf(c.angel2)));

    // An angel without a scene object, or whose character has gone, is left out.
    BattleAngelControl lone;
    lone.angel1 = makeAngel(false);
    const BattleCharaHandle gone = makeAngel(true);
    const std::int32_t goneObject = objectOf(gone);
    // Releasing the character leaves its scene object in place, so the flag can still be read from
    // that object below.
    battle_->releaseBattleChara(gone.word());
    lone.angel2 = gone;
    lone.placeAngels();
    // The warps of the first pair were already taken by the earlier call, so an empty result
    // speaks for this control alone.
    EXPECT_TRUE(warps().empty());
    EXPECT_FALSE(placedFlag(goneObject));
}

TEST_F(BattleAngelPairTest, TheFlightRunsFromIntroToDismissalInThirtyThreeMillisecondSteps) {
    place(3.0f, 5.0f, 4.0f);
    BattleAngelControl c;
    c.angel1 = makeAngel(true);
    c.angel2 = makeAngel(true);
    c.target = target_;
    c.angle = kPi / 2;
    c.state = BattleAngelControl::kStartB;
    c.update(33);
    // Set running (40 on list 2) for the flight.
    std::int32_t running = 0;
    for (const scene::SceneCommand& k : scene_->listedCommands(2)) running += k.id == 40 ? 1 : 0;
    // One command for each angel, given in the start step before the intro begins.
    EXPECT_EQ(running, 2);
    ASSERT_EQ(c.state, BattleAngelControl::kIntro);

    // Angel 1 holds no opening action: one intro step, horizontal only, then the first follow.
    c.update(33);
    EXPECT_EQ(c.state, BattleAngelControl::kFollowA);
    EXPECT_EQ(c.centre.y, 0.0f);
    // One step at speed 0.5 covers 33 * 0.5 / 1000 = 0.0165. The centre has moved by just that, so
    // the start step before it did not move the centre.
    EXPECT_NEAR(std::hypot(c.centre.x, c.centre.z), 33 * 0.5f * 0.001f, 1e-6f);
    EXPECT_EQ(warps().size(), 2u);
    c.update(33);
    // The height now gains the same 0.0165, the first climb since the flight began, because the
    // intro left it out.
    EXPECT_NEAR(c.centre.y, 33 * 0.5f * 0.001f, 1e-6f);
    EXPECT_EQ(c.state, BattleAngelControl::kFollowA) << "the first follow lasts until the script";
    for (int i = 0; i < 10; ++i) c.update(33);
    EXPECT_EQ(c.state, BattleAngelControl::kFollowA);

    c.switchToSecondFollow();
    const float y = c.centre.y;
    c.update(33);
    // The second follow climbs twice as fast, 0.033 in a step. The difference is taken from the
    // height just before, so the earlier steps do not count.
    EXPECT_NEAR(c.centre.y - y, 33 * 1.0f * 0.001f, 1e-6f);
    EXPECT_EQ(c.state, BattleAngelControl::kFollowB);
    const float spin = c.angularSpeed;
    EXPECT_GT(spin, 0.0f);
    // Drops the warps of the follow steps, so that the check after the ending sees only what the
    // ending itself placed.
    warps();

    c.requestEnd();
    // The request only changes the state; the dismissals are queued by the update that follows.
    EXPECT_TRUE(dismissals().empty());
    c.update(33);
    EXPECT_LT(c.angularSpeed, spin);
    EXPECT_EQ(warps().size(), 2u) << "placed once more where the spin leaves them";
    EXPECT_EQ(c.state, BattleAngelControl::kIdle);
    // Both angels are dismissed in the same step, the first before the second, by their character
    // handles.
    EXPECT_EQ(dismissals(), (std::vector<std::int32_t>{c.angel1.word(), c.angel2.word()}));
    c.update(33);
    EXPECT_TRUE(warps().empty()) << "idle moves nothing";
    // Still the same two entries: the idle step has queued no second dismissal.
    EXPECT_EQ(dismissals().size(), 2u);
    // The battle never runs its immediate queue in this test, so the waiting commands are freed
    // here.
    BattleMain::freeCommandList(battle_->immediateCommands);
}

TEST_F(BattleAngelPairTest, WithoutTheFirstAngelsObjectTheEndingWaitsAndDismissesNobody) {
    BattleAngelControl c;
    c.angel1 = makeAngel(false);
    c.angel2 = makeAngel(true);
    c.angularSpeed = 1.0f;
    c.state = BattleAngelControl::kEnding;
    // From a speed of 1 the spin needs 1 / 0.785 * 1,000 = 1,273 units, about 39 steps of 33. The
    // hundred steps go well past that, so the ending is seen to wait even after the spin has
    // stopped.
    for (int i = 0; i < 100; ++i) c.update(33);
    EXPECT_EQ(c.state, BattleAngelControl::kEnding);
    EXPECT_EQ(c.angularSpeed, 0.0f);
    EXPECT_TRUE(dismissals().empty());
    EXPECT_EQ(warps().size(), 1u) << "the second angel is still placed";
}

TEST_F(BattleAngelPairTest, InSlowMotionTheStepIsScaledByTheBattlesTimeScaleAndTruncated) {
    struct Case {
        bool slow;
        float scale;
        std::int32_t step;
    };
    // Outside slow motion the scale is ignored, so 0.5 still gives 33. In slow motion 33 * 0.5 =
    // 16.5 becomes 16 and 33 * 0.25 = 8.25 becomes 8, while a scale of 0 stands still.
    const Case cases[] = {{false, 0.5f, 33}, {true, 1.0f, 33}, {true, 0.5f, 16}, {true, 0.25f, 8}, {true, 0.0f, 0}};
    for (const Case& k : cases) {
        battle_->duraskSlow = k.slow;
        battle_->timeScale = k.scale;
        BattleAngelControl c;
        c.state = BattleAngelControl::kFollowB;
        c.update(33);
        BattleAngelControl expected;
        // Calling spinUp directly passes the step on unscaled, so the expected value comes from
        // the same arithmetic and can be compared exactly.
        expected.spinUp(k.step);
        EXPECT_EQ(c.angularSpeed, expected.angularSpeed) << k.slow << " " << k.scale;
        EXPECT_EQ(c.angle, expected.angle) << k.slow << " " << k.scale;
    }
    battle_->duraskSlow = false;
    battle_->timeScale = 1.0f;
}

}  // namespace
}  // namespace vireo::battle::test
