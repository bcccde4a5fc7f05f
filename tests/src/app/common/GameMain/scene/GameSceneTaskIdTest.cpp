// The scene's task ids over the game's script task ids: kind 6 in the top five bits over the
// counter all servers share; the server goes from the list with its scene.
#include <app/common/GameMain/scene/GameScene.h>
#include <app/common/GameMain/zone/GameZoneStateServices.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/scene/actor/SceneActorDatabase.h>
#include <Kiva/Engine/Fw/SceneObject/CameraContainer.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/core/SceneCamera.h>
#include <app/common/scene/actor/SceneActorFsm.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/SceneDataSheetMapDelete.h>
#include <app/common/scene/datasheet/SceneDataSheetMapServices.h>
#include <app/common/scene/core/SceneTaskIdServer.h>
#include <app/common/zone/ZoneInterface.h>
#include <gtest/gtest.h>

#include <memory>
#include <util/lib_sys/ThreadUtil.h>

#include "DemoSheets.h"

namespace {

// Another issuer on the same counter.
class KindTwo final : public vireo::main::ScriptTaskIdServer {
public:
    std::uint32_t getKind() const override { return 2; }
};

// Installs the game's scene hooks for one test and takes them all back afterwards.
struct GameSceneHooks {
    GameSceneHooks() { vireo::installGameScene(); }
    ~GameSceneHooks() {
        namespace s = vireo::scene;
        s::setSceneTaskIdServerFactory(nullptr);
        s::setSceneScriptCaller(nullptr);
        s::setFsmScriptInvoker(nullptr);
        s::setPlayerHandleSource(nullptr);
        s::setSceneFactory(nullptr);
        s::setSuspendSizeSource(nullptr);
        s::setMainQueueSource(nullptr);
        s::setMapLoadHooks({});
        s::setMapDeleteHooks({});
        s::setSceneSaveRegistrars(nullptr, nullptr);
        s::setMapServiceHooks({});
        s::setCameraServices(nullptr);
        s::setCharaSpecFieldSource(nullptr);
    }
};

TEST(GameSceneTaskIds, SceneIdsCarryKindSixOverTheSharedCounterAndWrapBelowIt) {
    vireo::ThreadUtil::initialize();
    struct Case {
        std::int32_t seed;
        std::uint32_t first;
    } cases[] = {{0, 0x30000001u}, {0x7FFFFFE, 0x37FFFFFFu}, {0x7FFFFFF, 0x30000000u}, {0x0FFFFFFF, 0x30000000u}};
    for (const Case& c : cases) {
        vireo::main::initScriptTaskIds(c.seed);
        {
            GameSceneHooks hooks;
            const std::int32_t servers = vireo::main::ScriptTaskIdServer::getServerCount();
            auto* scene = new vireo::scene::Scene;
            EXPECT_EQ(vireo::main::ScriptTaskIdServer::getServerCount(), servers + 1);
            const std::uint32_t id = scene->nextTaskId();
            EXPECT_EQ(id, c.first) << std::hex << c.seed;
            EXPECT_TRUE(scene->isKnownTaskId(id));
            KindTwo other;
            EXPECT_EQ(other.issueId(), (2u << 27) | ((id + 1) & 0x7FFFFFFu));
            EXPECT_EQ(scene->nextTaskId() >> 27, 6u);
            scene->releaseTaskId(id);
            EXPECT_FALSE(scene->isKnownTaskId(id));
            delete scene;
            EXPECT_EQ(vireo::main::ScriptTaskIdServer::getServerCount(), servers + 1);  // KindTwo remains
        }
        EXPECT_EQ(vireo::main::ScriptTaskIdServer::getServerCount(), 0);
        vireo::main::testing::resetScriptTaskIds();
    }
}

// The zone's restart waits on its id until the data sheet's next map load has finished; with
// no data sheet there is no load to wait for, so the id is 0 and nothing waits.
TEST(GameSceneTaskIds, TheRestartIdLivesUntilTheNextMapLoadFinishes) {
    vireo::ThreadUtil::initialize();
    vireo::main::initScriptTaskIds(0);
    {
        GameSceneHooks hooks;
        auto scene = std::make_unique<vireo::scene::Scene>();
        vireo::GameZoneStateServices services(nullptr);
        EXPECT_EQ(services.newScriptTaskId(), 0u);

        vireo::ds::DatasheetManager::createInstance();
        vireo::scene::test::addDemoTables();

        auto sheet = std::make_unique<vireo::scene::SceneDataSheet>();
        vireo::scene::setCurrentDataSheet(sheet.get());
        const std::uint32_t id = services.newScriptTaskId();
        EXPECT_EQ(id >> 27, 6u);
        EXPECT_TRUE(services.taskIdValid(id));
        EXPECT_EQ(sheet->stepMapLoad(7), 0);  // a load under way still holds it
        EXPECT_TRUE(services.taskIdValid(id));
        sheet->runMapLoad(7);
        EXPECT_FALSE(services.taskIdValid(id));
        const std::uint32_t later = services.newScriptTaskId();
        EXPECT_NE(later, id);
        EXPECT_TRUE(services.taskIdValid(later));  // the next restart waits for the next load
        sheet->runMapLoad(7);
        EXPECT_FALSE(services.taskIdValid(later));
        vireo::scene::setCurrentDataSheet(nullptr);
        sheet.reset();
        vireo::ds::DatasheetManager::destroyInstance();
        scene.reset();
    }
    vireo::main::testing::resetScriptTaskIds();
}

// The zone's slot as the map load reads it: the zone number, and the location as a signed
// 11-bit block code; the map numbers are left to the loader.
TEST(GameSceneMapLoad, TheZoneSlotGivesTheSceneNumberAndTheSignedBlockCode) {
    struct Case {
        std::int32_t zone;
        std::uint32_t location;
        std::int16_t block;
    } cases[] = {{100, 5, 5}, {110, 0x3FF, 1023}, {120, 0x400, -1024}, {-3, 0x7FF, -1}};
    for (const Case& c : cases) {
        vireo::zone::ZoneDescription slot{};
        slot.zone = c.zone;
        slot.location = c.location;
        const vireo::scene::MapLoadZoneSlot got = vireo::mapLoadZoneSlotOf(slot);
        EXPECT_EQ(c.zone, got.sceneNo);
        EXPECT_EQ(c.block, got.mapBlockCode) << c.location;
        EXPECT_EQ(-1, got.mapId);
        EXPECT_EQ(-1, got.mapSubId);
    }
}

// The data sheet's scene-flag test reads the running scene's word without its camera lock,
// which the camera update that chooses the cube maps holds.
TEST(GameSceneMapServices, SceneFlagsAreTheRunningScenesEvenUnderItsCameraLock) {
    vireo::ThreadUtil::initialize();
    GameSceneHooks hooks;
    auto test = vireo::scene::mapServiceHooks().testSceneFlag;
    ASSERT_NE(test, nullptr);
    EXPECT_FALSE(test(5));  // no scene
    auto scene = std::make_unique<vireo::scene::Scene>();
    scene->setFlagBits(1u << 5, true);
    scene->lock(vireo::scene::Scene::kCameraLock);
    EXPECT_TRUE(test(5));
    EXPECT_FALSE(test(6));
    EXPECT_FALSE(test(32));
    EXPECT_FALSE(test(-1));
    scene->unlock(vireo::scene::Scene::kCameraLock);
}

}  // namespace

