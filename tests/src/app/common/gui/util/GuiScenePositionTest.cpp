// Screen pixels of scene objects' points through the scene camera, over a live scene.
#include <app/common/gui/util/GuiGeometryUtil.h>
#include <app/common/scene/core/SceneCamera.h>

#include "../../scene/SceneFixture.h"

namespace vireo::gui::util {
namespace {

using Varn::Kiva::Engine::Math::Vector;

// Projects points of live objects, and bare world points, to pixels of a 1920 by 1080 screen, with
// failing cases for points behind the camera and for handle -1. The fixture registers the screen
// size before the scene is set up and withdraws it after the scene is gone. It also sets the
// default camera's field of view and then updates the camera, before the test projects anything.
class FullHdScreen : public scene::ISceneCameraServices {
public:
    std::uint32_t screenWidth() override { return 1920; }
    std::uint32_t screenHeight() override { return 1080; }
};

class GuiScenePositionTest : public scene::test::SceneTest {
protected:
    void SetUp() override {
        scene::setCameraServices(&screen_);
        SceneTest::SetUp();
        scene_->findObject(scene_->defaultCameraHandle())->asCamera()->currentParams.fov[0] = 60.0f;
        scene_->updateCamera();
    }
    void TearDown() override {
        SceneTest::TearDown();
        scene::setCameraServices(nullptr);
    }
    FullHdScreen screen_;
};

TEST_F(GuiScenePositionTest, PointsOfLiveObjectsProjectAndStaleHandlesAnswerAbsent) {
    const std::int32_t live = scene_->createObject(scene::kSceneObjectCamera);
    ASSERT_GE(live, 0);
    // The camera at the origin looks along its third row, +Z.
    Vector out(-7.0f, -7.0f, -7.0f, -7.0f);
    ASSERT_EQ(getObjectPointScreenPos(&out, live, Vector(0.0f, 0.0f, 50.0f, 1.0f)), 1);
    // The point lies on the view axis, so it lands mid-screen: 1920 / 2 = 960 and 1080 / 2 = 540.
    EXPECT_NEAR(out.x, 960.0f, 0.01f);
    EXPECT_NEAR(out.y, 540.0f, 0.01f);
    EXPECT_EQ(out.z, 0.0f);
    EXPECT_EQ(out.w, 1.0f);

    // Refilled with a marker, so that out.x still being -7 after the failed calls shows that they
    // left it alone.
    out = Vector(-7.0f, -7.0f, -7.0f, -7.0f);
    EXPECT_EQ(getObjectPointScreenPos(&out, live, Vector(0.0f, 0.0f, -50.0f, 1.0f)), 0) << "behind the camera";
    EXPECT_EQ(getObjectPointScreenPos(&out, -1, Vector(0.0f, 0.0f, 50.0f, 1.0f)), 0);
    EXPECT_EQ(getObjectNodeScreenPos(&out, -1, 0), 0);
    EXPECT_EQ(out.x, -7.0f);

    // A world point alone projects through the same camera.
    struct Case {
        Vector point;
        std::int32_t shown;
    } cases[] = {{Vector(0.0f, 0.0f, 50.0f, 1.0f), 1}, {Vector(0.0f, 0.0f, -50.0f, 1.0f), 0}};
    for (const Case& c : cases) {
        out = Vector(-7.0f, -7.0f, -7.0f, -7.0f);
        EXPECT_EQ(getWorldPointScreenPos(&out, c.point), c.shown);
        EXPECT_NEAR(out.x, c.shown ? 960.0f : -7.0f, 0.01f);
    }
}

}  // namespace
}  // namespace vireo::gui::util
