// "Laser": the source as a beam. In its beam form it stands at an origin (its own position or
// a joint of its owner), turns toward a point near the target and stretches its model along
// its forward axis at a fixed speed until it reaches that point or its ray meets the target's
// body, then plays one impact and stays. In its sweep form it leaves the source where it is,
// casts a ray of fixed length along it and drops impacts where the ray meets the ground at
// an interval. Either way a scene segment element follows the beam.
#pragma once
#include <app/common/battle/damage/BattleMagicControl.h>

namespace vireo::battle {

class BattleMagicControlLaser : public BattleMagicControlBase<BattleMagicControlLaser> {
public:
    static IBattleMagicControl* create();
    ~BattleMagicControlLaser() override;
    std::int32_t update(BattleDamageSourceControl* control, std::int32_t sceneObject, std::int32_t stepMs) override;
    // Releases the segment element.
    std::int32_t finish(BattleDamageSourceControl* control) override;

    std::int32_t state = 0;
    float modelLength = 0.01f;
    float length = 0.0001f;
    float growSpeed = 0.0f;
    std::int32_t groundAim = 0;
    std::int32_t fromOwnerJoint = 0;
    std::int32_t sweep = 0;
    float effectInterval = 0.0f;
    float effectCooldown = 0.0f;
    Vector aimPoint{0, 0, 0, 1};
    Vector aimOffset{0, 0, 0, 0};
    float groundHeight = 0.0f;
    std::int32_t stopped = 0;
    float sweepLength = 40.0f;
    std::int32_t collisionMode = 0;
    std::int32_t segmentElement = -1;

private:
    void initialise(BattleDamageSourceControl* control, std::int32_t object);
    void impact(BattleDamageSourceControl* control, const Vector& at) const;
    void sweepStep(BattleDamageSourceControl* control, float s);
    void beamStep(BattleDamageSourceControl* control, std::int32_t object, float s);
};

}  // namespace vireo::battle
