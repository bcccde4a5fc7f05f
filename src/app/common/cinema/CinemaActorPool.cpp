/*
 * Lends database characters to cinemas through a fixed table of slots, with a bitmap telling which
 * are in use. A create finds or claims a slot and binds a character to it, either one already
 * known by that name or a new one made from the spec. Each further create of the same name pushes
 * one more owner level, and each release pops one, so the slot is freed when the levels run out.
 * The public operations take the lock, and the private helpers rely on it being held.
 */
#include <app/common/cinema/CinemaActorPool.h>

#include <app/common/cinema/CinemaName.h>
#include <app/common/cinema/CinemaScenePrep.h>
#include <app/common/scene/actor/SceneActorKivaInterface.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::cinema {

namespace {

constexpr const char* kSource = "CinemaActorPool";
constexpr std::uint32_t kRoleEvent = 20;
// A new character's scene object: creation flags of a cinema's own character.
constexpr std::uint32_t kCreationFlags = 0x180000;
constexpr std::uint32_t kRequestCreation400 = 0x100;
constexpr std::uint32_t kRequestCreation2000 = 0x200;

// Compares the whole array, not just the text, so bytes after the terminator must match too.
bool sameName(const FixedName& a, const FixedName& b) { return std::memcmp(a.chars, b.chars, sizeof a.chars) == 0; }
bool emptyName(const FixedName& name) { return name.chars[0] == '\0'; }

}  // namespace

CinemaActorPool::CinemaActorPool() {
    ThreadUtil::MutexEx::prepare(&lock_);
    ThreadUtil::MutexEx::create(&lock_);
}

CinemaActorPool::~CinemaActorPool() {
    // Must come before the lock is closed, since it takes that lock.
    releaseAll();
    ThreadUtil::MutexEx::close(&lock_);
}

bool CinemaActorPool::used(std::int32_t index) const {
    // The range test comes first so that a bad index never reaches the bitmap. Index 37 is bit 5
    // of word 1.
    return index >= 0 && index < kCapacity && (used_[index / 32] >> (index % 32) & 1u) != 0;
}

std::int32_t CinemaActorPool::create(const FixedName& requested, const FixedName& spec, std::uint32_t flags,
                                     std::int32_t value) {
    ThreadUtil::MutexExLock hold(&lock_);
    FixedName name = requested;
    if (emptyName(name)) makeUniqueCinemaName(&name);
    std::int32_t slot = -1;
    // The name is looked for in the whole table before a free slot is considered. Otherwise a free
    // slot 0 would be claimed while slot 5 already holds the name, giving one name two entries.
    for (std::int32_t k = 0; k < kCapacity && slot < 0; ++k)
        if (used(k) && sameName(entries_[k].name, name)) slot = k;
    const bool fresh = slot < 0;
    for (std::int32_t k = 0; k < kCapacity && slot < 0; ++k)
        if (!used(k)) slot = k;
    if (slot < 0) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleEvent, "シネマキャラの最大数(%d)をオーバーしました。",
                         kCapacity);
        return -1;
    }
    if (fresh) {
        entries_[slot] = CinemaActor{};
        used_[slot / 32] |= 1u << (slot % 32);
        ++count_;
    }
    // A slot claimed just above is given back when binding fails, so the bitmap and count match
    // the bound entries.
    if (!bind(entries_[slot], name, spec, flags, value)) {
        if (fresh) {
            entries_[slot] = CinemaActor{};
            used_[slot / 32] &= ~(1u << (slot % 32));
            --count_;
        }
        return -1;
    }
    return slot;
}

bool CinemaActorPool::bind(CinemaActor& entry, const FixedName& name, const FixedName& spec, std::uint32_t flags,
                           std::int32_t value) {
    debugPrintf("[cinema] create actor request <%s> spec <%s>\n", name.c_str(), spec.c_str());
    // An owner level means the slot is already bound, so only another level is added; spec, flags
    // and value are not used. Two creates of one name therefore need two releases.
    if (entry.ownerDepth != 0) {
        debugPrintf("steal cinema actor from cinema request <%s> spec <%s>\n", name.c_str(), spec.c_str());
        pushOwner(entry);
        return true;
    }
    // Zero stands for a character made here. free() later reads this word to decide whether the
    // scene object is destroyed.
    entry.flags = 0;
    db::DatabaseCharaHandle chara = db::acquireChara(nullptr, name);
    if (!chara.isEmpty()) {
        debugPrintf("steal cinema actor request <%s> spec <%s>\n", name.c_str(), spec.c_str());
        entry.flags = kTaken;
    } else {
        if (emptyName(spec)) return false;
        debugPrintf("new cinema actor request <%s> spec <%s>\n", name.c_str(), spec.c_str());
        chara = db::createChara(nullptr, name, spec);
        if (chara.isEmpty()) {
            debugPrintf("[cinema] actor <%s>: the database makes no character of spec <%s>\n", name.c_str(), spec.c_str());
            return false;
        }
        std::uint32_t creation = kCreationFlags;
        // The two request bits are independent: flags 0x300 give 0x180000 + 0x400 + 0x2000 =
        // 0x182400, and flags 0x100 give 0x180400.
        if (flags & kRequestCreation400) creation |= 0x400;
        if (flags & kRequestCreation2000) creation |= 0x2000;
        // The cinema's own character stands in the scene only through its scene object: one
        // that cannot be made (a spec without a model) lends nothing.
        if (chara.createSceneObject(creation, value) == -1) {
            debugPrintf("[cinema] actor <%s>: no scene object of spec <%s>\n", name.c_str(), spec.c_str());
            // The handle is not in the entry yet, so the caller's rollback cannot release it; it
            // has to be dropped here.
            db::releaseChara(chara);
            return false;
        }
    }
    entry.name = name;
    // Stored before pushOwner and sceneObject, which both work through the entry's handle.
    entry.chara = chara;
    pushOwner(entry);
    const std::int32_t object = entry.sceneObject();
    // A taken character may have no scene object at this moment; it is still lent, just not
    // prepared.
    if (object != -1) prepareSceneObjectForCinema(object, flags);
    return true;
}

