// A battle character's identity: kind, groups and sides, related characters, the action state,
// its flags and its shown name.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdio>
#include <cstring>

namespace vireo::battle {

namespace {

constexpr std::uint32_t kRolePlanner = 19;

// Row: this character's group; column: the other's. Neither table is symmetric.
constexpr std::uint8_t kHostile[8][8] = {
    {0, 1, 0, 0, 0, 1, 0, 0}, {1, 0, 1, 1, 1, 1, 0, 0}, {0, 1, 0, 0, 0, 1, 0, 0}, {0, 1, 0, 0, 0, 1, 0, 0},
    {1, 1, 1, 1, 0, 1, 0, 1}, {1, 1, 1, 1, 1, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 1, 1, 1, 0, 0, 0},
};
// Group 6 has an empty row and column in both tables, so it is neither hostile nor friendly to any
// group, itself included. Group 7 is friendly to 1 and 5 but not to itself.
constexpr std::uint8_t kFriendly[8][8] = {
    {1, 0, 1, 1, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 1}, {1, 0, 1, 1, 0, 0, 0, 0}, {1, 0, 1, 1, 0, 0, 0, 0},
    {0, 0, 0, 0, 1, 0, 0, 0}, {0, 0, 0, 0, 0, 1, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 1, 0, 0},
};

// Null both when no object answers to the handle and when the object is not a character.
BattleChara* charaOf(std::int32_t handle) {
    BattleObject* object = BattleMain::getBattleObject(handle);
    return object != nullptr ? object->asBattleChara() : nullptr;
}

}  // namespace

BattleChara::BattleChara() {
    param.setOwner(this);
    effect.setOwner(this);
    exMove.owner = this;
    setFlag(79);
    setFlag(112);
    // Right after construction the elapsed times read at least 0x20000000, which is 536,870,912 ms
    // or about six days, so a wait measured from these stamps counts as over.
    const std::int32_t longAgo = battleTimeNow() - kBattleStampLongAgo;
    stateStamp = longAgo;
    subStepStamp = longAgo;
    joinStamp = longAgo;
    // The maximum goes first because setHp clamps to it and it starts at 0.
    setMaxHp(500);
    setHp(500);
    // In hundredths, so the gauge starts empty with room for 100 points.
    maxQvt = 10000;
    qvt = 0;
}

void BattleChara::queryInfo(BattleScriptValue& out, std::int32_t kind, const BattleScriptValue& index,
                            const BattleScriptValue& value) {
    // Through a temporary: the out value may own a text of its own.
    BattleScriptValue result;
    BattleObject::queryInfo(result, kind, index, value);
    // The base query has finished by now, so out may even be the same object as index or value.
    resetScriptValue(out);
    out = result;
}

void BattleChara::setCharaTypeFromSpec(std::int32_t specKind) {
    if (specKind < 0 || specKind > 20) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "BattleChara: spec kind %d is not 0..20",
                         int(specKind));
        specKind = 0;
    }
    charaType = std::uint8_t(specKind);
}

// True says only that the row was found: a kind outside 0..20 has been reported and stored as 0 by
// then.
bool BattleChara::applySpecIdentity(const FixedName& specName) {
    if (!specHandle.assign(specName)) return false;
    setCharaTypeFromSpec(std::int32_t(specHandle.getPcKind()));
    specRank = std::int32_t(specHandle.getRank());
    return true;
}

void BattleChara::setStandingPosition(std::int32_t position, bool alsoHome) {
    // Only the low four bits are kept, and they are read back signed: -1 stays -1, but 9 reads as
    // -7.
    setField(0, position);
    if (alsoHome) setField(4, position);
}

// Not the same test as the friendly table: a group 7 character is on the side of 1 and 5 while
// nobody is on the side of 7, and a group 2 character is on no side at all.
bool BattleChara::isOnSideOfGroup(std::int32_t group) const {
    if (isEnemyGroup()) return group == 1 || group == 5;
    if (isPlayerGroup()) return group == 0 || group == 3;
    return false;
}

