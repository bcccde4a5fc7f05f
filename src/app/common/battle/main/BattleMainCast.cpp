// The battle's cast: the counters every change of a character's group, activity, death and
// revival keeps, whether a death decides the battle, removal with its busy rule, release of
// one character or all of them, hidden characters appearing, part revival and group changes.
// The caller holds `lock` unless a member takes it.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/camera/BattleCinematicBattleModeControl.h>
#include <app/common/battle/chara/BattleCharaIterator.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleMainLocal.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/battle/DatabaseBattleCharaSpec.h>
#include <app/common/db/chara/DatabaseCharaHandle.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Memory/SaidOnce.h>
#include <plat/os/Process.h>

#include <cstdio>
#include <cstring>

namespace vireo::battle {

namespace {

// Role number sent with the reports about cast data. Some calls add kErrorBit to it in one value:
// 19 is 0x13, so 19 | 0x8000 goes out as 0x8013.
constexpr std::uint32_t kRoleData = 19;
constexpr std::uint32_t kErrorBit = 0x8000u;
// Posted when a character is too busy to be released. onCharaRevived takes the same number, 74,
// out of both queues, so the two must stay equal.
constexpr std::int32_t kRemoveCommand = 74;
constexpr std::int32_t kStandByCommand = 85;

constexpr std::uint32_t kRoleResource = 21;

// Whether sheet 4 has a row of that name (no report: the callers report in their own words).
bool specExists(const FixedName& spec) {
    return !spec.isEmpty() && db::findResidentRow(db::kSheetBattleCharaSpec, spec) != nullptr;
}

// Of the enemy groups these two feed the alive counts. Group 7 adds to enemyEntryCount in
// countNewChara and changeGroup, but to no alive byte.
bool isGroup1or5(std::int32_t group) { return group == 1 || group == 5; }
bool isPartyGroup(std::int32_t group) { return group == 0 || group == 3; }

// The sum is cut back to eight bits: 3 with -1 gives 2, but 0 with -1 would give 255. Each
// decrease therefore relies on an earlier increase for the same character.
void addTo(std::uint8_t& counter, std::int32_t delta) { counter = std::uint8_t(counter + delta); }

}  // namespace

// Has to run before anyone is counted, because the later updates add to whatever is there. A
// leftover in hiddenCount or pendingDeaths would also keep checkBattleDecided from seeing the
// enemy side as finished.
void BattleMain::resetCastCounters() {
    stateBytes[kPartySlotCountByte] = 0;
    stateBytes[kEnemyAliveByte] = 0;
    stateBytes[kGroup1AliveByte] = 0;
    stateBytes[kGroup5AliveByte] = 0;
    enemyEntryCount = neutralEntryCount = partyAlive = enemyPartsAlive = 0;
    hiddenCount = openingPartyAlive = openingEnemyAlive = partyDead = countedKills = 0;
    pendingDeaths = 0;
}

// Works in two passes over the scene's entries, then settles who the player is and which finish
// condition applies. A bad entry is reported and skipped, so the rest of the cast still enters.
void BattleMain::createCast() {
    resetCastCounters();
    protectedHandle = -1;
    BattleServices& s = battleServices();
    BattleCastEntry entries[kBattleObjectCount];
    std::int32_t count = s.castEntries(entries, kBattleObjectCount);
    // The count comes from outside and becomes a loop limit over a fixed array, so it is held
    // within 0 and kBattleObjectCount; a result of -1 simply gives an empty cast.
    if (count < 0) count = 0;
    if (count > kBattleObjectCount) count = kBattleObjectCount;
    // First every spec and its parts, so that every missing row is told at once.
    for (std::int32_t i = 0; i < count; ++i) {
        const FixedName& spec = entries[i].member.specName;
        if (!specExists(spec)) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleData, "バトルキャラスペック<%s>が定義されていません。",
                             spec.c_str());
            continue;
        }
        db::BattleCharaSpecInfo info;
        info.assign(spec);
        // Specs are registered before any character exists, because addToAugurRecord creates no
        // record and reports a spec that has none. Two entries of the same spec end up with one
        // record, since registerAugurSpec looks before it creates.
        registerAugurSpec(spec);
        for (std::int32_t part = 1; part <= 7; ++part) {
            const FixedName partSpec = info.getPartCharSpecName(part);
            if (partSpec.isEmpty()) continue;
            if (!specExists(partSpec))
                reportDebugError(nullptr, __FILE__, __LINE__, kRoleData, "バトルキャラスペック<%s>が定義されていません。",
                                 partSpec.c_str());
            else
                registerAugurSpec(partSpec);
        }
    }
    for (std::int32_t i = 0; i < count; ++i) {
        const FixedName& spec = entries[i].member.specName;
        if (!specExists(spec)) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleData, "バトルキャラスペック<%s>がありません", spec.c_str());
            continue;
        }
        db::BattleCharaSpecInfo info;
        info.assign(spec);
        const std::uint32_t kind = info.getPartCharKind();
        // Kinds 2 and 3 are the ones regeneratePart expects of a part. A part enters through its
        // body, which links it by section index; entered directly it would have no such link.
        if (kind == 2 || kind == 3) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleData, "部位キャラスペック<%s>が直接エントリーされています。",
                             spec.c_str());
            continue;
        }
        const std::int32_t h = createCharaFromEntry(entries[i]);
        if (BattleChara* c = getBattleChara(h); c != nullptr && (entries[i].entryFlags & 1u) != 0)
            c->setMark(BattleChara::kMarkMainEnemy, true);
    }
    // createCharaFromEntry sets the player when an entry carries the player mark. If the handle is
    // still -1, the first party handle that resolves takes the role, and the movement hold it got
    // for lacking the mark has to be lifted again.
    if (playerHandle == -1) {
        for (const std::int32_t h : partyHandles) {
            if (BattleChara* c = getBattleChara(h)) {
                playerHandle = leaderHandle = h;
                c->setMovementHeld(false);
                c->setFlag(0);
                break;
            }
        }
    }
    std::int32_t kind = 0, argument = 0;
    FixedName entry{};
    // Runs after the cast is built, because kind 2 looks its character up by entry name. Kind 10
    // sets the same flag 44 but leaves protectedHandle at -1, and a failed query counts as kind 0
    // whatever it wrote.
    if (!s.sceneFinishCondition(sceneId, &kind, &argument, &entry)) kind = 0;
    finishConditionKind = kind;
    if (kind == 2) {
        protectedHandle = findCharaByEntryName(entry);
        setFlag(44, true);
    } else if (kind == 10) {
        setFlag(44, true);
    }
}

