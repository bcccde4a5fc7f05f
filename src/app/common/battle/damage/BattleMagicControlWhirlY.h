// "WhirlY": the whirl about the vertical axis, with a second radial acceleration in place of
// the axis parameters.
#pragma once
#include <app/common/battle/damage/BattleMagicControlWhirl.h>

namespace vireo::battle {

class BattleMagicControlWhirlY : public WhirlProgram<BattleMagicControlWhirlY> {
public:
    BattleMagicControlWhirlY() : WhirlProgram(true, "WhirlY") {}
    static IBattleMagicControl* create();
};

}  // namespace vireo::battle
