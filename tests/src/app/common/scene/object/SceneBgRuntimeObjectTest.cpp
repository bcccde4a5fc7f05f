// The battle space: the boundary walls of a box or a cylinder, the static body in the physics
// world, its collision group and the scene's record of it, through the object and through
// scene commands 175 and 176.
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Lay/Default/External/Kinet/CollisionUtils.h>
#include <Kiva/Engine/Memory/Space.h>

#include "../SceneFixture.h"

#include <cstring>

namespace vireo::scene::test {
namespace {

namespace CU = Varn::Kiva::Engine::Lay::Default::External::Kinet::CollisionUtils;
namespace Lay = Varn::Kiva::Engine::Lay::Calyra;
namespace Mem = Varn::Kiva::Engine::Memory;
using Varn::Kiva::Engine::Kinet::RigidDynamics::World;
using Vector = Varn::Kiva::Engine::Math::Vector;

// A background object is created in a live physics world, given a form and a size, and told to
// build its boundary with createRigidBody. The tests then compare the mesh bytes with a mesh built
// directly by CollisionUtils, and look at the body, its collision group and the scene's focus
// handle. The world has to be handed to Scene before a build, as the body is made in it. shape()
// has to come before createRigidBody, which reads the form and size.
class BattleSpaceTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The boundary meshes live in the layout memory, which the layout manager backs.
        Mem::Space* space = Mem::CreateSpace(Mem::kSystemHeap, 0, nullptr, "BattleSpaceTest");
        ASSERT_NE(space, nullptr);
        ASSERT_TRUE(Lay::SetLayoutMemoryBackingSpace(space, true));
        ASSERT_TRUE(world_.Initialize());
        Scene::setPhysicsWorld(&world_);
        handle_ = scene_->createObject(kSceneObjectBgRuntime);
        bg_ = scene_->findObject(handle_)->asBgRuntimeObject();
        ASSERT_NE(bg_, nullptr);
    }
    // Takes things down in reverse: the body leaves the world while that still exists, Scene drops
    // its pointer before the world is finalized, and the mesh memory loses its backing last.
    void TearDown() override {
        bg_->releaseRigidBody();
        Scene::setPhysicsWorld(nullptr);
        world_.Finalize();
        Lay::SetLayoutMemoryBackingSpace(nullptr, false);
        SceneTest::TearDown();
    }
    void shape(std::int32_t form, const Vector& size) {
        bg_->setFormCode(form);
        bg_->setSize(size);
        // Runs the queued commands now, so that the build that follows sees the new values.
        scene_->runMainCommandLists();
    }
    // The size is compared first to keep memcmp within both buffers, and an empty mesh is refused
    // so that two failed builds do not count as equal.
    bool sameMesh(const CU::ByteArray& expected) {
        return expected.GetCount() == bg_->boundarySize() && expected.GetCount() > 0 &&
               std::memcmp(expected.GetData(), bg_->boundaryData(), expected.GetCount()) == 0;
    }
    // Scene is given the address of this member, so it must be set back to nullptr before the
    // fixture goes away.
    World world_;
    std::int32_t handle_ = -1;
    SceneBgRuntimeObject* bg_ = nullptr;
};

TEST_F(BattleSpaceTest, BoxWithoutWidthTakesTheDefaultAndIsRaisedByItsHalfHeight) {
    Varn::Kiva::Engine::Math::Matrix44 at;
    at.setIdentity();
    at.row[3] = {3.0f, 1.0f, -2.0f, 1.0f};
    bg_->setMatrix(at, 0, 1);
    shape(2, {0.0f, 5.0f, 8.0f, 1.0f});
    // Throws away earlier output, so that the count below covers the build alone.
    printed();
    bg_->createRigidBody(true, true, true);
    const std::string text = printed();
    EXPECT_EQ(count(text, "バトルスペースの大きさが最小値を下回ったのでデフォルト値で強制的に初期化しました。"), 1u);
    EXPECT_NE(text.find("createRigidBody(1) 10.000000 5.000000 8.000000"), std::string::npos) << text;
    CU::ByteArray expected;
    // Only the width of 0 is replaced, by 10; the valid 5 and 8 stay. The mesh is built around its
    // own origin, and the position is carried by the body.
    ASSERT_TRUE(CU::BuildBoxMesh(expected, {10.0f, 5.0f, 8.0f, 0.0f}, true, true, true));
    EXPECT_TRUE(sameMesh(expected));
    ASSERT_NE(bg_->body(), nullptr);
    const Varn::Kiva::Engine::Math::Matrix44 m = bg_->body()->GetMatrix();
    EXPECT_FLOAT_EQ(m.row[3].x, 3.0f);
    // The y of the size is half the height, so a floor at 1 puts the centre at 1 + 5 = 6.
    EXPECT_FLOAT_EQ(m.row[3].y, 6.0f);
    EXPECT_FLOAT_EQ(m.row[3].z, -2.0f);
    EXPECT_EQ(bg_->body()->GetFirstShape()->GetCollisionGroup(), SceneBgRuntimeObject::kDefaultCollisionGroup);
    EXPECT_TRUE(bg_->registered());
    EXPECT_EQ(scene_->bgFocusHandle(), handle_);
}

