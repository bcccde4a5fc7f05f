// The command buttons of the battle menu and the leader's ability requests they make: a press
// hands the slot's ability of the current style to the leader's queue, which reserves it and
// starts the action. The pad's face buttons reach the slots once a frame while the fight runs.
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleMainLocal.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/battle/main/BattleUiManager.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::battle {

namespace {

// The scene bridge's event for an ability the gauge cannot pay.
constexpr std::int32_t kGaugeShortageEvent = 42;

// Whether the character's queue or running action already holds the ability.
bool holdsAbility(BattleChara& chara, const FixedName& name) {
    if (chara.testFlag(6) != 0 && chara.currentAbilityName == name) return true;
    for (std::int32_t i = 0; i < chara.getAbilityQueue().reserved.count; ++i)
        if (chara.getReservedAbilityName(i) == name) return true;
    return false;
}

}  // namespace

std::int32_t BattleMain::abilityCostWithBonus(const BattleChara& chara, const FixedName& ability) const {
    static ::Varn::Kiva::Engine::SaidOnce said;
    if (chara.hasAutoAbility(291, -1) && said.First())
        debugPrintf("[battle] the cost bonus of auto ability 291 is not kept yet: the row's cost is used\n");
    return chara.getAbilityCost(ability);
}

bool BattleMain::leaderUseAbility(const LeaderAbilityRequest& request) {
    BattleChara* leader = getBattleChara(leaderHandle);
    if (leader == nullptr) return false;
    if (request.target != -1) {
        if (getBattleChara(request.target) == nullptr) return false;
        leader->setActionTarget(request.target);
    }
    // The cost adjustment is the difference to the row's own cost.
    const std::int32_t adjust = request.cost > 0 ? request.cost - leader->getAbilityCost(request.name) : 0;
    return leader->pushAbility(request.name, 0, 0, request.slot, request.style, request.queue, adjust, -1) != 0;
}

std::int32_t BattleMain::leaderConfirm() {
    if (isStepGuarded()) return 0;
    BattleChara* leader = getBattleChara(leaderHandle);
    return leader != nullptr ? leader->reserveQueuedAbilities() : 0;
}

bool BattleMain::leaderRequest(const LeaderAbilityRequest& request) {
    if (isStepGuarded()) return false;
    if (!leaderUseAbility(request)) return false;
    // The leader's own push reserves at once; the confirmation then finds nothing new, and
    // what the queue holds reserved starts the action.
    const std::int32_t confirmed = leaderConfirm();
    BattleChara* leader = getBattleChara(leaderHandle);
    return confirmed > 0 || (leader != nullptr && leader->getAbilityQueue().reserved.count > 0);
}

std::int32_t BattleMain::leaderUseAbilityByName(const FixedName& name, std::int32_t value) {
    if (isStepGuarded()) return 0;
    LeaderAbilityRequest request;
    request.name = name;
    request.style = value;
    const std::int32_t result = leaderUseAbility(request) ? 1 : -1;
    playRequestResultSound(result);
    return result;
}

void BattleMain::useAbilityCommand(const FixedName& name) {
    if (isStepGuarded()) return;
    BattleChara* leader = getBattleChara(leaderHandle);
    LeaderAbilityRequest request;
    request.name = name;
    request.style = currentStyle;
    bool taken = leaderUseAbility(request);
    if (!taken && leader != nullptr) {
        db::BattleAbilityInfo row;
        const bool payable = row.assign(name) && leader->canPayAbility(row, 0);
        if (!(leader->currentAbilityName == name) && payable) taken = leaderUseAbility(request);
    }
    if (taken && leader != nullptr && leader->testFlag(6) == 0) leaderConfirm();
    playRequestResultSound(taken && leader != nullptr ? leader->getAbilityCost(name) / 10 : -1);
}

bool BattleMain::useCommandSlot(std::int32_t slot, bool pressed, bool queue, std::int32_t* counter) {
    BattleChara* player = getBattleChara(playerHandle);
    if (player == nullptr || slot < 0 || slot > 3) return false;
    if (!pressed) {
        // Only a charging player cancels on release; no ability charges yet.
        return false;
    }
    if (player->isDead() || canPlayerAct() == 0) return false;
    BattleServices& s = battleServices();
    const FixedName name = s.styleAbilityName(currentStyle < 0 ? 0 : currentStyle, slot);
    db::BattleAbilityInfo row;
    if (name.isEmpty() || !row.assign(name) || !player->canUseAbility(name)) return false;
    if (holdsAbility(*player, name)) {
        if (queue && counter != nullptr) ++*counter;
        return false;
    }
    const std::int32_t cost = abilityCostWithBonus(*player, name);
    if (!player->canPayAbility(row, cost - player->getAbilityCost(name))) {
        if (queue && counter != nullptr) ++*counter;
        else s.sceneBridgeEvent(kGaugeShortageEvent);
        return false;
    }
    player->clearRequestRecord();
    LeaderAbilityRequest request;
    request.name = name;
    request.slot = slot;
    request.style = currentStyle;
    request.queue = queue;
    request.cost = cost;
    if (player->testFlag(6) != 0 && queue) {
        // Busy in an action: the ability follows the running one.
        if (leaderUseAbility(request) && uiManager != nullptr) uiManager->highlightButton(slot);
        return false;
    }
    if (leaderRequest(request) && uiManager != nullptr) uiManager->highlightButton(slot);
    return false;
}

void BattleMain::runCommandButtons(std::uint32_t pressed, std::uint32_t released) {
    if (currentStep() != 4 || flag(26)) return;
    for (std::int32_t slot = 0; slot < 4; ++slot) {
        const std::uint32_t bit = 1u << slot;
        if ((released & bit) != 0) useCommandSlot(slot, false, false, nullptr);
        if ((pressed & bit) != 0) useCommandSlot(slot, true, false, nullptr);
    }
}

void BattleMain::runStyleButtons(std::uint32_t pressed) {
    if (currentStep() != 4 || flag(26)) return;
    if ((pressed & 1u) != 0) changeStyle(false);
    if ((pressed & 2u) != 0) changeStyle(true);
}

}  // namespace vireo::battle
