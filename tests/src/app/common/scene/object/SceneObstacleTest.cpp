// Obstacles and their overlap bodies on a real physics world: the shape of each body type,
// the modes, the body following the obstacle's matrix and offset on sync, contacts reaching
// the obstacle, and the refused types.
#include "../SceneFixture.h"

#include <Kiva/Engine/Kinet/Controller/PhysicsHost.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Records.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <app/common/scene/object/SceneOverlapObject.h>

#include <memory>

namespace vireo::scene::test {
namespace {

namespace RD = Varn::Kiva::Engine::Kinet::RigidDynamics;
namespace Ctl = Varn::Kiva::Engine::Kinet::Controller;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

class SceneObstacleTest : public SceneTest {
protected:
    // The host must be initialized before its world is handed to the scene, and the world must be
    // set before a test asks an obstacle for a body.
    void SetUp() override {
        SceneTest::SetUp();
        host_ = std::make_unique<Ctl::PhysicsHost>();
        ASSERT_TRUE(host_->Initialize());
        Scene::setPhysicsWorld(host_->GetWorld());
    }
    void TearDown() override {
        // Handles are kept rather than pointers, so an obstacle that a test has already deleted is
        // just skipped. The order matters: bodies first, then the scene's link to the world, then
        // the host that owns the world, and the scene last.
        for (std::int32_t h : made_)
            if (SceneObject* o = scene_->findObject(h)) {
                SceneObstacle* obstacle = o->asObstacle();
                delete obstacle->overlapBody;  // before the world goes
                // Cleared because the obstacle itself lives on until the base TearDown and would
                // otherwise keep a pointer to a deleted body.
                obstacle->overlapBody = nullptr;
            }
        Scene::setPhysicsWorld(nullptr);
        host_.reset();
        SceneTest::TearDown();
    }
    // Tests should make their obstacles through this helper, since TearDown frees bodies only for
    // the handles recorded here.
    SceneObstacle* obstacle() {
        made_.push_back(scene_->createObject(kSceneObjectObstacle));
        return scene_->findObject(made_.back())->asObstacle();
    }
    std::unique_ptr<Ctl::PhysicsHost> host_;
    std::vector<std::int32_t> made_;
};

using SceneObstacleDeathTest = SceneObstacleTest;

TEST_F(SceneObstacleTest, EachBodyTypeGetsItsShape) {
    struct Case {
        std::int32_t type;
        std::int32_t kind;
        float dims[3];
    };
    // Each row is body type, shape kind and expected dims for the same sizes 2, 3, 4. Type 2 takes
    // all three, type 3 the first two, type 1 only the first. Type 4 takes the first and fills the
    // others with 0.01, and type 0 ignores the sizes.
    const Case cases[] = {
        {0, 0, {0.01f, 0, 0}}, {1, 0, {2, 0, 0}}, {2, 2, {2, 3, 4}}, {3, 1, {2, 3, 0}}, {4, 2, {2, 0.01f, 0.01f}},
    };
    for (const Case& c : cases) {
        SceneObstacle* o = obstacle();
        o->createOverlapBody(c.type, 2, 3, 4);
        ASSERT_NE(o->overlapBody, nullptr);
        EXPECT_EQ(o->overlapBody->shape().kind, c.kind) << c.type;
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(o->overlapBody->shape().dims[i], c.dims[i]) << c.type;
        RD::RigidBody* body = o->overlapBody->getBody();
        ASSERT_NE(body, nullptr);
        EXPECT_NE(body->GetFirstShape(), nullptr);
        EXPECT_TRUE(body->IsActive());
        EXPECT_EQ(o->overlapBody->mode(), 1);
    }
    // The shape's kind and the physics type are numbered differently: kind 0 gives 1, kind 1 gives
    // 3 and kind 2 gives 2. Kind 3 is refused with a null object rather than a stop.
    SceneOverlapShape physics{1, {1, 1, 0}};
    EXPECT_EQ(physics.physicsType(), 3);
    EXPECT_EQ((SceneOverlapShape{0, {1, 0, 0}}).physicsType(), 1);
    EXPECT_EQ((SceneOverlapShape{2, {1, 1, 1}}).physicsType(), 2);
    EXPECT_EQ(createOverlapObject(SceneOverlapShape{3, {1, 1, 1}}, host_->GetWorld()), nullptr);
}

TEST_F(SceneObstacleTest, ModesSwitchTheBodyAndAnUnknownModeChangesNothing) {
    SceneObstacle* o = obstacle();
    o->createOverlapBody(1, 1, 0, 0);
    SceneOverlapObject* body = o->overlapBody;
    EXPECT_EQ(body->setMode(2), 1);
    EXPECT_FALSE(body->getBody()->IsActive());
    // The return value is 1 for the unknown mode as well, so it is mode(), still 2, that shows the
    // 7 was ignored.
    EXPECT_EQ(body->setMode(7), 1);
    EXPECT_EQ(body->mode(), 2);
    EXPECT_EQ(body->setMode(3), 1);
    EXPECT_TRUE(body->getBody()->IsActive());
}

TEST_F(SceneObstacleTest, SyncPlacesTheBodyAtTheOffsetTimesTheGlobalMatrix) {
    SceneObstacle* o = obstacle();
    o->createOverlapBody(1, 0.5f, 0, 0);
    Matrix44 at;
    at.setIdentity();
    at[3] = Vector(4, 0, 0, 1);
    o->setGlobalMatrix(at, false, false);
    Matrix44 offset;
    offset.setIdentity();
    offset[3] = Vector(0, 2, 0, 1);
    o->setCollisionMatrix(offset);
    // Until this call the matrix and the offset are only stored on the obstacle. With no rotation
    // in either, the 4 in x and the 2 in y simply add up to a body at (4, 2, 0).
    o->syncTransform(1);
    const Matrix44 m = o->overlapBody->getBody()->GetMatrix();
    EXPECT_NEAR(m[3].x, 4.0f, 1e-5f);
    EXPECT_NEAR(m[3].y, 2.0f, 1e-5f);
    Matrix44 inverse;
    o->getCollisionInverseMatrix(&inverse);
    EXPECT_NEAR(inverse[3].y, -2.0f, 1e-5f);
    o->updateCollision();
    Matrix44 back;
    o->getCollisionMatrix(&back);
    // After updateCollision the matrix read back no longer has the 2 in y that was set above.
    EXPECT_FLOAT_EQ(back[3].y, 0.0f);
}

// The body's group and filter value come with the physics instance's description in the
// game; here the test gives it the trigger group and a value the visitor shares.
TEST_F(SceneObstacleTest, AContactReachesTheObstacle) {
    SceneObstacle* o = obstacle();
    o->createOverlapBody(1, 1, 0, 0);
    o->overlapBody->getBody()->SetCollisionGroup(5);
    o->overlapBody->getBody()->SetShapeUserValue(1);
    o->syncTransform(1);
    RD::RigidBody* visitor = host_->GetWorld()->CreateRigidBody();
    visitor->AddSphereShape(0.5f)->SetCollisionGroup(0);
    visitor->SetShapeUserValue(1);
    // The first frame runs with the visitor 8 units away and must report nothing, so the count
    // after the second frame can only come from the move to 0.5, inside the obstacle's body.
    visitor->SetPosition(Vector(8, 0, 0, 1));
    host_->OnFrame(10000);
    EXPECT_EQ(o->overlapReports, 0);
    visitor->SetPosition(Vector(0.5f, 0, 0, 1));
    host_->OnFrame(10000);
    EXPECT_GT(o->overlapReports, 0);
    // TearDown knows only the obstacles, so the test deletes its own visitor here, while the world
    // still exists.
    delete visitor;
}

TEST_F(SceneObstacleDeathTest, ABodyTypePastFourStops) {
    // The obstacle is made outside the death check. The stop happens in a child process, so this
    // process goes on to the normal TearDown.
    SceneObstacle* o = obstacle();
    EXPECT_DEATH(o->createOverlapBody(5, 1, 1, 1), "no overlap body of type 5");
}

}  // namespace
}  // namespace vireo::scene::test
