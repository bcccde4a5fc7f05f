// The heroine's command abilities, the GP-priced special abilities with slow time, and the
// change between her three styles with the weapons each style attaches to her model.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleMainLocal.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/battle/main/BattleUiManager.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/db/battle/DatabaseBattleDamageSource.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/party/DatabasePartyMember.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <util/lib_gf/PlayLog.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::battle {

namespace {

constexpr std::uint32_t kRoleData = 19;
constexpr std::uint32_t kRoleModel = 21;
constexpr std::uint32_t kErrorBit = 0x8000u;
constexpr std::int32_t kStyles = 3;
// An ability's chained effect rows: its damage source and the ones that source makes in turn.
constexpr std::int32_t kEffectRows = 4;
// Parameter 188 gives back a part of a GP ability's cost, in percent; parameter 100 lengthens
// slow time.
constexpr std::int32_t kRefundParameter = 188;
constexpr std::int32_t kSlowTimeParameter = 100;

// Compares at most the width of the name array, so a name that fills it without a terminator is
// still read within bounds.
bool named(const FixedName& name, const char* text) {
    return std::strncmp(name.chars, text, sizeof name.chars) == 0;
}

// The slot of a lock bit: 16, 32, 64 and 128 lock slots 2, 1, 3 and 0.
std::int32_t slotOfLockBit(std::uint32_t bit) {
    switch (bit) {
    case 16: return 2;
    case 32: return 1;
    case 64: return 3;
    case 128: return 0;
    default: return -1;
    }
}

// The inverse of slotOfLockBit. A slot outside 0 to 3 gives 0, which matches no bit of the lock
// mask.
std::uint32_t lockBitOfSlot(std::int32_t slot) {
    static constexpr std::uint32_t kBits[4] = {128, 32, 16, 64};
    return slot >= 0 && slot < 4 ? kBits[slot] : 0;
}

// The share is rounded to the nearest whole point by adding a half before the cast: a cost of 30
// at 25 percent is 7.5 and gives back 8. Without the auto ability the refund is 0.
std::int32_t refundOf(const BattleChara& player, std::int32_t cost) {
    if (!player.hasAutoAbility(kRefundParameter, -1)) return 0;
    return std::int32_t(float(cost) * float(player.getAutoAbilityValue(kRefundParameter, -1)) / 100.0f + 0.5f);
}

// The cost through the battle's services (the row's cost by default).
std::int32_t costOf(const FixedName& ability) {
    // The extra zero byte ends a name that fills its whole array, as the service takes plain text.
    char text[sizeof ability.chars + 1] = {};
    std::memcpy(text, ability.chars, sizeof ability.chars);
    return battleServices().abilityCost(text);
}

}  // namespace

// Works out name and state of the four slots and compares them with the stored ones, so the menu
// hears only of changes. force sends every slot regardless, which a style change needs. A slot
// with no ability, or with one that has no row, gets state 0.
void BattleMain::refreshCommandAbilities(bool force) {
    BattleChara* player = getBattleChara(playerHandle);
    if (player == nullptr) return;
    BattleServices& s = battleServices();
    for (std::int32_t slot = 0; slot < 4; ++slot) {
        FixedName name = s.styleAbilityName(currentStyle < 0 ? 0 : currentStyle, slot);
        std::int32_t state = 0;
        db::BattleAbilityInfo row;
        if (!name.isEmpty() && row.assign(name)) {
            // Judged on the slot's own ability, before the name may be swapped below. The
            // replacement changes what the slot shows, not whether it is usable.
            const bool blocked = !player->canUseAbility(name) || player->hasStatusEffect(26) ||
                                 player->hasStatusEffect(52) || (commandLockMask & lockBitOfSlot(slot)) != 0 ||
                                 !player->canPayAbility(row, 0);
            // The air and finishing replacements are what the button would start.
            FixedName replaced;
            if (player->getReplacementAbility(&replaced, row, 0) || player->getReplacementAbility(&replaced, row, 2))
                name = replaced;
            state = blocked ? 0 : 1;
        }
        // The stored name and state are updated together with the menu call; they are what the
        // next refresh compares against.
        if (force || state != commandSlotStates[slot] || !(name == commandSlotNames[slot])) {
            commandSlotNames[slot] = name;
            commandSlotStates[slot] = std::uint8_t(state);
            // The hold state (5) shows a slot's change without its flash.
            if (uiManager != nullptr) uiManager->setCommandSlot(slot, name, state, currentStep() != 5);
        }
    }
}

