// The battle's tables: lookups by handle, object handles, character creation and the chains of
// live objects. Every operation runs under the battle's `lock`, which the caller holds; the
// pools take their own lock for one operation each.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/hit/BattleCharaStatusEffect.h>
#include <app/common/battle/main/BattleCommand.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_gf/GfIdNodeList.h>
#include <util/lib_gf/GfMemBlockClassWithMutex.h>
#include <util/lib_sys/DebugLog.h>

#include <plat/os/Process.h>

#include <new>
#include <utility>

#include <new>

namespace vireo::battle {

namespace {

// Keeps the battle's characters, status records and object handles in fixed tables. A handle
// carries a slot in its low 16 bits and a generation above it, and a lookup compares the whole
// value, so a handle kept past its object's life gives null. Creating a character takes a slot,
// then a pool block, then its place in the chain and a second, separate object handle. Releasing
// it first loosens its ties to others, then undoes those entries, and gives the memory back last.
constexpr std::uint32_t kRoleBattle = 14;
using CharaPool = Gf::GfMemBlockClassWithMutex<BattleChara, BattlePoolLock>;

// -1 means no object and gives null, as does a stale handle, but a slot outside the table is
// fatal. Handle 0x00020003 names slot 3, generation 2; if that slot now holds 0x00030003, the
// answer is null.
BattleObject* lookup(BattleObject* const* table, std::int32_t count, std::int32_t handle, const char* what) {
    if (handle == -1) return nullptr;
    // Read as a signed 16-bit number, so a low half of 0x8000 or more turns negative and meets the
    // same fatal check.
    const std::int32_t slot = std::int16_t(std::uint32_t(handle) & 0xffffu);
    if (slot < 0 || slot >= count)
        plat::os::fatal("BattleMain::%s: handle 0x%08x names slot %d of %d (a handle of another table?)", what,
                        unsigned(handle), int(slot), int(count));
    BattleObject* object = table[slot];
    // Only the handle the slot's object was given reaches it: a kept handle goes stale.
    return object != nullptr && object->handle() == handle ? object : nullptr;
}

// Generation 2 and slot 3 give 0x00020003. The slot is not masked, so callers rule out a negative
// one first.
std::int32_t makeHandle(const Gf::GfIdNodeList::Slot& slot) {
    return std::int32_t((std::uint32_t(slot.generation) & 0xffffu) << 16 | std::uint32_t(slot.slot));
}

}  // namespace

// Takes in the dead as well, unlike holdCharacters.
void BattleMain::holdCharacterScenes(bool on) {
    for (BattleObject* o = charas.first; o != nullptr; o = o->chainNext) static_cast<BattleChara*>(o)->setSceneHold(on);
}

void BattleMain::holdCharacters(bool on) {
    // Once flag 26 is set a release is ignored and the characters stay held; setting a hold still
    // works.
    if (!on && flag(26)) return;
    for (BattleObject* o = charas.first; o != nullptr; o = o->chainNext) {
        auto* chara = static_cast<BattleChara*>(o);
        if (chara->isDead()) continue;
        // The abilities are cancelled before the scene hold, and only when a hold begins.
        if (on) chara->cancelAllNoExecuteAbility(1);
        chara->setSceneHold(on);
    }
}

bool createBattleCharaPool() { return CharaPool::createPool(kBattleObjectCount); }
void destroyBattleCharaPool() {
    // Every character must be released before this call. One still live would be left in memory
    // that goes away with the pool, so the process stops here.
    if (CharaPool::poolExists() && CharaPool::freeCount() != std::uint32_t(kBattleObjectCount))
        plat::os::fatal("battle characters: %u of %d still live when their pool goes",
                        unsigned(kBattleObjectCount - CharaPool::freeCount()), kBattleObjectCount);
    CharaPool::destroyPool();
}
std::int32_t battleCharaPoolFree() { return std::int32_t(CharaPool::freeCount()); }

void BattleObjectList::append(BattleObject* object) {
    if (object == nullptr) return;
    if (first == nullptr) {
        object->chainNext = object->chainPrev = nullptr;
        first = last = object;
        ++count;
        return;
    }
    object->chainPrev = last;
    last->chainNext = object;
    // Whatever is already chained behind the object comes with it.
    BattleObject* tail = object;
    while (tail->chainNext != nullptr) tail = tail->chainNext;
    last = tail;
    ++count;
}

// Taking B out of A, B, C links A and C and leaves both ends as they are. The object's own links
// are cleared, so a loop that may remove characters must read chainNext beforehand, as updateFight
// does.
void BattleObjectList::remove(BattleObject* object) {
    if (object == nullptr) return;
    if (object->chainPrev != nullptr) object->chainPrev->chainNext = object->chainNext;
    else if (first == object) first = object->chainNext;
    if (object->chainNext != nullptr) object->chainNext->chainPrev = object->chainPrev;
    else if (last == object) last = object->chainPrev;
    object->chainNext = object->chainPrev = nullptr;
    --count;
}

void BattleObjectList::insertChainAfter(BattleObject* anchor, BattleObject* object) {
    if (anchor == nullptr || object == nullptr) return;
    BattleObject* tail = object;
    while (tail->chainNext != nullptr) tail = tail->chainNext;
    // Saved before the anchor's link is overwritten. Putting X, Y after A in A, B gives A, X, Y,
    // B; if A was the last, the tail Y becomes the new end.
    BattleObject* follower = anchor->chainNext;
    anchor->chainNext = object;
    object->chainPrev = anchor;
    tail->chainNext = follower;
    if (follower != nullptr) follower->chainPrev = tail;
    else last = tail;
}

// This and the next two lookups differ only in table and size; the name passed along is for the
// fatal message.
BattleObject* BattleMain::getDamageSource(std::int32_t handle) const {
    return lookup(damageSources, kBattleDamageSourceCount, handle, "getDamageSource");
}

BattleObject* BattleMain::getAggressiveAction(std::int32_t handle) const {
    return lookup(aggressiveActions, kBattleAggressiveActionCount, handle, "getAggressiveAction");
}

BattleObject* BattleMain::getCamera(std::int32_t handle) const {
    return lookup(cameras, kBattleCameraCount, handle, "getCamera");
}

BattleCharaStatusEffect* BattleMain::getStatusEffect(std::int32_t id) const {
    if (id == -1) return nullptr;
    const std::uint32_t slot = std::uint32_t(id) & 0xffffu;
    // No caller passes a slot outside the table; it answers null rather than reading past it.
    if (slot >= std::uint32_t(kBattleStatusItemCount)) return nullptr;
    BattleCharaStatusEffect* item = statusItems[slot];
    return item != nullptr && item->id == id ? item : nullptr;
}

namespace {
// The slot comes first, since it decides which block the record is built in. Null means that there
// is no pool or no free slot, and nothing has been taken then.
template <class... Args>
BattleCharaStatusEffect* allocStatusRecord(BattleMain& battle, Args&&... args) {
    if (battle.statusItemIds == nullptr || battle.statusBlocks == nullptr) return nullptr;
    const Gf::GfIdNodeList::Slot slot = battle.statusItemIds->add();
    if (slot.slot < 0) return nullptr;
    auto* record = new (battle.statusBlocks[slot.slot].bytes) BattleCharaStatusEffect(std::forward<Args>(args)...);
    // Stamped after construction, as the constructor is not given the id. getStatusEffect compares
    // against this value.
    record->id = std::int32_t(std::uint32_t(slot.generation & 0xffff) << 16 | std::uint32_t(slot.slot));
    battle.statusItems[slot.slot] = record;
    return record;
}
}  // namespace

// A full pool is reported and gives null, so the caller has to test the result.
BattleCharaStatusEffect* BattleMain::allocStatusEffect(const db::StatusEffectInfo& row, std::int32_t time,
                                                       std::int32_t duration, std::int32_t owner, std::int32_t source,
                                                       const FixedName& sourceAbility) {
    BattleCharaStatusEffect* record = allocStatusRecord(*this, row, time, duration, owner, source, sourceAbility);
    if (record == nullptr) {
        // One byte longer than the 16 copied characters and zeroed, so a name that fills all 16 is
        // still terminated.
        char text[17] = {};
        for (std::size_t i = 0; i < 16; ++i) text[i] = row.getStoredName().chars[i];
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle | 0x8000u, "ステータス効果情報のアロケートに失敗しました。<%s>",
                         text);
    }
    return record;
}

