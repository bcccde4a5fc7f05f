// The follow context of the camera actor: the orbit around the heroine driven by the right
// stick, the follow distance, the eye height and the collision of the eye with walls, floors
// and ceilings (up to eight refinement passes when something is in the way), smoothed
// towards the solved eye and aim each frame.
#pragma once
#include <app/common/field/camera/CameraActor.h>

namespace vireo::field::camera {

// The follow state that the photo context copies and restores.
struct FollowState {
    Vector direction{0.0f, 0.0f, -1.0f, 0.0f};  // unit, from the aim towards the eye
    Vector eye{0.0f, 0.0f, 0.0f, 1.0f};
    Vector desiredEye{0.0f, 0.0f, 0.0f, 1.0f};
    Vector previousEye{0.0f, 0.0f, 0.0f, 1.0f};
    Vector aim{0.0f, 0.0f, 0.0f, 1.0f};
    Vector desiredAim{0.0f, 0.0f, 0.0f, 1.0f};
    Vector targetPosition{0.0f, 0.0f, 0.0f, 1.0f};
    float eyeHeight = 2.0f;
    float desiredEyeHeight = 2.0f;
    float easedSettle = 0.4f;
    float settle = 0.4f;
    float distance = 4.7f;
    float aimHeightFactor = 0.5f;
};

class CameraActorContextTPS : public CamerarContext {
public:
    // Tuning.
    static constexpr float kBaseDistance = 4.7f;
    static constexpr float kMaxDistanceFactor = 5.5f;
    static constexpr float kCollisionRadius = 0.2f;
    static constexpr float kDistanceEaseRate = 0.35f;
    static constexpr float kCameraSpeedStep = 0.3f;
    static constexpr float kYawDeadZone = 10.0f;
    static constexpr float kPitchDeadZone = 20.0f;
    static constexpr float kEyeFollowRate = 0.3f;
    static constexpr float kAimFollowRate = 0.2f;
    static constexpr float kSettleThreshold = 0.01f;
    static constexpr float kConvergenceThreshold = 0.00001f;
    static constexpr std::int32_t kRefinePasses = 8;
    static constexpr float kTurnAngle = 0.7f * 3.1415927f;

    void update(CameraActor& actor, float step) override;
    void activate(CameraActor& actor, std::int32_t previous) override;
    void reset(CameraActor& actor, bool useYaw, float yaw) override;
    void setHeightScale(CameraActor& actor, float scale) override;
    void turnTo(CameraActor& actor, float ignored, float yaw) override;
    void syncToEye(CameraActor& actor, const Vector& eye) override;

    // One pass: the desired eye and aim; true when a probe found something in the way.
    virtual bool solve(CameraActor& actor, float step, bool refine);
    // The target raised by the aim height and the lift, kept 0.8 under a ceiling and 0.4
    // above a floor (the lift loses what was cut).
    Vector computeAim(CameraActor& actor, float* lift);
    // Dead zones removed, the smaller axis reduced towards the dominant one.
    static void shapeInput(std::int32_t yaw, std::int32_t pitch, float* u, float* v);
    // 1 + min(max(step - 1, 0), 2)^2.
    static float smoothingPower(float step);

    CameraTarget* target = nullptr;
    FollowState state;

protected:
    // The follow frame with the given eye and aim smoothing rates.
    void followFrame(CameraActor& actor, float step, float eyeRate, float aimRate);
    void writeBack(CameraActor& actor);
    // The photo mode's answer for its own pan and zoom; the follow context has none.
    virtual bool isPhoto() const { return false; }
};

}  // namespace vireo::field::camera
