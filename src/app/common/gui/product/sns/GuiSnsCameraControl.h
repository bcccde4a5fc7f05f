// The free camera of the photo mode: a per-frame control of the scene camera that orbits a
// pivot by the pad, keeps the look-at point and the camera out of walls and above a minimum
// height, hands eye, target and field of view to the camera, and fades actors that come too
// close to the lens. The photo mode's screen makes it with a 128-byte set-up block (the
// initial camera state, then the current one) and copies the current state back when the mode
// ends. The probes into the world come from the game (the GUI sits below physics and the
// field). Main thread.
#pragma once
#include <app/common/scene/core/SceneObjectControl.h>
// The control's typed base casts to the camera class: it must be complete wherever this is read.
#include <app/common/scene/object/SceneObjects.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo::scene {
class Scene;
}  // namespace vireo::scene

namespace vireo::gui {

struct alignas(16) SnsCameraState {
    using Vector = Varn::Kiva::Engine::Math::Vector;
    Vector pivot{0.0f, 0.0f, 0.0f, 1.0f};
    Vector offset{0.0f, 0.0f, 0.0f, 0.0f};     // x to the camera's right, y up, z along world z
    Vector direction{0.0f, 0.0f, 1.0f, 0.0f};  // from the look-at point towards the camera
    float distance = 4.0f;                     // kept within 2..6
    float halfFov = 0.5f;                      // radians
    float minHeight = -1.0e30f;                // only the initial state's counts
    std::uint8_t showPlayer = 1;
};
static_assert(sizeof(SnsCameraState) == 64, "a camera state is 64 bytes");

// Static geometry (collision filter 0x2000802) and the field camera's sphere sweep. Each
// answers whether it hit; a probe left null hits nothing. With backOff the sweep's point is
// the sphere's centre moved back from the contact by 0.01 along the sweep.
struct SnsCameraProbes {
    using Vector = Varn::Kiva::Engine::Math::Vector;
    bool (*castRay)(const Vector& from, const Vector& direction, float length, Vector* hit) = nullptr;
    bool (*castSphere)(const Vector& from, const Vector& direction, float length, float radius, Vector* hit) = nullptr;
    bool (*sweepSphere)(const Vector& from, const Vector& to, float radius, Vector* point, Vector* normal,
                        bool backOff) = nullptr;
};

class GuiSnsCameraControl : public scene::SceneObjectControl<GuiSnsCameraControl, scene::SceneCamera> {
public:
    using Vector = Varn::Kiva::Engine::Math::Vector;
    static constexpr std::int32_t kSetupSize = 128;
    static constexpr float kDeadZone = 0.3f;
    static constexpr float kTurnPerFrame = 0.0523599f;  // 3 degrees at full deflection
    static constexpr float kMinAngle = 0.698132f;       // 40 degrees from straight up
    static constexpr float kMaxAngle = 2.3561945f;      // 135 degrees
    static constexpr float kFadeTime = 0.26693362f;
    static constexpr std::uint32_t kButtonReset = 0x2000, kButtonCloser = 0x100, kButtonFarther = 0x200,
                                   kButtonShowPlayer = 0x40;

    static void setProbes(const SnsCameraProbes& probes);

    // setup: the caller's 128 bytes (initial state, then current state), not owned. Makes its
    // control record in the current scene (none without a scene).
    explicit GuiSnsCameraControl(const std::uint8_t* setup);
    ~GuiSnsCameraControl() override;

    void reset() { maxAngle_ = kMaxAngle; }
    void update(scene::SceneCamera* camera, std::int32_t, std::int32_t) override;

    // One frame's pad and options, and what the frame hands the camera.
    struct Input {
        std::uint32_t held = 0, pressed = 0;
        float leftX = 0.0f, leftY = 0.0f, rightX = 0.0f, rightY = 0.0f;
        bool configFlag0 = false, configFlag1 = false;
    };
    struct Output {
        Vector eye, target;
        float halfFov = 0.0f;
    };
    // Steps 1-10 and 12 of a frame on the states; the camera and the actors are not touched.
    Output step(const Input& in);
    // A frame with this input: the camera placed and the actors near the lens faded.
    void updateWith(scene::SceneCamera* camera, const Input& in);

    const SnsCameraState& initialState() const { return initial_; }
    SnsCameraState& currentState() { return current_; }
    float maxAngle() const { return maxAngle_; }
    std::int32_t recordId() const { return recordId_; }

private:
    // Posts the fades of the actors near the lens for a camera at eye.
    void fadeActors(scene::SceneCamera* camera, const Vector& eye, bool showPlayer, bool wasShown);

    scene::SceneObjectControlBase* record_ = nullptr;
    std::int32_t recordId_ = -1;
    const std::uint8_t* params_ = nullptr;
    SnsCameraState initial_;
    SnsCameraState current_;
    float maxAngle_ = kMaxAngle;
};

}  // namespace vireo::gui
