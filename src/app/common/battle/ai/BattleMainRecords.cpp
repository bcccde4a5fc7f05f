// Records the battle main object makes for others: the aggressive actions of attacking
// characters, in their table of four and their chain.
#include <app/common/battle/ai/BattleAggressiveAction.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleCommand.h>
#include <app/common/battle/main/BattleMain.h>
#include <util/lib_gf/GfIdNodeList.h>
#include <util/lib_gf/GfMemBlockClassWithMutex.h>
#include <util/lib_sys/DebugLog.h>

#include <plat/os/Process.h>

#include <new>

namespace vireo::battle {

namespace {

constexpr std::uint32_t kRoleBattle = 14;
using ActionPool = Gf::GfMemBlockClassWithMutex<BattleAggressiveAction, BattlePoolLock>;

}  // namespace

namespace {
// Null when no battle exists, the handle names no object, or the object is not a character; the
// constructor and destructor then leave the counts alone.
BattleChara* ownerChara(std::int32_t owner) {
    BattleMain* battle = BattleMain::instance();
    BattleObject* o = battle != nullptr ? battle->objectOf(owner) : nullptr;
    return o != nullptr ? o->asBattleChara() : nullptr;
}
}  // namespace

BattleAggressiveAction::BattleAggressiveAction(std::int32_t owner, std::int32_t parameter)
    : owner_(owner), parameter_(parameter) {
    if (BattleChara* c = ownerChara(owner)) ++c->aggressiveActionCount;
}

BattleAggressiveAction::~BattleAggressiveAction() {
    // The owner is looked up again by handle instead of through a kept pointer, since it may have
    // gone before its action.
    if (BattleChara* c = ownerChara(owner_); c != nullptr && c->aggressiveActionCount > 0) --c->aggressiveActionCount;
}

bool createBattleAggressiveActionPool() { return ActionPool::createPool(kBattleAggressiveActionCount); }
void destroyBattleAggressiveActionPool() {
    // A live action occupies a block of this pool, so destroying the pool under it would leave the
    // table and chain pointing at freed memory. The program stops instead: with 3 of 4 blocks free
    // it reports 1 still live.
    if (ActionPool::poolExists() && ActionPool::freeCount() != std::uint32_t(kBattleAggressiveActionCount))
        plat::os::fatal("aggressive actions: %u of %d still live when their pool goes",
                        unsigned(kBattleAggressiveActionCount - ActionPool::freeCount()), kBattleAggressiveActionCount);
    ActionPool::destroyPool();
}
std::int32_t battleAggressiveActionPoolFree() { return std::int32_t(ActionPool::freeCount()); }
void* allocateBattleAggressiveActionBlock() { return ActionPool::allocate(); }
bool freeBattleAggressiveActionBlock(void* block) { return ActionPool::free(block); }

// Takes the id first, then the block, and enters the action in the table and chain only once it is
// built, so a failure on the way leaves neither with a half-made entry. It takes no lock itself.
std::int32_t BattleMain::createAggressiveAction(std::int32_t owner, std::int32_t parameter) {
    const Gf::GfIdNodeList::Slot slot = aggressiveActionIds->add();
    if (slot.slot < 0) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle | 0x8000u,
                         "アグレッシブアクションのＩＤの取得に失敗しました。(%d/%d)", int(aggressiveActionList.count),
                         int(kBattleAggressiveActionCount));
        return -1;
    }
    void* block = allocateBattleAggressiveActionBlock();
    if (block == nullptr) {
        // The id must go back here, or its slot would stay taken with no action behind it.
        aggressiveActionIds->removeAt(std::uint32_t(slot.slot));
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle | 0x8000u,
                         "アグレッシブアクションの生成に失敗しました。(%d/%d)", int(aggressiveActionList.count),
                         int(kBattleAggressiveActionCount));
        return -1;
    }
    auto* action = new (block) BattleAggressiveAction(owner, parameter);
    // The generation fills the upper 16 bits and the slot the lower: generation 5 in slot 2 gives
    // 0x00050002. releaseAggressiveAction gets the slot back with the mask 0xffff.
    const std::int32_t handle = std::int32_t((std::uint32_t(slot.generation) & 0xffffu) << 16 | std::uint32_t(slot.slot));
    action->setHandle(handle);
    action->start();
    createObjectHandle(action);
    aggressiveActions[slot.slot] = action;
    aggressiveActionList.append(action);
    return handle;
}

// With lockIt the call takes the lock and runs itself again without it, the guard holding until
// the result is returned. An owner with several actions gets the first in the chain.
std::int32_t BattleMain::findAggressiveActionByOwner(std::int32_t owner, bool lockIt) {
    if (lockIt) {
        ThreadUtil::MutexExLock guard(&lock);
        return findAggressiveActionByOwner(owner, false);
    }
    for (BattleObject* o = aggressiveActionList.first; o != nullptr; o = o->chainNext)
        if (o->asBattleAggressiveAction()->owner() == owner) return o->handle();
    return -1;
}

void BattleMain::releaseAggressiveAction(std::int32_t handle, bool lockIt) {
    if (lockIt) {
        ThreadUtil::MutexExLock guard(&lock);
        releaseAggressiveAction(handle, false);
        return;
    }
    BattleObject* object = getAggressiveAction(handle);
    BattleAggressiveAction* action = object != nullptr ? object->asBattleAggressiveAction() : nullptr;
    // A handle that resolves to no action returns before anything has changed.
    if (action == nullptr) return;
    action->stop();
    // The action leaves the chain, the ids, the table and the object handles while it is still
    // alive, because its chain link is part of the object.
    aggressiveActionList.remove(action);
    const std::int32_t slot = handle & 0xffff;
    aggressiveActionIds->removeAt(std::uint32_t(slot));
    aggressiveActions[slot] = nullptr;
    releaseObjectHandle(action);
    // Built with placement new, so the destructor is called by hand. It lowers the owner's count
    // and needs the object's fields, so it runs before the block goes back to the pool.
    action->~BattleAggressiveAction();
    if (!freeBattleAggressiveActionBlock(action))
        plat::os::fatal("BattleMain::releaseAggressiveAction: an action outside the aggressive-action pool");
}

// Reads the chain's first entry afresh each time, as the one just released no longer exists to
// lead to the next. It passes false, so no lock is taken here.
void BattleMain::releaseAllAggressiveActions() {
    while (aggressiveActionList.first != nullptr) releaseAggressiveAction(aggressiveActionList.first->handle(), false);
}

}  // namespace vireo::battle
