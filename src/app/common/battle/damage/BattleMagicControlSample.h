// "Sample": the source moves straight at the target's aim point at 5 units a second; it
// never stops by itself and freezes once the target is gone.
#pragma once
#include <app/common/battle/damage/BattleMagicControl.h>

namespace vireo::battle {

class BattleMagicControlSample : public BattleMagicControlBase<BattleMagicControlSample> {
public:
    static IBattleMagicControl* create();
    std::int32_t start(BattleDamageSourceControl*, std::int32_t) override { return 0; }
    std::int32_t update(BattleDamageSourceControl* control, std::int32_t sceneObject, std::int32_t stepMs) override;

    std::int32_t state = 0;
};

}  // namespace vireo::battle
