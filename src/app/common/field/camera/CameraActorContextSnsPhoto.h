// The photo context of the camera actor: starts exactly where the follow camera was, lets the
// stick tilt the view (at most 50 degrees from the horizontal), zooms between 1 and 5 times
// the distance scale and pans the aim within +-0.5; reset returns to the view at entry.
#pragma once
#include <app/common/field/camera/CameraActorContextTPS.h>

namespace vireo::field::camera {

class CameraActorContextSnsPhoto : public CameraActorContextTPS {
public:
    static constexpr float kMaxTilt = 0.87266463f;  // 50 degrees
    static constexpr float kSmoothingRate = 0.3f;

    // follow: the follow context whose state the photo mode starts from (borrowed).
    explicit CameraActorContextSnsPhoto(CameraActorContextTPS* follow) : follow_(follow) {}

    void update(CameraActor& actor, float step) override;
    void activate(CameraActor& actor, std::int32_t previous) override;
    void reset(CameraActor& actor, bool useYaw, float yaw) override;
    bool solve(CameraActor& actor, float step, bool refine) override;

    FollowState saved;
    Vector workingTarget{0.0f, 0.0f, 0.0f, 1.0f};
    float pan[2] = {0.0f, 0.0f};

protected:
    bool isPhoto() const override { return true; }

private:
    CameraActorContextTPS* follow_;
};

}  // namespace vireo::field::camera
