// The foot IK solvers' ground casts of a scene actor: the throttle by distance flags over the
// scene's frames, the phases from the stamp counter, the owner test, and a cast in the physics
// library's own world where a farther group-13 surface wins over nearer ground.
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <app/common/scene/action/SceneActorIKRaycast.h>

#include <memory>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

namespace RD = ::Varn::Kiva::Engine::Kinet::RigidDynamics;
using ::Varn::Kiva::Engine::Math::Vector;

struct CastDeleter {
    void operator()(IKRaycast* cast) const { delete cast; }
};
using CastPtr = std::unique_ptr<IKRaycast, CastDeleter>;

class IKRaycastTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        ASSERT_TRUE(world_.Initialize());
        actor_ = scene_->findActor(scene_->createObject(kSceneObjectActor));
        ASSERT_NE(actor_, nullptr);
        actor_->layoutFlags = 0x2;  // the ground allows foot IK
        handle_ = actor_->handle();
    }
    void TearDown() override {
        for (RD::RigidBody* b : bodies_) delete b;
        world_.Finalize();
        scene_->lock(Scene::kObjectTableLock);
        scene_->removeObject(actor_->handle());
        scene_->unlock(Scene::kObjectTableLock);
        SceneTest::TearDown();
    }
    CastPtr make(std::int32_t rays) { return CastPtr(IKRaycast::create(rays, &world_, &handle_)); }
    void slab(float top, std::uint8_t group) {
        RD::RigidBody* body = world_.CreateRigidBody();
        body->SetPosition(Vector(0, top - 0.05f, 0, 1));
        body->AddBoxShape(Vector(2, 0.05f, 2, 0))->SetCollisionGroup(group);
        bodies_.push_back(body);
    }

    RD::World world_;
    SceneActor* actor_ = nullptr;
    std::int32_t handle_ = -1;
    std::vector<RD::RigidBody*> bodies_;
};

TEST_F(IKRaycastTest, TheIntervalIsTheFirstMatchingDistanceBit) {
    struct Case {
        std::uint8_t flags;
        std::int32_t interval;
    } cases[] = {{0x01, 60}, {0x20, 60}, {0x30, 60}, {0x10, 30}, {0x18, 30}, {0x08, 15},
                 {0x0A, 15}, {0x02, 5},  {0x04, 2},  {0x00, 2},  {0xC0, 2}};
    for (const Case& c : cases) EXPECT_EQ(c.interval, IKRaycast::intervalFor(c.flags)) << int(c.flags);
}

// 33 ms frames: intervals 60, 30, 15, 5 and 2 are every 57th, 28th, 14th, 5th and 2nd frame
// for the ray's phase; the player is cast every frame.
TEST_F(IKRaycastTest, AnotherActorsFootIsCastOnlyOnItsIntervalFrames) {
    struct Case {
        std::uint8_t flags;
        bool player;
        std::uint32_t period;
    } cases[] = {{0x30, false, 57}, {0x10, false, 28}, {0x08, false, 14},
                 {0x02, false, 5},  {0x00, false, 2},  {0x21, true, 1}};
    CastPtr cast = make(2);
    ASSERT_EQ(2, cast->GetCount());
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.flags));
        actor_->distanceFlags = c.flags;
        actor_->setRole(c.player ? SceneObject::kRolePlayer : SceneObject::kRoleNpc, false);
        int casts = 0;
        for (int frame = 0; frame < 120; ++frame) {
            scene_->updateActors(9900);
            for (std::int32_t ray = 0; ray < 2; ++ray) {
                const bool cast_now = !cast->IsCacheTrusted(ray);
                EXPECT_EQ((scene_->frameCounter() + cast->phase(ray)) % c.period == 0, cast_now) << frame;
                if (ray == 0 && cast_now) ++casts;
            }
            EXPECT_TRUE(cast->CanQuery(0));
        }
        EXPECT_GE(casts, 120 / int(c.period));
    }
}

TEST_F(IKRaycastTest, IntervalsOfNoWholeFrameCastEveryFrame) {
    CastPtr cast = make(1);
    actor_->distanceFlags = 0x00;  // 2 units of 32 ms: no whole frame of one second
    for (int frame = 0; frame < 5; ++frame) {
        scene_->updateActors(300000);
        EXPECT_FALSE(cast->IsCacheTrusted(0));
    }
}

TEST_F(IKRaycastTest, RaysTakeConsecutiveStampsAndRepeatAfter256) {
    CastPtr first = make(1);
    CastPtr many = make(257);
    ASSERT_EQ(257, many->GetCount());
    EXPECT_EQ(std::uint8_t(first->phase(0) + 1), many->phase(0));
    EXPECT_EQ(std::uint8_t(many->phase(0) + 1), many->phase(1));
    EXPECT_EQ(many->phase(0), many->phase(256));
    EXPECT_EQ(0, many->phase(257)) << "outside the rays";
    EXPECT_EQ(IKRaycast::kQueryFlags, many->GetFilter());
    EXPECT_EQ(handle_, many->layoutHandle());
}

// Between two usable hits the farther one on group 13 wins (the engine's own body set would
// not see group 13 at all: the nearer ground would be taken); with the owner gone, or its ground
// refusing foot IK, no world query is made and the ray answers no hit.
TEST_F(IKRaycastTest, GroupThirteenWinsAndAnAbsentOwnerMakesNoQuery) {
    slab(0.0f, 1);
    slab(-0.5f, 13);
    world_.Simulate(1.0f / 60.0f);
    world_.FetchResults();
    actor_->setRole(SceneObject::kRolePlayer, false);
    CastPtr cast = make(1);
    const auto* hit = cast->Cast(0, Vector(0, 1, 0, 1), Vector(0, -1, 0, 0), 5.0f, false);
    ASSERT_NE(nullptr, hit->shapeObject);
    EXPECT_EQ(13, hit->shapeObject->GetCollisionGroup());
    EXPECT_NEAR(-0.5f, hit->point.y, 1e-4f);

    actor_->layoutFlags = 0;
    EXPECT_FALSE(cast->CanQuery(0));
    EXPECT_FALSE(cast->IsCacheTrusted(0));
    hit = cast->Cast(0, Vector(0.5f, 1, 0, 1), Vector(0, -1, 0, 0), 5.0f, false);
    EXPECT_EQ(nullptr, hit->shapeObject);

    const std::int32_t stale = -1;
    CastPtr orphan(IKRaycast::create(1, &world_, &stale));
    EXPECT_FALSE(orphan->CanQuery(0));
    EXPECT_FALSE(orphan->IsCacheTrusted(0));
    EXPECT_EQ(nullptr, orphan->Cast(0, Vector(0, 1, 0, 1), Vector(0, -1, 0, 0), 5.0f, false)->shapeObject);
    CastPtr unnamed(IKRaycast::create(1, &world_, nullptr));
    EXPECT_EQ(-1, unnamed->layoutHandle());
}

}  // namespace
}  // namespace vireo::scene::test
