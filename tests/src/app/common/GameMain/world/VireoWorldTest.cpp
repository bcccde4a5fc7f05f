// The game world and the cutscene engine's view of it.
#include <gtest/gtest.h>

#include "../../gui/GuiScreenFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <Kiva/Engine/Common/ISceneObject/IDrawLayerManager.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Dw/SceneGraph/DagNode.h>
#include <app/common/gui/render/GuiDrawBridge.h>
#include <Kiva/Engine/KivaVfx/Kax/Dwnode/DrawControllerObject.h>
#include <Kiva/Engine/Memory/AllocTag.h>

#include <Kiva/Engine/Fw/SceneObject/CameraContainer.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Common/TaskScheduler.h>
#include <Kiva/Engine/Common/TaskTable.h>
#include <Kiva/Engine/Kinet/Controller/BodyInstances.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsHost.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include "../GroundBodies.h"
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <app/common/GameMain/scene/GameScene.h>
#include <app/common/GameMain/world/VireoWorld.h>
#include <app/common/loader/BgInterface.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/action/PhysicsRaycastInterfaceReplace.h>
#include <app/common/loader/ResourceManager.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <util/lib_sys/ThreadUtil.h>

namespace {

namespace SO = Varn::Kiva::Engine::Fw::SceneObject;
namespace Mem = Varn::Kiva::Engine::Memory;

TEST(VireoWorld, HoldsItsCamerasAndAnswersNullForAbsentParts) {
    vireo::VireoWorld* world = vireo::VireoWorld::Create();
    ASSERT_NE(nullptr, world);
    EXPECT_EQ(world, SO::GetCurrentWorld());
    EXPECT_STREQ("Vireo.GameMain", SO::MemorySpace(nullptr)->GetBlockLabel(world));
    ASSERT_NE(nullptr, world->GetCameraContainer());
    ASSERT_NE(nullptr, world->GetBGLayoutController());
    EXPECT_EQ(nullptr, world->GetBGLayoutController()->GetLayoutSystem());
    EXPECT_EQ(nullptr, world->GetResourceSceneGraph());
    EXPECT_EQ(nullptr, world->GetInquiryPackResource());
    ASSERT_NE(nullptr, world->GetActorContainer());
    EXPECT_EQ(nullptr, world->GetPhysicsSystem());
    // Without a renderer the layer manager keeps the table and answers no layers.
    ASSERT_NE(nullptr, world->GetDrawLayerManager());
    EXPECT_EQ(9, world->GetDrawLayerManager()->GetLayerCount());
    EXPECT_EQ(-1, world->GetDrawLayerManager()->FindLayer("MENU"));
    ASSERT_NE(nullptr, world->GetSceneRoot());
    EXPECT_EQ(nullptr, world->GetSceneRoot()->GetFirstChild());
    // Cameras and actors made through the world go when the world goes.
    ASSERT_NE(nullptr, world->GetActorContainer()->CreateActor("hero", 1));
    EXPECT_EQ(1, world->GetActorContainer()->GetActorCount());
    world->GetCameraContainer()->CreateCamera("field");
    world->GetCameraContainer()->CreateSlaveCamera();
    vireo::VireoWorld::Destroy(world);
    EXPECT_EQ(nullptr, SO::GetCurrentWorld());
    vireo::VireoWorld::Destroy(nullptr);
}

TEST(CutWorld, ForwardsToTheBoundWorldExceptTheResourceGraph) {
    vireo::CutWorld cut;
    EXPECT_EQ(nullptr, cut.GetCameraContainer());  // unbound
    EXPECT_EQ(nullptr, cut.GetConfiguration());
    EXPECT_EQ(0, cut.Unused());

    vireo::VireoWorld world;
    cut.Bind(&world);
    EXPECT_EQ(&world, cut.GetBoundWorld());
    EXPECT_EQ(world.GetCameraContainer(), cut.GetCameraContainer());
    EXPECT_EQ(world.GetBGLayoutController(), cut.GetBGLayoutController());
    EXPECT_EQ(world.GetConfiguration(), cut.GetConfiguration());
    EXPECT_EQ(nullptr, cut.GetResourceSceneGraph());
    EXPECT_EQ(world.GetPhysicsHost(), cut.GetPhysicsHost());
    EXPECT_EQ(0, cut.Unused());
    cut.Bind(nullptr);
    EXPECT_EQ(nullptr, cut.GetPhysicsHost());
    EXPECT_EQ(nullptr, cut.GetCameraContainer());
}

TEST(VireoWorld, AnswersTheResourceManagerMadeBeforeIt) {
    vireo::ThreadUtil::initialize();
    vireo::main::initScriptTaskIds(0);
    auto* manager = new vireo::loader::ResourceManager(nullptr);
    {
        vireo::VireoWorld world;
        vireo::CutWorld cut;
        cut.Bind(&world);
        EXPECT_EQ(static_cast<vireo::VireoWorld::IResourceSceneGraph*>(manager), world.GetResourceSceneGraph());
        EXPECT_EQ(static_cast<void*>(manager->inquiry()), world.GetInquiryPackResource());
        EXPECT_EQ(manager->cutsceneGraph(), cut.GetResourceSceneGraph());
        EXPECT_NE(cut.GetResourceSceneGraph(), world.GetResourceSceneGraph());
    }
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
    EXPECT_EQ(6u, host->GetDefaultIKRaycast()->GetMask());
    EXPECT_NE(nullptr, host->GetClothManagerA());
    EXPECT_NE(nullptr, host->GetClothManagerB());
    EXPECT_EQ(0u, host->GetFlags() & 0x380u);
    host->OnFrame(10000);  // a frame steps cleanly
    SO::BaseWorld& base = world;
    EXPECT_EQ(host, base.GetPhysicsHost());
}

// The world's physics is stepped by its own task between the application's physics lock
// rows: only a step puts the bodies placed since into the trees the ray casts search, so a
// world nobody steps never meets the bodies its layouts place.
TEST(VireoWorld, ItsPhysicsTaskStepsTheWorldSoItsCastsMeetNewBodies) {
    namespace RD = Varn::Kiva::Engine::Kinet::RigidDynamics;
    namespace Common = Varn::Kiva::Engine::Common;
    using Varn::Kiva::Engine::Math::Vector;
    Common::TaskScheduler scheduler;
    ASSERT_TRUE(scheduler.Initialize(550, Mem::GetGlobalSpace(), Mem::GetGlobalSpace()));
    Common::SetTaskScheduler(&scheduler);
    Common::TaskTable* table = scheduler.GetTable();
    const auto only = [&](std::int32_t row) -> const Common::TaskNode* {
        const Common::TaskLink* head = table->GetListHead(row, Common::kMainThreadSlot);
        if (head == nullptr || head->next == head || head->next->next != head) return nullptr;
        return static_cast<const Common::TaskNode*>(head->next);
    };
    {
        vireo::VireoWorld world;
        const Common::TaskNode* model = only(402);
        const Common::TaskNode* cloth = only(454);
        ASSERT_NE(nullptr, model);
        ASSERT_NE(nullptr, cloth);
        EXPECT_STREQ("UPDATE_MODEL_PHYSICS", model->name);
        EXPECT_STREQ("UPDATE_CLOTH_PHYSICS", cloth->name);

        RD::World* physics = world.GetPhysicsHost()->GetWorld();
        RD::RigidBody* floor = physics->CreateRigidBody();
        floor->AddBoxShape(Vector(5.0f, 0.5f, 5.0f, 0.0f));
        floor->SetCollisionGroup(1);
        floor->SetPosition(Vector(0.0f, -0.5f, 0.0f, 1.0f));
        floor->SetActive(true);
        const Vector from(0.0f, 1.0f, 0.0f, 1.0f), down(0.0f, -1.0f, 0.0f, 0.0f);
        const auto meets = [&] {
            RD::RaycastHit hit;
            physics->RaycastDirection(&hit, &from, &down, 0xFFFFFFFFu, 1000.0f, nullptr, 257, nullptr);
            return hit.body == floor;
        };
        EXPECT_FALSE(meets());  // placed, not yet stepped
        std::int32_t ticks = 0;
        model->Invoke(&ticks);
        model->Invoke(nullptr);
        cloth->Invoke(&ticks);
        EXPECT_FALSE(meets());  // a frame of no time steps nothing
        ticks = 10000;
        model->Invoke(&ticks);
        EXPECT_TRUE(meets());
        delete floor;
    }
    // The world's end takes its tasks out of the table.
    EXPECT_EQ(nullptr, only(402));
    EXPECT_EQ(nullptr, only(454));
    Common::SetTaskScheduler(nullptr);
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
    vireo::installScenePhysicsWorld(&world);
    RD::World* physics = world.GetPhysicsHost()->GetWorld();
    EXPECT_EQ(vireo::scene::Scene::physicsWorld(), physics);
    vireo::setupScenePhysics();
    EXPECT_EQ(physics->GetGroupCollisionMask(13), 0u);
    EXPECT_NE(physics->GetGroupCollisionMask(6) & (1u << 8), 0u);
    EXPECT_NE(physics->GetGroupCollisionMask(6) & (1u << 7), 0u);  // switch 1

    RD::RigidBody* floor = physics->CreateRigidBody();
    floor->AddBoxShape(Vector(5.0f, 0.5f, 5.0f, 0.0f));
    floor->SetCollisionGroup(1);
    floor->SetPosition(Vector(0.0f, -0.5f, 0.0f, 1.0f));
    floor->SetActive(true);
    physics->Simulate(1.0f / 30.0f);
    physics->FetchResults();
    vireo::bg::BgManager manager;
    vireo::bg::GfCollisionResultRaycast hit{};
    ASSERT_TRUE(manager.raycast(Vector(0.0f, 3.0f, 0.0f, 1.0f), Vector(0.0f, -3.0f, 0.0f, 1.0f), &hit, 0x2));
    EXPECT_NEAR(hit.position.y, 0.0f, 1e-3f);
    EXPECT_FALSE(manager.raycast(Vector(0.0f, 3.0f, 0.0f, 1.0f), Vector(0.0f, 1.0f, 0.0f, 1.0f), &hit, 0x2));
    EXPECT_TRUE(manager.sweep(Vector(0.0f, 3.0f, 0.0f, 1.0f), Vector(0.0f, 1.0f, 0.0f, 1.0f), &hit, 0x2));
    delete floor;
    delete scene;  // its resident bodies go while the world is installed
    vireo::releaseScenePhysicsWorld();
    EXPECT_EQ(vireo::scene::Scene::physicsWorld(), nullptr);
    EXPECT_FALSE(manager.raycast(Vector(0.0f, 3.0f, 0.0f, 1.0f), Vector(0.0f, -3.0f, 0.0f, 1.0f), &hit, 0x2));
}

// The IK instances of the world's physics host take the scene's ground query: a foot's
// forced ray finds the floor through the game's query flags (the default cast's groups
// would stop on the body hanging above it), and the host has its default back once the
// scene's physics is released.
TEST(VireoWorld, TheIkLayersOfTheWorldAskTheScenesGroundQuery) {
    namespace IKD = Varn::Kiva::Engine::Kinet::IKDynamics;
    using Varn::Kiva::Engine::Math::Vector;
    vireo::ThreadUtil::initialize();
    vireo::VireoWorld world;
    auto* scene = new vireo::scene::Scene;
    vireo::installScenePhysicsWorld(&world);
    vireo::setupScenePhysics();
    auto* host = world.GetPhysicsHost();
    const std::vector<Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody*> bodies =
        vireo::testing::makeGroundBodies(host->GetWorld());
    IKD::IIKRaycast* cast = host->GetIKRaycast();
    ASSERT_NE(cast, nullptr);
    EXPECT_NE(cast, static_cast<IKD::IIKRaycast*>(host->GetDefaultIKRaycast()));

    vireo::scene::IkRaycastWork work;
    work.owner = scene->createObject(vireo::scene::kSceneObjectActor);
    for (std::int32_t foot : {0, 3}) {
        SCOPED_TRACE(foot);
        work.force[foot] = 1;
        const IKD::IKRayId id{&work, foot};
        const Vector start(0.5f, 2.0f, 0.5f, 1.0f), down(0.0f, -1.0f, 0.0f, 0.0f);
        IKD::IKRaycastHit hit;
        cast->Cast(&hit, &id, &start, &down, 3.0f);
        EXPECT_EQ(hit.hit, 1u);
        EXPECT_NEAR(hit.position.y, 0.0f, 1e-3f);
        EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
        EXPECT_NE(hit.shape, nullptr);
        EXPECT_EQ(work.force[foot], 0);
    }
    // A ray id without a work record is a miss.
    const IKD::IKRayId none{nullptr, 0};
    const Vector start(0.5f, 2.0f, 0.5f, 1.0f), down(0.0f, -1.0f, 0.0f, 0.0f);
    IKD::IKRaycastHit hit;
    cast->Cast(&hit, &none, &start, &down, 3.0f);
    EXPECT_EQ(hit.hit, 0u);

    vireo::releaseScenePhysicsWorld();
    EXPECT_EQ(host->GetIKRaycast(), static_cast<IKD::IIKRaycast*>(host->GetDefaultIKRaycast()));
    for (auto* body : bodies) delete body;
    delete scene;
}

// The scene's ground probe stands on the walkable bodies of the world the scene was set up
// in: the height and surface normal of what is below, nothing off it or past the ray's end,
// and nothing once the world was taken back, even when a world is given to the scene again.
TEST(VireoWorld, TheScenesGroundProbeStandsOnTheWalkableBodiesUntilTheWorldGoes) {
    namespace RD = Varn::Kiva::Engine::Kinet::RigidDynamics;
    using Varn::Kiva::Engine::Math::Vector;
    vireo::ThreadUtil::initialize();
    vireo::VireoWorld world;
    auto* scene = new vireo::scene::Scene;
    vireo::installScenePhysicsWorld(&world);
    vireo::setupScenePhysics();
    RD::World* physics = world.GetPhysicsHost()->GetWorld();
    const std::vector<RD::RigidBody*> bodies = vireo::testing::makeGroundBodies(physics);

    struct Case {
        Vector point;
        float depth;
        std::int32_t hit;
        float y, nx, ny;
    };
    const float roll = vireo::testing::kGroundSlopeRoll;
    const float slopeTop = 0.5f / std::cos(roll);
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f, 1.0f}, 3.0f, 1, 0.0f, 0.0f, 1.0f},  // through the other group's body
        {{3.0f, 0.5f, -2.0f, 1.0f}, 3.0f, 1, 0.0f, 0.0f, 1.0f},
        {{0.0f, 0.0f, 0.0f, 1.0f}, 1.9f, 0, 0.0f, 0.0f, 1.0f},  // the ray ends above the floor
        {{8.0f, 0.0f, 0.0f, 1.0f}, 3.0f, 0, 0.0f, 0.0f, 1.0f},  // off the floor
        {{20.0f, 0.0f, 0.0f, 1.0f}, 3.0f, 1, slopeTop, -std::sin(roll), std::cos(roll)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.point.x << " depth " << c.depth);
        Vector hit, normal;
        ASSERT_EQ(scene->probeGround(&hit, &normal, c.point, c.depth), c.hit);
        EXPECT_NEAR(hit.x, c.point.x, 1e-4f);
        EXPECT_NEAR(hit.y, c.hit ? c.y : c.point.y, 1e-3f);
        EXPECT_NEAR(hit.z, c.point.z, 1e-4f);
        EXPECT_NEAR(normal.x, c.nx, 1e-3f);
        EXPECT_NEAR(normal.y, c.ny, 1e-3f);
        EXPECT_NEAR(normal.z, 0.0f, 1e-3f);
        EXPECT_FLOAT_EQ(normal.w, 1.0f);
    }
    delete scene;
    vireo::releaseScenePhysicsWorld();

    // The world given back without the scene's set-up: the probe stays without its cast.
    vireo::installScenePhysicsWorld(&world);
    scene = new vireo::scene::Scene;
    Vector hit, normal;
    EXPECT_EQ(scene->probeGround(&hit, &normal, Vector(0.0f, 0.0f, 0.0f, 1.0f), 3.0f), 0);
    EXPECT_FLOAT_EQ(hit.y, 0.0f);
    EXPECT_FLOAT_EQ(normal.y, 1.0f);
    delete scene;
    vireo::releaseScenePhysicsWorld();
    for (RD::RigidBody* body : bodies) delete body;
}

}  // namespace

