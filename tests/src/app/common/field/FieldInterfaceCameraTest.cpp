// The field root starts the field camera when a field starts: the common parameter set of the
// demo sheet, the camera behind the heroine, no script smoothing, a refresh with a cut, and the
// scene's current camera handed to it; a second start replaces the first camera.
#include <app/common/field/FieldInterface.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "FieldCameraFixture.h"
#include "FieldCameraSheet.h"

namespace vireo::field::test {
namespace {

using Ctl = FieldCameraController;

std::string demoCameraSheet() {
    std::FILE* f = std::fopen(DEMO_SHEETS "/r_fldcam.txt", "rb");
    if (!f) return std::string();
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    return "version 1\n" + text;
}

// The heroine at (3, 0, 5) facing +X.
Matrix44 heroineMatrix() {
    Matrix44 m;
    m.row[0] = Vector(0.0f, 0.0f, -1.0f, 0.0f);
    m.row[1] = Vector(0.0f, 1.0f, 0.0f, 0.0f);
    m.row[2] = Vector(1.0f, 0.0f, 0.0f, 0.0f);
    m.row[3] = Vector(3.0f, 0.0f, 5.0f, 1.0f);
    return m;
}

class FieldRootCameraTest : public scene::test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        ds::DatasheetManager::createInstance();
        const std::string text = demoCameraSheet();
        ASSERT_FALSE(text.empty());
        loadSheet(text, "r_fldcam", kFieldCameraRecordSize);
        root_ = FieldInterface::create();
        hero_ = scene_->createObject(scene::kSceneObjectNull);
        scene_->findObject(hero_)->setMatrix(heroineMatrix(), 0, 1);
        const Matrix44 m = heroineMatrix();
        PlayerController::getInstance()->setPlayer(0, hero_, -1, -1);
        PlayerController::getInstance()->setWorldMatrix(&m.row[0].x);
        camera_ = FieldCameraController::getInstance();
    }
    void TearDown() override {
        FieldInterface::destroy();
        ds::DatasheetManager::destroyInstance();
        SceneTest::TearDown();
    }
    FieldInterface* root_ = nullptr;
    FieldCameraController* camera_ = nullptr;
    std::int32_t hero_ = -1;
};

TEST_F(FieldRootCameraTest, TheStartedFieldCameraStandsBehindTheHeroineAndTakesTheScene) {
    camera_->setScriptSmoothing(1, 0.25f);  // a script's smoothing from the last field
    root_->startFieldCamera(heroineMatrix());
    ASSERT_TRUE(camera_->flags() & Ctl::kStarted);
    EXPECT_EQ(camera_->parameterSetName(), FixedName::fromText("fc_pc_common"));
    EXPECT_FLOAT_EQ(camera_->parameters().aimHeight, 1.2f);  // the demo's common set
    std::int32_t smoothing = -1;
    float rate = 0.0f;
    camera_->getScriptSmoothing(&smoothing, &rate);
    EXPECT_EQ(0, smoothing);
    EXPECT_FLOAT_EQ(1.0f, rate);
    EXPECT_TRUE(camera_->flags() & Ctl::kCutRequested);
    EXPECT_TRUE(camera_->flags() & Ctl::kSnap);
    EXPECT_TRUE(PlayerController::getInstance()->isCameraFollow()) << "her frame feeds the camera";

    // Behind her along her facing, at the far follow distance, looking at her aim point.
    Matrix44 m;
    Vector aim;
    camera_->getCameraMatrix(&m, &aim);
    EXPECT_NEAR(aim.x, 3.0f, 1e-3f);
    EXPECT_NEAR(aim.z, 5.0f, 1e-3f);
    EXPECT_LT(m.row[3].x, 3.0f - 2.0f);
    EXPECT_NEAR(m.row[3].z, 5.0f, 1e-3f);
    EXPECT_GT(m.row[3].y, 0.5f);
    const Vector toAim(aim.x - m.row[3].x, aim.y - m.row[3].y, aim.z - m.row[3].z, 0.0f);
    const float distance = std::sqrt(toAim.x * toAim.x + toAim.y * toAim.y + toAim.z * toAim.z);
    EXPECT_NEAR(distance, camera_->context().farDistance, 0.5f);
    EXPECT_GT((toAim.x * m.row[2].x + toAim.y * m.row[2].y + toAim.z * m.row[2].z) / distance, 0.99f);

    // The scene's next command pass makes "field_camera" its current camera.
    EXPECT_EQ(scene_->currentCameraHandle(), scene_->defaultCameraHandle());
    scene_->runMainCommandLists();
    EXPECT_EQ(scene_->currentCameraHandle(), camera_->cameraObject());
    EXPECT_TRUE(camera_->isCurrentSceneCamera());
    EXPECT_EQ(scene::api::GetObjectName(camera_->cameraObject()), scene::test::name("field_camera"));
    // The camera's user flag (its sound-aim bit) and the character fade of the parameter set.
    scene::SceneCamera* object = scene_->findObject(camera_->cameraObject())->asCamera();
    EXPECT_NE(0u, object->currentParams.cameraFlags & scene::SceneCameraComponent::kFlagSoundAim);
    bool enabled = false, byBounds = true;
    float v[5] = {};
    object->getActorFadeParams(enabled, v[0], v[1], v[2], v[3], v[4], byBounds);
    const FieldCameraParameters p = camera_->parameters();
    EXPECT_TRUE(enabled);
    EXPECT_FALSE(byBounds);
    EXPECT_GT(p.alphaDistanceMax, 0.0f);
    EXPECT_FLOAT_EQ(p.alphaDistanceMin, v[0]);
    EXPECT_FLOAT_EQ(p.alphaDistanceMax, v[1]);
    EXPECT_FLOAT_EQ(p.alphaDistanceMinPc, v[2]);
    EXPECT_FLOAT_EQ(p.alphaDistanceMaxPc, v[3]);
}

TEST_F(FieldRootCameraTest, AFieldStartedAgainReplacesItsCamera) {
    root_->startFieldCamera(heroineMatrix());
    scene_->runMainCommandLists();
    const std::int32_t first = camera_->cameraObject();
    root_->startFieldCamera(heroineMatrix());
    scene_->runMainCommandLists();
    const std::int32_t second = camera_->cameraObject();
    EXPECT_NE(first, second);
    EXPECT_EQ(nullptr, scene_->findObject(first)) << "the first camera is deleted";
    ASSERT_NE(nullptr, scene_->findObject(second));
    EXPECT_EQ(scene_->currentCameraHandle(), second);
    std::int32_t named = 0;
    for (scene::SceneObject* o = scene_->getTypeList(scene::kSceneObjectCamera).first; o; o = o->listNext())
        if (o->name() == scene::test::name("field_camera")) ++named;
    EXPECT_EQ(1, named);
}

// Without a scene the camera's objects have nowhere to live: the camera stays stopped.
TEST(FieldRootCameraWithoutScene, TheCameraStaysStopped) {
    FieldInterface* root = FieldInterface::create();
    root->startFieldCamera(heroineMatrix());
    EXPECT_FALSE(FieldCameraController::getInstance()->flags() & Ctl::kStarted);
    EXPECT_FALSE(PlayerController::getInstance()->isCameraFollow());
    EXPECT_EQ(-1, FieldCameraController::getInstance()->cameraObject());
    FieldInterface::destroy();
}

}  // namespace
}  // namespace vireo::field::test