bool BattleChara::groupTable(const std::uint8_t (&table)[8][8], std::int32_t other) const {
    if (other == -1) return false;
    // Targets are not counted holders: the other may have been released since it was kept.
    if (!BattleCharaHandle(other).isValid()) return false;
    const BattleChara* them = charaOf(other);
    if (them == nullptr) return false;
    const std::int32_t row = getGroup();
    const std::int32_t column = them->getGroup();
    // The 4-bit field reads as -8..7, so a negative test is enough to keep the index inside the
    // table. A new character's group reads -1 until it is set.
    if (row < 0 || column < 0) return false;
    return table[row][column] != 0;
}

// The direction of the question matters: group 7 is hostile to group 0 (row 7, column 0), but
// group 0 is not hostile to group 7.
bool BattleChara::isHostileTo(std::int32_t other) const { return groupTable(kHostile, other); }
bool BattleChara::groupsHostile(std::int32_t row, std::int32_t column) {
    // These numbers come straight from the caller, not from the 4-bit field, so the upper bound
    // needs its own check.
    return row >= 0 && row < 8 && column >= 0 && column < 8 && kHostile[row][column] != 0;
}
bool BattleChara::groupsAllied(std::int32_t row, std::int32_t column) {
    return row >= 0 && row < 8 && column >= 0 && column < 8 && kFriendly[row][column] != 0;
}
bool BattleChara::isAllyOf(std::int32_t other) const { return groupTable(kFriendly, other); }

void BattleChara::setRelated(std::int32_t& slot, std::int32_t handle) {
    // Setting the same handle again must not count twice, as the later release takes off just one.
    if (handle == slot) return;
    if (slot != -1) {
        if (BattleChara* held = charaOf(slot)) held->decrementHeldByCount();
    }
    slot = handle;
    if (handle != -1) {
        if (BattleChara* held = charaOf(handle)) held->incrementHeldByCount();
    }
}

std::int32_t BattleChara::setActionState(std::int32_t state, bool force) {
    if (std::int8_t(state) == std::int8_t(battleState) && !force) return getBattleState();
    // The leave hook runs while the old state, step and stamps still stand; the enter hook runs
    // once all the new ones are in place. A forced repeat runs both, with the previous state equal
    // to the current one.
    onLeaveBattleState(battleState, std::uint8_t(state));
    previousBattleState = battleState;
    battleState = std::uint8_t(state);
    // Written directly, since setActionSubStep would return early on a step already 0 and leave
    // its stamp old.
    stateStep = 0;
    const std::int32_t now = battleTimeNow();
    stateStamp = now;
    subStepStamp = now;
    onEnterBattleState(battleState, previousBattleState);
    const std::int32_t result = ai.setStateFromBattleState(state);
    // The voice timer's trigger reset for state 0 comes with the voice timer.
    return state == 0 ? 0 : result;
}

void BattleChara::setActionSubStep(std::int32_t step) {
    // Repeating the current step every frame does not restart its clock.
    if (std::uint8_t(step) == stateStep) return;
    subStepStamp = battleTimeNow();
    stateStep = std::uint8_t(step);
}

std::int32_t BattleChara::stateElapsedMs() const { return battleTimeNow() - stateStamp; }
std::int32_t BattleChara::subStepElapsedMs() const { return battleTimeNow() - subStepStamp; }

void BattleChara::formatDisplayName(char* buffer, std::size_t size) const {
    if (buffer == nullptr || size == 0) return;
    // Declared out here because name still points into it after the block with the stored name has
    // ended; the extra byte guarantees a terminator.
    char specName[FixedName::kSize + 1] = {};
    const char* name = displayName;
    if (name[0] == 0) {
        const FixedName stored = specHandle.getStoredName();
        std::memcpy(specName, stored.chars, FixedName::kSize);
        name = specName;
    }
    // Letter index 2 adds C. The letter comes last, so it is the first thing lost when the buffer
    // is too short.
    if (isPlayerGroup() || testFlag(9) != 0) std::snprintf(buffer, size, "%s", name);
    else std::snprintf(buffer, size, "%s%c", name, char('A' + letterIndex));
}

void BattleChara::setSceneHold(bool on) {
    if (sceneHeld_ == on) return;
    // Recorded even without a scene object, so asking for the same value again after one is bound
    // posts nothing.
    sceneHeld_ = on;
    if (sceneObjectHandle >= 0) scene::api::PostCommand(sceneObjectHandle, 98, "BattleChara::setSceneHold", on ? 1 : 0);
}

}  // namespace vireo::battle