// The scene's evaluated camera becomes the world's active camera, the one the renderer draws
// through; later frames move the same camera.
TEST(GameSceneCamera, TheScenesViewIsTheWorldsActiveCamera) {
    namespace Math = Varn::Kiva::Engine::Math;
    Math::Matrix44 view, projection, moved;
    Math::makeLookAtRH(view, Math::Vector(0, 2, 6, 1), Math::Vector(0, 1, 0, 1), Math::Vector(0, 1, 0, 0));
    Math::makePerspectiveDepth01(projection, 0.9f, 16.0f / 9.0f, 0.1f, 500.0f);
    Math::makeLookAtRH(moved, Math::Vector(3, 2, 6, 1), Math::Vector(0, 1, 0, 1), Math::Vector(0, 1, 0, 0));
    EXPECT_FALSE(vireo::placeSceneViewCamera(nullptr, view, projection));

    Varn::Kiva::Engine::Fw::SceneObject::CameraContainer cameras;
    ASSERT_TRUE(vireo::placeSceneViewCamera(&cameras, view, projection));
    auto* camera = cameras.GetActiveCamera(0);
    ASSERT_NE(nullptr, camera);
    EXPECT_STREQ("scene_view", camera->GetName());
    ASSERT_TRUE(vireo::placeSceneViewCamera(&cameras, moved, projection));
    EXPECT_EQ(camera, cameras.GetActiveCamera(0)) << "one camera, moved";
    EXPECT_EQ(1, cameras.GetActiveCameraCount());
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(moved[r].x, camera->GetViewMatrix()[r].x) << r;
        EXPECT_EQ(moved[r].z, camera->GetViewMatrix()[r].z) << r;
        EXPECT_EQ(projection[r].y, camera->GetProjectionMatrix()[r].y) << r;
        EXPECT_EQ(projection[r].w, camera->GetProjectionMatrix()[r].w) << r;
    }

    // Without an application world the installed services say there is no engine camera.
    GameSceneHooks hooks;
    EXPECT_FALSE(vireo::scene::cameraServices().hasEngineCamera());
}