BattleCharaStatusEffect* BattleMain::allocEnduranceRecord(std::int32_t kind, std::int32_t time, std::int32_t value,
                                                          std::int32_t rate, std::int32_t owner, std::int32_t source,
                                                          const FixedName& name) {
    // Endurance records come from the same slots as status effects, so the two share one limit.
    BattleCharaStatusEffect* record = allocStatusRecord(*this, kind, time, value, rate, owner, source, name);
    if (record == nullptr)
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle | 0x8000u, "ステータス耐性情報のアロケートに失敗しました。<%d>",
                         int(kind));
    return record;
}

// The slot is worked out from the record's address, not from its id. The address must lie in the
// pool and at the exact start of a block; anything else is fatal.
void BattleMain::freeStatusEffect(BattleCharaStatusEffect* record) {
    if (record == nullptr) return;
    const auto* first = reinterpret_cast<const unsigned char*>(statusBlocks.get());
    const auto* at = reinterpret_cast<const unsigned char*>(record);
    const std::size_t offset = std::size_t(at - first);
    if (statusBlocks == nullptr || at < first || offset >= sizeof(StatusBlock) * std::size_t(kBattleStatusItemCount) ||
        offset % sizeof(StatusBlock) != 0)
        plat::os::fatal("BattleMain::freeStatusEffect: record %p is not from the status pool", static_cast<void*>(record));
    const std::uint32_t slot = std::uint32_t(offset / sizeof(StatusBlock));
    // The table entry goes before the destructor runs, so no lookup finds a record that is being
    // taken apart. The slot is given back early too, which relies on the caller's lock keeping new
    // allocations out.
    statusItems[slot] = nullptr;
    statusItemIds->removeAt(slot);
    record->~BattleCharaStatusEffect();
}

