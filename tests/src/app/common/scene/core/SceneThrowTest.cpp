// The thrown body's arc plan, launch and flight, and the game's collision matrix on a real
// physics world.
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <Kiva/Engine/Kinet/RigidDynamics/WorldCore.h>

#include <cmath>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

using Varn::Kiva::Engine::Kinet::RigidDynamics::World;
using Varn::Kiva::Engine::Math::Vector;

// Gravity of 9.8 per second squared turned into units per frame squared at 30 frames a second,
// hence the division by 30 x 30.
constexpr float kG = 9.8f / 900.0f;

// Frames needed to fall height when the speed grows by kG once per frame: the positive root n of
// kG * n * (n + 1) / 2 = height. For 0.204 the root term is sqrt(150.9) = 12.28, so n is about
// 5.64. The result stays fractional.
float frames(float height) {
    return (std::sqrt(height * 8.0f / kG + 1.0f) - 1.0f) * 0.5f;
}

// Recomputes each plan independently. The span is 1.7 at least, the peak lies 0.12 x span above
// the higher end point, and the duration is the rise plus the fall in frames, over 30.
TEST_F(SceneTest, ThrowPlansUseTheMinimumSpanAndTheLaunchSpeedFromTheRise) {
    struct Case {
        Vector start;
        Vector target;
        float span;
    } cases[] = {
        {{0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}, 1.7f},     // level, short
        {{0.0f, 3.0f, 0.0f, 1.0f}, {4.0f, 0.0f, 0.0f, 1.0f}, 1.7f},     // 2 x -3 + 5 = -1, raised
        {{0.0f, 0.0f, 0.0f, 1.0f}, {3.0f, 1.0f, 4.0f, 1.0f}, 5.0f},     // rising: horizontal length
        {{0.0f, 2.0f, 0.0f, 1.0f}, {10.0f, 0.0f, 0.0f, 1.0f}, 6.198f},  // lower: 2 x -2 + |d|
    };
    // Third case: the peak is 1 + 0.12 x 5 = 1.6, so the rise takes about 16.65 frames and the
    // fall from 1.6 to 1.0 about 10.0, giving roughly 0.889 seconds.
    for (const Case& k : cases) {
        scene_->planThrow(k.start, k.target);
        const float peak = std::fmax(k.start.y, k.target.y) + 0.12f * k.span;
        const float u = frames(peak - k.start.y);
        const float f = frames(peak - k.target.y);
        EXPECT_EQ(scene_->throwPending(), 1);
        EXPECT_NEAR(scene_->throwDuration(), (u + f) / 30.0f, 1e-3f) << k.span;
        // The launch speed is the rise frames times gravity per frame, raised by 5 percent; the
        // first case gives 5.64 x 9.8 / 30 x 1.05, about 1.93.
        EXPECT_NEAR(scene_->throwVelocity().y, u * 9.8f / 30.0f * 1.05f, 1e-3f) << k.span;
        // Horizontal speed is constant, so it follows from the planned duration rather than from
        // the span.
        EXPECT_NEAR(scene_->throwVelocity().x, (k.target.x - k.start.x) / scene_->throwDuration(), 1e-3f);
    }
    // Absolute numbers for the level throw, so that an error shared by the helper and the plan
    // would still show: the rise is 0.12 x 1.7 = 0.204, and two times 5.64 frames over 30 is 0.376
    // seconds.
    scene_->planThrow(Vector(0.0f, 0.0f, 0.0f, 1.0f), Vector(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(frames(0.204f), 5.64f, 0.01f);
    EXPECT_NEAR(scene_->throwDuration(), 0.376f, 0.001f);
}

// A launch consumes the pending plan: without one it changes neither the flight state nor the
// flag, and with one it clears pending and sets both.
TEST_F(SceneTest, LaunchNeedsAPlanAndTheFlightEndsAtTheTarget) {
    scene_->launchThrow();
    EXPECT_EQ(scene_->throwInFlight(), 0);
    EXPECT_EQ(scene_->flags() & Scene::kFlagThrownBody, 0u);

    const Vector target(3.0f, 0.5f, 2.0f, 1.0f);
    scene_->planThrow(Vector(0.0f, 0.0f, 0.0f, 1.0f), target);
    scene_->launchThrow();
    EXPECT_EQ(scene_->throwPending(), 0);
    EXPECT_EQ(scene_->throwInFlight(), 1);
    EXPECT_NE(scene_->flags() & Scene::kFlagThrownBody, 0u);
    // The skip holds for one step only: the next step leaves the time at 0 and the loop below then
    // advances normally.
    scene_->skipNextThrowStep();
    scene_->stepThrownBody();
    EXPECT_EQ(scene_->throwTime(), 0.0f);  // the skipped frame
    int steps = 0;
    // The plan lasts about 21 frames (12.6 up, 8.4 down), so 100 steps only keep a flight that
    // fails to end from hanging the test. The height bound of 3 is well above the planned peak of
    // about 0.93.
    while ((scene_->flags() & Scene::kFlagThrownBody) && steps < 100) {
        scene_->stepThrownBody();
        ++steps;
        EXPECT_LT(scene_->thrownPosition().y, 3.0f);
    }
    EXPECT_LT(steps, 100);
    EXPECT_EQ(scene_->flags() & Scene::kFlagThrownBody, 0u);
    // The position stays readable after the flag has dropped, and it must be the target itself,
    // not the last point before it.
    const Vector& at = scene_->thrownPosition();
    EXPECT_NEAR(at.x, target.x, 0.01f);
    EXPECT_NEAR(at.y, target.y, 0.01f);
    EXPECT_NEAR(at.z, target.z, 0.01f);
}

// Each way of ending a flight gets a newly planned and launched throw, because the first one has
// already ended when the second is tried.
TEST_F(SceneTest, StopAndAJumpWithoutTargetEndTheFlightAndTheDisabledApiStopsIt) {
    const Vector start(0.0f, 0.0f, 0.0f, 1.0f);
    const Vector target(1.0f, 0.0f, 0.0f, 1.0f);
    scene_->planThrow(start, target);
    scene_->launchThrow();
    scene_->planPlayerJump();  // no player, no jump target
    EXPECT_EQ(scene_->throwInFlight(), 0);
    EXPECT_EQ(scene_->flags() & Scene::kFlagThrownBody, 0u);
    scene_->planThrow(start, target);
    scene_->launchThrow();
    scene_->disableApi();
    EXPECT_EQ(scene_->throwInFlight(), 0);
    EXPECT_EQ(scene_->throwPending(), 0);
    scene_->enableApi();
    EXPECT_EQ(scene_->isPlayerOutsideJumpMode(), 1);  // no move controls yet
}

// Adds a real world to the scene fixture. The scene reaches it through a static pointer, so the
// pointer outlives a single scene and has to be reset after each test.
class ScenePhysicsTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        ASSERT_TRUE(world_.Initialize());
        Scene::setPhysicsWorld(&world_);
    }
    void TearDown() override {
        // Detach before Finalize, so that the static pointer never refers to a finalized world;
        // the test without a world also relies on finding it null.
        Scene::setPhysicsWorld(nullptr);
        world_.Finalize();
        SceneTest::TearDown();
    }
    // Reads bit b of group a's mask; the shift binds tighter than the &. This is one direction
    // only, so symmetry has to be checked by swapping the arguments.
    bool collide(std::int32_t a, std::int32_t b) {
        return (world_.GetGroupCollisionMask(static_cast<std::uint8_t>(a)) >> b & 1u) != 0;
    }
    World world_;
};

