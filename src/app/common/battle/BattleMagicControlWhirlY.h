// "WhirlY": the whirl about the vertical axis, with a second radial acceleration in place of
// the axis parameters.
#pragma once
#include <app/common/battle/BattleMagicControlWhirl.h>

namespace vireo::battle {

class BattleMagicControlWhirlY : public BattleMagicControlBase<BattleMagicControlWhirlY> {
public:
    static IBattleMagicControl* create();
    std::int32_t update(BattleDamageSourceControl* control, std::int32_t sceneObject, std::int32_t stepMs) override {
        return whirl.update(*this, control, sceneObject, stepMs);
    }
    std::int32_t onHit(BattleDamageSourceControl* control, std::int32_t) override {
        whirl.handBack(control);
        return 0;
    }
    WhirlMotion whirl{true, "WhirlY"};
};

}  // namespace vireo::battle