std::int32_t BattleMain::statusPoolFree() const {
    return statusItemIds != nullptr ? std::int32_t(statusItemIds->capacity() - statusItemIds->usedCount()) : 0;
}

// Object handles have their own slots and generations, apart from the handles in `objects`. On
// failure the object is left unchanged and the answer is -1.
std::int32_t BattleMain::createObjectHandle(BattleObject* object) {
    const Gf::GfIdNodeList::Slot slot = objectHandleIds->add();
    if (slot.slot < 0) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "バトルオブジェクトハンドルの生成に失敗しました。");
        return -1;
    }
    const std::int32_t handle = makeHandle(slot);
    object->objectHandle = handle;
    objectHandles[slot.slot] = object;
    return handle;
}

void BattleMain::releaseObjectHandle(BattleObject* object) {
    if (object == nullptr || object->objectHandle == -1) return;
    const std::int32_t slot = object->objectHandle & 0xffff;
    // The slot is given back only if it still names this object. The handle becomes -1 either way,
    // so a second call does nothing.
    if (slot < kBattleObjectHandleCount && objectHandles[slot] == object) {
        objectHandles[slot] = nullptr;
        objectHandleIds->removeAt(std::uint32_t(slot));
    }
    object->objectHandle = -1;
}

// The limits are checked before anything is taken, so a refusal leaves nothing to undo.
std::int32_t BattleMain::createBattleChara() {
    if (CharaPool::freeCount() == 0) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "バトルキャラの生成に失敗しました。");
        return -1;
    }
    // Party members never count against the 16 other objects.
    if (std::int32_t(objectIds->usedCount()) - std::int32_t(stateBytes[0]) >= 16) {
        // Refused when 16 others are in use: 19 slots used with a party count of 3 is refused,
        // while 18 used leaves 15 and one more fits.
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "バトルキャラの生成に失敗しました。NPC多すぎ");
        return -1;
    }
    const Gf::GfIdNodeList::Slot slot = objectIds->add();
    if (slot.slot < 0) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "バトルキャラハンドルの生成に失敗しました。");
        return -1;
    }
    void* block = CharaPool::allocate();
    // The free count was tested above, so running out at this point means the tables disagree, and
    // that is fatal.
    if (block == nullptr) plat::os::fatal("BattleMain::createBattleChara: the character pool emptied while a slot was free");
    BattleChara* chara = new (block) BattleChara();
    const std::int32_t handle = makeHandle(slot);
    objects[slot.slot] = chara;
    charas.append(chara);
    // Must be the same value that the slot and its generation give, because lookups compare the
    // object's own handle with the one asked for.
    chara->setSelfHandle(handle);
    createObjectHandle(chara);
    return handle;
}