// Builds the expected matrix from the scene's own pair tables, then checks totals and chosen pairs
// as literals, so that an accidental edit of a table is noticed too.
TEST_F(ScenePhysicsTest, CollisionMatrixOverAllPairsForBothSwitchValues) {
    for (std::int32_t on = 0; on <= 1; ++on) {
        // Noise first: set-up starts from a cleared matrix.
        world_.SetGroupCollision(0, true);
        // Groups 0 and 13 are both in the list below that must end with an empty mask, so anything
        // left over from here would fail.
        world_.SetGroupCollision(13, true);
        ASSERT_TRUE(scene_->setupPhysicsWorld(on));
        bool expected[32][32] = {};
        for (const auto& p : Scene::kAlwaysPairs) expected[p[0]][p[1]] = expected[p[1]][p[0]] = true;
        if (on)
            for (const auto& p : Scene::kSwitchedPairs) expected[p[0]][p[1]] = expected[p[1]][p[0]] = true;
        std::int32_t enabled = 0;
        // b starts at a, so a pair counts once and a group's collision with itself is included.
        // The switch adds 14 enabled pairs: 32 become 46.
        for (std::int32_t a = 0; a < 32; ++a)
            for (std::int32_t b = a; b < 32; ++b) {
                EXPECT_EQ(collide(a, b), expected[a][b]) << a << "-" << b << " switch " << on;
                EXPECT_EQ(collide(a, b), collide(b, a));
                enabled += collide(a, b) ? 1 : 0;
            }
        EXPECT_EQ(enabled, on ? 46 : 32);
        EXPECT_EQ(collide(6, 7), on == 1);
        EXPECT_TRUE(collide(6, 8));
        EXPECT_TRUE(collide(18, 19));
        EXPECT_TRUE(collide(4, 4));
        for (std::int32_t g : {0, 9, 11, 12, 13, 14, 16, 25, 26, 28, 31})
            EXPECT_EQ(world_.GetGroupCollisionMask(static_cast<std::uint8_t>(g)), 0u) << g;
    }
    const Vector& g = world_.GetCore()->gravity;
    EXPECT_EQ(g.x, 0.0f);
    EXPECT_FLOAT_EQ(g.y, -9.8f);
    EXPECT_EQ(g.z, 0.0f);
    EXPECT_EQ(g.w, 0.0f);
}