namespace {

namespace Dr = Varn::Kiva::Engine::Dw::Renderer;
namespace ISO = Varn::Kiva::Engine::Common::ISceneObject;

// A renderer of the test's own, made before the world as the graphics start-up makes it.
class WorldOverRenderer : public ::testing::Test {
protected:
    void SetUp() override {
        renderer = new (Mem::MakeTag("Test")) Dr::DrawManager();
        world = vireo::VireoWorld::Create();
        ASSERT_NE(world, nullptr);
    }
    void TearDown() override {
        vireo::VireoWorld::Destroy(world);
        delete renderer;
    }
    Dr::DrawManager* renderer = nullptr;
    vireo::VireoWorld* world = nullptr;
};

TEST_F(WorldOverRenderer, LaysTheNineLayersAndEachPassKindEnablesItsOwn) {
    ASSERT_EQ(renderer->LayerCount(), 9);
    const char* names[] = {"MODEL", "FILTER", "EFF", "MENU", "FIXEDMENU", "COMPOSITE", "BG", "3DMENU", "INSERTION"};
    const int buckets[] = {0, 1, 0, 3, 3, 3, 0, 2, 0};
    const bool culled[] = {true, false, true, false, false, false, true, true, true};
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(renderer->Layer(i)->name, names[i]);
        EXPECT_EQ(renderer->Layer(i)->bucketSetIndex, buckets[i]);
        EXPECT_EQ(renderer->Layer(i)->cullByFrustum != 0, culled[i]);
        // The effects number each layer the same way.
        EXPECT_STREQ(Varn::Kiva::Engine::KivaVfx::Kax::Dwnode::EffectDrawLayerName(i), names[i]);
    }
    ISO::IDrawLayerManager* layers = world->GetDrawLayerManager();
    EXPECT_STREQ(layers->GetDefaultLayer()->name, "MODEL");
    EXPECT_EQ(layers->FindLayer("MENU"), 3);
    // Groups (b0, b1, b2) = (9, 8, 3), (4, 4, 0), (9, 8, 3), (4, 4, 0), laid as (b1, b0, b2).
    ASSERT_EQ(renderer->queue.sets.size(), 4u);
    EXPECT_EQ(renderer->queue.sets[0]->bucketCount, 1 << 9);
    EXPECT_EQ(renderer->queue.sets[1]->bucketCount, 1 << 4);
    EXPECT_EQ(renderer->queue.sets[3]->layerCount, 1);
    struct Case {
        std::uint32_t pass;
        std::uint32_t groups;
        std::vector<int> enabled;
    };
    const Case cases[] = {{1, 1u << 0, {0, 2, 6, 8}}, {2, 1u << 1, {1}}, {4, 1u << 2, {7}}, {8, 1u << 3, {3, 4, 5}},
                          {9, (1u << 0) | (1u << 3), {0, 2, 3, 4, 5, 6, 8}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pass);
        std::uint32_t groups = 0xdead;
        EXPECT_EQ(layers->UpdateLayers(c.pass, &groups), 0);  // nothing listed yet
        EXPECT_EQ(groups, c.groups);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(renderer->Layer(i)->enabled != 0,
                      std::find(c.enabled.begin(), c.enabled.end(), i) != c.enabled.end())
                << names[i];
    }
}

