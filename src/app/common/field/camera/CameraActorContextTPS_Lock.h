// The lock-on context of the camera actor: while a look-at request is shown the camera stands
// behind the heroine on the line from the second target through her and aims between the
// two, the stick moving the eye around that line. Needs both targets; with one missing it
// keeps the actor's eye and aim.
#pragma once
#include <app/common/field/camera/CameraActor.h>

namespace vireo::field::camera {

class CameraActorContextTPS_Lock : public CamerarContext {
public:
    static constexpr float kCollisionRadius = 0.2f;

    CameraActorContextTPS_Lock(CameraTarget* player, CameraTarget* lock) : player_(player), lock_(lock) {}

    void update(CameraActor& actor, float step) override;
    void activate(CameraActor& actor, std::int32_t previous) override;
    void reset(CameraActor& actor, bool useYaw, float yaw) override;

    // The point 0.3 of the way from the second target to the heroine.
    Vector aimPoint() const;
    // On the line from the second target through the heroine: 6x behind her at the target,
    // 3x at distance 15.
    Vector desiredEyeFor(float x) const;
    // from + direction at the aim-to-desired distance, kept within 6x..2x of desiredEyeFor.
    Vector limitEye(const Vector& from, const Vector& direction, float x) const;
    void solve(CameraActor& actor, float step);

    Vector playerPosition{0.0f, 0.0f, 0.0f, 1.0f};
    Vector lockPosition{0.0f, 0.0f, 0.0f, 1.0f};
    Vector eye{0.0f, 2.0f, -10.0f, 1.0f};
    Vector desiredEye{0.0f, 2.0f, -10.0f, 1.0f};
    Vector aim{0.0f, 0.0f, 0.0f, 1.0f};
    Vector desiredAim{0.0f, 0.0f, 0.0f, 1.0f};

private:
    bool hasTargets() const { return player_ && lock_ && player_->object != -1 && lock_->object != -1; }
    void take(CameraActor& actor);
    CameraTarget* player_;
    CameraTarget* lock_;
};

}  // namespace vireo::field::camera
