#include <app/common/GameMain/scene/GameSceneCameraServices.h>

#include <app/common/GameMain/scene/GameScene.h>
#include <app/common/GameMain/startup/AppGame.h>

#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <app/common/scene/core/SceneCamera.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>

namespace vireo {
namespace {

// The scene's camera reaches the screen through the application world's cameras.
class GameSceneCameraServices final : public scene::ISceneCameraServices {
public:
    bool hasEngineCamera() override { return worldCameras() != nullptr; }
    void setEngineView(const Varn::Kiva::Engine::Math::Matrix44& view,
                       const Varn::Kiva::Engine::Math::Matrix44& projection) override {
        placeSceneViewCamera(worldCameras(), view, projection);
    }
    // The frame's screen environment follows the camera through the boxes of the map.
    void setScreenEnvCamera(const Varn::Kiva::Engine::Math::Matrix44& camera) override {
        if (scene::SceneDataSheet* sheet = scene::getCurrentDataSheet()) sheet->updateScreenEnvironment(camera);
    }

private:
    static Varn::Kiva::Engine::Common::ISceneObject::ICameraContainer* worldCameras() {
        AppGame* game = getAppGame();
        auto* world = game ? game->GetWorld() : nullptr;
        return world ? world->GetCameraContainer() : nullptr;
    }
};

}  // namespace

scene::ISceneCameraServices* gameSceneCameraServices() {
    static GameSceneCameraServices sceneCamera;
    return &sceneCamera;
}

}  // namespace vireo