// A cutscene's schedule places a camera of its own in the world, with a priority that makes it
// the active camera above "scene_view". While the cinema cameras hold the view the scene's
// camera drives it above every such camera; given back, the schedule's camera is active again
// until its clip deletes it.
TEST(GameSceneCamera, TheScenesViewDrivesAboveTheSchedulesCamerasWhileAsked) {
    namespace Math = Varn::Kiva::Engine::Math;
    EXPECT_FALSE(vireo::setSceneViewDrives(nullptr, true));
    Math::Matrix44 view, projection;
    Math::makeLookAtRH(view, Math::Vector(0, 2, 6, 1), Math::Vector(0, 1, 0, 1), Math::Vector(0, 1, 0, 0));
    Math::makePerspectiveDepth01(projection, 0.9f, 16.0f / 9.0f, 0.1f, 500.0f);
    Varn::Kiva::Engine::Fw::SceneObject::CameraContainer cameras;
    ASSERT_TRUE(vireo::placeSceneViewCamera(&cameras, view, projection));
    auto* schedules = cameras.CreateCamera("CutCam0x1");
    ASSERT_NE(nullptr, schedules);
    schedules->SetPriority(4);
    EXPECT_EQ(schedules, cameras.GetActiveCamera(0));

    ASSERT_TRUE(vireo::setSceneViewDrives(&cameras, true));
    EXPECT_STREQ("scene_view", cameras.GetActiveCamera(0)->GetName());
    schedules->SetPriority(2);  // a second clip's camera mode
    EXPECT_STREQ("scene_view", cameras.GetActiveCamera(0)->GetName());

    ASSERT_TRUE(vireo::setSceneViewDrives(&cameras, false));
    EXPECT_EQ(schedules, cameras.GetActiveCamera(0));
    cameras.DestroyCamera(schedules);
    EXPECT_STREQ("scene_view", cameras.GetActiveCamera(0)->GetName());
}

