// What the rest of the battle asks a character about itself.
#include <app/common/battle/BattleChara.h>

namespace vireo::battle {

std::int32_t BattleChara::getHpPercent() const {
    const std::int32_t shown = getDisplayedHp();
    if (shown <= 0 || maxHp <= 0) return 0;
    if (shown >= maxHp) return 100;
    // A scratch still shows as 99 and a sliver of life as 1.
    const std::int32_t percent = std::int32_t(float(shown) / float(maxHp) * 100.0f);
    return percent < 1 ? 1 : percent > 99 ? 99 : percent;
}

}  // namespace vireo::battle
