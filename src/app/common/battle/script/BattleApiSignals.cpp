/*
 * Lets scripts and clips act on the battle's AI state and start aggressive actions, each call
 * holding the battle's lock from the handle lookup to the last change. A signal record is
 * dispatched by its type to the signal table, to counter 0 or to a character's script bits. An
 * aggressive action goes through a chain of checks, forces the target's ability and, for action
 * type 1, also places and animates those taking part. Character pointers are used only while the
 * guard is held.
 */
#include <app/common/battle/ai/BattleAiSignals.h>
#include <app/common/battle/script/BattleApiSignals.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::battle {

namespace {
constexpr std::uint32_t kRoleBattle = 14;
constexpr std::int32_t kArmedOption = 7;

// Null text becomes the empty name, which the guest check in TriggerAggressiveAction relies on to
// skip the guest.
FixedName nameOf(const char* text) { return text != nullptr ? FixedName::fromText(text) : FixedName{}; }

// Turned to yaw and set down at point; a character without a scene object is left alone.
void placeAt(const BattleChara& c, float yaw, const Varn::Kiva::Engine::Math::Vector& point) {
    if (c.sceneObjectHandle < 0) return;
    scene::api::SetObjectYaw(c.sceneObjectHandle, yaw, 0);
    scene::api::SetObjectPosition(c.sceneObjectHandle, point, 0);
}
}  // namespace

void PostBattleAiSignal(const BattleAiSignalRecord& r) {
    BattleMain* battle = BattleMain::instance();
    if (battle == nullptr) return;
    ThreadUtil::MutexExLock guard(&battle->lock);
    BattleChara* chara = battle->scriptChara(r.handle);
    // Only a handle that resolves to a player-side character stops the record. With handle -1 the
    // signal and counter types still work, and only the script bits need a character.
    if (chara != nullptr && chara->isPlayerGroup()) return;
    switch (r.type) {
    case 0:
        postBattleAiSignal(r.name, battle->battleTimeMs, r.signalValue, r.value16);
        break;
    case 1:
        clearBattleAiSignal(r.name, r.value16);
        break;
    case 2:
    case 3:
        // A larger bit would reach the AI timers' run bits or past the bit words.
        if (r.bit < 0 || r.bit > 32) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "AI signal: script bit %d outside 0..32 ignored",
                             r.bit);
        } else if (chara != nullptr) {
            chara->ai.setScriptBit(r.bit, r.type == 2);
        }
        break;
    case 4:
        setBattleCounter(0, r.value);
        break;
    case 5:
        incrementBattleCounter(0);
        break;
    case 6:
        decrementBattleCounter(0);
        break;
    default:
        break;
    }
}

bool TriggerAggressiveAction(std::int32_t attacker, std::int32_t target, const FixedName& info) {
    BattleMain* battle = BattleMain::instance();
    if (battle == nullptr) return false;
    ThreadUtil::MutexExLock guard(&battle->lock);
    BattleChara* from = battle->scriptChara(attacker);
    BattleChara* to = battle->scriptChara(target);
    if (from == nullptr || to == nullptr || to->getActionTarget() != attacker) return false;
    static_assert(sizeof battle->styleWork == sizeof info.chars, "the style work holds one name");
    // The name is stored before the armed check, so it stays in the battle even when the call goes
    // on to answer false.
    std::memcpy(battle->styleWork, info.chars, sizeof battle->styleWork);
    db::BattleAggressiveInfo& record = battle->aggressiveInfo;
    // An unarmed target leaves the record as it is, and the next test then works with the row
    // bound by an earlier call, if there is one.
    if (to->testOption(kArmedOption)) record.assign(info);
    // The bound test must come first because forceAbility acts on the target. When it answers 0,
    // the target stays armed and nobody is moved.
    if (!record.isBound() || to->forceAbility(nameOf(record.getPcAbilityId()), attacker, -1) == 0) return false;
    if (record.getActionType() == 1) {
        // Both stand at the stage centre facing the attacker's way; a guest of group 2 joins in.
        const float yaw = from->sceneObjectHandle >= 0 ? scene::api::GetObjectYaw(from->sceneObjectHandle) : 0.0f;
        const Varn::Kiva::Engine::Math::Matrix44 stage = battle->getStageMatrix(false);
        // Row 3 of the stage matrix holds the translation; w is 1 because this is a point.
        const Varn::Kiva::Engine::Math::Vector centre = {stage[3].x, stage[3].y, stage[3].z, 1.0f};
        placeAt(*to, yaw, centre);
        placeAt(*from, yaw, centre);
        from->forceActionClip(nameOf(record.getEnemyActionAcc()), -1);
        const FixedName guestAction = nameOf(record.getGuestNpcActionAcc());
        if (BattleChara* guest = guestAction.isEmpty() ? nullptr : battle->firstActiveOfClass()) {
            placeAt(*guest, yaw, centre);
            guest->forceActionClip(guestAction, -1);
        }
    }
    // Reached only after the ability was forced, so a failed attempt does not use up the arming.
    to->setOption(kArmedOption, false);
    return true;
}

}  // namespace vireo::battle