// Later rows win over earlier ones for the same pair: 18-19 and 4-4 go off and then on, 2-3 goes
// on and then off. The row starting with -1 ends the table.
TEST_F(ScenePhysicsTest, PairTablesOverrideInOrderAndANullTableChangesNothing) {
    ASSERT_TRUE(scene_->setupPhysicsWorld(1));
    scene_->applyCollisionPairs(nullptr);
    EXPECT_TRUE(collide(6, 7));
    const Scene::CollisionPair table[] = {{18, 19, 0}, {4, 4, 0}, {18, 19, 1}, {4, 4, 1},
                                          {2, 3, 1},   {2, 3, 0}, {-1, 0, 0}};
    scene_->applyCollisionPairs(table);
    EXPECT_TRUE(collide(18, 19));
    EXPECT_TRUE(collide(4, 4));
    EXPECT_FALSE(collide(2, 3));
    // 6-7 was on through the switch and survived the null table, but this table does not name it,
    // so applying a real table drops it.
    EXPECT_FALSE(collide(6, 7));  // cleared first
}

// "dummy_spec" with radius 8 and height 32 sixteenths; other specs and fields are missing.
std::int32_t gSpecRadius = 8;
// Stands in for the game's spec lookup; false means the spec or field is missing. Values are
// sixteenths: radius 8 gives 0.5 and height 32 gives 2.0, which leaves a capsule length of 2.0 - 2
// x 0.5 = 1.0.
bool dummySpec(const FixedName& spec, std::int32_t field, std::int32_t* value) {
    if (!(spec == FixedName::fromText("dummy_spec"))) return false;
    if (field == 60)
        *value = gSpecRadius;
    else if (field == 64)
        *value = 32;
    else
        return false;
    return true;
}

