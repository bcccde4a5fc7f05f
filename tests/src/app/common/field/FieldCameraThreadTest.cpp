// The field camera under its three kinds of callers at once: the scene's thread runs the
// camera control, the field's thread updates the controller and a script thread sets rails
// and parameters. Each runs 1,000 frames; the whole run is bounded in time.
#include <app/common/field/CameraObjectController.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "FieldCameraFixture.h"

namespace vireo::field::test {
namespace {

TEST_F(FieldCameraTest, SceneFieldAndScriptThreadsShareTheCamera) {
    start();
    scene::SceneCamera* cam = scene_->findObject(camera_->cameraObject())->asCamera();
    ASSERT_NE(cam, nullptr);
    scene_->updateActors(10000);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::atomic<bool> late{false};
    auto inTime = [&] {
        if (std::chrono::steady_clock::now() < deadline) return true;
        late = true;
        return false;
    };
    const VertexRail rail = VertexRail::along(3, 3.0f, 3.0f, -6.0f);
    CameraObjectController control(cameraMatrix(), Vector(0, 0, 0, 1), 60.0f, 0.1f, 100.0f);
    std::thread sceneThread([&] {
        for (int i = 0; i < 1000 && inTime(); ++i) control.update(cam, 0, 0);
    });
    std::thread scriptThread([&] {
        for (int i = 0; i < 1000 && inTime(); ++i) {
            if (i % 3 == 0) camera_->setRailCameraVertices(rail.list(), FieldRailVertices{}, i % 2);
            if (i % 3 == 1) camera_->clearRailCamera();
            camera_->setInterpolationTime(0.1f + 0.01f * float(i % 7));
            camera_->setScriptSmoothing(i % 2, 0.5f);
            if (i % 50 == 0) camera_->requestSnap();
        }
    });
    for (int i = 0; i < 1000 && inTime(); ++i) {
        camera_->update(frame(i % 4 ? FieldCameraRequest::kMoving : 0, 0.5f, -0.25f));
        ASSERT_TRUE(camera::isFiniteCameraMatrix(cameraMatrix()));
    }
    sceneThread.join();
    scriptThread.join();
    EXPECT_FALSE(late.load());
    EXPECT_TRUE(camera::isFiniteCameraMatrix(control.current()));
}

}  // namespace
}  // namespace vireo::field::test
