// The cinema cameras in the running game's set-up: the camera clips' hold on the view reaches
// the scene as its command 17 and the field camera as one cinema camera user, each running
// camera command is one more user, the zone's end of the event clears the field camera's marks,
// and an activated cinema camera takes the scene's view from the field camera until the field
// camera is resumed.
#include <gtest/gtest.h>

#include <memory>

#include <app/common/GameMain/cinema/GameCinemaServices.h>
#include <app/common/GameMain/zone/GameZoneStateServices.h>
#include <app/common/cinema/CinemaApi.h>
#include <app/common/cinema/CinemaCameraManager.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/main/ScriptTaskIdServer.h>

#include "FieldCameraFixture.h"

namespace vireo {
namespace {

class GameCinemaCamera : public field::test::FieldCameraTest {
protected:
    void SetUp() override {
        FieldCameraTest::SetUp();
        main::initScriptTaskIds(1);
        controller_ = std::make_unique<cinema::CinemaController>(&services_);
        cinema::setCinemaController(controller_.get());
        cameras().createCameras();
    }
    void TearDown() override {
        cinema::setCinemaController(nullptr);
        controller_.reset();
        main::testing::resetScriptTaskIds();
        FieldCameraTest::TearDown();
    }
    cinema::CinemaCameraManager& cameras() { return controller_->cameraManager(); }
    // One scene frame of 33 ms: the posted commands run, then the camera commands.
    void sceneFrame() {
        scene_->runCommandList(0);
        scene_->updateActors(33 * 300);
        scene_->runControlGroup(cinema::CinemaCameraManager::kCommandGroup, 0);
        scene_->postStep();
        scene_->runCommandList(0);
    }
    bool driverCameraDebug() const { return (scene_->flags() & scene::Scene::kFlagDriverCameraDebug) != 0; }

    GameCinemaServices services_{nullptr};
    std::unique_ptr<cinema::CinemaController> controller_;
};

// Two camera clips overlap: the scene hears command 17 once on and once off, and the field
// camera counts them as one user while either holds the view; its cinema flag stays until the
// zone's end of the event.
TEST_F(GameCinemaCamera, OverlappingCameraClipsHoldTheViewOnceInTheSceneAndTheFieldCamera) {
    cameras().beginOverride();
    cameras().beginOverride();
    EXPECT_FALSE(driverCameraDebug()) << "posted, not run before the scene's update";
    sceneFrame();
    EXPECT_TRUE(driverCameraDebug());
    EXPECT_EQ(camera_->eventCameraCount(), 1);
    EXPECT_TRUE(camera_->isEventCameraUsed());

    cameras().endOverride();
    sceneFrame();
    EXPECT_TRUE(driverCameraDebug()) << "the second clip still holds the view";
    EXPECT_EQ(camera_->eventCameraCount(), 1);

    cameras().endOverride();
    sceneFrame();
    EXPECT_FALSE(driverCameraDebug());
    EXPECT_EQ(camera_->eventCameraCount(), 0);
    EXPECT_TRUE(camera_->isEventCameraUsed());
    camera_->setTalkMarker(true);
    // The zone's end of the event, on its return to the field, clears both marks.
    GameZoneStateServices zone(nullptr);
    zone.returnToField(false, 0, 1);
    EXPECT_FALSE(camera_->isEventCameraUsed());
    EXPECT_FALSE(camera_->isTalkMarker());
}

// The field camera shows her; a cutscene's camera clip holds the view and activates cinema
// camera 3: while its command runs the field camera counts it, and from its first frame the
// scene's camera is the cinema camera, not the field camera. Deactivated and released, the
// count is back to 0 and the resumed field camera is the scene's camera again.
TEST_F(GameCinemaCamera, AnActivatedCinemaCameraTakesTheViewUntilTheFieldCameraResumes) {
    start();
    camera_->update(frame());
    scene_->selectCamera(camera_->cameraObject());
    ASSERT_TRUE(camera_->isCurrentSceneCamera());

    cameras().beginOverride();
    const float eye[3] = {4.0f, 2.0f, 6.0f};
    const float target[3] = {0.0f, 1.0f, 0.0f};
    const float up[3] = {0.0f, 1.0f, 0.0f};
    cameras().setLookAt(3, eye, target, up);
    cinema::api::ActivateCamera(3, 0, 0, 1, 0, 0, 0);
    EXPECT_EQ(camera_->eventCameraCount(), 3) << "the held view, the look-at and the activation";
    sceneFrame();
    EXPECT_FALSE(camera_->isCurrentSceneCamera());
    const scene::SceneObject* current = scene_->findObject(scene_->currentCameraHandle());
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->name(), FixedName::fromText("cinemacam003"));
    EXPECT_EQ(camera_->eventCameraCount(), 1) << "both commands ended in the frame";

    cinema::api::DeactivateCamera(3, 0, 0);
    sceneFrame();
    cameras().endOverride();
    sceneFrame();
    EXPECT_EQ(camera_->eventCameraCount(), 0);
    EXPECT_FALSE(driverCameraDebug());
    EXPECT_FALSE(camera_->isCurrentSceneCamera()) << "nothing takes the view back but the resume";

    field::test::Matrix44 her = field::test::placed(0, 0, 0);
    camera_->resumeFieldCamera(4, nullptr, nullptr, 0, &her);
    sceneFrame();
    EXPECT_TRUE(camera_->isCurrentSceneCamera());
}

}  // namespace
}  // namespace vireo