TEST_F(ScenePhysicsTest, ResidentSetUpMakesEachBodyOnceAndTheDefaultCamera) {
    setCharaSpecFieldSource(dummySpec);
    scene_->setupResident();
    const std::int32_t bodies = world_.GetRigidBodyCount();
    EXPECT_EQ(bodies, 5);
    // A repeated set-up must keep the existing bodies, so the world's count may not grow.
    scene_->setupResident();
    EXPECT_EQ(world_.GetRigidBodyCount(), bodies);
    struct Case {
        std::int32_t index;
        float radius;
        float length;
        float y;
        std::uint8_t group;
        std::int32_t user;
        bool active;
    } cases[] = {{0, 0.5f, 1.0f, 1.0f, 21, 0, false},
                 {1, 0.3f, 1.1f, 0.85f, 27, 2, false},
                 {2, 0.3f, 0.05f, 0.325f, 27, 2, false},
                 {3, 0.3f, 1.1f, 0.85f, 27, 2, false},
                 {4, 0.4f, 2.2f, 1.5f, 29, 0, false}};
    // In every row y equals length / 2 + radius, which puts the capsule's lower end at the body's
    // origin: 1.1 / 2 + 0.3 = 0.85 for body 1, 0.05 / 2 + 0.3 = 0.325 for body 2.
    for (const Case& k : cases) {
        auto* body = scene_->residentBody(k.index);
        ASSERT_NE(body, nullptr) << k.index;
        auto* shape = body->GetFirstShape();
        ASSERT_NE(shape, nullptr);
        EXPECT_FLOAT_EQ(shape->GetParameters()->x, k.radius) << k.index;
        EXPECT_FLOAT_EQ(shape->GetHeight(), k.length) << k.index;
        EXPECT_FLOAT_EQ(shape->GetShapeData()->local[3].y, k.y) << k.index;
        EXPECT_EQ(shape->GetCollisionGroup(), k.group) << k.index;
        EXPECT_EQ(shape->GetShapeData()->userValue, k.user) << k.index;
        EXPECT_EQ(body->IsActive(), k.active) << k.index;
    }
    // The two probe capsules are the bodies that follow the player for the trigger boxes.
    EXPECT_EQ(scene_->playerFollowerBodies[0], scene_->residentBody(1));
    EXPECT_EQ(scene_->playerFollowerBodies[1], scene_->residentBody(2));
    SceneCamera* camera = scene_->findObject(scene_->defaultCameraHandle())->asCamera();
    EXPECT_EQ(camera->name(), name("default_camera"));
    EXPECT_FLOAT_EQ(camera->globalMatrix[3].z, -10.0f);
    EXPECT_FLOAT_EQ(camera->globalMatrix[3].y, 1.5f);
    EXPECT_NEAR(camera->currentParams.fov[0], 35.0f * 3.14159265f / 180.0f, 1e-6f);
    // The thrown body follows the flight.
    scene_->planThrow(Vector(1.0f, 2.0f, 3.0f, 1.0f), Vector(2.0f, 2.0f, 3.0f, 1.0f));
    // Planning alone already moves the body to the start point; it becomes active only with the
    // launch and inactive again with the stop.
    EXPECT_FLOAT_EQ(scene_->residentBody(3)->GetMatrix()[3].x, 1.0f);
    scene_->launchThrow();
    EXPECT_TRUE(scene_->residentBody(3)->IsActive());
    scene_->stopThrow();
    EXPECT_FALSE(scene_->residentBody(3)->IsActive());
    // The source is global state: a later test that expects no source would otherwise still get
    // this one.
    setCharaSpecFieldSource(nullptr);
}

