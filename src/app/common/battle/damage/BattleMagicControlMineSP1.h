// "MineSP1": the source waits at a point beside its owner (or one of the owner's joints) for
// a delay, is launched along the owner's forward axis, tilted and rolled, and drifts toward a
// point in the target's facing frame under a pull that grows with speed, acceleration and
// jerk. It ends its flight itself when its path meets a sphere about the destination, or
// when its time after the launch runs out.
#pragma once
#include <app/common/battle/damage/BattleMagicControl.h>

namespace vireo::battle {

class BattleMagicControlMineSP1 : public BattleMagicControlBase<BattleMagicControlMineSP1> {
public:
    static IBattleMagicControl* create();
    std::int32_t update(BattleDamageSourceControl* control, std::int32_t sceneObject, std::int32_t stepMs) override;
    std::int32_t onHit(BattleDamageSourceControl* control, std::int32_t chara) override;
    void onMoved(const Matrix44& m, std::int32_t extra) override;

    std::int32_t state = 0;
    Matrix44 matrix{};
    std::int32_t stopped = 0;
    float elapsed = 0.0f;
    Vector velocity{0, 0, 0, 1};
    Vector targetFacing{0, 0, 1, 1};
    std::int32_t launched = 0;
    std::int32_t coasting = 0;
    float launchSpeed = 0.0f;
    float pullSpeed = 0.0f;
    float pullAcceleration = 0.0f;
    float pullJerk = 0.0f;
    float pitchUp = 0.0f;  // degrees
    float roll = 0.0f;
    float launchDelay = 0.0f;  // seconds
    Vector holdOffset{0, 0, 0, 1};
    Vector localOffset{0, 0, 0, 1};
    float timeLimit = 0.0f;
    std::int32_t addOwnerFacing = 0;
    std::int32_t motionMode = 0;

private:
    void initialise(BattleDamageSourceControl* control, std::int32_t object);
    bool updateDestination(BattleDamageSourceControl* control, Vector& out);
};

}  // namespace vireo::battle
