#include <app/common/GameMain/scene/GameSceneCameraServices.h>

#include <app/common/GameMain/scene/GameScene.h>
#include <app/common/GameMain/startup/AppGame.h>

#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <app/common/gui/util/GuiGeometryUtil.h>
#include <app/common/scene/core/SceneCamera.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/sound/Listener.h>
#include <app/common/sound/SoundModule.h>

namespace vireo {
namespace {

// The scene's camera reaches the screen through the application world's cameras.
class GameSceneCameraServices final : public scene::ISceneCameraServices {
public:
    // Screen points land in the GUI's layout space, where the screens that follow battle
    // characters and world points place themselves.
    std::uint32_t screenWidth() override { return std::uint32_t(gui::util::getScreenWidth()); }
    std::uint32_t screenHeight() override { return std::uint32_t(gui::util::getScreenHeight()); }
    bool hasEngineCamera() override { return worldCameras() != nullptr; }
    void setEngineView(const Varn::Kiva::Engine::Math::Matrix44& view,
                       const Varn::Kiva::Engine::Math::Matrix44& projection) override {
        placeSceneViewCamera(worldCameras(), view, projection);
    }
    // The driver camera's mode 3 (scene command 17 on: the cinema cameras hold the view) lets
    // the scene's camera, the active cinema camera, drive the view; mode 1 gives it back.
    void setDriverCameraMode(std::int32_t mode) override { setSceneViewDrives(worldCameras(), mode == 3); }
    // The frame's screen environment follows the camera through the boxes of the map.
    void setScreenEnvCamera(const Varn::Kiva::Engine::Math::Matrix44& camera) override {
        if (scene::SceneDataSheet* sheet = scene::getCurrentDataSheet()) sheet->updateScreenEnvironment(camera);
    }
    // The sound root's listener follows the frame's camera (a camera-to-world pose; the
    // listener takes the view, its inverse), towards the sound-aim point when there is one.
    void placeListener(const Varn::Kiva::Engine::Math::Matrix44& camera,
                       const Varn::Kiva::Engine::Math::Vector* aim) override {
        sound::Listener* listener = soundListener();
        if (!listener) return;
        Varn::Kiva::Engine::Math::Matrix44 view;
        camera.inverseAffine(view);
        if (aim)
            listener->updateFromCameraAndTarget(view, *aim);
        else
            listener->updateFromCamera(view);
    }
    void resetListener() override {
        if (sound::Listener* listener = soundListener()) listener->refresh();
    }
    bool listenerPosition(Varn::Kiva::Engine::Math::Vector& out) override {
        sound::Listener* listener = soundListener();
        if (!listener) return false;
        listener->getPosition(out);
        return true;
    }

private:
    // Only a root that exists: the scene never makes the sound layer.
    static sound::Listener* soundListener() {
        return sound::SoundModule::peekInstance() ? sound::SoundModule::getListener() : nullptr;
    }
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
