// Character operations that battle commands reach: the nearest character of some groups, the
// debug deaths, a character's leave, the lock-on target and posts to a selection of characters.
// The caller holds `lock` unless a member takes it.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/chara/BattleCharaIterator.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleMainLocal.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/battle/main/BattleUiManager.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Common/Math/Matrix44.h>

namespace vireo::battle {

namespace {

constexpr std::uint32_t kRoleBattle = 14;

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

// Live for the battle's bulk operations: joined, not down and not retired.
bool isLive(const BattleChara& c) { return c.isJoined() && !c.isDead() && c.testFlag(31) == 0; }

// The fourth row holds the translation. A character without a scene matrix gets the identity from
// charaMatrix and so counts as standing at the origin.
Vector positionOf(const BattleChara& c) { return charaMatrix(c).row[3]; }

}  // namespace

Matrix44 charaMatrix(const BattleChara& c) {
    Matrix44 m;
    m.setIdentity();
    // A failed query may have touched the matrix, so it is set to the identity again. Callers get
    // a usable matrix in each case and are not told which one it is.
    if (c.sceneObjectHandle >= 0 && !battleServices().sceneMatrix(c.sceneObjectHandle, -1, &m)) m.setIdentity();
    return m;
}

// Flags 6 and 7 are cleared after the player has accepted the request; a refusal leaves them as
// they were.
bool BattleMain::finishCinemaRequest(std::int32_t kind) {
    if (!cinemaPlayer.requestPlay(kind)) return false;
    setFlag(6, false);
    setFlag(7, false);
    return true;
}

// The script values are reset whether or not the request was accepted, so the caller must not read
// them afterwards.
bool BattleMain::passScriptValues(ScriptCinemaRequest& request) {
    const bool accepted = finishCinemaRequest(request.kind);
    for (BattleScriptValue& v : request.values) resetScriptValue(v);
    return accepted;
}

// Party side characters get the mark unconditionally. Others need part number 0 and a species
// record with exactly one registration, so the records have to be filled before this runs.
void BattleMain::markLastOfSpec(std::int32_t handle) {
    BattleObject* o = objectOf(handle);
    BattleChara* c = o != nullptr ? o->asBattleChara() : nullptr;
    if (c == nullptr) return;
    const std::int32_t group = c->getGroup();
    const bool partySide = group == 0 || group == 3;
    const bool alone = c->getPartNumber() == 0 && c->augurRecord != nullptr && c->augurRecord->registeredCount == 1;
    if (partySide || alone) c->setMark(BattleChara::kMarkSingleOfSpecies, true);
}

void BattleMain::markAllForAugur() {
    for (BattleObject* o = charas.first; o != nullptr; o = o->chainNext)
        if (o->asBattleChara() != nullptr) markLastOfSpec(o->getHandle());
}

// Takes the first match in chain order, not the nearest, from groups 0 and 2. Returns -1 if none
// is live and selectable.
std::int32_t BattleMain::firstSelectable() {
    for (BattleObject* o = charas.first; o != nullptr; o = o->chainNext) {
        BattleChara* c = o->asBattleChara();
        if (c != nullptr && (c->getGroup() == 0 || c->getGroup() == 2) && isLive(*c) &&
            c->isSelectableTarget(false, false))
            return c->getHandle();
    }
    return -1;
}

BattleChara* BattleMain::firstActiveOfClass() {
    for (BattleObject* o = charas.first; o != nullptr; o = o->chainNext) {
        BattleChara* c = o->asBattleChara();
        if (c != nullptr && c->getGroup() == 2 && isLive(*c)) return c;
    }
    return nullptr;
}

// Bit n of the mask admits group n: 1 means group 0, 2 means group 1, and 5 means groups 0 and 2.
// The reference itself is left out, and -1 means that nobody matched.
std::int32_t BattleMain::nearestOfKinds(std::int32_t reference, std::uint32_t groupMask, bool lockIt) {
    if (reference == -1) return -1;
    if (lockIt) {
        ThreadUtil::MutexExLock guard(&lock);
        return nearestOfKinds(reference, groupMask, false);
    }
    BattleObject* refObject = objectOf(reference);
    const BattleChara* ref = refObject != nullptr ? refObject->asBattleChara() : nullptr;
    if (ref == nullptr) return -1;
    const Vector from = positionOf(*ref);
    std::int32_t best = -1;
    float bestDistance = 0.0f;
    for (BattleObject* o = charas.first; o != nullptr; o = o->chainNext) {
        const BattleChara* c = o->asBattleChara();
        if (c == nullptr || c == ref || !isLive(*c)) continue;
        const std::int32_t group = c->getGroup();
        if (group < 0 || (groupMask & (1u << group)) == 0) continue;
        const Vector at = positionOf(*c);
        const float dx = at.x - from.x, dy = at.y - from.y, dz = at.z - from.z;
        // The squared distance is enough for comparing and saves the root: offsets 3, 0 and 4 give
        // 25, which orders just as 5 would.
        const float d = dx * dx + dy * dy + dz * dz;
        // Strictly nearer only: the first one met wins a tie.
        if (best == -1 || d < bestDistance) {
            best = c->getHandle();
            bestDistance = d;
        }
    }
    return best;
}

// For the party side, `spare` passes over characters with flag 0, which createCast and
// createCharaFromEntry set on the player. decideEnding uses the enemy side without sparing.
void BattleMain::debugKill(bool enemySide, bool spare) {
    if (enemySide && spare) {
        // The stay bit that spares enemies is kept nowhere yet, so no one could be told apart.
        absentOperation(20, "the characters' stay bit");
        return;
    }
    for (BattleObject* o = charas.first; o != nullptr; o = o->chainNext) {
        BattleChara* c = o->asBattleChara();
        if (c == nullptr || !isLive(*c)) continue;
        if (enemySide ? !c->isEnemyGroup() : !c->isGroup0()) continue;
        if (!enemySide && spare && c->testFlag(0) != 0) continue;
        if (c->isDamageInvincible()) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle,
                             "無敵中のデバッグ死亡処理リクエストは無視します。");
            continue;
        }
        c->changeHp(-c->getHp());
        // The killer is the nearest live character of the other side: mask 1 picks group 0 for a
        // dying enemy, mask 2 picks group 1 for a party member. It can be -1.
        const std::int32_t killer = nearestOfKinds(c->getHandle(), enemySide ? 1u : 2u, false);
        c->setLastAttacker(killer);
        // The HP change may not bring an enemy down to 0, so an enemy dies just when its HP is
        // below 1. A party member dies regardless.
        if (!enemySide || c->getHp() < 1) c->die(killer, true, 0);
    }
}

