// The scene's frame camera reaches the sound root's listener through the game's camera
// services: at the camera, or half way to the sound-aim point; without a root nothing is made.
#include <app/common/GameMain/scene/GameSceneCameraServices.h>
#include <app/common/scene/core/SceneCamera.h>
#include <app/common/sound/Listener.h>
#include <gtest/gtest.h>

#include "SoundRootFixture.h"

namespace {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

class GameSceneListenerTest : public SoundRootTest {};

TEST(GameSceneCameraScreenTest, ScreenPointsLandInTheGuisLayoutSpace) {
    vireo::scene::ISceneCameraServices* services = vireo::gameSceneCameraServices();
    EXPECT_EQ(services->screenWidth(), 1280u);
    EXPECT_EQ(services->screenHeight(), 720u);
}

TEST_F(GameSceneListenerTest, TheFramesCameraPlacesTheSoundListener) {
    vireo::scene::ISceneCameraServices* services = vireo::gameSceneCameraServices();
    Vector out(9, 9, 9, 9);
    EXPECT_FALSE(services->listenerPosition(out)) << "no sound root yet";
    Matrix44 still;
    still.setIdentity();
    services->placeListener(still, nullptr);
    EXPECT_EQ(nullptr, vireo::sound::SoundModule::peekInstance()) << "the scene never makes the sound layer";

    vireo::sound::SoundModule::getInstance();
    // A camera turned a quarter round, standing at (4, 2, -6).
    Matrix44 pose;
    pose.makeRotationY(1.5707964f);
    pose[3] = Vector(4, 2, -6, 1);
    services->placeListener(pose, nullptr);
    ASSERT_TRUE(services->listenerPosition(out));
    EXPECT_NEAR(4.0f, out.x, 1e-4f);
    EXPECT_NEAR(2.0f, out.y, 1e-4f);
    EXPECT_NEAR(-6.0f, out.z, 1e-4f);

    const Vector aim(14, 2, -6, 1);
    services->placeListener(pose, &aim);
    ASSERT_TRUE(services->listenerPosition(out));
    EXPECT_NEAR(9.0f, out.x, 1e-4f) << "half way to the aim point";
    EXPECT_NEAR(-6.0f, out.z, 1e-4f);

    // A camera that is not live puts the listener back at the stored camera.
    services->resetListener();
    ASSERT_TRUE(services->listenerPosition(out));
    EXPECT_NEAR(4.0f, out.x, 1e-4f);
}

}  // namespace
