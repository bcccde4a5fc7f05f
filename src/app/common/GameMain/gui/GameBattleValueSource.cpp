#include <app/common/GameMain/gui/GameBattleValueSource.h>

#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Memory/SaidOnce.h>

namespace vireo {
namespace {

constexpr std::int32_t kCinematicModeBit = 61;

bool battleRunning() { return battle::BattleMain::instance() != nullptr && !battle::BattleMain::isIdle(); }

std::int32_t playerParameter1() {
    battle::BattleMain* battle = battle::BattleMain::instance();
    if (battle == nullptr) return 0;
    ThreadUtil::MutexExLock guard(&battle->lock);
    const battle::BattleObject* object = battle->objectOf(battle->playerHandle);
    const auto* chara = object ? dynamic_cast<const battle::BattleChara*>(object) : nullptr;
    return chara != nullptr ? chara->getParamUnits(1, 0) : 0;
}

bool bestPartyBonus(std::int32_t*) {
    // The battle keeps no default member filter to choose the members by.
    static Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) debugPrintf("[GameMain] the battle has no member filter: no party bonus\n");
    return false;
}

std::int32_t battleStateWord() {
    static Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) debugPrintf("[GameMain] the battle keeps no state word: 0\n");
    return 0;
}

bool cinematicMode() {
    battle::BattleMain* battle = battle::BattleMain::instance();
    if (battle == nullptr) return false;
    ThreadUtil::MutexExLock guard(&battle->lock);
    return battle->flag(kCinematicModeBit);
}

bool battleSuspended() { return battle::BattleMain::isSuspended(); }

const gui::api::BattleValueSource kSource = {&battleRunning,  &playerParameter1, &bestPartyBonus,
                                             &battleStateWord, &cinematicMode,    &battleSuspended};

}  // namespace

const gui::api::BattleValueSource& gameBattleValueSource() { return kSource; }

}  // namespace vireo
