// A battle character's joins and leaves, battle start and release.
#include <app/common/battle/chara/BattleChara.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::battle {

namespace {
constexpr std::int32_t kBattleOwnerMode = 2;
}  // namespace

namespace {
}  // namespace

std::int32_t BattleChara::setJoined(std::int32_t joined) {
    const bool on = joined != 0;
    if (on == (testFlag(2) != 0)) return 0;
    BattleMain* battle = BattleMain::instance();
    if (on) {
        if (testFlag(3) == 0 && isEnemyGroup() && battle != nullptr) battle->raiseHighestEnemyRank(specRank);
        setFlag(3);
        joinStamp = battleTimeNow();
        setActionState(entryKind == 2 || entryKind == 3 ? 44 : 0, false);
        setFlag(2);
    } else {
        setLockTargetHandle(-1);
        actionTarget = -1;
        setLastAttacker(-1);
        lastDefeated = -1;
        linkedHandle = -1;
        hitTrackHandle = -1;
        setActionState(-1, false);
        clearFlag(2);
    }
    // The spec script's join and leave events come with the script bridge.
    if (battle != nullptr) battle->notifyJoined(on, handle());
    return 1;
}

std::int32_t BattleChara::setJoinedWithParts(std::int32_t joined) {
    const std::int32_t changed = setJoined(joined);
    if (changed == 0 || !isPartKind1()) return changed;
    for (std::int32_t i = 1; i < 8; ++i) {
        if (linkHandles[i] == -1) continue;
        BattleObject* object = BattleMain::getBattleObject(linkHandles[i]);
        if (BattleChara* part = object != nullptr ? object->asBattleChara() : nullptr) part->setJoined(joined);
    }
    return changed;
}

BattleChara::~BattleChara() {
    releaseBattleSceneObjects();
    param.releaseAll();
    if (!databaseChara.isEmpty()) {
        databaseChara.clearFlag(2);
        db::setCharaBattleHandle(databaseChara, -1);
        if (ownsDatabaseChara) db::releaseChara(databaseChara);
        databaseChara.setId(db::DatabaseCharaHandle::kNoneId);
    }
}

void BattleChara::attachDatabaseChara(const db::DatabaseCharaHandle& chara, bool createIfMissing) {
    if (!databaseChara.isEmpty() && databaseChara.getId() != chara.getId()) db::setCharaBattleHandle(databaseChara, -1);
    databaseChara = chara;
    if (databaseChara.isEmpty()) return;
    createVoiceTimer();
    databaseChara.clearFlag(3);
    if (createIfMissing && databaseChara.getSceneObjectHandle() == -1) {
        databaseChara.createSceneObject(0x80000u, 0);
        if (testFlag(76) == 0) {
            const FixedName who = databaseChara.getName();
            const FixedName spec = databaseChara.getBattleCharaSpec();
            reportDebugError(nullptr, __FILE__, __LINE__, 14, "バトル側でシーンオブジェクトを生成しました。<%.16s><%.16s>",
                             who.chars, spec.chars);
        }
        setFlag(126);
    }
    // The database character goes into the battle's mode; its previous one comes back at release.
    const std::int32_t previous = db::setCharaOwner(databaseChara, kBattleOwnerMode);
    motionWord = (motionWord & ~0xf0u) | (std::uint32_t(previous) & 0xfu) << 4;
    db::setCharaBattleHandle(databaseChara, handle());
    applySpec(databaseChara.getBattleCharaSpec(), -1, 0);
    setFlag(87);
    setFlag(88);
    // The scene object the database character shows (made above, or its own) is placed for the
    // battle; without one there is nothing to place.
    if (createIfMissing) {
        const std::int32_t object = databaseChara.getSceneObjectHandle();
        if (object >= 0) initForSceneObject(object, nullptr, nullptr);
    }
    // The scene object tells the character's callback of event 23.
    ensureSceneCallback();
    listenSceneEvent(23, 0);
}

void BattleChara::onBattleStart() {
    applyEntryAutoAbilities();
    applyStartStatuses();
    // Script event 6 reaches every spec script through the battle's script bridge.
}

void BattleChara::releaseFromBattle() {
    clearFlag(113);
    setLockTargetHandle(-1);
    setLastAttacker(-1);
    setOverkillAttacker(-1);
    setReactionSource(-1);
    actionTarget = -1;
    lastDefeated = -1;
    linkedHandle = -1;
    hitTrackHandle = -1;
    param.removeAllStatusEffects(false);
    heldStatus27Time = 0;
}

}  // namespace vireo::battle
