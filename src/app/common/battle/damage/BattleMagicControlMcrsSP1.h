// "McrsSP1": a guided missile. It leaves along a launch direction tilted up and rolled,
// accelerates between a minimum and a maximum speed, turns toward a point in the target's
// facing frame no faster than a turn rate that grows, and may be pulled back onto the line
// from its owner's joint toward that point with a gain that rises and fades out. It ends its
// flight itself when the point is within one frame's travel; a fading shadow follows it.
#pragma once
#include <app/common/battle/damage/BattleMagicControl.h>

namespace vireo::battle {

class BattleMagicControlMcrsSP1 : public ShadowedProgram<BattleMagicControlMcrsSP1> {
public:
    static IBattleMagicControl* create();
    std::int32_t update(BattleDamageSourceControl* control, std::int32_t sceneObject, std::int32_t stepMs) override;
    std::int32_t onHit(BattleDamageSourceControl* control, std::int32_t chara) override;
    void onMoved(const Matrix44& m, std::int32_t extra) override;

    std::int32_t stopped = 0;
    float elapsed = 0.0f;
    float speed = 0.0f;
    float turnRate = 0.0f;  // degrees a second
    float guidanceFade = 0.0f;
    float guidanceGain = 0.0f;
    std::int32_t hasTarget = 0;
    Vector destination{0, 0, 0, 1};
    Vector direction{0, 0, 1, 1};
    Vector facing{0, 0, 1, 1};
    Vector targetFacing{0, 0, 1, 1};
    float launchSpeed = 0.0f;
    float acceleration = 0.0f;
    float minSpeed = 0.0f;
    float maxSpeed = 0.0f;
    Vector offsetBase{0, 0, 0, 1};
    Vector localOffset{0, 0, 0, 1};
    float offsetJitter = 0.0f;
    std::int32_t noVerticalJitter = 0;
    float turnAcceleration = 0.0f;
    float guidanceGainRate = 0.0f;
    std::int32_t fixedDestination = 0;
    std::int32_t faceMotion = 0;
    std::int32_t orientationMode = 0;
    float offsetRedrawPeriod = 0.0f;
    float offsetRedrawTimer = 0.0f;

private:
    void initialise(BattleDamageSourceControl* control, std::int32_t object);
    void drawOffset();
    void computeDestination(BattleDamageSourceControl* control);
    void orient(Matrix44& m, const Matrix44& pending) const;
};

}  // namespace vireo::battle