// Shared by the opening cast and by reinforcements. The member is registered first, since the spec
// handle, the player mark and the part kind are read from the character afterwards. Returns -1
// when no character could be made, with nothing counted.
std::int32_t BattleMain::createCharaFromEntry(const BattleCastEntry& entry) {
    const std::int32_t h = createBattleChara();
    BattleChara* c = getBattleChara(h);
    if (c == nullptr) return -1;
    c->registerBattleMember(entry.member);
    if (c->specHandle.isBound() && c->getPartKind() == 0) c->setPartKind(std::int32_t(c->specHandle.getPartCharKind()));
    if (c->hasPlayerMark()) {
        playerHandle = leaderHandle = h;
        c->setFlag(0);
    } else {
        // The AI holds the movement of every character the pad does not steer: it drives it.
        c->setMovementHeld(true);
    }
    countNewChara(h, entry.member.group);
    // The body is counted before its parts are built. A body whose spec sets isNoInitPart starts
    // without them, and reviveSectionPart can still build one later through regeneratePart.
    if (c->isPartKind1() && !c->specHandle.isNoInitPart()) regenerateAllParts(h);
    return h;
}

// Builds the part for section `index` of a body, 1 to 7, and links it there. A bad index, an
// unbound spec or a missing part spec gives -1 without a report; a body may simply have no part at
// that index.
std::int32_t BattleMain::regeneratePart(std::int32_t parent, std::int32_t index) {
    BattleChara* body = getBattleChara(parent);
    if (body == nullptr || index < 1 || index > 7 || !body->specHandle.isBound()) return -1;
    const FixedName partSpec = body->specHandle.getPartCharSpecName(index);
    if (!specExists(partSpec)) return -1;
    const std::int32_t h = createBattleChara();
    BattleChara* part = getBattleChara(h);
    if (part == nullptr) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleData, "部位キャラの再生成に失敗しました。");
        return -1;
    }
    part->setupAsPart(*body, index, partSpec, 0);
    if (part->specHandle.isBound()) part->setPartKind(std::int32_t(part->specHandle.getPartCharKind()));
    countNewChara(h, body->getGroup());
    // A wrong kind is reported but does not stop the work: the part has already been counted, so
    // it is still linked to the body and its handle is returned.
    if (part->getPartKind() != 2 && part->getPartKind() != 3)
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleData, "部位キャラのタイプが不正です。");
    body->registerChildSection(index, h);
    if (body->hasMark(BattleChara::kMarkHoldParts)) part->setMark(BattleChara::kMarkHoldParts, true);
    return h;
}