void BattleMain::setCommandLock(std::uint32_t bits, bool on) {
    // Takes the mask apart bit by bit. The shift past bit 31 leaves 0 in the unsigned value, which
    // ends the loop.
    for (std::uint32_t bit = 1; bit != 0; bit <<= 1) {
        if ((bits & bit) == 0) continue;
        // 0x9f0 covers 16, 32, 64, 128, 256 and 2048. These go through setCommandSlotLock so that
        // the menu can follow; other bits only change the mask.
        if ((bit & 0x9f0u) != 0) {
            setCommandSlotLock(bit, on);
        } else if (on) {
            commandLockMask |= bit;
        } else {
            commandLockMask &= ~bit;
        }
    }
}

void BattleMain::setCommandSlotLock(std::uint32_t bit, bool on) {
    const std::int32_t slot = slotOfLockBit(bit);
    // The mask changes before the slot test, so bits without a slot are recorded as well.
    if (on) commandLockMask |= bit;
    else commandLockMask &= ~bit;
    // Bits without a slot (256 and 2048) tell the menu nothing.
    if (slot < 0) return;
    const FixedName name = battleServices().styleAbilityName(currentStyle < 0 ? 0 : currentStyle, slot);
    if (uiManager != nullptr) uiManager->setCommandSlot(slot, name, on ? 0 : 1);
}

// Answers by the ability's type whether it could be used now, without starting or paying anything.
// An unknown name is reported and refused, and so is a type other than 1 to 4.
bool BattleMain::checkAbilityUsable(const FixedName& ability, bool fromField) {
    db::BattleAbilityInfo row;
    if (!row.assign(ability)) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleData | kErrorBit, "<%s>は未定義のアビリティです",
                         ability.c_str());
        return false;
    }
    BattleServices& s = battleServices();
    const std::int32_t kind = std::int32_t(row.getAbilityType());
    const std::int32_t gp = s.currentGp();
    const std::int32_t cost = costOf(ability);
    // The field has its own test on party data, so it branches off before the battle's player is
    // needed.
    if (fromField) return checkFieldAbilityUsable(ability);
    const BattleChara* player = getBattleChara(playerHandle);
    if (player == nullptr) return false;
    switch (kind) {
    case 1: {
        if (player->isBeingReleased() || gp < cost) return false;
        // The two specials follow each other: the first needs flag 78 clear, and startDurask sets
        // it. The second needs it set, along with flag 60. Flag 83 rules out both.
        if (named(ability, AbilityNameTi900.c_str())) return !flag(78) && !flag(83);
        if (named(ability, AbilityNameAt900.c_str())) return flag(60) && flag(78) && !flag(83);
        return effectRowsActOnUser(row);
    }
    case 2:
        return true;
    case 3:
        // Any GP other than 0 will do, even below the cost: useGodAbility then scales the effect
        // to what is left.
        return player->isBeingReleased() && flag(81) && gp != 0;
    case 4:
        return !player->isBeingReleased() && cost <= gp && firstSelectable() == -1;
    default:
        return false;
    }
}

namespace {
// Whether one of an ability's chained effect rows passes the test.
template <typename Test>
bool anyEffectRow(const db::BattleAbilityInfo& row, Test test) {
    // Starts at the ability's own source and follows the source each row generates. An empty link,
    // a missing row or the fourth row ends the walk, so rows that point back at each other cannot
    // loop forever.
    FixedName link = db::field::toName(row.getRtDamageSource());
    for (std::int32_t i = 0; i < kEffectRows && !link.isEmpty(); ++i) {
        db::BattleDamageSourceInfo source;
        if (!source.assign(link)) break;
        if (test(source)) return true;
        link = db::field::toName(source.getGenGenerate());
    }
    return false;
}
}  // namespace

