/*
 * Reads the resident battle's two clocks and sums a rate over battle time. arm() sets the mark and
 * zeroes the total; add() charges the time since the mark, then moves it on.
 */
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleTime.h>

#include <plat/os/Process.h>

namespace vireo::battle {

std::int32_t battleClockNow() {
    const BattleMain* battle = BattleMain::instance();
    return battle != nullptr ? battle->clockMs : 0;
}

std::int32_t battleTimeNow() {
    const BattleMain* battle = BattleMain::instance();
    return battle != nullptr ? battle->battleTimeMs : 0;
}

void BattleRateAccumulator::arm() {
    mark = battleTimeNow();
    total = 0.0f;
}

void BattleRateAccumulator::add(float rate) {
    if (rate < 0.0f) plat::os::fatal("BattleRateAccumulator: negative rate %f", double(rate));
    if (total < 0.0f) plat::os::fatal("BattleRateAccumulator: added to before it was armed (total %f)", double(total));
    const std::int32_t now = battleTimeNow();
    // The rate covers the whole interval since the mark: 0.5 over 200 ms adds 100.
    total += rate * float(now - mark);
    mark = now;
}

}  // namespace vireo::battle
