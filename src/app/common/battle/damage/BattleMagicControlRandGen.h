// "RandGen": the source is placed once at a random point near its start, out along the
// target's heading, on the ground or at the target's height, and turned a chosen way.
#pragma once
#include <app/common/battle/damage/BattleMagicControl.h>

namespace vireo::battle {

class BattleMagicControlRandGen : public BattleMagicControlBase<BattleMagicControlRandGen> {
public:
    static IBattleMagicControl* create();
    // Places the source once; without a target it waits for one.
    std::int32_t update(BattleDamageSourceControl* control, std::int32_t sceneObject, std::int32_t stepMs) override;

    std::int32_t placed = 0;
    // 2 once a placement was refused as not finite.
    std::int32_t state = 0;
};

}  // namespace vireo::battle