// One row with something left to restore is enough. With full HP and a gauge of 20 out of 100, a
// type 6 row fails, but a type 8 row later in the chain makes the answer true.
bool BattleMain::effectRowsRestore(const db::BattleAbilityInfo& row, const RestoreValues& values) {
    return anyEffectRow(row, [&](const db::BattleDamageSourceInfo& source) {
        switch (source.getType() & 0xFu) {
        case 6:
        case 7: return values.hp < values.hpMax;
        case 8: return values.gauge < values.gaugeMax;
        case 10: return values.gp < values.gpMax;
        default: return false;
        }
    });
}

bool BattleMain::effectRowsActOnUser(const db::BattleAbilityInfo& row) {
    return anyEffectRow(row, [](const db::BattleDamageSourceInfo& source) {
        return source.isHitSelf() || source.isHitFriend();
    });
}

// Reads GP and the party leader's values from the database instead of a battle character. Only
// type 1 abilities qualify, and only if they can be paid and would restore something.
bool BattleMain::checkFieldAbilityUsable(const FixedName& ability) {
    db::BattleAbilityInfo row;
    if (ability.isEmpty() || !row.assign(ability) || row.getAbilityType() != 1) return false;
    const std::int32_t gp = db::getGp();
    if (costOf(ability) > gp) return false;
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    const db::DatabasePartyMember* leader = party != nullptr ? party->getMember(db::getPartyLeader()) : nullptr;
    if (leader == nullptr) return false;
    RestoreValues values;
    values.hp = leader->getHp();
    values.hpMax = leader->getHpMax();
    values.gauge = leader->getGauge();
    values.gaugeMax = leader->getGaugeMax();
    values.gp = gp;
    values.gpMax = db::getMaxGp();
    return effectRowsRestore(row, values);
}

// Runs the ability by its type, then pays for it at the shared end. Callers test usability
// beforehand with checkAbilityUsable, as a cost above the current GP is handled here only for type
// 3.
void BattleMain::useGodAbility(const FixedName& ability) {
    db::BattleAbilityInfo row;
    if (!row.assign(ability)) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleData | kErrorBit, "<%s>は未定義の神アビリティです",
                         ability.c_str());
        return;
    }
    BattleServices& s = battleServices();
    BattleChara* player = getBattleChara(playerHandle);
    std::int32_t cost = costOf(ability);
    std::int32_t refund = 0;
    switch (std::int32_t(row.getAbilityType())) {
    case 3: {
        if (player == nullptr || !player->isJoinedAlive()) break;
        float scale = 1.0f;
        const std::int32_t gp = s.currentGp();
        if (gp < cost) {
            // With 30 GP against a cost of 120 the effect runs at 0.25 and the cost drops to 30,
            // so no more is spent than there is. The test on cost keeps the division from meeting
            // zero.
            scale = cost > 0 ? float(gp) / float(cost) : 0.0f;
            cost = gp;
        }
        s.applyGodAbilityEffect(playerHandle, ability, scale);
        gpInUse += cost;
        break;
    }
    case 1:
    case 4:
        // Both special abilities pay their own cost as they start.
        if (named(ability, AbilityNameTi900.c_str())) {
            // The return skips the shared payment below; breaking out instead would charge the
            // cost twice.
            startDurask();
            return;
        }
        if (named(ability, AbilityNameAt900.c_str())) {
            startGpAbility();
            return;
        }
        if (player != nullptr) refund = refundOf(*player, cost);
        {
            LeaderAbilityRequest request;
            request.name = ability;
            request.style = currentStyle;
            // The request only queues the ability; the confirmation makes the leader reserve it,
            // so it follows only an accepted request.
            if (leaderUseAbility(request)) leaderConfirm();
        }
        break;
    default:
        // Kind 2 would raise bit 80, which is also the quit request the battle's end and the
        // pause menu read: the ability is paid and the bit left alone.
        break;
    }
    // The full cost is spent and recorded first and the refund comes last, so the record holds the
    // price before any reduction.
    s.spendGpThroughGui(cost);
    s.recordGpAbilityUse(ability, cost);
    s.refreshMenuGp();
    if (refund != 0) s.refundGp(refund);
}

