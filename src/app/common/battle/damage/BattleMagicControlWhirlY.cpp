// The WhirlY program: the shared whirl motion about (0, 1, 0).
#include <app/common/battle/damage/BattleMagicControlWhirlY.h>

namespace vireo::battle {

IBattleMagicControl* BattleMagicControlWhirlY::create() { return new BattleMagicControlWhirlY(); }

}  // namespace vireo::battle
