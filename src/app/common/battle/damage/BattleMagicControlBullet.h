// "Bullet": a projectile that leaves where its source was placed, turned toward the target
// within a limit and spread at random, then flies straight, falls under gravity or homes in;
// unless told not to, a ray ahead stops it on the target's hittable parts.
#pragma once
#include <app/common/battle/damage/BattleMagicControl.h>

namespace vireo::battle {

class BattleMagicControlBullet : public BattleMagicControlBase<BattleMagicControlBullet> {
public:
    static IBattleMagicControl* create();
    std::int32_t update(BattleDamageSourceControl* control, std::int32_t sceneObject, std::int32_t stepMs) override;
    // The projectile goes back to where the last update began and stops homing.
    std::int32_t onHit(BattleDamageSourceControl* control, std::int32_t chara) override;

    std::int32_t state = 0;
    Matrix44 matrix = identity();
    std::int32_t stopped = 0;
    float elapsed = 0.0f;
    Vector direction{0, 0, 0, 1};
    float speed = 0.0f;
    float gravity = 0.0f;
    std::int32_t pierce = 0;
    std::int32_t turnMode = 0;
    float yaw = 0.0f;  // degrees
    float pitch = 0.0f;
    std::int32_t homing = 0;
    float homingDivisor = 0.0f;
    float homingDelay = 0.0f;  // seconds
    std::int32_t noRayTest = 0;
    std::int32_t aimAtStage = 0;
    float stageHeight = 0.0f;
    Vector aimOffset{0, 0, 0, 1};
    std::int32_t keepHomingWhenStopped = 0;
    std::int32_t maxTurn = 0;  // degrees at launch

private:
    static Matrix44 identity() {
        Matrix44 m;
        m.setIdentity();
        return m;
    }
    void launch(BattleDamageSourceControl* control, std::int32_t object);
    bool aimDirection(BattleDamageSourceControl* control, Vector& d) const;
    void applyTurnMode(float& dy, float& dp);
};

}  // namespace vireo::battle
