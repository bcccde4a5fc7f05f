// The game world and the cutscene engine's view of it.
#include <gtest/gtest.h>

#include <Kiva/Engine/Fw/SceneObject/CameraContainer.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Kinet/Controller/BodyInstances.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsHost.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <app/common/GameMain/GameScene.h>
#include <app/common/GameMain/VireoWorld.h>
#include <app/common/loader/BgInterface.h>
#include <app/common/scene/Scene.h>
#include <app/common/loader/ResourceManager.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <util/lib_sys/ThreadUtil.h>

namespace {

namespace SO = Varn::Kiva::Engine::Fw::SceneObject;
namespace Mem = Varn::Kiva::Engine::Memory;

TEST(VireoWorld, HoldsItsCamerasAndAnswersNullForAbsentParts) {
    vireo::VireoWorld* world = vireo::VireoWorld::Create();
    ASSERT_NE(nullptr, world);
    // Create also makes the new world current, and Destroy clears that again, as checked at the
    // end.
    EXPECT_EQ(world, SO::GetCurrentWorld());
    EXPECT_STREQ("Vireo.GameMain", SO::MemorySpace(nullptr)->GetBlockLabel(world));
    ASSERT_NE(nullptr, world->GetCameraContainer());
    ASSERT_NE(nullptr, world->GetBGLayoutController());
    // The layout controller exists from the start, even though it has no layout system to answer
    // yet.
    EXPECT_EQ(nullptr, world->GetBGLayoutController()->GetLayoutSystem());
    // No resource manager has been made in this test, so the graph and the inquiry pack are both
    // null.
    EXPECT_EQ(nullptr, world->GetResourceSceneGraph());
    EXPECT_EQ(nullptr, world->GetInquiryPackResource());
    EXPECT_EQ(nullptr, world->GetActorContainer());
    EXPECT_EQ(nullptr, world->GetPhysicsSystem());
    EXPECT_EQ(nullptr, world->GetDrawLayerManager());
    // Cameras made through the world go when the world goes.
    world->GetCameraContainer()->CreateCamera("field");
    world->GetCameraContainer()->CreateSlaveCamera();
    vireo::VireoWorld::Destroy(world);
    EXPECT_EQ(nullptr, SO::GetCurrentWorld());
    // Destroying null is allowed and does nothing.
    vireo::VireoWorld::Destroy(nullptr);
}

TEST(CutWorld, ForwardsToTheBoundWorldExceptTheResourceGraph) {
    vireo::CutWorld cut;
    // Every getter that forwards must check the binding first: without a world it answers null.
    EXPECT_EQ(nullptr, cut.GetCameraContainer());  // unbound
    EXPECT_EQ(nullptr, cut.GetConfiguration());
    EXPECT_EQ(0, cut.Unused());

    vireo::VireoWorld world;
    cut.Bind(&world);
    EXPECT_EQ(&world, cut.GetBoundWorld());
    EXPECT_EQ(world.GetCameraContainer(), cut.GetCameraContainer());
    EXPECT_EQ(world.GetBGLayoutController(), cut.GetBGLayoutController());
    EXPECT_EQ(world.GetConfiguration(), cut.GetConfiguration());
    // Null here because no resource manager exists. With one, the cut world answers a graph of its
    // own, as the next test shows.
    EXPECT_EQ(nullptr, cut.GetResourceSceneGraph());
    EXPECT_EQ(world.GetPhysicsHost(), cut.GetPhysicsHost());
    EXPECT_EQ(0, cut.Unused());
    // Unbinding returns the getters to null although the world itself is still alive.
    cut.Bind(nullptr);
    EXPECT_EQ(nullptr, cut.GetPhysicsHost());
    EXPECT_EQ(nullptr, cut.GetCameraContainer());
}

TEST(VireoWorld, AnswersTheResourceManagerMadeBeforeIt) {
    vireo::ThreadUtil::initialize();
    vireo::main::initScriptTaskIds(0);
    // Made before the world, which then answers it without being handed a pointer.
    auto* manager = new vireo::loader::ResourceManager(nullptr);
    {
        vireo::VireoWorld world;
        vireo::CutWorld cut;
        cut.Bind(&world);
        // The cast goes through the interface type because a base subobject may sit at a different
        // address than the manager itself.
        EXPECT_EQ(static_cast<vireo::VireoWorld::IResourceSceneGraph*>(manager), world.GetResourceSceneGraph());
        EXPECT_EQ(static_cast<void*>(manager->inquiry()), world.GetInquiryPackResource());
        EXPECT_EQ(manager->cutsceneGraph(), cut.GetResourceSceneGraph());
        // The cutscene engine must get its own graph, not the one the game world uses.
        EXPECT_NE(cut.GetResourceSceneGraph(), world.GetResourceSceneGraph());
    }
    // Deleted after the inner scope, so the world and the cut world that answer its parts are gone
    // first. The task ids set up before it are reset after it.
    delete manager;
    vireo::main::testing::resetScriptTaskIds();
}

TEST(VireoWorld, SetsUpThePhysicsHostItAnswers) {
    vireo::VireoWorld world;
    auto* host = world.GetPhysicsHost();
    ASSERT_NE(nullptr, host);
    ASSERT_NE(nullptr, host->GetWorld());
    EXPECT_TRUE(host->GetWorld()->IsInitialized());
    ASSERT_NE(nullptr, host->GetDefaultIKRaycast());
    // Mask 6 has bits 1 and 2 set.
    EXPECT_EQ(6u, host->GetDefaultIKRaycast()->GetMask());
    EXPECT_NE(nullptr, host->GetClothManagerA());
    EXPECT_NE(nullptr, host->GetClothManagerB());
    // 0x380 covers bits 7, 8 and 9, all of which must be clear.
    EXPECT_EQ(0u, host->GetFlags() & 0x380u);
    host->OnFrame(10000);  // a frame steps cleanly
    // Asks through the base type: engine code that knows just BaseWorld must reach the same host,
    // where a plain BaseWorld answers null.
    SO::BaseWorld& base = world;
    EXPECT_EQ(host, base.GetPhysicsHost());
}

TEST(VireoWorld, TheEngineWorldAloneHasNoPhysicsHost) {
    SO::BaseWorld world;
    EXPECT_EQ(nullptr, world.GetPhysicsHost());
}

}  // namespace

