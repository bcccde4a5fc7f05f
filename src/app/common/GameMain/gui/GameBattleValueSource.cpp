#include <app/common/GameMain/gui/GameBattleValueSource.h>

#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/hit/BattleCharaStatusEffect.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/script/BattleApiQueries.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/scene/api/SceneApi.h>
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

std::int32_t currentStyleIndex() { return battle::BattleMain::getCurrentStyleIndex(); }

// The battle's flag that lets its second special ability start.
constexpr std::int32_t kGpAbilityBit = 60;

bool gpAbilityAllowed() {
    battle::BattleMain* battle = battle::BattleMain::instance();
    if (battle == nullptr) return false;
    ThreadUtil::MutexExLock guard(&battle->lock);
    return battle->flag(kGpAbilityBit);
}

// During slow time the HP window hints at the second special ability, else at slow time
// itself; the cost in whole GP units.
std::int32_t hintedAbilityCost(bool durask) {
    db::BattleAbilityInfo info;
    if (!info.assign(durask ? battle::AbilityNameAt900 : battle::AbilityNameTi900)) return 0;
    return info.getCostInGpUnits();
}

bool combatantNameId(std::int32_t handle, FixedName* out) {
    battle::BattleMain* battle = battle::BattleMain::instance();
    if (battle == nullptr) return false;
    ThreadUtil::MutexExLock guard(&battle->lock);
    const battle::BattleChara* chara = battle::BattleMain::getBattleChara(handle);
    if (chara == nullptr || !chara->specHandle.isBound()) return false;
    *out = chara->specHandle.getNameStrResId();
    return true;
}

// Flag 9 marks a character shown without a letter.
constexpr std::int32_t kNoLetterFlag = 9;

std::int32_t combatantLetter(std::int32_t handle) {
    battle::BattleMain* battle = battle::BattleMain::instance();
    if (battle == nullptr) return -1;
    ThreadUtil::MutexExLock guard(&battle->lock);
    const battle::BattleChara* chara = battle::BattleMain::getBattleChara(handle);
    if (chara == nullptr || chara->testFlag(kNoLetterFlag)) return -1;
    return chara->getLetterIndex();
}

bool combatantIsEnemy(std::int32_t handle) {
    battle::BattleMain* battle = battle::BattleMain::instance();
    if (battle == nullptr) return false;
    ThreadUtil::MutexExLock guard(&battle->lock);
    const battle::BattleChara* chara = battle::BattleMain::getBattleChara(handle);
    return chara != nullptr && chara->isEnemyGroup();
}

// Once the battle is decided (its flag 26) no arts name shows. The battle UI's own hiding of
// them is not kept by the battle's UI manager.
constexpr std::int32_t kDecidedBit = 26;

bool artsNamesHidden(std::int32_t) { return battle::BattleMain::testFlag(kDecidedBit); }

bool combatantWorldPoint(std::int32_t handle, std::int32_t joint, gui::GuiProduct::Vector* out) {
    std::int32_t object = -1;
    {
        battle::BattleMain* battle = battle::BattleMain::instance();
        if (battle == nullptr) return false;
        ThreadUtil::MutexExLock guard(&battle->lock);
        const battle::BattleObject* o = battle::BattleMain::getBattleObject(handle);
        if (o == nullptr) return false;
        object = o->sceneObjectHandle;
    }
    Varn::Kiva::Engine::Math::Matrix44 m;
    m.setIdentity();
    if (joint > 0)
        scene::api::GetObjectJointMatrix(object, &m, joint);
    else
        scene::api::GetObjectGlobalMatrix(object, &m);
    *out = gui::GuiProduct::Vector{m.row[3].x, m.row[3].y, m.row[3].z, 1.0f};
    return true;
}

// The target information window's questions, under the battle lock.
template <class T, class F>
T withChara(std::int32_t handle, T none, F answer) {
    battle::BattleMain* battle = battle::BattleMain::instance();
    if (battle == nullptr) return none;
    ThreadUtil::MutexExLock guard(&battle->lock);
    const battle::BattleChara* chara = battle::BattleMain::getBattleChara(handle);
    return chara != nullptr ? answer(*chara) : none;
}