// Joins spec and number as "<spec>.<n>". For n = 2 the suffix ".2" takes two characters, so the
// spec may keep kSize - 3 and one place is left for the terminator. The longest int needs 12
// characters, which the suffix buffer holds.
FixedName BattleMain::reinforcementName(const FixedName& spec, std::int32_t n) {
    char suffix[16];
    const int suffixLength = std::snprintf(suffix, sizeof suffix, ".%d", int(n));
    // Two reinforcements must never share a name: the spec gives way to the number.
    const std::size_t room = FixedName::kSize - 1 - std::size_t(suffixLength);
    std::size_t specLength = 0;
    while (specLength < room && specLength < FixedName::kSize && spec.chars[specLength] != '\0') ++specLength;
    char text[FixedName::kSize + 1] = {};
    std::memcpy(text, spec.chars, specLength);
    std::memcpy(text + specLength, suffix, std::size_t(suffixLength));
    return FixedName::fromText(text);
}

// Makes a database character, puts a battle character on top of it and leaves it either hidden,
// with an appearance command posted, or visible at once. Each failure is reported and returns -1.
std::int32_t BattleMain::createReinforcementBySpec(const FixedName& spec, std::int32_t anchor, std::uint32_t entryFlags,
                                                   std::int32_t kind, std::int32_t subtype, std::int32_t group) {
    if (!specExists(spec)) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleData | kErrorBit, "増援で指定されたバトルキャラスペック<%s>がありません",
                         spec.c_str());
        return -1;
    }
    // The running number: the characters of this spec so far (the enemy-information registry
    // keeps it once it is built).
    std::int32_t n = 0;
    // Counts the characters in the chain that use this spec before the new one joins, so with two
    // of them present the new name ends in ".2".
    for (BattleObject* o = charas.first; o != nullptr; o = o->chainNext)
        if (static_cast<BattleChara*>(o)->currentSpecName == spec) ++n;
    // Group -1 means the anchor's group. Without a valid anchor, kind 14 falls back to group 2 and
    // the other kinds to group 1.
    if (group == -1) {
        const BattleChara* a = getBattleChara(anchor);
        group = a != nullptr ? a->getGroup() : kind == 14 ? 2 : 1;
    }
    db::DatabaseCharaHandle dbChara;
    db::createChara(&dbChara, reinforcementName(spec, n), FixedName{});
    if (dbChara.isEmpty()) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleData | kErrorBit, "増援キャラが生成できませんでした（ＤＢキャラ生成失敗)");
        return -1;
    }
    dbChara.setBattleCharaSpec(spec);
    BattleCastEntry entry;
    entry.member.group = group;
    entry.member.standingPosition = 0x80;
    entry.member.databaseChara = dbChara;
    entry.member.specName = spec;
    entry.member.flags = entryFlags;
    const std::int32_t h = createCharaFromEntry(entry);
    BattleChara* c = getBattleChara(h);
    if (c == nullptr) {
        const FixedName who = dbChara.getName();
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleData | kErrorBit, "増援キャラが生成できませんでした（バトルキャラ生成失敗)<%s>",
                         who.c_str());
        // No battle character took the database entry over, so it has to be given back here or it
        // would stay allocated. On success ownsDatabaseChara hands that duty to the character.
        db::releaseChara(dbChara);
        return -1;
    }
    c->ownsDatabaseChara = true;
    c->setMark(BattleChara::kMarkHidden, true);
    c->setMark(BattleChara::kMarkReinforcement, true);
    if (kind == 14) c->setMark(BattleChara::kMarkGroupLeader, true);
    // Keeps the low four bits, so a subtype of 18 is stored as 2.
    c->reinforcementSubtype = std::uint8_t(subtype & 0xf);
    ++hiddenCount;
    // With flag 5 on, the character stays hidden and counted in hiddenCount, which holds the
    // battle open until it appears. Otherwise the mark and the count are undone on the spot, as in
    // revealHiddenChara but without joining the character.
    if (flag(5)) {
        BattleCommandOperands ops;
        ops.op[0] = BattleCommandValue::integer(h);
        postImmediateCommand(15, 0, ops);
    } else {
        c->setMark(BattleChara::kMarkHidden, false);
        if (hiddenCount > 0) --hiddenCount;
        c->setActionState(44, false);
    }
    return h;
}

