// The motion viewer's camera: orbits the selected character with pad 0, follows it with
// velocity-smoothed eye and look points inside a distance band, and keeps one view per
// character so switching back and forth lands where the user left each one.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <app/common/scene/core/SceneObjectControl.h>

#include <cstdint>

namespace vireo::scene {
class SceneCamera;
}

namespace vireo::motionviewer {

class MotionViewerCameraControl
    : public scene::SceneObjectControl<MotionViewerCameraControl, scene::SceneCamera> {
public:
    using Vector = Varn::Kiva::Engine::Math::Vector;
    static constexpr std::int32_t kViewCount = 32;
    static constexpr std::int32_t kSettleFrames = 10;

    struct SavedView {
        std::int32_t handle = -1;
        float heightOffset = 0.0f;
        float distanceOffset = 0.0f;
        Vector eye{0.0f, 0.0f, 0.0f, 1.0f};
        Vector look{0.0f, 0.0f, 0.0f, 1.0f};
    };

    // A new control whose record the scene owns: its id, or -1 without a scene.
    static std::int32_t create();

    // Kind 0 default view, 1 select with a fresh view, 2 forget a character, 3 select with its
    // saved view, 4 re-centre; the character handle is the first word of first.
    void notify(std::int32_t kind, const scene::SceneValue16& first, const scene::SceneValue16& second) override;
    void update(scene::SceneCamera* camera, std::int32_t row, std::int32_t zero) override;
    void onAttach(scene::SceneCamera* camera) override;

    // Offsets 0, every saved view freed, the default view with no target.
    void reset();
    // The stick value past the dead zone, rescaled to 0..1 with its sign.
    static float remapStick(float v);
    // Advances one step of dt seconds (what update does with the camera's own step).
    void step(float dt);

    std::int32_t target = -1;
    Vector eye{0.0f, 0.0f, 8.0f, 1.0f};
    Vector previousEye{0.0f, 0.0f, 8.0f, 1.0f};
    Vector look{0.0f, 0.0f, 0.0f, 1.0f};
    Vector previousLook{0.0f, 0.0f, 0.0f, 1.0f};
    Vector up{0.0f, 1.0f, 0.0f, 1.0f};
    std::int32_t hold = 0;
    std::int32_t settle = 0;
    Vector eyeVelocity{0.0f, 0.0f, 0.0f, 1.0f};
    Vector lookVelocity{0.0f, 0.0f, 0.0f, 1.0f};
    float heightOffset = 0.0f;
    float distanceOffset = 0.0f;
    SavedView views[kViewCount];

private:
    void setDefaultView(std::int32_t handle);
    void saveView(std::int32_t handle);
    void restoreView(std::int32_t handle);
    void forgetView(std::int32_t handle);
};

}  // namespace vireo::motionviewer
