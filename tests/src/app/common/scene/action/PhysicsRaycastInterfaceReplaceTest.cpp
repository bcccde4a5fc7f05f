// The IK ground query over a physics double (scripted hits, counted casts) and the scene's
// frame clock.
#include <app/common/scene/action/PhysicsRaycastInterfaceReplace.h>

#include <cmath>
#include <vector>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

using Varn::Kiva::Engine::Math::Vector;

// Checks how the ground query turns raw hits into a foot position, by replacing only the world
// query underneath it. A test scripts the hits, calls raycast() through the fixture and reads the
// result, the number of casts and the work record. That record carries the state from one query to
// the next: a cached slot per foot, ages and timers, and the force, tier and bypass switches. The
// order of queries within a test therefore matters. Hits beyond the caller's capacity are dropped.
class ScriptedRaycast : public PhysicsRaycastInterfaceReplace {
public:
    std::vector<IkRayHit> hits;
    int casts = 0;
    Vector lastDirection;

protected:
    std::uint16_t queryWorld(IkRayHit* out, std::uint16_t capacity, const Vector&, const Vector& direction,
                             float) override {
        ++casts;
        lastDirection = direction;
        std::uint16_t n = 0;
        for (const IkRayHit& h : hits)
            if (n < capacity) out[n++] = h;
        return n;
    }
};

// A flat hit with an upright normal, so tests vary only the height and the group. The default
// group 5 has no special rank; 13 is the one preferred.
IkRayHit ground(float y, std::int32_t group = 5) {
    IkRayHit h;
    h.point = Vector(0.0f, y, 0.0f, 1.0f);
    h.normal = Vector(0.0f, 1.0f, 0.0f, 0.0f);
    h.group = group;
    return h;
}

// The work record finds its actor through the owner handle, which is why SetUp stores it. The
// record lives as long as the fixture, so each test starts with empty slots.
class IkRaycastTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        const std::int32_t h = scene_->createObject(kSceneObjectActor);
        actor_ = scene_->findActor(h);
        work_.owner = h;
    }
    // One query of foot 0 from 1 unit above the actor's feet, reaching 1.5 down.
    IkGroundResult query(float x = 0.0f, float z = 0.0f) {
        // The direction passed is +z, not down. An ordinary query has to replace it, so
        // lastDirection tells whether the caller's direction was used. The start lies 1 above the
        // actor's feet, so a reach of 1.5 ends 0.5 below them.
        IkGroundResult out;
        cast_.raycast(out, &work_, 0, Vector(x, actor_->getWorldPosition().y + 1.0f, z, 1.0f),
                      Vector(0.0f, 0.0f, 1.0f, 0.0f), 1.5f);
        return out;
    }
    // Every query casts: throttled, ground-following, no state bits, and no frame run yet
    // (every frame is an interval frame): tier 1.
    void castEveryQuery() {
        work_.throttle = 1;
        actor_->groundFollowing = true;
    }
    ScriptedRaycast cast_;
    IkRaycastWork work_;
    SceneActor* actor_ = nullptr;
};

TEST_F(IkRaycastTest, WithoutAWorkRecordTheAnswerIsAMissAndFootThreeIsServed) {
    IkGroundResult out;
    // A leftover value is put in first, to show that the miss writes the whole answer instead of
    // leaving it as it was.
    out.hit = 7;
    cast_.raycast(out, nullptr, 0, Vector(1.0f, 2.0f, 3.0f, 1.0f), Vector(0.0f, -1.0f, 0.0f, 0.0f), 1.0f);
    EXPECT_EQ(out.hit, 0);
    EXPECT_EQ(out.id, -1);
    EXPECT_EQ(out.normal.y, 1.0f);
    EXPECT_EQ(out.normal.w, 1.0f);
    cast_.hits = {ground(0.25f)};
    // Force makes the query cast at once, without the throttling set-up other tests need. Index 3
    // is the last foot; the death test below shows that 4 stops the program.
    work_.force[3] = 1;
    cast_.raycast(out, &work_, 3, Vector(0.0f, 1.0f, 0.0f, 1.0f), Vector(0.0f, 1.0f, 0.0f, 0.0f), 1.5f);
    EXPECT_NE(out.hit, 0);
    EXPECT_FLOAT_EQ(out.position.y, 0.25f);
    EXPECT_FLOAT_EQ(cast_.lastDirection.y, -1.0f);  // straight down unless bypassed
}

using IkRaycastDeathTest = IkRaycastTest;
TEST_F(IkRaycastDeathTest, FootIndexFourStops) {
    IkGroundResult out;
    EXPECT_DEATH(cast_.raycast(out, &work_, 4, Vector(), Vector(), 1.0f), "ik-work,4over");
}

TEST_F(IkRaycastTest, ThrottledCastsFollowTheIntervalAndTheCacheFollowsTheFoot) {
    castEveryQuery();
    actor_->stateBits = 0x20;
    work_.phase = 3;
    cast_.hits = {ground(0.0f)};
    int expected = 0;
    // With phase 3 a cast falls on the frames where counter + 3 is a multiple of 57, such as 54
    // and 111. On the frames between, the height comes from the cache while x and z are taken from
    // the foot's present place.
    for (int frame = 0; frame < 120; ++frame) {
        scene_->updateActors(9900);  // 33 ms: an interval of 60 is every 57th frame
        if (scene_->isIntervalFrame(3, 60)) ++expected;
        const int before = cast_.casts;
        const IkGroundResult out = query(0.5f * static_cast<float>(frame), 2.0f);
        const bool cast = cast_.casts != before;
        EXPECT_EQ(cast, (scene_->frameCounter() + 3) % 57 == 0) << frame;
        if (!cast) {
            EXPECT_FLOAT_EQ(out.position.x, 0.5f * static_cast<float>(frame));
            EXPECT_FLOAT_EQ(out.position.z, 2.0f);
        }
    }
    EXPECT_EQ(cast_.casts, expected);
    EXPECT_EQ(expected, 2);
}