void BattleMain::activateChara(std::int32_t handle, bool on) {
    BattleChara* c = getBattleChara(handle);
    if (c == nullptr) return;
    // The model is checked just for switching on, and not when flag 79 is set. If it is not
    // loaded, the character and its parts keep their joined state; switching off goes straight
    // through.
    if (on && c->testFlag(79) == 0) {
        FixedName model{};
        std::int32_t type = 0;
        battleServices().charaSpec(c->specHandle.getStoredName(), &type, &model);
        if (!battleServices().modelLoaded(model)) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleResource | kErrorBit,
                             "アクティベート失敗：キャラスペック<%s>のモデル<%s>がロードされていません。",
                             c->specHandle.getStoredName().c_str(), model.c_str());
            return;
        }
    }
    c->setJoinedWithParts(on ? 1 : 0);
}

// Counts entries, not living characters; updateAliveCounts does the latter. Groups other than 0,
// 1, 2, 5 and 7 are left uncounted, among them party group 3. A fourth member of group 0 stops the
// program.
void BattleMain::countNewChara(std::int32_t handle, std::int32_t group) {
    BattleChara* c = getBattleChara(handle);
    if (c == nullptr) return;
    switch (group) {
    case 0: {
        if (partySlotCount() >= 3) plat::os::fatal("BattleMain::countNewChara: a fourth party member 0x%08x", unsigned(handle));
        // The party index comes from the database entry: only 0..2 name a slot.
        const std::int32_t index = c->getPartySlot();
        if (index < 0 || index > 2) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleData,
                             "BattleMain::countNewChara: party index %d of 0x%08x names no party slot", int(index),
                             unsigned(handle));
            return;
        }
        // The slot is filled and the count raised together, after the index check. A member with a
        // bad index therefore takes no slot and leaves the count as it was.
        registerPartyMember(index, handle, true);
        addTo(stateBytes[kPartySlotCountByte], 1);
        break;
    }
    case 1:
    case 5:
    case 7:
        ++enemyEntryCount;
        break;
    case 2:
        ++neutralEntryCount;
        break;
    default:
        break;
    }
}

