// The field camera's state machine and the composition state of its free camera. The machine
// has 20 states (the point states are built but nothing of this game enters them) and 43
// transitions; the composition keeps the camera as last handed over, the follow distances,
// the field of view, the sideways lead that keeps the heroine off the centre, and the yaw and
// pitch that carry the view direction between the free camera and the rails.
// Owned by the field camera controller and used only under its lock.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <util/lib_gf/GfStateMachine.h>

#include <cstdint>

namespace vireo::field {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

enum CameraState : std::int32_t {
    STATE_NA,
    STATE_INIT,
    STATE_FREE,
    STATE_POINT,
    STATE_RAIL,
    STATE_FREE_TO_RAIL,
    STATE_RAIL_TO_FREE,
    STATE_FREE_TO_POINT,
    STATE_RAIL_TO_POINT,
    STATE_POINT_TO_FREE,
    STATE_POINT_TO_RAIL,
    STATE_FREE_ON_RAIL,
    STATE_FREE_ON_RAIL_TO_POINT,
    STATE_POINT_ON_RAIL,
    STATE_POINT_TO_FREE_ON_RAIL,
    STATE_ANY_TO_FREE,
    STATE_ANY_TO_RAIL,
    STATE_ANY_TO_POINT,
    STATE_RAIL_TO_RAIL,
    STATE_INIT_FORCE,
    kCameraStateCount
};

enum CameraStateTrigger : std::int32_t {
    TRG_FINISH = 1,
    TRG_INIT_FREE = 2,
    TRG_INIT_RAIL = 3,
    TRG_INIT_POINT = 4,
    TRG_RESET = 5,
    TRG_TO_RAIL = 6,
    TRG_TO_FREE = 7,
    TRG_TO_POINT = 8,
    TRG_CANCEL = 9,
    TRG_FREE_ON_RAIL = 10,
    TRG_RAIL_TO_RAIL = 12,
};

// The name of a state value ("STATE_FREE"); "?" outside the table.
const char* cameraStateName(std::int32_t state);

// One transition row: from, trigger, to.
struct CameraTransition {
    CameraState from;
    CameraStateTrigger trigger;
    CameraState to;
};
// The 43 rows in the order the context adds them.
constexpr std::int32_t kCameraTransitionCount = 43;
extern const CameraTransition kCameraTransitions[kCameraTransitionCount];

// A limited angle: setting clamps the value to plus or minus the limit.
struct CameraAngle {
    float value = 0.0f;
    float spare = 0.0f;
    float limit = 6.2831855f;
    void set(float v) { value = v > limit ? limit : (v < -limit ? -limit : v); }
};

class CameraContext : public Gf::GfStateMachine<CameraState, CameraStateTrigger, kCameraStateCount, 43> {
public:
    CameraContext();
    ~CameraContext() override = default;

    // Fires the trigger from the current state; 1 when a state took it, 0 when none did.
    std::int32_t sendTrigger(CameraStateTrigger trigger, std::int32_t argument = 0, const void* data = nullptr);

    // ---- Composition ----
    // Identity camera, clips 0.1 and 2000, field of view 50, follow distances 3, 3 and 7, side
    // +1, no lead, yaw and pitch 0 with limits 2 pi; then resetFree(0).
    void resetComposition();
    // Field of view 0, identity camera, aim distance, clock 0, no lead.
    void resetFree(float distance);
    void setCamera(const Matrix44& camera, const Vector& aim);
    void setDistanceFromPoints(const Vector& a, const Vector& b);
    void getViewOffsetInverse(Matrix44* out) const { *out = viewOffsetInverse; }
    // One free frame: the pending side, the lead, the room, the shift and the view offset.
    void advanceComposition(float step, const Matrix44& camera, const Vector& player, float lateralOffset);
    // The pitch and yaw of the reversed direction (through the inverse view offset when asked).
    void setAnglesFromDirection(const Vector& direction, bool useViewOffset);
    // Half the field of view (radians) less the sideways angle that the lateral offset of the
    // heroine takes up as seen from the camera; never below 0.
    float compositionRoom(const Vector& camera, const Vector& player, float offset) const;
    // The lead's shift in radians within the room; sets the limited flag at the room's edge.
    float compositionShift(const Vector& camera, const Vector& player, float offset, float* outShift);
    // The pending side byte: a positive turn stores 3 (+1), a negative one 255 (-1).
    void setPendingSide(std::int32_t direction);
    void clearPendingSide() { pendingSide &= 0xFEu; }

    Matrix44 camera;
    Vector aim{0.0f, 0.0f, 0.0f, 1.0f};
    Matrix44 viewOffset;
    Matrix44 viewOffsetInverse;
    std::int16_t side = 1;
    std::uint8_t pendingSide = 0;
    bool compositionLimited = false;
    float fieldOfView = 50.0f;  // degrees
    float lead = 0.0f;
    float compositionAimRate = 0.0f;
    float leadRate = 0.0f;
    std::int32_t distanceIndex = 0;  // 0 near, 1 far
    float nearDistance = 3.0f;
    float farDistance = 7.0f;
    float targetDistance = 3.0f;
    float clock = 0.0f;  // seconds since the last free reset
    float cameraRadius = 1.0f;
    float nearClip = 0.1f;
    float farClip = 2000.0f;
    // Blend bookkeeping of the controller.
    bool blendStarted = false;
    float blendStart = 0.0f;
    float blendDuration = 0.0f;
    float blendStartFieldOfView = 0.0f;
    Matrix44 blendStartCamera;
    CameraAngle pitch;
    CameraAngle yaw;
    float distance = 0.0f;  // between camera and aim

protected:
    void onEnter(CameraState next, CameraState previous) override;
    void onExit(CameraState, CameraState) override {}

private:
    void setViewOffset(float shift);
};

}  // namespace vireo::field