namespace {

// The scene's physics on the application world: the scene takes the world's physics world,
// sets it up with the game's collision groups, and the background's casts hit its bodies.
TEST(VireoWorld, TheScenesPhysicsIsTheWorldsAndTheBackgroundCastsInIt) {
    namespace RD = Varn::Kiva::Engine::Kinet::RigidDynamics;
    using Varn::Kiva::Engine::Math::Vector;
    vireo::ThreadUtil::initialize();
    vireo::VireoWorld world;
    auto* scene = new vireo::scene::Scene;
    // The scene reaches physics through this installed pointer, so it comes before
    // setupScenePhysics, which sets the group masks on that world.
    vireo::installScenePhysicsWorld(&world);
    RD::World* physics = world.GetPhysicsHost()->GetWorld();
    EXPECT_EQ(vireo::scene::Scene::physicsWorld(), physics);
    vireo::setupScenePhysics();
    // An empty mask: group 13 collides with no group.
    EXPECT_EQ(physics->GetGroupCollisionMask(13), 0u);
    EXPECT_NE(physics->GetGroupCollisionMask(6) & (1u << 8), 0u);
    EXPECT_NE(physics->GetGroupCollisionMask(6) & (1u << 7), 0u);  // switch 1

    RD::RigidBody* floor = physics->CreateRigidBody();
    // The sizes are half extents: 0.5 up from a centre at y -0.5 puts the top face at y 0, the
    // height the raycast must report.
    floor->AddBoxShape(Vector(5.0f, 0.5f, 5.0f, 0.0f));
    floor->SetCollisionGroup(1);
    floor->SetPosition(Vector(0.0f, -0.5f, 0.0f, 1.0f));
    floor->SetActive(true);
    physics->Simulate(1.0f / 30.0f);
    physics->FetchResults();
    vireo::bg::BgManager manager;
    vireo::bg::GfCollisionResultRaycast hit{};
    // Mask 0x2 is bit 1, matching the floor's collision group 1. The ray runs from y 3 to y -3 and
    // so crosses the top face.
    ASSERT_TRUE(manager.raycast(Vector(0.0f, 3.0f, 0.0f, 1.0f), Vector(0.0f, -3.0f, 0.0f, 1.0f), &hit, 0x2));
    EXPECT_NEAR(hit.position.y, 0.0f, 1e-3f);
    // This ray stops at y 1, short of the floor at y 0, and misses. The sweep over the same
    // segment hits because its shape has extent and reaches down to the floor.
    EXPECT_FALSE(manager.raycast(Vector(0.0f, 3.0f, 0.0f, 1.0f), Vector(0.0f, 1.0f, 0.0f, 1.0f), &hit, 0x2));
    EXPECT_TRUE(manager.sweep(Vector(0.0f, 3.0f, 0.0f, 1.0f), Vector(0.0f, 1.0f, 0.0f, 1.0f), &hit, 0x2));
    // The floor goes first, then the scene, then the installed world, so each is released while
    // the physics world it belongs to is still there.
    delete floor;
    delete scene;  // its resident bodies go while the world is installed
    vireo::releaseScenePhysicsWorld();
    EXPECT_EQ(vireo::scene::Scene::physicsWorld(), nullptr);
    // The same ray that hit before now misses: the manager looks up the scene's physics world when
    // it casts, and answers false when there is none.
    EXPECT_FALSE(manager.raycast(Vector(0.0f, 3.0f, 0.0f, 1.0f), Vector(0.0f, -3.0f, 0.0f, 1.0f), &hit, 0x2));
}

}  // namespace