// Moves the living counts by one when a character joins or leaves, then updates its species
// record. A character already being released is skipped, so its leave is not taken off the counts
// here.
void BattleMain::updateAliveCounts(bool active, std::int32_t handle) {
    BattleChara* c = getBattleChara(handle);
    if (c == nullptr || c->isBeingReleased()) return;
    const std::int32_t delta = active ? 1 : -1;
    const std::int32_t group = c->getGroup();
    if (isPartyGroup(group)) {
        addTo(partyAlive, delta);
    } else if (isGroup1or5(group)) {
        addTo(stateBytes[kEnemyAliveByte], delta);
        addTo(stateBytes[group == 1 ? kGroup1AliveByte : kGroup5AliveByte], delta);
        if (c->getPartKind() == 2 || c->getPartKind() == 3) addTo(enemyPartsAlive, delta);
    }
    if (!active && handle == targetHandle) {
        // The departing character was the current target. retarget runs first, and the leader's
        // lock is then set from targetHandle, so it follows the new choice and not the old one.
        retarget(false, false);
        if (BattleChara* leader = getBattleChara(leaderHandle)) leader->setLockTargetHandle(targetHandle);
    }
    refreshBothEnemyGroupsBit();
    if (active) {
        addToAugurRecord(c, -1, false);
    } else {
        removeFromAugurRecord(c);
    }
}

BattleAugurRecord* BattleMain::registerAugurSpec(const FixedName& spec) {
    BattleAugurRecord* record = augurRegistry.find(spec);
    return record != nullptr ? record : augurRegistry.create(spec);
}

void BattleMain::addToAugurRecord(BattleChara* chara, std::int32_t letter, bool notCounted) {
    // A character without a spec belongs to no species.
    if (chara == nullptr || chara->currentSpecName.isEmpty()) return;
    BattleAugurRecord* record = augurRegistry.find(chara->currentSpecName);
    if (record == nullptr) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleData,
                         "バトルキャラスペック<%s>がスペックリストにエントリーされていません。",
                         chara->currentSpecName.c_str());
        return;
    }
    record->addChara(chara, letter, notCounted);
}

// Goes by the record the character itself holds, not by its spec name, so a character that was
// never added is passed over quietly.
void BattleMain::removeFromAugurRecord(BattleChara* chara) {
    if (chara == nullptr || chara->augurRecord == nullptr) return;
    chara->augurRecord->removeChara(chara);
}

void BattleMain::storeAugurKnowledge() {
    augurRegistry.storeKnowledge();
    augurRegistry.addEncounterCounts();
}

// The joined total moves even if the handle no longer resolves, and it stops at 0. The alive
// counts below it do need a live handle.
void BattleMain::notifyJoined(bool joined, std::int32_t handle) {
    if (handle == -1) return;
    joinedCharaCount += joined ? 1 : -1;
    if (joinedCharaCount < 0) joinedCharaCount = 0;
    updateAliveCounts(joined, handle);
}

// Deaths and revivals also come from the script thread while the update thread reads the
// counters: both take the battle's lock, before any effect's (the order the battle keeps).
void BattleMain::notifyRevival(std::int32_t chara, std::int32_t notice) {
    (void)notice;
    ThreadUtil::MutexExLock guard(&lock);
    ++revivalNotices;
    onCharaRevived(chara);
}

void BattleMain::onCharaRevived(std::int32_t handle) {
    BattleChara* c = getBattleChara(handle);
    if (c == nullptr) return;
    const std::int32_t group = c->getGroup();
    if (isPartyGroup(group)) {
        addTo(partyAlive, 1);
        if (partyDead > 0) --partyDead;
    } else if (isGroup1or5(group)) {
        addTo(stateBytes[kEnemyAliveByte], 1);
        addTo(stateBytes[group == 1 ? kGroup1AliveByte : kGroup5AliveByte], 1);
        if (c->getPartKind() == 2 || c->getPartKind() == 3) addTo(enemyPartsAlive, 1);
    }
    // onCharaDead records a winner just while winnerHandle is -1. Without this reset, the outcome
    // noted at the player's death would stand after the revival and block the next one.
    if (c->hasPlayerMark()) winnerHandle = lastHitHandle = -1;
    // A removal still queued for it would take the living character away.
    for (const std::int32_t kind : {73, 74}) {
        removeCommandsOfKind(timedCommands, timedCommandLock, kind, handle);
        removeCommandsOfKind(immediateCommands, immediateCommandLock, kind, handle);
    }
    refreshBothEnemyGroupsBit();
}

void BattleMain::notifyDeath(std::int32_t chara, std::int32_t lastAttacker, std::int32_t killer) {
    (void)lastAttacker;
    ThreadUtil::MutexExLock guard(&lock);
    ++deathNotices;
    onCharaDead(chara, killer, false);
}

