// "Thunder": one effect stretched between the owner and the target for the source's life.
#pragma once
#include <app/common/battle/damage/BattleMagicControl.h>

namespace vireo::battle {

class BattleMagicControlThunder : public BattleMagicControlBase<BattleMagicControlThunder> {
public:
    static IBattleMagicControl* create();
    ~BattleMagicControlThunder() override;
    std::int32_t update(BattleDamageSourceControl* control, std::int32_t sceneObject, std::int32_t stepMs) override;
    // Ends the bolt.
    std::int32_t finish(BattleDamageSourceControl* control) override;

    std::int32_t state = 0;
    std::int32_t boltEffect = -1;
};

}  // namespace vireo::battle
