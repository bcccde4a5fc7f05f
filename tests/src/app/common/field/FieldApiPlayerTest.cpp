// The player, its request counter, the field camera's start and the navigation map through the
// field API over a live field root and scene.
#include <app/common/field/FieldApiPlayer.h>
#include <gtest/gtest.h>

#include "FieldApiFixture.h"

namespace vireo::field::test {
namespace {

using FieldApiPlayerTest = FieldApiTest;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

TEST_F(FieldApiPlayerTest, RequestCounterIsCappedAt16AndDrivesActorParameter6) {
    const std::int32_t handle = scene::api::CreateObject(scene::kSceneObjectNull);
    player_->setPlayer(-1, handle, -1, -1);
    takePosted();
    for (int i = 0; i < 20; ++i) api::ChangePlayerRequestCount(1);
    EXPECT_EQ(16, root_->requestCounter());
    std::vector<scene::SceneApiCall> posted = takePosted();
    ASSERT_EQ(20u, posted.size());
    EXPECT_EQ(188, posted.back().number);
    EXPECT_EQ(handle, posted.back().object);
    EXPECT_EQ(6, posted.back().values[0]);
    EXPECT_EQ(1, posted.back().values[1]);
    for (int i = 0; i < 20; ++i) api::ChangePlayerRequestCount(0);
    EXPECT_EQ(-4, root_->requestCounter());
    posted = takePosted();
    ASSERT_EQ(20u, posted.size());
    EXPECT_EQ(1, posted[14].values[1]);  // counter 1 after fifteen steps down
    EXPECT_EQ(0, posted[15].values[1]);
    EXPECT_EQ(0, posted.back().values[1]);
    // Without a player scene object the counter still moves and nothing is posted.
    player_->setPlayer(-1, -1, -1, -1);
    EXPECT_EQ(0u, api::ChangePlayerRequestCount(1));
    EXPECT_EQ(-3, root_->requestCounter());
    EXPECT_TRUE(takePosted().empty());
}

TEST_F(FieldApiPlayerTest, PlayerMatrixStateBitsAndReadiness) {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
    player_->setWorldMatrix(m);
    Matrix44 out;
    api::GetPlayerMatrix(&out);
    EXPECT_EQ(8.0f, out.row[3].y);
    player_->setStateFlags(0x14);
    EXPECT_EQ(1, api::GetPlayerStateBit2());
    EXPECT_EQ(1, api::GetPlayerStateBit4());
    player_->setStateFlags(0x10);
    EXPECT_EQ(0, api::GetPlayerStateBit2());
    player_->setReadyFlags(1, 0);
    EXPECT_EQ(0, api::GetPlayerReadyFlags());
    player_->setReadyFlags(1, 1);
    EXPECT_EQ(1, api::GetPlayerReadyFlags());

    // Before the controller exists: the identity and zeros.
    FieldInterface::destroy();
    root_ = nullptr;
    out.row[3] = Vector(5, 5, 5, 5);
    api::GetPlayerMatrix(&out);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(r == c ? 1.0f : 0.0f, out.row[r][c]);
    EXPECT_EQ(0, api::GetPlayerReadyFlags());
    EXPECT_EQ(0, api::GetPlayerStateBit4());
    EXPECT_EQ(0u, api::ChangePlayerRequestCount(1));
    api::GetFieldCameraMatrix(&out);
    EXPECT_EQ(0.0f, out.row[3].x);
}

TEST_F(FieldApiPlayerTest, StartFieldCameraTakesTheGivenViewTheZonesHandOverOrNothing) {
    float pm[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    player_->setWorldMatrix(pm);
    Matrix44 given;
    given.setIdentity();
    given.row[3] = Vector(4, 5, 6, 1);
    const float fov = 45.0f;

    api::StartFieldCamera(2, &given, &fov, 7);
    FieldCameraController::StartRecord r = camera_->lastStart();
    EXPECT_EQ(2u, r.flags);
    EXPECT_TRUE(r.hasMatrix && r.hasFov && r.hasPlayerMatrix);
    EXPECT_EQ(6.0f, r.matrix.row[3].z);
    EXPECT_EQ(45.0f, r.fov);
    EXPECT_EQ(7, r.blend);
    EXPECT_EQ(45.0f, api::GetCameraFov());

    // A hand-over camera of half-angle 0.5236 rad starts at 60 degrees from its matrix.
    const std::int32_t cam = scene::api::CreateCamera();
    ASSERT_NE(-1, cam);
    scene::api::SetCameraFov(cam, 0.5236f, 0);
    scene::api::SetCameraLive(cam, 1);
    Matrix44 camMatrix;
    camMatrix.setIdentity();
    camMatrix.row[3] = Vector(10, 11, 12, 1);
    scene::api::SetObjectMatrix(cam, camMatrix, 0);
    scene_->runMainCommandLists();
    scene_->selectCamera(cam);
    host_.handOver = true;
    api::StartFieldCamera(1, nullptr, &fov, 3);
    r = camera_->lastStart();
    EXPECT_EQ(1u, r.flags);
    EXPECT_NEAR(60.0f, r.fov, 0.01f);
    EXPECT_EQ(12.0f, r.matrix.row[3].z);
    EXPECT_EQ(3, r.blend);
    EXPECT_TRUE(r.hasPlayerMatrix);

    // A dead hand-over camera, or no hand-over: nothing at all.
    scene::api::SetCameraLive(cam, 0);
    api::StartFieldCamera(1, &given, nullptr, 3);
    r = camera_->lastStart();
    EXPECT_EQ(0u, r.flags);
    EXPECT_FALSE(r.hasMatrix || r.hasFov || r.hasPlayerMatrix);
    EXPECT_EQ(0, r.blend);
    scene::api::SetCameraLive(cam, 1);
    host_.handOver = false;
    const std::int32_t before = camera_->lastStart().count;
    api::StartFieldCamera(0, nullptr, nullptr, 0);
    r = camera_->lastStart();
    EXPECT_EQ(before + 1, r.count);
    EXPECT_FALSE(r.hasMatrix || r.hasPlayerMatrix);
    EXPECT_TRUE(camera_->isRunning());
}

TEST_F(FieldApiPlayerTest, CameraParameterSetsResetAndRefresh) {
    EXPECT_EQ(0, api::SetCameraParameterSet(FixedName{}));
    EXPECT_STREQ("fc_pc_common", camera_->parameterSetName().c_str());
    api::SetCameraParameterSet(name("fc_pc_cave"));
    EXPECT_STREQ("fc_pc_cave", camera_->parameterSetName().c_str());
    Matrix44 m;
    m.setIdentity();
    m.row[3] = Vector(1, 1, 9, 1);
    api::ResetCameraBehind(m);
    Matrix44 out;
    api::GetFieldCameraMatrix(&out);
    EXPECT_EQ(9.0f, out.row[3].z);
    api::RequestCameraRefresh(0);
    EXPECT_EQ(1, camera_->refreshByte());
    EXPECT_EQ(0u, camera_->stateWord() & FieldCameraController::kStateRefresh);
    api::RequestCameraRefresh(1);
    EXPECT_NE(0u, camera_->stateWord() & FieldCameraController::kStateRefresh);
}

TEST_F(FieldApiPlayerTest, NavigationTargetBackupContextAndFlags) {
    NavigationMapManager& nav = root_->navigationMap();
    NavigationMapManager::Target t;
    t.position = Vector(1, 2, 3, 1);
    t.ids[0] = 4;
    nav.setTarget(t);
    api::SaveNavigationTarget();
    EXPECT_TRUE(nav.target().isNone());
    EXPECT_EQ(4, nav.backup().ids[0]);
    api::RestoreNavigationTarget();
    EXPECT_EQ(4, nav.target().ids[0]);
    EXPECT_EQ(2.0f, nav.target().position.y);
    EXPECT_TRUE(nav.backup().isNone());

    host_.navContext = 3;
    api::SetNavigationMapContext(3);
    EXPECT_EQ(0, nav.refreshCount());
    api::SetNavigationMapContext(5);
    EXPECT_EQ(1, nav.refreshCount());
    EXPECT_EQ(5, host_.navContextSet);

    struct Case {
        std::int32_t index;
        bool passed;
    } const cases[] = {{0, true}, {62, true}, {63, false}, {64, false}, {-1, false}};
    for (const Case& c : cases) {
        for (std::int32_t& f : host_.navFlags) f = 0;
        api::SetNavigationMapFlag(c.index, 1);
        std::int32_t set = 0;
        for (std::int32_t f : host_.navFlags) set += f;
        EXPECT_EQ(c.passed ? 1 : 0, set) << c.index;
        if (c.passed) {
            EXPECT_EQ(1, host_.navFlags[c.index]);
        }
    }
}

TEST_F(FieldApiPlayerTest, PathSearchesAnswerFailedWhileThereIsNoSearch) {
    const std::uint32_t key[4] = {1, 2, 3, 4};
    api::RequestPlayerPathSearch(key, Vector(1, 2, 3, 1), 0);
    std::uint8_t byte = 9;
    EXPECT_EQ(PlayerController::kPathFailed, api::QueryPathSearch(key, &byte));
    EXPECT_EQ(0, byte);
    Vector waypoint(5, 5, 5, 5);
    api::GetPathSearchWaypoint(&waypoint, key);
    EXPECT_EQ(0.0f, waypoint.x);
    EXPECT_EQ(0, api::ReleasePathSearch(key));
    EXPECT_EQ(1u, scene::test::countOf(printed(), "path-node search is absent"));
}

}  // namespace
}  // namespace vireo::field::test
