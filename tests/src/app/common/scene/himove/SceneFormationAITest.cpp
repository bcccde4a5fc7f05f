// The formation's follow slots, waits and tuning around a leader, with seeded random draws.
#include <app/common/scene/himove/SceneFormationAI.h>
#include <util/lib_gf/ProgramRandom.h>

#include <cmath>

#include "HiMoveFixture.h"

namespace vireo::scene::test {
namespace {

bool gMayAct = true;
bool mayAct() { return gMayAct; }

class FormationTest : public HiMoveTest {
protected:
    void SetUp() override {
        HiMoveTest::SetUp();
        gMayAct = true;
        setFormationFieldServices({&mayAct, nullptr});
        member_ = makeActor("member", {5.0f, 0.0f, 0.0f, 1.0f});
        Gf::randomSeedAll(11);
    }
    void TearDown() override {
        setFormationFieldServices({});
        HiMoveTest::TearDown();
    }
    SceneObject* owner() { return scene_->findObject(member_); }
    std::int32_t member_ = -1;
    const Vector leader_{0.0f, 0.0f, 0.0f, 1.0f};
};

TEST_F(FormationTest, TheFollowDistanceStaysWithinItsBoundsWithAndWithoutShortDistances) {
    for (bool shortened : {false, true}) {
        float lowest = 100.0f, highest = 0.0f;
        for (int i = 0; i < 300; ++i) {
            SceneFormationAI ai;
            if (shortened) ai.enableShortDistances();
            ai.init(*actor(member_), leader_);
            EXPECT_NE(0u, ai.flags & SceneFormationAI::kInitialised);
            ai.pickFollowSlot(owner(), leader_);
            lowest = std::fmin(lowest, ai.followDistance);
            highest = std::fmax(highest, ai.followDistance);
        }
        const float drop = shortened ? 2.0f : 0.0f;
        EXPECT_GE(lowest, 3.0f + 0.5f - drop) << shortened;  // minimum + radius
        EXPECT_LE(highest, 3.0f + 6.5f + 0.5f - drop) << shortened;
        EXPECT_LT(lowest, 4.5f - drop) << shortened;  // the draws spread over the range
        EXPECT_GT(highest, 8.5f - drop) << shortened;
    }
}

TEST_F(FormationTest, TheFourthPickOfAnUpdateStartsAWaitOnlyWhileWaitsMayStart) {
    struct Case {
        bool shortened, mayAct;
        std::int8_t fourth;
    } cases[] = {{false, true, SceneFormationAI::kWaiting},
                 {true, true, SceneFormationAI::kFollowing},
                 {false, false, SceneFormationAI::kFollowing}};
    for (const Case& k : cases) {
        gMayAct = k.mayAct;
        SceneFormationAI ai;
        if (k.shortened) ai.enableShortDistances();
        ai.init(*actor(member_), leader_);
        ai.beginUpdate();
        for (int i = 0; i < 3; ++i) {
            ai.pickFollowSlot(owner(), leader_);
            EXPECT_EQ(SceneFormationAI::kFollowing, ai.activity);
        }
        ai.pickFollowSlot(owner(), leader_);
        EXPECT_EQ(k.fourth, ai.activity) << k.shortened << k.mayAct;
        if (k.fourth == SceneFormationAI::kWaiting) {
            EXPECT_GE(ai.activityTime, 3.0f);  // wait base + 2.0 + up to the range
            EXPECT_LE(ai.activityTime, 4.0f);
        }
        ai.beginUpdate();  // a new update counts again
        ai.pickFollowSlot(owner(), leader_);
        EXPECT_EQ(SceneFormationAI::kFollowing, ai.activity);
    }
}

TEST_F(FormationTest, ASlotPointsFromTheLeaderToTheMemberAndTurnsOnlyAFewDegrees) {
    SceneFormationAI ai;
    ai.init(*actor(member_), leader_);
    for (int i = 0; i < 200; ++i) {
        ai.beginUpdate();
        ai.pickFollowSlot(owner(), leader_);
        EXPECT_NEAR(1.0f, ai.slotX * ai.slotX + ai.slotZ * ai.slotZ, 1e-4f);
        // From +x a pick turns at most 0.3 + 0.2 radians; without walls both rooms are equal
        // and the drawn angle is kept.
        EXPECT_GE(ai.slotX, std::cos(0.5f) - 1e-4f);
        EXPECT_GE(ai.speedFactor, 0.7f - 1e-4f);
        EXPECT_LE(ai.speedFactor, 1.0f + 1e-4f);
    }
    float side = 7.0f;
    EXPECT_FALSE(ai.chooseTurnSide(*actor(member_), leader_, {0.0f, 0.0f, 1.0f, 0.0f}, &side));
    EXPECT_EQ(7.0f, side);
    EXPECT_TRUE(ai.isPathClear(*actor(member_), leader_, {1.0f, 0.0f, 0.0f, 0.0f}));
}

TEST_F(FormationTest, WaitChancesAndTheTuningDefaults) {
    SceneFormationAI ai;
    EXPECT_EQ(100, ai.param.nearWaitChance);
    EXPECT_EQ(87, ai.param.followWaitChance);
    EXPECT_EQ(97, ai.param.farWaitChance);
    EXPECT_EQ(5, ai.param.lookRatio);
    EXPECT_FLOAT_EQ(8.0f, ai.param.engageDistance);
    EXPECT_FLOAT_EQ(1.5f, ai.param.nearDistance);
    std::int32_t hits100 = 0, hits0 = 0, hits99 = 0;
    for (int i = 0; i < 1000; ++i) {
        hits100 += SceneFormationAI::chanceHits(100);
        hits0 += SceneFormationAI::chanceHits(0);
        hits99 += SceneFormationAI::chanceHits(99);  // 1 in 10
    }
    EXPECT_EQ(1000, hits100);
    EXPECT_EQ(0, hits0);
    EXPECT_GT(hits99, 50);
    EXPECT_LT(hits99, 160);
}

TEST_F(FormationTest, ResetKeepsTheConfigurationAndTheGuardRadiusIsAtLeastTen) {
    SceneFormationAI ai;
    ai.enableGuardPoint();
    ai.enableWatchPlayer();
    ai.setChasePlayer(true);
    ai.flags |= SceneFormationAI::kNearWaitStarted | SceneFormationAI::kAlertSent | SceneFormationAI::kRoaming;
    ai.flags &= ~SceneFormationAI::kLeaderVisible;
    ai.init(*actor(member_), leader_);
    ai.startLook(actor(member_));
    EXPECT_EQ(SceneFormationAI::kLooking, ai.activity);
    ai.reset();
    EXPECT_EQ(SceneFormationAI::kIdle, ai.activity);
    const std::uint32_t kept = SceneFormationAI::kGuardPoint | SceneFormationAI::kWatchPlayer |
                               SceneFormationAI::kChasePlayer | SceneFormationAI::kInitialised |
                               SceneFormationAI::kLeaderVisible;
    EXPECT_EQ(kept, ai.flags & (kept | SceneFormationAI::kNearWaitStarted | SceneFormationAI::kAlertSent |
                                SceneFormationAI::kRoaming));
    EXPECT_FLOAT_EQ(1.0f, ai.radius);
    ai.setGuardPoint({1.0f, 2.0f, 3.0f, 4.0f});
    EXPECT_FLOAT_EQ(10.0f, ai.guardRadius);
    ai.setGuardPoint({1.0f, 2.0f, 3.0f, 12.0f});
    EXPECT_FLOAT_EQ(12.0f, ai.guardRadius);
    EXPECT_FLOAT_EQ(1.0f, ai.guardPoint.w);
    FixedName n;
    copyActionName(&n, "z_attack_far_too_long");
    EXPECT_EQ(std::string("z_attack_far_to"), n.c_str());
}

}  // namespace
}  // namespace vireo::scene::test