TEST_F(BattleSpaceTest, CylinderOfThirtyTwoSidesAndAnUnknownFormBecomesOne) {
    CU::ByteArray expected;
    // The half height 3 becomes a full height of 6 here. The wall switch is the last flag of this
    // builder but the first of createRigidBody.
    ASSERT_TRUE(CU::BuildCylinderMesh(expected, 12.0f, 6.0f, 32, false, false, true));
    shape(3, {12.0f, 3.0f, 0.0f, 1.0f});
    bg_->createRigidBody(true, false, false);
    EXPECT_TRUE(sameMesh(expected));
    EXPECT_NE(bg_->body(), nullptr);
    shape(1, {12.0f, 3.0f, 0.0f, 1.0f});  // a sphere form
    printed();
    bg_->createRigidBody(true, false, false);
    EXPECT_EQ(count(printed(), "バトルスペースの形状が不正です。"), 1u);
    // The bad form is reported but still built, with the same radius and height, so the earlier
    // cylinder mesh serves again.
    EXPECT_TRUE(sameMesh(expected));
}

TEST_F(BattleSpaceTest, NoSwitchesBuildNothingAndRegisterNothing) {
    shape(2, {4.0f, 2.0f, 4.0f, 1.0f});
    bg_->createRigidBody(false, false, false);
    EXPECT_EQ(bg_->boundarySize(), 0u);
    EXPECT_EQ(bg_->body(), nullptr);
    EXPECT_FALSE(bg_->registered());
    EXPECT_EQ(scene_->bgFocusHandle(), -1);
    // The first switch decides the registration: without it a body can exist while the scene's
    // focus stays unset.
    bg_->createRigidBody(false, true, false);  // a floor only: a body, not the battle space
    EXPECT_NE(bg_->body(), nullptr);
    EXPECT_FALSE(bg_->registered());
}

TEST_F(BattleSpaceTest, GroupSetBeforeTheBuildIsUsedAndWithoutAWorldThereIsNoBody) {
    shape(2, {4.0f, 2.0f, 4.0f, 1.0f});
    bg_->setCollisionGroup(7);
    bg_->createRigidBody(true, true, true);
    ASSERT_NE(bg_->body(), nullptr);
    EXPECT_EQ(bg_->body()->GetFirstShape()->GetCollisionGroup(), 7);
    bg_->setCollisionGroup(9);  // a live body takes it at once
    EXPECT_EQ(bg_->body()->GetFirstShape()->GetCollisionGroup(), 9);
    Scene::setPhysicsWorld(nullptr);
    bg_->createRigidBody(true, true, true);
    EXPECT_EQ(bg_->body(), nullptr);
    // The old body is gone and no new one can be made, but the mesh is still built, since it needs
    // no world.
    EXPECT_GT(bg_->boundarySize(), 0u);
    Scene::setPhysicsWorld(&world_);
}

TEST_F(BattleSpaceTest, CommandsReachOnlyBackgroundObjects) {
    shape(2, {4.0f, 2.0f, 4.0f, 1.0f});
    const auto run = [&](std::int32_t id, std::int32_t object, std::int32_t a, std::int32_t b = 0,
                         std::int32_t c = 0) {
        scene_->post(0, false, id, SceneValue16::ofInt(object), SceneValue16::ofInt(a), SceneValue16::ofInt(b),
                     SceneValue16::ofInt(c));
        scene_->runMainCommandLists();
    };
    // 37 modulo 32 is 5. The group is sent before the build, so the new body starts with it.
    run(176, handle_, 37);  // modulo 32
    run(175, handle_, 1, 1, 0);
    ASSERT_NE(bg_->body(), nullptr);
    EXPECT_EQ(bg_->body()->GetFirstShape()->GetCollisionGroup(), 5);
    const std::int32_t camera = scene_->createObject(kSceneObjectCamera);
    // Both commands must pass over a camera handle: the focus stays on the background object and
    // its group stays 5, not 3.
    run(175, camera, 1, 1, 1);
    run(176, camera, 3);
    EXPECT_EQ(scene_->bgFocusHandle(), handle_);
    EXPECT_EQ(bg_->collisionGroup, 5);
}

}  // namespace
}  // namespace vireo::scene::test
