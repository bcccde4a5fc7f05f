// A battle character's death, revival and the overkill window that holds a death back.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/battle/DatabaseDatasheetInfo.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>
#include <cstdio>

namespace vireo::battle {

namespace {

constexpr std::int32_t kDeadState = 18;
constexpr std::int32_t kRisingState = 42;
constexpr std::int32_t kDeathMotion = 0x240;
constexpr std::int32_t kEventDeathVeto = 32;
constexpr std::int32_t kEventDied = 13;
constexpr std::int32_t kEventRevived = 14;
constexpr const char* kAutoReviveLabel = "mw110_01";
constexpr std::int32_t kEventOtherDied = 6;
constexpr std::int32_t kEventPlayerSideDied = 7;
constexpr std::int32_t kAutoAbilityRevivalStatuses = 70;

// Seconds as milliseconds, kept within the int range.
std::int32_t saturatingMs(std::int32_t seconds) {
    const std::int64_t ms = std::int64_t(seconds) * 1000;
    return ms > 0x7fffffff ? 0x7fffffff : ms < -0x7fffffff ? -0x7fffffff : std::int32_t(ms);
}

}  // namespace

std::int32_t BattleChara::die(std::int32_t killer, bool playMotion, std::int32_t dropArg) {
    if (testFlag(4) != 0) return 0;
    if (testFlag(52) != 0) {
        const std::int32_t veto = callScriptEventValue(kEventDeathVeto, killer, lastAttacker, 0, 0);
        if (veto != 0) return veto;
    }
    addDropBonusOnDefeat(std::uint32_t(dropArg));
    if (statusActive(37)) setFlag(132);
    BattleMain* battle = BattleMain::instance();
    // The battle sees it down already: its target choice passes it over.
    setFlag(4);
    if (battle != nullptr) battle->notifyDeath(handle(), lastAttacker, killer);
    if (testFlag(52) != 0) callScriptEventValue(kEventDied, killer, lastAttacker, 0, 0);
    param.removeAllStatusEffects(false);
    heldStatus27Time = 0;
    endActionState();
    if (BattleChara* attacker = BattleMain::getBattleChara(lastAttacker)) attacker->lastDefeated = handle();
    ai.onDeath();
    augurInfo.revealDefeat();
    abilityQueue.cancelAll(0);
    // Down already: lying, launched or falling. The actor's standing and airborne answers come
    // with the scene's actor queries.
    const std::int32_t stateNow = getBattleState();
    const bool down = stateNow == 15 || stateNow == 17 || stateNow == 21 || stateNow == 23;
    if (!isPlayerGroup()) debugPrintf("[battle][overkill] val = (%d/%d)\n", overkillValue, overkillTotal);
    if (!databaseChara.isEmpty()) databaseChara.setFlag(3);
    deathStamp = battleTimeNow();
    // The party state notice for the player's side comes with the battle's end checks.
    if (isEnemyGroup()) giveDefeatRewards();
    qvt = 0;
    if (testFlag(149) != 0) {
        overheatAmount = 0;
        endOverheat();
        overheatRatio = 0.0f;
    }
    // The actor stops looking at its linked character; the link itself stays.
    stopActorLookAt();
    // Bodies of the player's side, and of specs that keep them, stay; the others fade out.
    const bool keepBody = isPlayerGroup() || (specHandle.isBound() && specHandle.isNoHide());
    if (keepBody) setFlag(42);
    // A fading body's own death effects replace whatever it showed; the scene's fade of the
    // actor is given no layer or time, so the actor itself is left as it is.
    if (keepBody) effect.stopAll(false);
    else playDeathEffects();
    // A body-part parent tells its living parts; those of the first part kind die with it.
    if (isPartKind1()) {
        for (std::int32_t i = 1; i < 8; ++i) {
            BattleChara* part = BattleMain::getBattleChara(linkHandles[i]);
            if (part != nullptr && part->testFlag(4) == 0 && part->parentHandle == handle())
                part->onParentDefeated(handle());
        }
    }
    // A registered section tells its body, whose living sections it leaves.
    if (BattleChara* body = registeredBody()) body->onChildDefeated(handle());
    clearFlag(103);
    if (playMotion && skipsDeathMotion() == 0 && down && (getGroup() == 0 || getGroup() == 2)) {
        const db::BattleConstants constants;
        battleServices().launchActor(sceneObjectHandle, constants.getAirDeadBlsH(), constants.getAirDeadBlsT());
    } else if (playMotion && skipsDeathMotion() == 0) {
        battleServices().playActorMotionId(sceneObjectHandle, kDeathMotion);
    }
    setActionState(kDeadState, true);
    if (battle != nullptr) battle->postBattleEvent(isPlayerGroup() ? kEventPlayerSideDied : kEventOtherDied, handle(), 0, 0);
    return 0;
}

std::int32_t BattleChara::revive(std::int32_t reviver, bool keepMotion, std::int32_t notice) {
    (void)reviver, (void)keepMotion;
    BattleMain* battle = BattleMain::instance();
    if (battle != nullptr && battle->noDamageMode) return 0;
    if (testFlag(4) == 0) return 0;
    // A section comes back only to a living body; a dead body's sections return with it.
    BattleChara* body = registeredBody();
    if (body != nullptr && body->testFlag(4) != 0) return 0;
    for (std::int32_t f : {4, 42, 84, 85, 132, 27}) clearFlag(f);
    ai.onRevive();
    setActionState(kRisingState, true);
    if (body != nullptr) body->onChildRevived(handle());
    applyRevivalStatuses_();
    applyStartStatuses();
    if (testFlag(52) != 0) callScriptEventValue(kEventRevived, reviver, 0, 0, 0);
    if (battle != nullptr) battle->notifyRevival(handle(), notice);
    setLastAttacker(-1);
    setReviveSeal(false);
    setMovementHeld(true);
    if (isPartKind1()) restoreDeadSections_();
    return 1;
}

BattleChara* BattleChara::registeredBody() const {
    if (parentHandle == -1 || getPartNumber() < 1 || getPartNumber() > 7) return nullptr;
    BattleChara* body = BattleMain::getBattleChara(parentHandle);
    return body != nullptr && body->linkHandles[getPartNumber()] == handle() ? body : nullptr;
}

void BattleChara::restoreDeadSections_() {
    BattleMain* battle = BattleMain::instance();
    for (std::int32_t i = 1; i < 8; ++i) {
        BattleChara* part = BattleMain::getBattleChara(linkHandles[i]);
        if (part == nullptr || part->testFlag(4) == 0 || part->parentHandle != handle()) continue;
        // The part revival's own path: full hit points, the hold mark, back in the battle.
        if (battle != nullptr) {
            battle->reviveSectionPart(handle(), i);
        } else if (part->revive(handle(), false, 0) != 0) {
            part->setHp(part->getMaxHp());
        }
    }
}

void BattleChara::applyRevivalStatuses_() {
    const std::int32_t style = BattleMain::getCurrentStyleIndex();
    if (styleParam == nullptr || !hasAutoAbility(kAutoAbilityRevivalStatuses, -1)) return;
    for (std::int32_t i = 0; i < styleParam->getCombinedListCount(style); ++i) {
        ListedAutoAbility* item = styleParam->getCombinedListItem(style, i);
        if (item == nullptr || item->kind() != kAutoAbilityRevivalStatuses || item->used()) continue;
        const db::BattleAutoAbilityInfo row(item->name);
        for (std::int32_t n = 0; n < 2 && row.isBound(); ++n) {
            const FixedName status = row.getArgString(n);
            if (!status.isEmpty())
                applyStatusEffectByName(nullptr, status, saturatingMs(std::int32_t(item->extra)), handle(), FixedName{},
                                        1, false, 1.0f);
        }
        item->word |= ListedAutoAbility::kUsed;
    }
}

void BattleChara::autoRevive() {
    if (revive(-1, false, 1) == 0) return;
    // The revival source: the model's own form of the label, else the label, else the empty one.
    db::BattleDamageSourceInfo row;
    FixedName label{};
    std::int32_t type = 0;
    FixedName model{};
    if (battleServices().charaSpec(currentSpecName, &type, &model) && !model.isEmpty()) {
        char text[40];
        std::snprintf(text, sizeof text, "%.16s_%s", model.chars, kAutoReviveLabel);
        label = FixedName::fromText(text);
    }
    bool found = !label.isEmpty() && row.assign(label);
    if (!found) {
        label = FixedName::fromText(kAutoReviveLabel);
        found = row.assign(label);
    }
    if (!found) {
        label = FixedName{};
        found = row.assign(label);
    }
    if (!found)
        reportDebugError(nullptr, __FILE__, __LINE__, 19, "ダメージそーすラベル<%s>が見つかりません", kAutoReviveLabel);
    std::int32_t percent = 10;
    if (found && row.getExEff(0) == 122) percent = row.getExEffTime(0);
    std::int32_t value = percent < 100 ? std::int32_t(std::int64_t(maxHp) * percent / 100) : maxHp;
    if (value < 1) value = 1;
    setHp(value, false, true);
    // The healed amount over the character, in the leader's or the party's colour.
    BattleDamagePopup healed;
    healed.sceneObject = sceneObjectHandle;
    healed.value = healed.secondValue = value;
    healed.kind = BattleDamagePopup::kHeal;
    healed.flags = testFlag(1) != 0 ? BattleDamagePopup::kByLeader
                   : isPlayerGroup() ? BattleDamagePopup::kByPlayerSide
                                     : 0;
    battleServices().hudDamagePopup(healed);
    BattleMain* battle = BattleMain::instance();
    if (found && battle != nullptr) battle->createDamageSource(handle(), -1, label, FixedName{});
    clearFlag(132);
    param.removeStatusOfKind(37, 0);
}

void BattleChara::giveDefeatRewards() {
    if (testFlag(139) != 0) return;
    BattleMain* battle = BattleMain::instance();
    const BattleChara* player = battle != nullptr ? BattleMain::getBattleChara(battle->playerHandle) : nullptr;
    const db::BattleConstants constants;
    const std::int32_t difficulty = db::getDifficulty();
    // The enemy information value comes with its record.
    if (testFlag(76) == 0) rollItemDrops();
    if (testFlag(76) == 0 && specHandle.isBound() && !(player != nullptr && player->hasAutoAbility(286, -1))) {
        // The battle's scale table (row 3) comes with the battle tables: its factor is 1.
        double factor = 1.0;
        if (difficulty == 2) factor += constants.getHdDvDrRate() - 1.0;
        if (battleServices().isDeathZoneBattle()) factor *= constants.getDZDovinRate();
        const std::int32_t money = std::int32_t(std::llround(double(specHandle.getDropDovin()) * factor));
        if (money > 0) {
            db::addDovin(money);
            if (battle != nullptr) battle->moneyTotal += money;
        }
    }
    payDefeatGp();
    setFlag(139);
}

void BattleChara::payDefeatGp() {
    BattleMain* battle = BattleMain::instance();
    const BattleChara* player = battle != nullptr ? BattleMain::getBattleChara(battle->playerHandle) : nullptr;
    const BattleChara* killer = BattleMain::getBattleChara(overkillAttacker);
    const std::int32_t gpValue = specHandle.isBound() ? std::int32_t(specHandle.getGainLp()) : 0;
    if (player == nullptr || player->hasAutoAbility(285, -1) || testFlag(76) != 0 || gpValue <= 0 || killer == nullptr ||
        killer->isEnemyGroup())
        return;
    const db::BattleConstants constants;
    const std::int32_t difficulty = db::getDifficulty();
    const double rate = difficulty == 0 ? constants.getEsGetGpRate() : difficulty == 2 ? constants.getHdGetGpRate() : 1.0;
    std::int32_t gp = std::int32_t(gpValue * rate);
    if (gp < 1) gp = 1;
    db::addGp(gp, -1);
    if (battle != nullptr) battle->gpTotal += gp;
}

bool BattleChara::setOverkillWindow(bool open) {
    if (open) {
        if (overkillNesting < 255) ++overkillNesting;
    } else if (overkillNesting > 0) {
        --overkillNesting;
    }
    const bool nested = overkillNesting > 0;
    if (nested == (testFlag(83) != 0)) return nested;
    if (nested) {
        setFlag(83);
        clearFlag(84);
        overkillTotal = 0;
        overkillValue = 0;
        return true;
    }
    if (testFlag(84) == 0) {
        overkillTotal = 0;
        overkillValue = 0;
        clearFlag(83);
        clearFlag(84);
        return false;
    }
    BattleMain* battle = BattleMain::instance();
    if (battle != nullptr && battle->noDamageMode) {
        setFlag(133);
    } else {
        clearFlag(83);
        changeHp(-hp, true);
        setLastAttacker(overkillAttacker);
        if (battle != nullptr && battle->deathsForbidden()) {
            reportDebugError(nullptr, __FILE__, __LINE__, 0x8000u | 14u, "オーバーキル処理をスキップ");
        } else {
            die(0, true, 0);
        }
    }
    clearFlag(83);
    clearFlag(84);
    return false;
}

void BattleChara::setSharedOverkillWindow(bool open, std::int32_t target) {
    if (open == (testFlag(113) != 0)) return;
    open ? setFlag(113) : clearFlag(113);
    if (BattleChara* other = BattleMain::getBattleChara(target)) other->setOverkillWindow(open);
    setOverkillWindow(open);
}

bool BattleChara::damagePart(std::int32_t slot, std::int32_t damage) {
    if (slot < 1 || slot > 8 || damage <= 0) return false;
    if (additionalParts[slot - 1].type != 2) return false;
    const std::uint32_t index = additionalParts[slot - 1].index;
    if (index >= 8) return false;
    BreakablePart& part = breakableParts[index];
    if (part.hp <= 0) return false;
    part.hp -= damage;
    if (part.hp >= 1) return false;
    part.hp = 0;
    // The destruction clip is forced through the action clips, which the battle does not play
    // yet: the part is marked destroyed without it.
    reportDebugError(nullptr, __FILE__, __LINE__, 19, "パーツ破壊時のACCが見つかりません");
    return true;
}

}  // namespace vireo::battle