// A screen that counts the renderer's calls of its draw.
class CountedScreen : public vireo::gui::test::TestScreen {
public:
    explicit CountedScreen(const char* name) : TestScreen(name, 0, 0.0f, 0.0f) {}
    void draw(std::int32_t pass) override {
        ++draws;
        TestScreen::draw(pass);
    }
    int draws = 0;
};

class ScreenOverWorld : public vireo::gui::test::GuiScreenTest {
protected:
    void SetUp() override {
        renderer = new (Mem::MakeTag("Test")) Dr::DrawManager();
        world = vireo::VireoWorld::Create();
        ASSERT_NE(world, nullptr);
        GuiScreenTest::SetUp();
        manager->setDrawRoot(world->GetSceneRoot());
    }
    void TearDown() override {
        GuiScreenTest::TearDown();
        vireo::VireoWorld::Destroy(world);
        delete renderer;
    }
    // The framework's menu pass: the layers of pass kind 8, then the renderer's layer pass.
    void menuPass() {
        renderer->UpdateClip();
        std::uint32_t groups = 0;
        if (world->GetDrawLayerManager()->UpdateLayers(8, &groups) == 0) return;
        renderer->SetBucketSetMask(groups);
        renderer->DrawLayerPass();
    }
    Dr::DrawManager* renderer = nullptr;
    vireo::VireoWorld* world = nullptr;
};

