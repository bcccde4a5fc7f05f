// "Direct": the source sits on the target's aim point; it may freeze where it first hits.
#pragma once
#include <app/common/battle/damage/BattleMagicControl.h>

namespace vireo::battle {

class BattleMagicControlDirect : public BattleMagicControlBase<BattleMagicControlDirect> {
public:
    static IBattleMagicControl* create();
    // Nothing happens at attach time.
    std::int32_t start(BattleDamageSourceControl*, std::int32_t) override { return 0; }
    std::int32_t update(BattleDamageSourceControl* control, std::int32_t sceneObject, std::int32_t stepMs) override;
    std::int32_t onHit(BattleDamageSourceControl* control, std::int32_t chara) override;

    std::int32_t state = 0;
    std::int32_t followAfterHit = 0;
};

}  // namespace vireo::battle