// Uses an item's ability without spending GP. Flag 81 is cleared on each way out, whether or not
// the item was used, and the result tells the caller which it was.
bool BattleMain::useItem(const FixedName& ability, std::int32_t value) {
    db::BattleAbilityInfo row;
    if (!row.assign(ability)) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleData | kErrorBit, "<%s>は未定義のアビリティです",
                         ability.c_str());
        setFlag(81, false);
        return false;
    }
    bool used = false;
    if (row.getAbilityType() == 3) {
        BattleChara* player = getBattleChara(playerHandle);
        if (player != nullptr && player->isJoinedAlive() && canPlayerAct() != 0) {
            // Unlike the GP path, an item applies at full scale.
            battleServices().applyGodAbilityEffect(playerHandle, ability, 1.0f);
            ++usedItemCount;
            used = true;
        }
    } else if (leaderUseAbilityByName(ability, value) == 1) {
        // Reached only for the result 1. Both 0, from a guarded step, and -1, from a refused
        // request, leave used false.
        leaderConfirm();
        used = true;
    }
    setFlag(81, false);
    return used;
}

// One entry for both specials: flag 78 decides whether this starts slow time or, once that runs,
// the second ability. The GP is tested here because startDurask spends without testing.
bool BattleMain::tryDurask() {
    const BattleChara* player = getBattleChara(playerHandle);
    if (player == nullptr || player->isBeingReleased() || flag(83)) return false;
    BattleServices& s = battleServices();
    if (flag(78)) {
        if (s.currentGp() < s.abilityCost(getAbilityNameAt900()->c_str())) return false;
        startGpAbility();
        return true;
    }
    if (s.currentGp() < s.abilityCost(AbilityNameTi900.c_str())) return false;
    return startDurask();
}

// Slows the others, opens the gauge, marks slow time as running and pays the cost itself. Callers
// must not pay again.
bool BattleMain::startDurask() {
    BattleServices& s = battleServices();
    const float rate = s.battleConstantFloat("fDrskRateEnm", 0.1f);
    // Everyone who has joined and has a scene object is slowed, except the player, who keeps
    // normal speed.
    for (BattleObject* o = charas.first; o != nullptr; o = o->chainNext) {
        const BattleChara* c = o->asBattleChara();
        if (c != nullptr && c->getHandle() != playerHandle && c->isJoined() && c->sceneObjectHandle >= 0)
            s.setActorSpeed(c->sceneObjectHandle, rate);
    }
    s.applySlowTimeRate(rate);
    slowTimeFilter = s.openSlowTimeGui();
    const BattleChara* player = getBattleChara(playerHandle);
    slowTimeGauge = std::int32_t(s.battleConstantFloat("fDrskTime", 10000.0f));
    // The bonus is added before the maximum is set, so the gauge starts full: 10000 with a bonus
    // of 2000 gives 12000 for both maximum and value.
    if (player != nullptr && player->hasAutoAbility(kSlowTimeParameter, -1))
        slowTimeGauge += player->getAutoAbilityValue(kSlowTimeParameter, -1);
    s.setSlowTimeGaugeMaximum(slowTimeGauge);
    s.showSlowTimeGauge(slowTimeGauge);
    if (!flag(60)) s.setSecondSpecialAvailable(false);
    // From here on tryDurask and checkAbilityUsable lead to the second special instead of this
    // one.
    setFlag(78, true);
    const std::int32_t cost = s.abilityCost(AbilityNameTi900.c_str());
    s.spendGpThroughGui(cost);
    s.recordGpAbilityUse(AbilityNameTi900, cost);
    gpInUse += cost;
    if (player != nullptr) {
        const std::int32_t refund = refundOf(*player, cost);
        if (refund != 0) s.refundGp(refund);
    }
    addBattlePlayLog("battle.durask", 1);
    s.sceneBridgeEvent(38);
    return true;
}

