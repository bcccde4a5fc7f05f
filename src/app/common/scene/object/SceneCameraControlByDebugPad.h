// The free-flying camera steered with the second pad: sticks move and turn it, shoulder
// buttons raise, lower and roll it, and with LeftButton1 held the pad's cross changes the two
// field-of-view angles. It moves by a fixed step per scene update (one 29.97 Hz frame).
#pragma once
#include <app/common/scene/core/SceneObjectControl.h>

#include <cstdint>

namespace vireo::scene {

class SceneCamera;

class SceneCameraControlByDebugPad : public SceneObjectControl<SceneCameraControlByDebugPad, SceneCamera> {
public:
    static constexpr float kStep = 0.033366665f;
    static constexpr float kDeadZone = 0.3f;
    static constexpr float kMinFov = 0.017453292f;
    static constexpr float kMaxFov = 3.1415927f;

    // A new control whose record owns it (record flag bit 3): its id, or -1.
    static std::int32_t create();
    void update(SceneCamera* camera, std::int32_t row, std::int32_t zero) override;
};

}  // namespace vireo::scene