void BattleMain::releaseBattleChara(std::int32_t handle) {
    BattleObject* object = objectOf(handle);
    if (object == nullptr) return;
    auto* chara = static_cast<BattleChara*>(object);
    // Another character's related slot still names it: those holders go first.
    if (chara->heldByCount != 0) {
        // Refused, not forced: the character stays live and can be released once its holders have
        // let go.
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "BattleMain::releaseBattleChara: 0x%08x is held %d times",
                         unsigned(handle), int(chara->heldByCount));
        return;
    }
    // Sections: a body's parts forget it; a part leaves its body's registry.
    if (chara->getPartKind() == 1) {
        // A body names its parts in link slots 1 to 7. Each one that is still live is told, so
        // that none keeps the handle of a body that is gone.
        for (std::int32_t i = 1; i <= 7; ++i)
            if (BattleObject* part = objectOf(chara->linkHandles[i]); part != nullptr && part->asBattleChara() != nullptr)
                part->asBattleChara()->_procOnReleaseParentSection(handle);
    } else if (chara->testFlag(37) != 0) {
        if (BattleObject* body = objectOf(chara->parentHandle); body != nullptr && body->asBattleChara() != nullptr)
            body->asBattleChara()->_procOnReleaseChildSection(handle);
    }
    // What it holds is let go: a character released on its own (the player when the battle's
    // objects close) would otherwise keep the characters its slots name held for ever, and
    // those could never be released.
    chara->setLockTargetHandle(-1);
    chara->setLastAttacker(-1);
    chara->setOverkillAttacker(-1);
    chara->setReactionSource(-1);
    removeFromAugurRecord(chara);
    // A hidden character is still counted in hiddenCount, so the count must go down with it.
    if (chara->hasMark(BattleChara::kMarkHidden)) {
        chara->setMark(BattleChara::kMarkHidden, false);
        if (hiddenCount > 0) --hiddenCount;
    }
    if (chara->hasMark(BattleChara::kMarkFocus)) setFocusCharacter(-1);
    const std::int32_t slot = handle & 0xffff;
    // From here on it cannot be found any more: chain, object handle, table entry and slot go in
    // turn, while its memory stays valid until the end.
    charas.remove(chara);
    releaseObjectHandle(chara);
    objects[slot] = nullptr;
    objectIds->removeAt(std::uint32_t(slot));
    // No handle of the battle may name it afterwards; the registered member words stay.
    for (std::int32_t* h : {&leaderHandle, &previousTargetHandle, &reserveHandle})
        if (*h == handle) *h = -1;
    // The place in the party is emptied whether the party handle or the registered member word
    // matched. At most one of these three places is cleared.
    for (std::int32_t i = 0; i < 3; ++i) {
        if (partyHandles[i] == handle || memberSlots[i] == handle) {
            partyHandles[i] = -1;
            break;
        }
    }
    // The last three member words have no party handle beside them, so here the word itself is
    // cleared.
    for (std::int32_t i = 3; i < 6; ++i) {
        if (memberSlots[i] == handle) {
            memberSlots[i] = -1;
            break;
        }
    }
    if (targetHandle == handle) {
        targetHandle = -1;
        // The marker must not stay on a character that is gone. stepFight then picks the nearest
        // target, unless flag 26 is set.
        updateTargetMarker(true);
    }
    // Built in place in a pool block, so the destructor is called by hand before the block goes
    // back to the pool.
    chara->~BattleChara();
    if (!CharaPool::free(chara)) plat::os::fatal("BattleMain::releaseBattleChara: a character outside the character pool");
}

}  // namespace vireo::battle