TEST_F(IkRaycastTest, SmallRisesAreSmoothedAndLargeOnesOnAnAgedSlotWaitForTheSettleTimer) {
    castEveryQuery();
    cast_.hits = {ground(0.0f)};
    query();
    cast_.hits = {ground(0.04f)};
    // The first query stored height 0, so the rise is 0.04 and 0.3 of it is 0.012.
    EXPECT_NEAR(query().position.y, 0.012f, 1e-6f);  // tier 1: 0.3 of the rise
    cast_.hits = {ground(0.0f)};
    // The long run at height 0 lets the small rise die away and ages the slot; only an aged slot
    // holds a larger rise back.
    for (int i = 0; i < 600; ++i) query();
    EXPECT_GE(work_.slots[0].age, 1500);
    EXPECT_NEAR(work_.slots[0].position.y, 0.0f, 1e-6f);
    cast_.hits = {ground(0.06f)};
    // Each held query adds 3 to the settle timer: 199 of them give 597 and the height stays put.
    // The 200th reaches 600, lets 0.3 of 0.06 through, which is 0.018, and starts the timer again
    // at 0.
    for (int i = 0; i < 199; ++i) ASSERT_NEAR(query().position.y, 0.0f, 1e-6f) << i;  // 3 a query up to 600
    EXPECT_EQ(work_.slots[0].settleTimer, 597);
    EXPECT_NEAR(query().position.y, 0.018f, 1e-6f);
    EXPECT_EQ(work_.slots[0].settleTimer, 0);
}

TEST_F(IkRaycastTest, OtherCharacterKindsNeverHoldAHeightBack) {
    castEveryQuery();
    actor_->actionController->setStateCode(1);
    cast_.hits = {ground(0.0f)};
    for (int i = 0; i < 600; ++i) query();
    // With this state code the slot does not age, so the same rise of 0.06 that waited 200 queries
    // in the test above is taken up by the first one.
    EXPECT_EQ(work_.slots[0].age, 0);
    cast_.hits = {ground(0.06f)};
    EXPECT_NEAR(query().position.y, 0.018f, 1e-6f);
}

TEST_F(IkRaycastTest, GroupThirteenWinsOverHigherHitsAndNoHitIsAnUnsmoothedMiss) {
    castEveryQuery();
    actor_->movementMode = 2;
    // Among the hits of group 13 the higher one counts, 0.5 over 0.3, although other groups have
    // hits at 0.8 and 1.0.
    cast_.hits = {ground(1.0f, 5), ground(0.5f, 13), ground(0.8f, -1), ground(0.3f, 13)};
    work_.force[0] = 1;
    work_.tier[0] = 2;
    IkGroundResult out = query();
    EXPECT_FLOAT_EQ(out.position.y, 0.5f);
    EXPECT_EQ(work_.force[0], 0);  // the force byte refreshes at once and clears itself and the tier
    EXPECT_EQ(work_.tier[0], 0);
    cast_.hits = {ground(0.8f, -1), ground(0.6f, 7)};
    // With no group 13 hit the highest one wins, here 0.8 even with group -1. From the stored 0.5
    // the rise is 0.3, and half of it gives 0.65.
    EXPECT_NEAR(query().position.y, 0.5f + 0.3f * 0.5f, 1e-6f);  // mode 2, tier 1: 0.5
    // The actor is lifted to 2.0 so that the height of a miss, 2.0 - 1.5 = 0.5, can be told from
    // one measured from the query's start, which would be 1.5.
    actor_->setPosition({actor_->getWorldPosition().x, 2.0f, actor_->getWorldPosition().z, 1.0f}, false);
    cast_.hits.clear();
    out = query(4.0f, 5.0f);
    EXPECT_EQ(out.hit, 0);
    EXPECT_FLOAT_EQ(out.position.y, 0.5f);  // the actor's height minus the reach
    EXPECT_FLOAT_EQ(out.position.x, 4.0f);
    EXPECT_EQ(out.id, -1);
}

TEST_F(IkRaycastTest, BypassCastsAlongTheCallersDirectionUnsmoothedAndNoActorKeepsTheCache) {
    work_.bypass = 1;
    cast_.hits = {ground(0.7f)};
    IkGroundResult out = query();
    EXPECT_FLOAT_EQ(out.position.y, 0.7f);
    EXPECT_FLOAT_EQ(cast_.lastDirection.z, 1.0f);
    // With its owner gone the record still answers: no cast is made, and the position stored by
    // the bypass query comes back, not the new hit at 3.0.
    scene_->removeObject(work_.owner);
    cast_.hits = {ground(3.0f)};
    const int before = cast_.casts;
    cast_.raycast(out, &work_, 0, Vector(), Vector(), 1.0f);
    EXPECT_EQ(cast_.casts, before);
    EXPECT_FLOAT_EQ(out.position.y, 0.7f);
}

TEST_F(SceneTest, TheIkRaycastIsMadeOnce) {
    // The second call has to return the same object, since callers may still hold the first
    // pointer.
    PhysicsRaycastInterfaceReplace* first = scene_->installIkRaycast();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(scene_->installIkRaycast(), first);
    IkGroundResult out;
    first->raycast(out, nullptr, 0, Vector(), Vector(), 1.0f);  // no world: still answers
    EXPECT_EQ(out.hit, 0);
}

}  // namespace
}  // namespace vireo::scene::test