TEST_F(ScreenOverWorld, AnOpenScreenIsDrawnByTheMenuPassUntilItGoes) {
    auto* screen = new CountedScreen("#counted");
    manager->addProduct(screen);
    const std::int32_t id = screen->getId();
    menuPass();
    EXPECT_EQ(screen->draws, 0);  // not attached before the update
    frame();
    screen->open(true, false);
    frame();
    EXPECT_EQ(world->GetSceneRoot()->GetFirstChild(), static_cast<Varn::Kiva::Engine::Dw::SceneGraph::DagNode*>(screen->getDrawObject()));
    EXPECT_EQ(renderer->Layer(3)->objects.size(), 1u);  // "MENU"
    const std::uint32_t resets = manager->getRenderContext().getResetCount();
    menuPass();
    EXPECT_EQ(screen->draws, 1);
    // Each pass starts the GUI's state afresh, whatever was drawn in between.
    EXPECT_EQ(manager->getRenderContext().getResetCount(), resets + 1);
    menuPass();
    EXPECT_EQ(screen->draws, 2);
    EXPECT_EQ(manager->getRenderContext().getResetCount(), resets + 2);
    // The main view's layers never hold it.
    std::uint32_t groups = 0;
    EXPECT_EQ(world->GetDrawLayerManager()->UpdateLayers(1, &groups), 0);
    // Moved in front of the effects, it is listed in "EFF" and the menu pass passes it by.
    screen->setDrawOrder(0, 10, false);
    EXPECT_EQ(renderer->Layer(3)->objects.size(), 0u);
    EXPECT_EQ(renderer->Layer(2)->objects.size(), 1u);
    menuPass();
    EXPECT_EQ(screen->draws, 2);
    manager->destroyProduct(id, true);
    EXPECT_EQ(renderer->Layer(2)->objects.size(), 0u);
    EXPECT_EQ(world->GetSceneRoot()->GetFirstChild(), nullptr);
}

