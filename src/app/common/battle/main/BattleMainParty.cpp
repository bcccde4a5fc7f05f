// The party and the steered character: party slots and their members, the leader-switch list
// and the switch of the steered character, the reserve character's value and the leader's
// cancels. The caller holds `lock` unless a member takes it.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <util/lib_sys/DebugLog.h>

#include <plat/os/Process.h>

#include <cstring>

namespace vireo::battle {

namespace {
// Party members are kept in partyHandles by slot, and in memberSlots, whose entries 0 to 2 repeat
// the slots of registered members and whose entries 3 to 5 are ordered by standing position.
// Steering is a matter of three handles: playerHandle is what the choice falls back to,
// reserveHandle the character picked in its place, and leaderHandle the one in effect.
// openLeaderSwitch opens and closes the list, and switchLeader applies a choice according to
// uiSwitchState.
constexpr std::uint32_t kRoleData = 19;
}  // namespace

void BattleMain::registerPartyMember(std::int32_t slot, std::int32_t handle, bool asRegistered) {
    if (slot < 0 || slot > 2) plat::os::fatal("BattleMain::registerPartyMember: slot %d", int(slot));
    // A slot is filled once; a second registration into it stops the program instead of replacing
    // the first handle.
    if (partyHandles[slot] != -1)
        plat::os::fatal("BattleMain::registerPartyMember: slot %d already holds 0x%08x", int(slot),
                        unsigned(partyHandles[slot]));
    partyHandles[slot] = handle;
    if (asRegistered) memberSlots[slot] = handle;
    BattleChara* c = getBattleChara(handle);
    const std::int32_t position = c != nullptr ? c->getStandingPosition() : -1;
    if (position == -1) plat::os::fatal("BattleMain::registerPartyMember: 0x%08x stands nowhere", unsigned(handle));
    if (position < 0 || position > 2) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleData,
                         "BattleMain::registerPartyMember: standing position %d of 0x%08x is no party position",
                         int(position), unsigned(handle));
        return;
    }
    // Position 1 lands in memberSlots[4], whichever slot the member was registered under.
    memberSlots[3 + position] = handle;
}

// Answers with the member at the lowest occupied standing position, or -1 when entries 3 to 5 are
// all empty. With lockIt it takes the lock and calls itself again without it.
std::int32_t BattleMain::getFirstSlotMember(bool lockIt) {
    if (lockIt) {
        ThreadUtil::MutexExLock guard(&lock);
        return getFirstSlotMember(false);
    }
    for (std::int32_t i = 3; i < 6; ++i)
        if (memberSlots[i] != -1) return memberSlots[i];
    return -1;
}

void BattleMain::switchLeader(std::int32_t handle) {
    BattleServices& s = battleServices();
    if (uiSwitchState == 5) {
        // The old reserve gives up flag 0 before its handle is overwritten; afterwards nothing
        // here could reach it.
        if (BattleChara* reserve = getBattleChara(reserveHandle)) reserve->clearFlag(0);
        reserveHandle = -1;
        BattleChara* c = getBattleChara(handle);
        if (c == nullptr) {
            leaderHandle = playerHandle;
            if (BattleChara* player = getBattleChara(playerHandle)) player->setFlag(0);
        } else {
            reserveHandle = handle;
            if (BattleChara* player = getBattleChara(playerHandle); player != nullptr && player != c) player->clearFlag(0);
            c->setFlag(0);
            leaderHandle = handle;
            s.playUiSound(6);
        }
    } else if (uiSwitchState == 6) {
        if (BattleChara* leader = getBattleChara(leaderHandle)) leader->setLockTargetHandle(handle);
        setTarget(handle, false, true, true);
        s.playUiSound(7);
    } else {
        if (BattleChara* reserve = getBattleChara(reserveHandle)) reserve->clearFlag(0);
        reserveHandle = -1;
        leaderHandle = playerHandle;
        if (BattleChara* player = getBattleChara(playerHandle)) player->setFlag(0);
    }
    // Runs after each of the three branches, so the previous target follows whoever leads now.
    // Without a leader the old value stays.
    if (const BattleChara* leader = getBattleChara(leaderHandle)) previousTargetHandle = leader->getLockTarget();
}

std::int32_t BattleMain::openLeaderSwitch(bool open, bool force) {
    if (open == flag(20) && !force) return 0;
    leaderCancelPendingAbilities();
    if (open) {
        setFlag(20, true);
        battleServices().playUiSound(5);
    } else {
        // The reserve is dropped while its handle is still known. leaderHandle is then set again,
        // so the player leads whichever branch switchLeader took.
        if (reserveHandle != -1) switchLeader(-1);
        leaderHandle = playerHandle;
        setFlag(20, false);
        battleServices().playUiSound(8);
    }
    return 0;
}

void BattleMain::setReserveValue(const std::uint8_t (&bytes)[12]) {
    // The parameter is a reference to an array, so sizeof gives 12 and not a pointer's size.
    // Without a reserve the bytes are dropped.
    if (BattleChara* reserve = getBattleChara(reserveHandle)) std::memcpy(reserve->reserveValue, bytes, sizeof bytes);
}

std::int32_t BattleMain::leaderCancelPendingAbilities() {
    BattleChara* leader = getBattleChara(leaderHandle);
    return leader != nullptr && leader->cancelAllNoExecuteAbility(1) ? 1 : 0;
}

// The result tells whether the cancel was allowed, not whether anything was cancelled: 0 while the
// step is guarded, otherwise 1 even without a leader.
std::int32_t BattleMain::leaderCancel() {
    if (isStepGuarded()) return 0;
    BattleChara* leader = getBattleChara(leaderHandle);
    if (leader != nullptr) leader->cancelAllNoExecuteAbility(1);
    return 1;
}

}  // namespace vireo::battle