gui::api::BattleValueSource withTargetQuestions(gui::api::BattleValueSource s) {
    s.combatantLive = [](std::int32_t h) { return withChara(h, false, [](const battle::BattleChara&) { return true; }); };
    s.combatantHasBreakSlot = [](std::int32_t h) {
        return withChara(h, false, [](const battle::BattleChara& c) { return c.hasAnyBreakSlot(); });
    };
    s.combatantBreakRatio = [](std::int32_t h) {
        return withChara(h, 0.0f, [](const battle::BattleChara& c) { return c.getBreakRatio(); });
    };
    // The gauge holds while its decay delay runs.
    s.combatantBreakHold = [](std::int32_t h) {
        return withChara(h, 0.0f, [](const battle::BattleChara& c) { return c.breakRecord.decayDelay; });
    };
    s.combatantBreakSlotGain = [](std::int32_t h, std::int32_t slot, float* gain) {
        if (slot < 1 || slot > battle::kBreakSlotCount) return false;
        return withChara(h, false, [slot, gain](const battle::BattleChara& c) {
            if (!c.isBreakSlotUsed(slot)) return false;
            *gain = c.getBreakSlotLastAdded(slot);
            return true;
        });
    };
    // The battle keeps no fallback names: combatantFallbackName stays absent.
    return s;
}

// The status icon queue's questions: the player's row, and the time left of one instance of
// a status effect (the n-th live record of that name on her).
gui::api::BattleValueSource withStatusIconQuestions(gui::api::BattleValueSource s) {
    s.playerHandle = [] {
        battle::BattleMain* battle = battle::BattleMain::instance();
        if (battle == nullptr) return -1;
        ThreadUtil::MutexExLock guard(&battle->lock);
        return battle->playerHandle;
    };
    s.playerMemberIndex = [] {
        battle::BattleMain* battle = battle::BattleMain::instance();
        if (battle == nullptr) return -1;
        ThreadUtil::MutexExLock guard(&battle->lock);
        const battle::BattleChara* chara = battle::BattleMain::getBattleChara(battle->playerHandle);
        return chara != nullptr ? chara->getStandingPosition() : -1;
    };
    s.statusRemainingTime = [](std::int32_t h, const FixedName& effect, std::int32_t instance, std::int32_t* ms) {
        return withChara(h, false, [&](const battle::BattleChara& c) {
            std::int32_t seen = 0;
            for (const battle::BattleCharaStatusEffect* r = c.param.statusList().head; r != nullptr; r = r->next) {
                if ((r->flags & battle::BattleCharaStatusEffect::kEnded) != 0 || r->statusName != effect) continue;
                if (seen++ != instance) continue;
                *ms = r->remaining(battle::BattleChara::getBattleTime());
                return true;
            }
            return false;
        });
    };
    // The battle keeps no status byte for the GUI: combatantStatusByte stays absent (0).
    return s;
}

// The enemy information's questions: a combatant's spec and information object, and the drop
// tier of the day. The battle scales no book entry's HP by difficulty: that stays absent.
gui::api::BattleValueSource withAugurQuestions(gui::api::BattleValueSource s) {
    s.combatantSpecName = [](std::int32_t h, FixedName* out) {
        return withChara(h, false, [out](const battle::BattleChara& c) {
            *out = c.currentSpecName;
            return true;
        });
    };
    s.combatantAugurInfo = [](std::int32_t h) -> const db::IAugurInfo* {
        battle::BattleMain* battle = battle::BattleMain::instance();
        if (battle == nullptr) return nullptr;
        ThreadUtil::MutexExLock guard(&battle->lock);
        const battle::BattleChara* chara = battle::BattleMain::getBattleChara(h);
        return chara != nullptr ? &chara->augurInfo : nullptr;
    };
    s.dropUnlockTier = [] { return battle::GetDropUnlockLevel(); };
    s.scaleHpForDifficulty = [](std::int32_t hp, const FixedName& spec) {
        return battle::BattleChara::scaleEnemyHpBySpecName(hp, spec);
    };
    return s;
}

const gui::api::BattleValueSource kSource = withAugurQuestions(withStatusIconQuestions(withTargetQuestions({&battleRunning,     &playerParameter1, &bestPartyBonus,
                                             &battleStateWord,   &cinematicMode,    &battleSuspended,
                                             &currentStyleIndex, &gpAbilityAllowed, &hintedAbilityCost,
                                             &combatantNameId,   &combatantLetter,  &combatantWorldPoint,
                                             nullptr,            &artsNamesHidden,  &combatantIsEnemy})));

}  // namespace

const gui::api::BattleValueSource& gameBattleValueSource() { return kSource; }

}  // namespace vireo