TEST_F(ScreenOverWorld, ScreensDrawnOneAfterAnotherShareOneStateResetInAPass) {
    auto* a = new CountedScreen("#a");
    auto* b = new CountedScreen("#b");
    manager->addProduct(a);
    manager->addProduct(b);
    frame();
    a->open(true, false);
    b->open(true, false);
    const std::uint32_t resets = manager->getRenderContext().getResetCount();
    menuPass();
    EXPECT_EQ(a->draws, 1);
    EXPECT_EQ(b->draws, 1);
    EXPECT_EQ(manager->getRenderContext().getResetCount(), resets + 1);
    manager->destroyProduct(a->getId(), true);
    manager->destroyProduct(b->getId(), true);
}

TEST_F(ScreenOverWorld, ADetachedScreenLeavesTheRenderersLayerAndComesBack) {
    auto* screen = new CountedScreen("#detached");
    manager->addProduct(screen);
    frame();
    screen->open(true, false);
    ASSERT_EQ(renderer->Layer(3)->objects.size(), 1u);
    screen->detachDrawObject();
    EXPECT_EQ(renderer->Layer(3)->objects.size(), 0u);
    EXPECT_EQ(screen->getDrawObject()->GetRefCount(), 1u);  // the screen's own
    menuPass();
    EXPECT_EQ(screen->draws, 0);
    screen->attachDrawObject();
    menuPass();
    EXPECT_EQ(screen->draws, 1);
    manager->destroyProduct(screen->getId(), true);
    EXPECT_EQ(renderer->Layer(3)->objects.size(), 0u);
}

}  // namespace