// Moves to the next style that has a name, in either direction, and returns whether the style
// changed. With no other named style the current one stays.
bool BattleMain::changeStyle(bool forward) {
    BattleServices& s = battleServices();
    const std::int32_t from = currentStyle < 0 ? 0 : currentStyle;
    std::int32_t chosen = from;
    for (std::int32_t k = 1; k <= kStyles; ++k) {
        // Stepping by 2 * k modulo 3 walks backwards: from style 0 it tries 2, then 1. This holds
        // only for three styles; another count needs a different formula.
        const std::int32_t candidate = (from + (forward ? k : 2 * k)) % kStyles;
        if (candidate == from) break;
        if (!s.styleName(candidate).isEmpty()) {
            chosen = candidate;
            break;
        }
    }
    const bool changed = chosen != from;
    if (changed) {
        // Must be set before refreshStyleUi, which reads it to pick the style and the slots'
        // abilities.
        currentStyle = chosen;
        BattleChara* player = getBattleChara(playerHandle);
        if (player != nullptr) player->changeStyle(chosen);
        refreshStyleUi();
        if (player != nullptr && player->sceneObjectHandle >= 0) {
            // Sets 1 and 2 are the styles other than the base one, in style order.
            std::int32_t set = 0;
            // The base style is left out of the numbering: with base style 1, style 0 shows set 1
            // and style 2 shows set 2.
            if (chosen != baseStyle) set = chosen < baseStyle ? chosen + 1 : chosen;
            s.showWeaponSet(player->sceneObjectHandle, set);
        }
    }
    addBattlePlayLog("battle.styleChange", 1);
    PlayLogParamTable::instance().findOrAdd("battle.styleTime").setInt(resultTimeMs - pausedTotalMs);
    return changed;
}

void BattleMain::refreshStyleUi() {
    if (uiManager != nullptr) uiManager->setStyle(currentStyle < 0 ? 0 : currentStyle);
    // Forced, so all four slots are sent even where name and state happen to match the previous
    // style's.
    refreshCommandAbilities(true);
}

// Attaches the weapons of the styles other than the base one and shows the base set, then does the
// remaining opening steps: main enemies, camera, alive counts and the interface.
void BattleMain::attachStyleWeapons() {
    BattleChara* player = getBattleChara(playerHandle);
    if (player == nullptr) return;
    BattleServices& s = battleServices();
    const std::int32_t object = player->sceneObjectHandle;
    // Each attached style takes a block of ten: its model sits at 10 with parts at 11 and 12, the
    // next at 20 to 22. A style without a model uses up no block.
    std::int32_t slot = 10;
    for (std::int32_t style = 0; style < kStyles; ++style) {
        if (style == baseStyle) continue;
        const FixedName model = s.styleEquipmentName(style, 0);
        if (model.isEmpty()) continue;
        s.attachModel(object, model, slot, -1);
        for (std::int32_t part = 1; part <= 2; ++part) {
            const FixedName element = s.styleEquipmentName(style, part);
            const std::int32_t id = s.modelElementId(model, element);
            if (id < 0) {
                reportDebugError(nullptr, __FILE__, __LINE__, kRoleModel,
                                 "武器のElementIDが見つかりません parent<%s> -> <%s>", model.c_str(), element.c_str());
                // A missing element costs only its own part; the model and the other part are
                // still attached.
                continue;
            }
            s.attachModel(object, model, slot + part, id);
        }
        slot += 10;
    }
    if (object >= 0) s.showWeaponSet(object, 0);
    for (BattleObject* o = charas.first; o != nullptr; o = o->chainNext) {
        BattleChara* c = o->asBattleChara();
        if (c != nullptr && c->hasMark(BattleChara::kMarkMainEnemy)) activateChara(c->getHandle(), true);
    }
    setMainCameraTarget(spareHandle, false);
    markAllForAugur();
    // Keeps the numbers alive at the opening, before later losses change them.
    openingPartyAlive = partyAlive;
    openingEnemyAlive = std::uint8_t(enemyAlive());
    refreshLeaderHud();
    // The command menu comes up with the starting style and its slots' usability.
    refreshStyleUi();
}

}  // namespace vireo::battle
