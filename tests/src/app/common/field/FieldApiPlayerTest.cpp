// The player, its request counter, the field camera's start and the navigation map through the
// field API over a live field root and scene.
#include <app/common/field/FieldApiPlayer.h>
#include <app/common/field/FieldCameraParameters.h>
#include <gtest/gtest.h>

#include <cmath>

#include "FieldApiFixture.h"
#include "FieldCameraSheet.h"

namespace vireo::field::test {
namespace {

using FieldApiPlayerTest = FieldApiTest;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

// The counter moves by one per call and stops at 16, while actor parameter 6 receives only 1 or 0,
// for a counter above zero or not. A call that leaves the capped counter unchanged still posts,
// which is why twenty steps up give twenty posts but a counter of 16.
TEST_F(FieldApiPlayerTest, RequestCounterIsCappedAt16AndDrivesActorParameter6) {
    const std::int32_t handle = scene::api::CreateObject(scene::kSceneObjectNull);
    player_->setPlayer(-1, handle, -1, -1);
    // Taking the posts empties the list. Anything posted by the setup above is dropped here, so
    // the count of 20 below covers the counter calls alone.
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
    // The cap works upwards only: 16 less 20 steps is -4, with no stop at zero.
    EXPECT_EQ(-4, root_->requestCounter());
    posted = takePosted();
    ASSERT_EQ(20u, posted.size());
    EXPECT_EQ(1, posted[14].values[1]);  // counter 1 after fifteen steps down
    // The sixteenth step down brings the counter to 0 and the value flips. It stays 0 while the
    // counter runs on to -4, so a negative counter is never posted as such.
    EXPECT_EQ(0, posted[15].values[1]);
    EXPECT_EQ(0, posted.back().values[1]);
    // Without a player scene object the counter still moves and nothing is posted.
    player_->setPlayer(-1, -1, -1, -1);
    EXPECT_EQ(0u, api::ChangePlayerRequestCount(1));
    EXPECT_EQ(-3, root_->requestCounter());
    EXPECT_TRUE(takePosted().empty());
}

TEST_F(FieldApiPlayerTest, PlayerMatrixStateBitsAndReadiness) {
    // The translation is in the last four elements, so 7, 8, 9 become row[3] and its y is 8.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
    player_->setWorldMatrix(m);
    Matrix44 out;
    api::GetPlayerMatrix(&out);
    EXPECT_EQ(8.0f, out.row[3].y);
    // 0x14 is binary 10100, so bits 2 and 4 are both set; 0x10 below keeps bit 4 only. The getters
    // answer 1 rather than the mask value 4 or 16.
    player_->setStateFlags(0x14);
    EXPECT_EQ(1, api::GetPlayerStateBit2());
    EXPECT_EQ(1, api::GetPlayerStateBit4());
    player_->setStateFlags(0x10);
    EXPECT_EQ(0, api::GetPlayerStateBit2());
    // One flag alone does not make the player ready; the answer is 1 only once both are set.
    player_->setReadyFlags(1, 0);
    EXPECT_EQ(0, api::GetPlayerReadyFlags());
    player_->setReadyFlags(1, 1);
    EXPECT_EQ(1, api::GetPlayerReadyFlags());

    // Before the controller exists: the identity and zeros.
    FieldInterface::destroy();
    // The root goes with the interface, so the fixture's pointer is cleared before later code can
    // follow it.
    root_ = nullptr;
    // Spoils the row first, so the identity found below must have been written by the call and is
    // not left over.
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

// Counts the field camera's hand-backs as the zone hears them.
struct ResumeCount : IFieldCameraZoneNotices {
    void onFieldCameraResumed() override { ++resumed; }
    void onFieldCameraResumeNotified() override {}
    int resumed = 0;
};

// Compares element by element. A difference equal to the tolerance passes, so a tolerance of 0
// asks for equal values.
bool nearMatrix(const Matrix44& a, const Matrix44& b, float tolerance) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(a.row[r][c] - b.row[r][c]) > tolerance) return false;
    return true;
}

// The starts share one camera and one notice counter, so the expected count climbs from 0 to 4
// through the test and the blocks depend on their order.
TEST_F(FieldApiPlayerTest, StartFieldCameraTakesTheGivenViewTheZonesHandOverOrNothing) {
    using Ctl = FieldCameraController;
    ResumeCount notices;
    Ctl::setZoneNotices(&notices);
    float pm[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    player_->setWorldMatrix(pm);
    Matrix44 given;
    given.setIdentity();
    given.row[3] = Vector(4, 5, 6, 1);
    const float fov = 45.0f;

    // Before the camera runs nothing is handed back.
    api::StartFieldCamera(2, &given, &fov, 7);
    EXPECT_EQ(0, notices.resumed);
    // No flag is left behind either, so the early call does not wait as a pending event for the
    // camera to start.
    EXPECT_EQ(0u, camera_->flags());

    const std::int32_t hero = startCamera(translation(1, 2, 3));
    for (int i = 0; i < 3; ++i) camera_->update(cameraFrame(hero));
    api::StartFieldCamera(2, &given, &fov, 7);
    EXPECT_EQ(1, notices.resumed);
    Matrix44 out;
    api::GetFieldCameraMatrix(&out);
    EXPECT_TRUE(nearMatrix(given, out, 1e-4f));  // the blend back starts at the given view
    EXPECT_EQ(45.0f, api::GetCameraFov());
    EXPECT_EQ(STATE_ANY_TO_FREE, camera_->state());
    EXPECT_TRUE(camera_->flags() & Ctl::kEventSnapshot);
    EXPECT_TRUE(camera_->flags() & Ctl::kEventResumed);

    // A hand-over camera of half-angle 0.5236 rad hands back at 60 degrees from its matrix.
    const std::int32_t cam = scene::api::CreateCamera();
    ASSERT_NE(-1, cam);
    scene::api::SetCameraFov(cam, 0.5236f, 0);
    scene::api::SetCameraLive(cam, 1);
    Matrix44 camMatrix;
    camMatrix.setIdentity();
    camMatrix.row[3] = Vector(10, 11, 12, 1);
    scene::api::SetObjectMatrix(cam, camMatrix, 0);
    // Runs the scene's command lists so that the matrix set above is in place before the camera is
    // selected and read.
    scene_->runMainCommandLists();
    scene_->selectCamera(cam);
    host_.handOver = true;
    api::StartFieldCamera(1, nullptr, &fov, 3);
    EXPECT_EQ(2, notices.resumed);
    // The 45 degrees passed in are not used here: 0.5236 rad is about 30 degrees, and twice that
    // gives the full angle of 60.
    EXPECT_NEAR(60.0f, api::GetCameraFov(), 0.01f);
    api::GetFieldCameraMatrix(&out);
    EXPECT_NEAR(12.0f, out.row[3].z, 1e-4f);
    EXPECT_TRUE(camera_->flags() & Ctl::kEventSnapshot);

    // A dead hand-over camera, or no hand-over: handed back with no view, the camera where it is.
    scene::api::SetCameraLive(cam, 0);
    // A matrix is passed, yet with 1 as the first argument it does not stand in for the dead
    // camera's view: the resume is counted, but no snapshot is flagged.
    api::StartFieldCamera(1, &given, nullptr, 3);
    EXPECT_EQ(3, notices.resumed);
    EXPECT_FALSE(camera_->flags() & Ctl::kEventSnapshot);
    Matrix44 still;
    api::GetFieldCameraMatrix(&still);
    // Here out still holds the view read after the hand-over, and the zero tolerance shows that
    // the camera did not move at all.
    EXPECT_TRUE(nearMatrix(out, still, 0.0f));
    scene::api::SetCameraLive(cam, 1);
    host_.handOver = false;
    // Uses up any snap left by the earlier starts, so the one taken after the next call can only
    // come from that call.
    camera_->takeSnap();
    api::StartFieldCamera(0, nullptr, nullptr, 0);
    EXPECT_EQ(4, notices.resumed);
    EXPECT_FALSE(camera_->flags() & Ctl::kEventSnapshot);
    EXPECT_TRUE(camera_->takeSnap());
    EXPECT_TRUE(camera_->flags() & Ctl::kStarted);
    // The controller holds a pointer to a local of this test, so it has to be cleared before the
    // test returns.
    Ctl::setZoneNotices(nullptr);
}

TEST_F(FieldApiPlayerTest, CameraParameterSetsResetAndRefresh) {
    // The two sets differ in this one value, 8 against 9, so farDistance tells which set is in
    // force.
    loadSheet(cameraSheetText({{"fc_pc_common", {{"f10EyeAimDistanceAtStop", "8"}}},
                               {"fc_pc_cave", {{"f10EyeAimDistanceAtStop", "9"}}}}),
              "r_fldcam", kFieldCameraRecordSize);
    EXPECT_EQ(0, api::SetCameraParameterSet(FixedName{}));
    EXPECT_STREQ("fc_pc_common", camera_->parameterSetName().c_str());
    EXPECT_FLOAT_EQ(8.0f, camera_->context().farDistance);  // applied at once
    EXPECT_EQ(0, api::SetCameraParameterSet(name("fc_pc_cave")));
    EXPECT_STREQ("fc_pc_cave", camera_->parameterSetName().c_str());
    EXPECT_FLOAT_EQ(9.0f, camera_->context().farDistance);

    // Behind a matrix: the camera goes through its reset and blends from where it was back to the
    // free camera behind the heroine; nothing jumps.
    const std::int32_t hero = startCamera(translation(1, 1, 9));
    camera_->update(cameraFrame(hero));
    // The camera must be free at this point, or finding STATE_ANY_TO_FREE after the reset would
    // prove nothing.
    ASSERT_EQ(STATE_FREE, camera_->state());
    Matrix44 before, after;
    api::GetFieldCameraMatrix(&before);
    api::ResetCameraBehind(facing(1, 1, 9, 1, 0));
    EXPECT_EQ(STATE_ANY_TO_FREE, camera_->state());
    api::GetFieldCameraMatrix(&after);
    EXPECT_TRUE(nearMatrix(before, after, 1e-4f));
    EXPECT_TRUE(finishesBlend(hero));

    // The refresh is a forced reset on the next update; with bit 17 also a cut.
    camera_->takeResetSmoothing();
    api::RequestCameraRefresh(0);
    EXPECT_FALSE(camera_->flags() & FieldCameraController::kCutRequested);
    camera_->update(cameraFrame(hero));
    EXPECT_TRUE(camera_->takeResetSmoothing());
    camera_->update(cameraFrame(hero));
    EXPECT_FALSE(camera_->takeResetSmoothing());  // once
    api::RequestCameraRefresh(1);
    // The cut flag is already up before any update, whereas the reset itself waits for the next
    // one.
    EXPECT_TRUE(camera_->flags() & FieldCameraController::kCutRequested);
}

TEST_F(FieldApiPlayerTest, NavigationTargetBackupContextAndFlags) {
    NavigationMapManager& nav = root_->navigationMap();
    NavigationMapManager::Target t;
    t.position = Vector(1, 2, 3, 1);
    t.ids[0] = 4;
    nav.setTarget(t);
    // Saving moves the target instead of copying it: the target becomes none and the backup holds
    // it. Restoring moves it back and empties the backup.
    api::SaveNavigationTarget();
    EXPECT_TRUE(nav.target().isNone());
    EXPECT_EQ(4, nav.backup().ids[0]);
    api::RestoreNavigationTarget();
    EXPECT_EQ(4, nav.target().ids[0]);
    EXPECT_EQ(2.0f, nav.target().position.y);
    EXPECT_TRUE(nav.backup().isNone());

    // The host already reports context 3, so setting 3 again causes no refresh. Setting 5 is a
    // change: it refreshes once and reaches the host.
    host_.navContext = 3;
    api::SetNavigationMapContext(3);
    EXPECT_EQ(0, nav.refreshCount());
    api::SetNavigationMapContext(5);
    EXPECT_EQ(1, nav.refreshCount());
    EXPECT_EQ(5, host_.navContextSet);

    // The cases sit on the edges of the accepted range: 62 is the last index let through, and 63
    // is already refused, as is -1.
    struct Case {
        std::int32_t index;
        bool passed;
    } const cases[] = {{0, true}, {62, true}, {63, false}, {64, false}, {-1, false}};
    for (const Case& c : cases) {
        // With all flags cleared, the sum below is the number of flags written, so a refused index
        // that landed in another slot would show up as 1.
        for (std::int32_t& f : host_.navFlags) f = 0;
        api::SetNavigationMapFlag(c.index, 1);
        std::int32_t set = 0;
        for (std::int32_t f : host_.navFlags) set += f;
        EXPECT_EQ(c.passed ? 1 : 0, set) << c.index;
        // A refused index such as -1 must not be used to read the array, hence the guard.
        if (c.passed) {
            EXPECT_EQ(1, host_.navFlags[c.index]);
        }
    }
}

TEST_F(FieldApiPlayerTest, PathSearchesAnswerFailedWhileThereIsNoSearch) {
    const std::uint32_t key[4] = {1, 2, 3, 4};
    api::RequestPlayerPathSearch(key, Vector(1, 2, 3, 1), 0);
    // The 9 here and the fives in the waypoint are markers: reading 0 afterwards shows that a
    // failed query still writes its outputs.
    std::uint8_t byte = 9;
    EXPECT_EQ(PlayerController::kPathFailed, api::QueryPathSearch(key, &byte));
    EXPECT_EQ(0, byte);
    Vector waypoint(5, 5, 5, 5);
    api::GetPathSearchWaypoint(&waypoint, key);
    EXPECT_EQ(0.0f, waypoint.x);
    EXPECT_EQ(0, api::ReleasePathSearch(key));
    // Without the heroine's actor the request was dropped: nothing was posted or said.
    EXPECT_EQ(0u, scene::test::countOf(printed(), "path search"));
}

}  // namespace
}  // namespace vireo::field::test