// The scene's field-camera rows come from the demo's "r_vireo" through the installed source:
// the riding field of view, the sand camera's angles (degrees in the sheet) and its time (the
// second word). Without the game's source the scene keeps its defaults.
TEST(GameSceneCamera, TheScenesFieldCameraRowsAreTheDemosResidentRows) {
    vireo::ThreadUtil::initialize();
    vireo::ds::DatasheetManager::createInstance();
    vireo::scene::test::addDemoSheet("r_vireo");
    vireo::db::lookUpResidentDatasheets();
    vireo::main::initScriptTaskIds(0);
    {
        float value = 0.0f;
        std::int32_t word = 0;
        EXPECT_FALSE(vireo::residentRowFirstWords(16, FixedName::fromText("no_such_row"), &value, &word));
        EXPECT_FALSE(vireo::residentRowFirstWords(-1, FixedName::fromText("sand_time"), &value, &word));
        GameSceneHooks hooks;
        auto scene = std::make_unique<vireo::scene::Scene>();
        scene->loadFieldCameraParams();
        const vireo::scene::Scene::FieldCameraParams& p = scene->fieldCameraParams();
        EXPECT_FLOAT_EQ(1.5f, p.ridingFieldOfView);
        EXPECT_FLOAT_EQ(1.6f, p.run);
        EXPECT_FLOAT_EQ(0.3f, p.sandHeightOffset);
        EXPECT_NEAR(-15.0f * 3.14159265f / 180.0f, p.sandStartAngle, 1e-6f);
        EXPECT_EQ(1200, p.sandTime);
        vireo::scene::setResidentRowSource(nullptr);
        scene.reset();
        auto bare = std::make_unique<vireo::scene::Scene>();
        bare->loadFieldCameraParams();
        EXPECT_FLOAT_EQ(0.0f, bare->fieldCameraParams().ridingFieldOfView);
    }
    vireo::main::testing::resetScriptTaskIds();
    vireo::db::testing::resetResidentDatasheets();
    vireo::ds::DatasheetManager::destroyInstance();
}

namespace {

namespace RD = Varn::Kiva::Engine::Kinet::RigidDynamics;

// The demo "r_charaspec" loaded, with a physics world for the scene's bodies.
class GameSceneResidentBodies : public ::testing::Test {
protected:
    void SetUp() override {
        vireo::ThreadUtil::initialize();
        vireo::ds::DatasheetManager::createInstance();
        // A negative size reads as one (the scene refuses it).
        vireo::scene::test::addDemoSheet("r_charaspec", "keyed neg_spec sLabel=neg f14ProxyShapeSizeX=-0.5\n");
        vireo::main::initScriptTaskIds(0);
        ASSERT_TRUE(world_.Initialize());
        vireo::scene::Scene::setPhysicsWorld(&world_);
    }
    void TearDown() override {
        vireo::scene::setCharaSpecFieldSource(nullptr);
        vireo::scene::Scene::setPhysicsWorld(nullptr);
        world_.Finalize();
        vireo::main::testing::resetScriptTaskIds();
        vireo::db::testing::resetResidentDatasheets();
        vireo::ds::DatasheetManager::destroyInstance();
    }
    RD::World world_;
};

// The scene's player-size probe is the demo's "dummy_spec" proxy capsule (radius 0.375 m,
// height 1.625 m): a capsule of length h - 2r standing on the body's origin, group 21. Nothing
// places it, so it stays out of the casts: a ray down through the world's origin, where the
// demo's heroine stands, meets nothing.
TEST_F(GameSceneResidentBodies, ThePlayerSizeProbeIsTheDummySpecsProxyCapsule) {
    GameSceneHooks hooks;
    auto scene = std::make_unique<vireo::scene::Scene>();
    scene->setupResident();
    RD::RigidBody* probe = scene->residentBody(0);
    ASSERT_NE(probe, nullptr);
    RD::Shape* shape = probe->GetFirstShape();
    ASSERT_NE(shape, nullptr);
    EXPECT_FLOAT_EQ(0.375f, shape->GetParameters()->x);
    EXPECT_FLOAT_EQ(0.875f, shape->GetHeight());
    EXPECT_FLOAT_EQ(0.8125f, shape->GetShapeData()->local[3].y);
    EXPECT_EQ(21, shape->GetCollisionGroup());
    EXPECT_FALSE(probe->IsActive());
    world_.Simulate(1.0f / 30.0f);
    RD::RaycastHit hit;
    const RD::RaySegment down{Varn::Kiva::Engine::Math::Vector(0.0f, 1.0f, 0.0f, 1.0f),
                              Varn::Kiva::Engine::Math::Vector(0.0f, -1000.0f, 0.0f, 1.0f)};
    const RD::RaycastHit* r = world_.RaycastSegment(&hit, &down, ~0u, nullptr, 0, nullptr);
    EXPECT_TRUE(r == nullptr || r->body == nullptr);
}

TEST_F(GameSceneResidentBodies, TheSpecSourceReadsOnlyTheProxyFieldsOfLoadedRows) {
    struct Case {
        const char* spec;
        std::int32_t field;
        bool found;
        std::int32_t value;
    } cases[] = {{"dummy_spec", 60, true, 6},  {"dummy_spec", 64, true, 26}, {"c001", 60, true, 6},
                 {"neg_spec", 60, true, -8},   {"dummy_spec", 56, false, 0}, {"dummy_spec", 0, false, 0},  {"no_such_spec", 60, false, 0}};
    for (const Case& c : cases) {
        std::int32_t value = -99;
        EXPECT_EQ(c.found, vireo::charaSpecProxyField(FixedName::fromText(c.spec), c.field, &value)) << c.spec << c.field;
        EXPECT_EQ(c.found ? c.value : -99, value) << c.spec << c.field;
    }
    // Without the game's source the scene makes no probe, the other bodies still.
    vireo::scene::setCharaSpecFieldSource(nullptr);
    auto scene = std::make_unique<vireo::scene::Scene>();
    scene->setupResident();
    EXPECT_EQ(nullptr, scene->residentBody(0));
    // Before the resident sheets are loaded there is no row to read.
    vireo::ds::DatasheetManager::destroyInstance();
    vireo::ds::DatasheetManager::createInstance();
    std::int32_t value = -99;
    EXPECT_FALSE(vireo::charaSpecProxyField(FixedName::fromText("dummy_spec"), 60, &value));
    EXPECT_EQ(-99, value);
    EXPECT_NE(nullptr, scene->residentBody(1));
}

}  // namespace