// With lockIt the call takes the lock and runs itself again without it, so the guard covers the
// whole work. Callers that hold the lock, such as notifyDeath, pass false.
void BattleMain::onCharaDead(std::int32_t dead, std::int32_t killer, bool lockIt) {
    if (lockIt) {
        ThreadUtil::MutexExLock guard(&lock);
        onCharaDead(dead, killer, false);
        return;
    }
    BattleChara* c = getBattleChara(dead);
    if (c == nullptr) return;
    bool decisive = false;
    const std::int32_t group = c->getGroup();
    if (isPartyGroup(group)) {
        // Tested before the count drops, so 1 means that the last living party member is dying.
        // The death of the character with the player mark decides at once, even with two others
        // alive.
        decisive = c->hasPlayerMark() || partyAlive <= 1;
        addTo(partyAlive, -1);
        addTo(partyDead, 1);
    } else if (isGroup1or5(group)) {
        if (c->hasMark(BattleChara::kMarkCountedKill)) addTo(countedKills, 1);
        addTo(stateBytes[group == 1 ? kGroup1AliveByte : kGroup5AliveByte], -1);
        // The enemy total is read before its own decrease, so 1 stands for the character dying
        // now. A reinforcement still hidden keeps the death from being decisive.
        decisive = enemyAlive() == 1 && countedKills == 0 && hiddenCount == 0;
        addTo(stateBytes[kEnemyAliveByte], -1);
        if (c->getPartKind() == 2 || c->getPartKind() == 3) addTo(enemyPartsAlive, -1);
    }
    refreshBothEnemyGroupsBit();
    if (decisive && winnerHandle == -1) {
        const BattleChara* k = getBattleChara(killer);
        // A killer outside the enemy groups is noted as the winner; an enemy killer or a handle
        // that does not resolve gives the player's handle instead. The dead character becomes
        // lastHitHandle, which makes removeChara keep it.
        winnerHandle = k != nullptr && !k->isEnemyGroup() ? killer : playerHandle;
        lastHitHandle = dead;
    }
    // Comes after the counts and the winner are settled, because the check reads the counts. Flag
    // 26 stops a later death from deciding the battle again.
    if (!flag(26) && checkBattleDecided(false)) decideBattle();
    if (c->hasPlayerMark()) addBattlePlayLog("battle.dead", 1);
    if (dead == targetHandle) {
        timeMarks[0] = battleTimeMs;
        onTargetGone(dead, true, false);
    }
}

// Flag 5 must be on for any decision. Flags 66, 67 and 53 then decide at once, ahead of the enemy
// counts and ahead of whatever holds the battle.
bool BattleMain::checkBattleDecided(bool lockIt) {
    if (lockIt) {
        ThreadUtil::MutexExLock guard(&lock);
        return checkBattleDecided(false);
    }
    if (!flag(5)) return false;
    if (flag(66) || flag(67) || flag(53)) return true;
    // While an enemy lives, waits hidden or has a death pending, flag 18 alone can decide. With
    // counts 0, 1 and 0, for example, the hidden one keeps the battle open. Once all three are 0,
    // flag 63 or a hold still delays the end.
    if (enemyAlive() != 0 || hiddenCount != 0 || pendingDeaths != 0) return flag(18);
    return !flag(63) && !held();
}

// Flag 66 wins over 67 when both are set, and it first kills the remaining enemies unless flag 75
// is on. Without either flag the answer is 1 as well.
std::int32_t BattleMain::decideEnding() {
    if (flag(66)) {
        if (!flag(75)) debugKill(true, false);
        return 1;
    }
    if (flag(67)) return 2;
    return 1;
}

bool BattleMain::isCharaBusy(const BattleChara& c) const {
    return c.heldByCount != 0 || c.damageSourceRefs != 0 || (c.isPartKind1() && c.sectionCounters[0] >= 16);
}

