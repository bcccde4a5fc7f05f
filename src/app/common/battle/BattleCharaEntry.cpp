// The gauge values a character starts a battle with.
#include <app/common/battle/BattleChara.h>
#include <app/common/battle/BattleServices.h>
#include <app/common/battle/BattleTime.h>
#include <app/common/db/DatabasePartyManager.h>
#include <app/common/db/DatabasePartyMember.h>
#include <util/lib_gf/ProgramRandom.h>

#include <algorithm>

namespace vireo::battle {

namespace {
constexpr std::int32_t kRandomRateAbility = 95;
constexpr std::int32_t kFullStartAbility = 96;
}  // namespace

// Rescales a saved gauge to the present maximum: 5000 saved of 10000 becomes 6000 when the maximum
// is now 12000.
std::int32_t BattleChara::restoreSavedGauge(std::int64_t saved, std::int32_t maximum, std::int64_t savedMaximum) {
    // A damaged or fresh record keeps no maximum: nothing is restored from it.
    if (savedMaximum <= 0) return 0;
    // Multiplying in 64 bits before dividing keeps the fraction that dividing first would lose.
    const std::int64_t restored = saved * std::int64_t(maximum) / savedMaximum;
    return std::int32_t(std::clamp<std::int64_t>(restored, INT32_MIN, INT32_MAX));
}

void BattleChara::startBattleValues() {
    if (testFlag(2) != 0 && testFlag(4) == 0) joinStamp = battleTimeNow();
    BattleServices& services = battleServices();
    if (!isPlayerGroup()) {
        std::int32_t init = std::int32_t(specHandle.getQvtInit());
        // Values above 9999 encode a negative start: 10250 becomes -250.
        if (init > 9999) init = 10000 - init;
        const std::int32_t start =
            std::int32_t(float(init) + float(specHandle.getQvtInitRnd()) * Gf::randomFloat());
        // A negative start is kept as debt with an empty gauge: -250 gives a debt of 25000, as
        // both fields count hundredths.
        if (start < 0) {
            qvt = 0;
            qvtDebt = -start * 100;
        } else {
            qvt = start * 100;
        }
    } else if (services.gameMode() == 4) {
        qvt = 0;
    } else {
        const std::int32_t m = maxQvt;
        std::int32_t restored = 0;
        // Stays at 100 outside scene kind 1, so the base there is the full maximum.
        std::int32_t share = 100;
        if (services.battleSceneKind() == 1) {
            db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
            // Without a manager, a record number or a member, restored stays 0 and the start rests
            // on the base share.
            if (db::DatabasePartyMember* member = party != nullptr && memberRecord != -1 ? party->getMember(memberRecord)
                                                                                     : nullptr)
                restored = restoreSavedGauge(member->getGauge(), m, member->getGaugeMax());
            share = services.battleConstant("iDefStartQvtPc", 100);
        }
        // The ability's value is in whole units, hence the factor of 100 before it joins the
        // restored amount.
        if (hasAutoAbility(kRandomRateAbility, -1)) restored += getAutoAbilityValue(kRandomRateAbility, -1) * 100;
        // A share of 30 with a maximum of 10000 gives 3000; the full-start ability overrides the
        // share.
        const std::int64_t base = hasAutoAbility(kFullStartAbility, -1) || share >= 100
                                      ? std::int64_t(m)
                                      : std::int64_t(double(share) * double(m) * 0.01);
        const std::int64_t sum = std::int64_t(restored) + base;
        // The restored amount is added to the base, then limited to 0..m: 6000 + 3000 gives 9000,
        // while 6000 + 10000 stops at the maximum of 10000.
        qvt = std::int32_t(std::max<std::int64_t>(0, std::min<std::int64_t>(m, sum)));
        if (qvt != restored) refreshQvtCache();
    }
    if (services.isDeathZoneBattle() && isEnemyGroup() && testFlag(2) != 0 && testFlag(4) == 0)
        applyStatusEffectByName(nullptr, FixedName::fromText("sys38"), -1, -1, FixedName{}, 0, false, 1.0f);
}

}  // namespace vireo::battle
