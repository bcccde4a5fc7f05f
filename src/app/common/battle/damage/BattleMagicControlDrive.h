// "Drive": the source is thrown on an arc. The rise decelerates it uniformly along a launch
// axis (rolled about the line to the target) to a chosen height at the apex time T; the
// cruise then flies on and, by homing mode, steers onto the target's aim point within a
// further T, optionally capped in speed. A speed window slows or quickens the motion for a
// span of frames; the model keeps its rows, stays upright along its course or turns with it.
#pragma once
#include <app/common/battle/damage/BattleMagicControl.h>

namespace vireo::battle {

class BattleMagicControlDrive : public BattleMagicControlBase<BattleMagicControlDrive> {
public:
    static IBattleMagicControl* create();
    std::int32_t update(BattleDamageSourceControl* control, std::int32_t sceneObject, std::int32_t stepMs) override;
    // Stops the steering and hands the last matrix to the obstacle again.
    std::int32_t onHit(BattleDamageSourceControl* control, std::int32_t chara) override;

    std::int32_t state = 0;
    std::int32_t phase = 0;  // 0 rise, 1 cruise
    Matrix44 matrix{};
    std::int32_t stopped = 0;
    float elapsed = 0.0f;
    float scaledElapsed = 0.0f;
    float apexTime = 0.0f;
    Vector startPosition{};
    Vector launchUp{};
    Vector acceleration{};
    Vector velocity{};
    Vector aimOffset{0, 0, 0, 1};
    float launchSpeed = 0.0f;
    float speedLimit = 0.0f;
    float cruiseElapsed = 0.0f;
    float windowStart = 0.0f;
    float windowEnd = 0.0f;
    float windowScale = 1.0f;
    std::int32_t homingMode = 0;
    std::int32_t orientationMode = 0;

private:
    void initialise(BattleDamageSourceControl* control, std::int32_t object);
    void rise(std::int32_t object, float t);
    void cruise(BattleDamageSourceControl* control, std::int32_t object, float t);
    void orient();
};

}  // namespace vireo::battle