// Returns 1 when the release was carried out and 0 when it was put off, refused or had no
// character. Deactivation comes first, so a character that has to stay is still taken out of play
// and marked as removed.
std::int32_t BattleMain::removeChara(std::int32_t handle, bool deactivate) {
    BattleChara* c = getBattleChara(handle);
    if (c == nullptr) return 0;
    if (deactivate) {
        c->setJoinedWithParts(0);
        c->setMark(BattleChara::kMarkRemoved, true);
    }
    // The last hit's character stays for the result.
    if (handle == lastHitHandle) return 0;
    // Something still refers to the character, so it is not released now. The posted command
    // carries its handle, and onCharaRevived withdraws that command if the character comes back to
    // life first.
    if (isCharaBusy(*c)) {
        BattleCommandOperands ops;
        ops.op[0] = BattleCommandValue::integer(handle);
        postTimedCommand(kRemoveCommand, 0, ops, false);
        return 0;
    }
    if (c->testFlag(76) == 0) return 0;
    releaseBattleChara(handle);
    return 1;
}

void BattleMain::releaseAllCharas(bool lockIt) {
    if (lockIt) {
        ThreadUtil::MutexExLock guard(&lock);
        releaseAllCharas(false);
        return;
    }
    // Every character gives up what it holds first, so that none is still held when it goes.
    for (BattleObject* o = charas.first; o != nullptr; o = o->chainNext) static_cast<BattleChara*>(o)->releaseFromBattle();
    // The handles are copied before the first release, because releasing characters changes the
    // chain that the loop would otherwise be walking.
    std::int32_t handles[kBattleObjectCount];
    std::int32_t n = 0;
    for (BattleObject* o = charas.first; o != nullptr && n < kBattleObjectCount; o = o->chainNext) handles[n++] = o->handle();
    for (std::int32_t i = 0; i < n; ++i) releaseBattleChara(handles[i]);
    // One still held by another's slot was refused (and reported): the next release takes it.
    if (charas.count != 0)
        reportDebugError(nullptr, __FILE__, __LINE__, 14, "BattleMain::releaseAllCharas: %d characters are still held",
                         int(charas.count));
    leaderHandle = reserveHandle = playerHandle = targetHandle = winnerHandle = lastHitHandle = -1;
    spareHandle = previousTargetHandle = focusHandle = -1;
}

// The hidden mark makes a second call harmless to the count: it returns before hiddenCount could
// drop twice. That count must fall here, since checkBattleDecided waits for it to reach 0.
void BattleMain::revealHiddenChara(std::int32_t handle) {
    if (flag(26)) return;
    BattleChara* c = getBattleChara(handle);
    if (c == nullptr || !c->hasMark(BattleChara::kMarkHidden)) return;
    c->setJoinedWithParts(1);
    c->setMark(BattleChara::kMarkHidden, false);
    if (hiddenCount > 0) --hiddenCount;
    c->setActionState(44, false);
    // The AI's following of a group leader comes with the enemy AI.
}

// Three cases: an empty section gets a newly built part, a part being released is brought back
// with full HP, and a part that is still present is refused with -1.
std::int32_t BattleMain::reviveSectionPart(std::int32_t parent, std::int32_t index) {
    BattleChara* body = getBattleChara(parent);
    if (body == nullptr || !body->isPartKind1() || body->isBeingReleased() || index < 1 || index > 7) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleData | kErrorBit, "部位復活リクエスト無効（親セクション不正）");
        return -1;
    }
    BattleChara* part = getBattleChara(body->linkHandles[index]);
    if (part == nullptr) {
        part = getBattleChara(regeneratePart(parent, index));
        if (part == nullptr) return -1;
    } else if (!part->isBeingReleased()) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleData, "部位復活リクエスト無効（子セクション(%d)顕在）", int(index));
        return -1;
    } else {
        part->revive(parent, false, 0);
        part->setHp(part->getMaxHp());
    }
    if (body->testFlag(76) != 0) part->setMark(BattleChara::kMarkHoldParts, true);
    part->setJoined(1);
    return part->getHandle();
}