void CinemaActorPool::pushOwner(CinemaActor& entry) {
    // Setting the owner hands back the code it replaces. A character with owner 5 that is taken
    // twice saves 5 and then 3, and the pops restore 3 and then 5.
    const std::int32_t previous = db::setCharaOwner(entry.chara, kCinemaOwner);
    if (entry.ownerDepth >= CinemaActor::kMaxOwners) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleEvent,
                         "同じシネマキャラをパチりすぎ、あるいはシネマキャラを作成したまま放置されています。");
        return;
    }
    entry.savedOwners[entry.ownerDepth++] = previous;
}

void CinemaActorPool::popOwner(CinemaActor& entry) {
    if (entry.ownerDepth == 0) return;
    // The depth is the index of the next free entry, so it is lowered before the saved code is
    // read.
    --entry.ownerDepth;
    db::setCharaOwner(entry.chara, entry.savedOwners[entry.ownerDepth]);
}

void CinemaActorPool::free(std::int32_t index) {
    CinemaActor& entry = entries_[index];
    if (!entry.chara.isEmpty()) {
        // A character the cinema made leaves the scene with it; a taken one stays.
        if ((entry.flags & kTaken) == 0) entry.chara.destroySceneObject();
        // Comes after the scene object's removal, which still needs the handle.
        db::releaseChara(entry.chara);
    }
    entry = CinemaActor{};
    used_[index / 32] &= ~(1u << (index % 32));
    --count_;
}

void CinemaActorPool::release(std::int32_t index) {
    ThreadUtil::MutexExLock hold(&lock_);
    if (!used(index)) return;
    CinemaActor& entry = entries_[index];
    debugPrintf("[cinema] actor released <name = %s>\n", entry.name.c_str());
    popOwner(entry);
    // Another cinema still holds the actor it stole from the first.
    if (entry.ownerDepth != 0) return;
    free(index);
}

void CinemaActorPool::releaseAll() {
    ThreadUtil::MutexExLock hold(&lock_);
    for (std::int32_t k = 0; k < kCapacity; ++k) {
        if (!used(k)) continue;
        popOwner(entries_[k]);
        free(k);
    }
}

std::int32_t CinemaActorPool::findByName(const FixedName& name) const {
    ThreadUtil::MutexExLock hold(&lock_);
    for (std::int32_t k = 0; k < kCapacity; ++k)
        if (used(k) && sameName(entries_[k].name, name)) return k;
    return -1;
}

std::int32_t CinemaActorPool::findByKivaActor(const void* engineActor) const {
    // Without this test a null argument would match the first used slot whose character has no
    // engine actor.
    if (!engineActor) return -1;
    ThreadUtil::MutexExLock hold(&lock_);
    for (std::int32_t k = 0; k < kCapacity; ++k) {
        if (!used(k)) continue;
        if (static_cast<const void*>(entries_[k].getKivaActor()) == engineActor) return k;
    }
    return -1;
}

::Varn::Kiva::Engine::Common::ISceneObject::IActor* CinemaActorPool::getKivaActor(std::int32_t index) const {
    ThreadUtil::MutexExLock hold(&lock_);
    return used(index) ? entries_[index].getKivaActor() : nullptr;
}

std::int32_t CinemaActorPool::getSceneObject(std::int32_t index) const {
    ThreadUtil::MutexExLock hold(&lock_);
    return used(index) ? entries_[index].sceneObject() : -1;
}

FixedName CinemaActorPool::getName(std::int32_t index) const {
    ThreadUtil::MutexExLock hold(&lock_);
    // Returned by value, so the caller's name stays valid after the lock is dropped and the slot
    // is reused.
    return used(index) ? entries_[index].name : FixedName{};
}

}  // namespace vireo::cinema
