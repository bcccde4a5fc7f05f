#include <app/common/cinema/CinemaActorPool.h>

#include <app/common/cinema/CinemaName.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cstring>

namespace vireo::cinema {

namespace {

constexpr const char* kSource = "CinemaActorPool";
constexpr std::uint32_t kRoleEvent = 20;
std::atomic<bool> gNewCharaSaid{false};

bool sameName(const FixedName& a, const FixedName& b) { return std::memcmp(a.chars, b.chars, sizeof a.chars) == 0; }
bool emptyName(const FixedName& name) { return name.chars[0] == '\0'; }

}  // namespace

CinemaActorPool::CinemaActorPool() {
    ThreadUtil::MutexEx::prepare(&lock_);
    ThreadUtil::MutexEx::create(&lock_);
}

CinemaActorPool::~CinemaActorPool() {
    releaseAll();
    ThreadUtil::MutexEx::close(&lock_);
}

bool CinemaActorPool::used(std::int32_t index) const {
    return index >= 0 && index < kCapacity && (used_[index / 32] >> (index % 32) & 1u) != 0;
}

std::int32_t CinemaActorPool::create(const FixedName& requested, const FixedName& spec, std::uint32_t /*flags*/,
                                     std::int32_t /*value*/) {
    ThreadUtil::MutexExLock hold(&lock_);
    FixedName name = requested;
    if (emptyName(name)) makeUniqueCinemaName(&name);
    std::int32_t slot = -1;
    for (std::int32_t k = 0; k < kCapacity && slot < 0; ++k)
        if (used(k) && sameName(entries_[k].name, name)) slot = k;
    CinemaActor* entry = slot >= 0 ? &entries_[slot] : nullptr;
    debugPrintf("[cinema] create actor request <%s> spec <%s>\n", name.c_str(), spec.c_str());
    if (entry && entry->ownerDepth != 0) {
        debugPrintf("steal cinema actor from cinema request <%s> spec <%s>\n", name.c_str(), spec.c_str());
    } else {
        for (std::int32_t k = 0; k < kCapacity && slot < 0; ++k)
            if (!used(k)) slot = k;
        if (slot < 0) {
            reportDebugError(nullptr, kSource, __LINE__, kRoleEvent, "シネマキャラの最大数(%d)をオーバーしました。",
                             kCapacity);
            return -1;
        }
        db::DatabaseCharaHandle chara = db::acquireChara(nullptr, name);
        if (chara.isEmpty()) {
            if (!gNewCharaSaid.exchange(true))
                debugPrintf("[cinema] new cinema actors are not built yet: <%s> spec <%s> has no character\n",
                            name.c_str(), spec.c_str());
            return -1;
        }
        debugPrintf("steal cinema actor request <%s> spec <%s>\n", name.c_str(), spec.c_str());
        entry = &entries_[slot];
        *entry = CinemaActor{};
        entry->flags = 0x01;
        entry->chara = chara;
        entry->name = name;
        used_[slot / 32] |= 1u << (slot % 32);
        ++count_;
    }
    const std::int32_t previous = db::setCharaOwner(entry->chara, kCinemaOwner);
    if (entry->ownerDepth >= CinemaActor::kMaxOwners) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleEvent,
                         "同じシネマキャラをパチりすぎ、あるいはシネマキャラを作成したまま放置されています。");
    } else {
        entry->savedOwners[entry->ownerDepth++] = previous;
    }
    return slot;
}

void CinemaActorPool::popOwner(CinemaActor& entry) {
    if (entry.ownerDepth == 0) return;
    --entry.ownerDepth;
    db::setCharaOwner(entry.chara, entry.savedOwners[entry.ownerDepth]);
}

void CinemaActorPool::free(std::int32_t index) {
    CinemaActor& entry = entries_[index];
    if (!entry.chara.isEmpty()) db::releaseChara(entry.chara);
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
    if (!engineActor) return -1;
    ThreadUtil::MutexExLock hold(&lock_);
    for (std::int32_t k = 0; k < kCapacity; ++k) {
        if (!used(k)) continue;
        if (static_cast<const void*>(entries_[k].getKivaActor()) == engineActor) return k;
    }
    return -1;
}

::Varn::Kiva::Engine::Common::ISceneObject::IActor* CinemaActorPool::getKivaActor(std::int32_t index) const {
    if (getSceneObject(index) == -1) return nullptr;
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) debugPrintf("[cinema] scene objects carry no engine actors yet: proxies stay unbound\n");
    return nullptr;
}

std::int32_t CinemaActorPool::getSceneObject(std::int32_t index) const {
    ThreadUtil::MutexExLock hold(&lock_);
    return used(index) ? entries_[index].sceneObject() : -1;
}

FixedName CinemaActorPool::getName(std::int32_t index) const {
    ThreadUtil::MutexExLock hold(&lock_);
    return used(index) ? entries_[index].name : FixedName{};
}

}  // namespace vireo::cinema
