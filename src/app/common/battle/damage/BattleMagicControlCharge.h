// "Charge": the source first drives forward along its own facing for a while, then runs at
// the target's aim point and on through it.
#pragma once
#include <app/common/battle/damage/BattleMagicControl.h>

namespace vireo::battle {

class BattleMagicControlCharge : public BattleMagicControlBase<BattleMagicControlCharge> {
public:
    static IBattleMagicControl* create();
    std::int32_t update(BattleDamageSourceControl* control, std::int32_t sceneObject, std::int32_t stepMs) override;

    std::int32_t state = 0;
    float elapsed = 0.0f;
    float chargeTime = 0.0f;  // seconds
    float speed = 0.0f;
    float chargeRate = 0.0f;  // units a second along the facing
    std::int32_t aimAtStage = 0;
    Vector delta{0, 0, 0, 1};  // the displacement of the last update
    std::int32_t charging = 0;
    std::int32_t arrived = 0;
};

}  // namespace vireo::battle