// 236 empties the first probe capsule's user data and deactivates it; 244 switches the second.
TEST_F(ScenePhysicsTest, ProbeCapsuleRowsReachResidentBodiesOneAndTwo) {
    // Before the resident set-up there are no capsules: the rows do nothing.
    scene_->post(0, false, 236);
    scene_->post(0, false, 244, SceneValue16::ofInt(1));
    scene_->runMainCommandLists();
    setCharaSpecFieldSource(dummySpec);
    scene_->setupResident();
    auto* first = scene_->residentBody(1);
    auto* second = scene_->residentBody(2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Only the address matters: a non-null value that shows whether the user data was cleared.
    int marker = 0;
    first->SetUserData(&marker);
    first->SetActive(true);
    scene_->post(0, false, 236);
    scene_->runMainCommandLists();
    EXPECT_EQ(first->GetUserData(), nullptr);
    EXPECT_FALSE(first->IsActive());
    EXPECT_FALSE(second->IsActive());
    // Any non-zero value should switch the capsule on, so 5 is used here instead of 1. Posted rows
    // take effect when the main lists run.
    scene_->post(0, false, 244, SceneValue16::ofInt(5));
    scene_->runMainCommandLists();
    EXPECT_TRUE(second->IsActive());
    EXPECT_FALSE(first->IsActive());
    scene_->post(0, false, 244, SceneValue16::ofInt(0));
    scene_->runMainCommandLists();
    EXPECT_FALSE(second->IsActive());
    setCharaSpecFieldSource(nullptr);
}

// A running frame's start takes the user data off both probe capsules and the thrown body (the
// player's wait hook gives it again), so a body never keeps the record of an actor gone; a
// paused frame leaves it.
TEST_F(ScenePhysicsTest, ARunningFrameTakesTheUserDataOffTheCapsulesAndTheThrownBody) {
    setCharaSpecFieldSource(dummySpec);
    scene_->setupResident();
    int marker = 0;
    // All five bodies are marked, so the test also shows that bodies 0 and 4 keep their data in a
    // running frame.
    for (std::int32_t i = 0; i < 5; ++i) scene_->residentBody(i)->SetUserData(&marker);
    // A step of 0 is the paused frame; the 10000 below is a running one.
    scene_->updateActors(0);
    for (std::int32_t i = 0; i < 5; ++i) EXPECT_EQ(scene_->residentBody(i)->GetUserData(), &marker) << i;
    scene_->updateActors(10000);
    for (std::int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(scene_->residentBody(i)->GetUserData(), i >= 1 && i <= 3 ? nullptr : &marker) << i;
    setCharaSpecFieldSource(nullptr);
}

// Having no source and having a source that yields no usable size differ: both leave body 0
// absent, but only the second puts a message on the screen.
TEST_F(ScenePhysicsTest, AMissingSpecOrRadiusMakesNoProbeAndReports) {
    // No spec source at all: the probe is absent, logged, not reported.
    scene_->setupResident();
    EXPECT_EQ(scene_->residentBody(0), nullptr);
    EXPECT_EQ(count(screenText(), "dummy_spec"), 0u);
    for (std::int32_t radius : {0, -3}) {
        gSpecRadius = radius;
        setCharaSpecFieldSource(dummySpec);
        // Body 0 is still absent, so each set-up tries it again and reports once; the other four
        // exist since the first call and are kept.
        scene_->setupResident();
        EXPECT_EQ(scene_->residentBody(0), nullptr) << radius;
        EXPECT_NE(scene_->residentBody(1), nullptr);
        EXPECT_NE(scene_->residentBody(4), nullptr);
        EXPECT_EQ(count(screenText(), "dummy_spec has no usable size"), 1u) << radius;
        ::vireo::testing::clearScreenMessages();
    }
    setCharaSpecFieldSource([](const FixedName&, std::int32_t, std::int32_t*) { return false; });
    scene_->setupResident();
    EXPECT_EQ(count(screenText(), "dummy_spec has no usable size"), 1u);
    // Four set-ups have run, yet there are only the four bodies that need no spec.
    EXPECT_EQ(world_.GetRigidBodyCount(), 4);
    // Restore the shared radius, which the loop left at -3, for tests that run later in the same
    // process.
    gSpecRadius = 8;
    setCharaSpecFieldSource(nullptr);
}

// Uses the plain scene fixture on purpose, as it registers no world; the pair call must simply
// return.
TEST_F(SceneTest, PhysicsSetUpWithoutAWorldAnswersFalse) {
    EXPECT_FALSE(scene_->setupPhysicsWorld(1));
    scene_->applyCollisionPairs(nullptr);
}

}  // namespace
}  // namespace vireo::scene::test
