// The model viewer over a live scene with the program's services: showing makes its camera
// "gui_cam" current with the viewer's control on it, hiding deletes it and puts the saved
// camera back, and a model whose character row the scene lacks is not made (tried again).
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/product/common/GuiModelViewer.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/Scene.h>

#include "../../../scene/SceneFixture.h"

#include <algorithm>

namespace vireo::gui {
namespace {

class GuiModelViewerSceneTest : public scene::test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        GuiLoadManager::createInstance();
    }
    void TearDown() override {
        GuiLoadManager::destroyInstance();
        SceneTest::TearDown();
    }
    bool posted(const std::vector<scene::SceneApiCall>& calls, std::int32_t number, std::int32_t first) {
        return std::any_of(calls.begin(), calls.end(), [&](const scene::SceneApiCall& c) {
            return c.number == number && (c.object == first || c.values[0] == first);
        });
    }
};

TEST_F(GuiModelViewerSceneTest, ItsCameraIsMadeCurrentWhileShownAndTheSavedOneComesBack) {
    std::int32_t before = -1;
    scene::api::GetCurrentCameraHandle(&before);
    takePosted();
    {
        GuiModelViewer viewer(6);
        viewer.show();
        const std::int32_t camera = scene::api::FindObjectByName(FixedName::fromText("gui_cam"));
        ASSERT_GE(camera, 0) << printed();
        EXPECT_TRUE(posted(takePosted(), 10, camera)) << "made the current camera";

        viewer.loadModel(FixedName::fromText("c001"));
        for (int i = 0; i < 20; ++i) GuiLoadManager::instance()->update();
        viewer.update(16.0f);
        viewer.update(16.0f);
        EXPECT_EQ(viewer.getModelHandle(), -1) << "no character row in this scene: not made";

        viewer.hide();
        const std::vector<scene::SceneApiCall> calls = takePosted();
        EXPECT_TRUE(posted(calls, 2, camera)) << "the camera is deleted";
        EXPECT_TRUE(posted(calls, 10, before)) << "the saved camera is current again";
    }
}

// The viewer's part, held-item and decoration calls reach the scene as the commands its
// executor reads: 239 (attach point, 1), 21 (group, shown) on the main part, 101 (word, 1).
TEST_F(GuiModelViewerSceneTest, ThePropNodeGroupAndDecorationCallsPostTheScenesCommands) {
    GuiModelViewerServices services;
    takePosted();
    services.showProp(7, 2);
    services.setNodeGroup(7, 5, true);
    services.setNodeGroup(7, 4, false);
    services.decorationCommand(7, 0x1234);
    const std::vector<scene::SceneApiCall> calls = takePosted();
    ASSERT_EQ(4u, calls.size());
    const std::int32_t expected[4][4] = {{239, 7, 2, 1}, {21, 7, 5, 1}, {21, 7, 4, 0}, {101, 7, 0x1234, 1}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(expected[i][0], calls[i].number) << i;
        EXPECT_EQ(expected[i][1], calls[i].object) << i;
        EXPECT_EQ(expected[i][2], calls[i].values[0]) << i;
        EXPECT_EQ(expected[i][3], calls[i].values[1]) << i;
    }
}

}  // namespace
}  // namespace vireo::gui
