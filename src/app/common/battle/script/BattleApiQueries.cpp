/*
 * Answers short questions about the running battle and the figures derived from its day and its
 * abilities. Flags, step and handles are read through underLock, which holds the battle's mutex
 * for the read and supplies the fallback. The day functions do not touch the battle object and
 * build on one another: the battle day feeds the drop day, which feeds the unlock level. The cost
 * functions only ask whether a battle exists and then read the ability table.
 */
#include <app/common/battle/script/BattleApiQueries.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/field/FieldApiClock.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

namespace vireo::battle {

namespace {

constexpr std::uint32_t kRoleBattle = 14;

// Reads one thing of the battle under its lock; fallback without a battle main object.
template <class T, class F>
T underLock(T fallback, F read) {
    // The null test has to come first because the mutex is a member of the battle object. The
    // result leaves by value as T, so a caller holds a snapshot that may be out of date once the
    // guard is gone.
    BattleMain* battle = BattleMain::instance();
    if (battle == nullptr) return fallback;
    ThreadUtil::MutexExLock guard(&battle->lock);
    return read(*battle);
}

std::int32_t abilityCost(const FixedName& name) {
    const db::BattleAbilityInfo ability{name};
    return ability.isBound() ? ability.getCost() : 0;
}

}  // namespace

bool CanAcceptCommandInput() {
    return underLock(false, [](BattleMain& b) {
        // Bit 54 is the one refusal that is also reported, on each call made while it is set; the
        // test below does the refusing.
        if (b.flag(54))
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle,
                             "時間停止技中のコマンドメニューからの入力を無視しました");
        if (b.flag(47) || b.flag(54) || b.flag(26) || b.flag(70)) return false;
        return b.step >= 4;
    });
}

bool GetBattleFlag81() {
    return underLock(false, [](BattleMain& b) { return b.flag(81); });
}

std::int32_t GetLeaderHandle() {
    return underLock(-1, [](BattleMain& b) { return b.leaderHandle; });
}

std::int32_t GetPlayerHandleLocked() {
    return underLock(-1, [](BattleMain& b) { return b.playerHandle; });
}

std::int32_t GetBattleDay() {
    if ((debugOptionWord(kDebugBattleDayWord) & kDebugBattleDaySwitch) != 0) return debugBattleDayValue();
    // The effects' special mode (day 13 with menu flag 0x8000) is not reached from the battle yet.
    return std::int32_t(field::api::GetWorldDay());
}

std::int32_t GetBattleDayForDrops() {
    std::int32_t day = GetBattleDay();
    if (db::getDifficulty() == 2) day += db::BattleConstants().getInt(FixedName::fromText("iDrpItmLvAdj"), 12);
    return day;
}

std::int32_t GetDropUnlockLevel() {
    static const char* const kNames[5] = {"iDrpItmUnlc1", "iDrpItmUnlc2", "iDrpItmUnlc3", "iDrpItmUnlc4",
                                          "iDrpItmUnlc5"};
    static constexpr std::int32_t kDefaults[5] = {4, 8, 12, 18, 24};
    const db::BattleConstants constants;
    const std::int32_t day = GetBattleDayForDrops();
    // Goes from the highest threshold down and stops at the first one reached. With the defaults,
    // day 13 fails 24 and 18, passes 12 at i = 2 and answers 3. The thresholds must rise with
    // their index for the answer to be a count.
    for (std::int32_t i = 4; i >= 0; --i)
        if (day >= constants.getInt(FixedName::fromText(kNames[i]), kDefaults[i])) return i + 1;
    return 0;
}

std::int32_t GetSystemAbilityCost() {
    if (BattleMain::instance() == nullptr) return 0;
    const bool slowed = underLock(false, [](BattleMain& b) { return b.flag(78); });
    return slowed ? GetAtCost() : GetTiCost();
}

std::int32_t GetTiCost() { return BattleMain::instance() != nullptr ? abilityCost(AbilityNameTi900) : 0; }
std::int32_t GetAtCost() { return BattleMain::instance() != nullptr ? abilityCost(*getAbilityNameAt900()) : 0; }

}  // namespace vireo::battle
