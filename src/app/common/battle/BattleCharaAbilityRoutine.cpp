// A battle character's ability routines: the gauge changes that payments, hits and scripts make.
#include <app/common/battle/BattleChara.h>
#include <app/common/battle/BattleServices.h>

namespace vireo::battle {

// Returns the change really made after clamping: 9000 plus 3000 with a maximum of 10000 returns
// 1000. In style mode the result is 0 whatever the gauge did.
std::int32_t BattleChara::addQvt(std::int32_t amount, bool allowDebt, bool markInstant, bool allowOverheat,
                                 std::int32_t style) {
    if (inStyleQvtMode()) {
        // The style gauges count ten-thousandths.
        const std::int64_t delta = std::int64_t(amount) * 100;
        changeStyleGauge(delta > 0x7fffffff ? 0x7fffffff : delta < -0x7fffffff ? -0x7fffffff : std::int32_t(delta),
                         markInstant, style);
        return 0;
    }
    const std::int32_t old = qvt;
    std::int64_t next = std::int64_t(old) + amount;
    // With flag 1 set a shortage goes to startOverheat and is not recorded as debt.
    if (testFlag(1) != 0) {
        if (next < 0 && allowOverheat) startOverheat(std::int32_t(-next));
    } else if (allowDebt && next < 0) {
        // A gauge of 200 charged 500 ends at 0 with a debt of 300, replacing the earlier debt.
        qvtDebt = std::int32_t(-next);
        next = 0;
    }
    qvt = next > maxQvt ? maxQvt : next < 0 ? 0 : std::int32_t(next);
    refreshQvtCache();
    if (markInstant) setFlag(74);
    if (old > 0 && qvt - old <= 0) battleServices().onGaugeSpent();
    return qvt - old;
}

}  // namespace vireo::battle