// Moves a character between groups outside the party; groups 0 and 3 are refused as source and as
// destination, because their members are counted by other counters.
void BattleMain::changeGroup(std::int32_t handle, std::int32_t group) {
    BattleChara* c = getBattleChara(handle);
    if (c == nullptr) return;
    const std::int32_t from = c->getGroup();
    if (isPartyGroup(from) || isPartyGroup(group)) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleData, "メンバー、召喚獣のグループは変更禁止です");
        return;
    }
    // Read once before the move, so both count calls judge the character alike. A living one going
    // from 1 to 5 leaves the enemy total unchanged and shifts one between the group bytes; going
    // from 1 to 2 it lowers the total and raises neutralEntryCount.
    const bool alive = c->isJoinedAlive();
    const auto count = [&](std::int32_t g, std::int32_t delta) {
        if (isGroup1or5(g)) {
            if (alive) {
                addTo(stateBytes[kEnemyAliveByte], delta);
                addTo(stateBytes[g == 1 ? kGroup1AliveByte : kGroup5AliveByte], delta);
            }
            addTo(enemyEntryCount, delta);
        } else if (g == 7) {
            addTo(enemyEntryCount, delta);
        } else if (g == 2) {
            addTo(neutralEntryCount, delta);
        }
    };
    count(from, -1);
    c->setGroup(group);
    count(group, 1);
    refreshBothEnemyGroupsBit();
    // A move out of the enemy groups can empty the enemy side without a death, so the decision is
    // checked here too. The leader is then noted as the winner and the moved character as the last
    // hit.
    if (!flag(26) && checkBattleDecided(false)) {
        winnerHandle = leaderHandle;
        lastHitHandle = handle;
        decideBattle();
    }
}

std::int32_t BattleMain::executeCinematicClip(const void* clip, const void* data) {
    ThreadUtil::MutexExLock guard(&lock);
    if (cinematicControl == nullptr || flag(26)) return 0;
    return cinematicControl->executeClip(clip, data);
}

// Nothing is changed until every condition has passed. Flag 62, set on success, is itself among
// the refusing flags, so a second request fails until that flag is cleared.
bool BattleMain::requestCinematicBattle(const FixedName& clip, bool value) {
    if (flag(61) || flag(62) || flag(47) || flag(39) || flag(26) || flag(35) || !cinemaPlayer.canRequest() ||
        cinematicControl == nullptr) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleData, "バトルシネマリクエストが失敗しました");
        return false;
    }
    setFlag(62, true);
    setFlag(77, false);
    holdCharacters(true);
    setAllCharasFrozen();
    cinematicControl->setRequest(clip, value);
    return true;
}

void BattleMain::setAllCharasFrozen() {
    // The cinematic control keeps no hold word yet, so nothing holds the marks back.
    for (BattleObject* o = charas.first; o != nullptr; o = o->chainNext)
        static_cast<BattleChara*>(o)->setMark(BattleChara::kMarkFrozen, true);
}

void BattleMain::clearAllCharasFrozen() {
    for (BattleObject* o = charas.first; o != nullptr; o = o->chainNext)
        static_cast<BattleChara*>(o)->setMark(BattleChara::kMarkFrozen, false);
    releaseAllDamageSources();
}

// Acts on a character with kMarkReleaseWaiting. If another enemy already has kMarkStandBy, this
// one's own stand-by mark is cleared and nothing is posted; with no such enemy, command 85 is
// queued with its handle.
void BattleMain::handOverStandBy(std::int32_t handle) {
    BattleChara* c = getBattleChara(handle);
    if (c == nullptr || !c->hasMark(BattleChara::kMarkReleaseWaiting)) return;
    for (BattleObject* o = charas.first; o != nullptr; o = o->chainNext) {
        const BattleChara* other = static_cast<BattleChara*>(o);
        if (other != c && other->isEnemyGroup() && other->hasMark(BattleChara::kMarkStandBy)) {
            c->setMark(BattleChara::kMarkStandBy, false);
            return;
        }
    }
    BattleCommandOperands ops;
    ops.op[0] = BattleCommandValue::integer(handle);
    postTimedCommand(kStandByCommand, 0, ops, false);
}

}  // namespace vireo::battle