namespace {

// A background model named after the demo harbour station's board, made while the field
// runs, becomes the board the station lights; when its actor goes the station forgets it.
TEST(GameSceneBackgroundActors, TheHarbourBoardsModelReachesItsStationAndLeavesWithIt) {
    vireo::ThreadUtil::initialize();
    vireo::ds::DatasheetManager::createInstance();
    vireo::scene::test::addDemoSheet("r_station");
    vireo::scene::test::addDemoSheet("r_trainsch");
    vireo::main::initScriptTaskIds(0);
    {
        GameSceneHooks hooks;
        vireo::field::api::FieldHostHooks host = vireo::field::api::fieldHostHooks();
        host.currentZone = [] { return 100; };
        vireo::field::api::setFieldHostHooks(host);
        vireo::field::FieldObjectManager* objects = vireo::field::FieldObjectManager::create();
        ASSERT_NE(nullptr, objects);
        vireo::ds::DatasheetManager* sheets = vireo::ds::DatasheetManager::instance();
        objects->stations().setTables(sheets->find(FixedName::fromText("r_station")),
                                      sheets->find(FixedName::fromText("r_trainsch")));
        objects->stations().buildStations();
        vireo::field::train::Station* harbour = objects->stations().findStationById(1);
        ASSERT_NE(nullptr, harbour);
        EXPECT_EQ(nullptr, harbour->boardModel());  // no scene made its model yet
        const vireo::scene::SceneActorFieldHooks& field = vireo::scene::sceneActorFieldHooks();
        ASSERT_NE(nullptr, field.backgroundActorCreated);
        ASSERT_NE(nullptr, field.engineActorDestroyed);
        int board = 0, other = 0;
        field.backgroundActorCreated(FixedName::fromText("lbg_100_00001"), &other);
        EXPECT_EQ(nullptr, harbour->boardModel());
        field.backgroundActorCreated(FixedName::fromText("brd_harbor"), &board);
        EXPECT_EQ(&board, harbour->boardModel());
        EXPECT_EQ(nullptr, objects->stations().findStationById(2)->boardModel());
        field.engineActorDestroyed(FixedName::fromText("brd_harbor"));
        EXPECT_EQ(nullptr, harbour->boardModel());
        objects->stations().detachAll();
        vireo::field::FieldObjectManager::destroy();
        // Without a field the hooks have nobody to tell.
        field.backgroundActorCreated(FixedName::fromText("brd_harbor"), &board);
        field.engineActorDestroyed(FixedName::fromText("brd_harbor"));
        vireo::field::api::setFieldHostHooks({});
        vireo::scene::setSceneActorFieldHooks({});
    }
    vireo::main::testing::resetScriptTaskIds();
    vireo::ds::DatasheetManager::destroyInstance();
}

}  // namespace