void BattleMain::requestCharaLeave(std::int32_t handle, std::int32_t delayMs, bool first, bool second) {
    // While a character waits hidden the leave goes through the queue, after its appearance.
    if (delayMs <= 0 && hiddenCount != 0) delayMs = 1;
    if (delayMs > 0) {
        BattleCommandOperands ops;
        ops.op[0] = BattleCommandValue::integer(handle);
        ops.op[1] = BattleCommandValue::integer(first ? 1 : 0);
        ops.op[2] = BattleCommandValue::integer(second ? 1 : 0);
        postImmediateCommand(16, delayMs, ops);
        return;
    }
    BattleObject* o = objectOf(handle);
    if (BattleChara* c = o != nullptr ? o->asBattleChara() : nullptr) c->retire(first, second);
}

// The value -1 is ignored, so this call cannot clear the locked target. The handle is stored even
// when there is no UI to show it.
void BattleMain::setLockedTarget(std::int32_t handle) {
    if (handle == -1) return;
    lockedTargetHandle = handle;
    if (uiManager != nullptr) uiManager->showLockedTarget(handle);
}

void BattleMain::postToCharacters(std::int32_t selection, std::int32_t value) {
    // Kind 23 reads the character first and its test command second.
    const auto post = [&](std::int32_t chara) {
        BattleCommandOperands ops;
        ops.op[0] = BattleCommandValue::integer(chara);
        ops.op[1] = BattleCommandValue::integer(value);
        postCommand(23, ops);
    };
    // Selection 3 posts to the watched character alone, and to nobody if its handle no longer
    // resolves. Selections 1 and 2 choose iterator kinds 7 and 8; any other value falls to kind 9.
    if (selection == 3) {
        if (objectOf(debugWatchHandle) != nullptr) post(debugWatchHandle);
        return;
    }
    BattleCharaIterator it(selection == 1 ? 7 : selection == 2 ? 8 : 9, 0);
    for (BattleChara* c = it.current; c != nullptr; c = it.next()) post(c->getHandle());
}

}  // namespace vireo::battle
