// The engine actor binding's free functions.
#include <app/common/scene/SceneActorKivaInterface.h>

#include <cmath>

namespace vireo::scene {

// The closed form of a frame-by-frame sum: c is the speed lost per frame, e the height that loss
// costs per frame, and the root solves e * n * (n + 1) / 2 = height for the frame count n, giving
// v = c * n. With gravity 900 and height 10, c is 30, e is 1, n is (9 - 1) / 2 = 4 and v is 120;
// the frames then climb 4 + 3 + 2 + 1 = 10.
float jumpStartSpeed(float gravity, float height) {
    if (!std::isfinite(gravity) || !std::isfinite(height) || gravity <= 0.0f || height < 0.0f) return 0.0f;
    const float c = gravity * 0.033333335f;
    const float e = c * 0.033333335f;
    const float v = c * (std::sqrt(8.0f * height / e + 1.0f) - 1.0f) * 0.5f;
    // A tiny gravity can make e zero and a huge height can overflow the product, so the result is
    // tested as well as the inputs.
    return std::isfinite(v) ? v : 0.0f;
}

}  // namespace vireo::scene

#include <app/common/scene/SceneActorActionPlayer.h>
#include <app/common/sound/ResourceStorage.h>
#include <app/common/sound/SoundModule.h>
#include <plat/os/Sync.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::scene {

namespace {
constexpr const char* kSeFile = "SceneActorKivaInterface";
constexpr std::uint32_t kRoleActor = 21;
constexpr std::uint32_t kRoleSound = 37;
constexpr std::uint32_t kRoleSoundCapacity = 38;
constexpr float kStopFade = 0.25f;

plat::os::CriticalSection& seBindingLock() {
    static plat::os::CriticalSection lock;
    return lock;
}

// Holds the binding lock for a scope. bindSe calls purgeStoppedSe while holding it and that takes
// it again, so the lock has to admit its own thread a second time.
struct SeLock {
    SeLock() { seBindingLock().Enter(); }
    ~SeLock() { seBindingLock().Leave(); }
    SeLock(const SeLock&) = delete;
    SeLock& operator=(const SeLock&) = delete;
};

// The name of the loaded sound resource a handle plays; empty when it is no longer loaded.
// The sound layer's storage; null while no sound module runs (none is made for the asking).
sound::ResourceStorage* resourceStorage() {
    return sound::SoundModule::peekInstance() ? sound::SoundModule::getResourceStorage() : nullptr;
}

FixedName resourceNameOf(const sound::SoundHandle& handle) {
    sound::ResourceStorage* storage = resourceStorage();
    return storage ? storage->findNameByDataId(handle.getBankId()) : FixedName{};
}
}  // namespace

// The fade-out has to be asked for before the handles are reset, since the table reaches the
// sounds only through them.
BoundSeTable::~BoundSeTable() {
    stopAllBoundSe();
    SeLock lock;
    for (std::uint32_t i = 0; i < count_; ++i) entries_[i].handle.reset();
    count_ = 0;
}

std::uint32_t BoundSeTable::count() const {
    SeLock lock;
    return count_;
}

// Returned by value because a reference into the table could be overwritten by another thread once
// the lock is released.
BoundSeTable::Entry BoundSeTable::entry(std::uint32_t i) const {
    SeLock lock;
    return i < count_ ? entries_[i] : Entry{};
}

// The caller holds the lock and i is below count_. Closing the gap by shifting keeps binding
// order, so entry 0 stays the oldest; the vacated last slot is cleared because it would otherwise
// keep a second copy of a handle.
void BoundSeTable::removeAt(std::uint32_t i) {
    for (std::uint32_t k = i + 1; k < count_; ++k) entries_[k - 1] = entries_[k];
    --count_;
    entries_[count_] = Entry{};
}

// Turns the name into an index and leaves the rest to bindSe. A failed lookup, or a joint name
// without an owner, is reported and binds nothing; the sound itself is left as it was.
void BoundSeTable::bindSeByName(const sound::SoundHandle& handle, const char* name, bool useAttachPoint, bool keep) {
    if (!name) {
        reportDebugError(nullptr, kSeFile, 1253, kRoleActor, "エレメント名が指定されていない");
        return;
    }
    const std::int32_t index = useAttachPoint ? SceneActorActionPlayer::findAttachPoint(name)
                                              : (owner_ ? owner_->boundSeJointIndex(name) : -1);
    if (index < 0) {
        reportDebugError(nullptr, kSeFile, 1268, kRoleActor, "不正な階層ＩＤ %d : \"%s\"", index, name);
        return;
    }
    bindSe(handle, index, useAttachPoint, keep);
}

void BoundSeTable::bindSe(const sound::SoundHandle& handle, std::int32_t jointIndex, bool useAttachPoint, bool keep) {
    if (jointIndex < 0) {
        reportDebugError(nullptr, kSeFile, 1277, kRoleActor, "不正な階層ＩＤ %d", jointIndex);
        return;
    }
    {
        SeLock lock;
        if (!enabled_) {
            // The handle comes in const, so the stop goes through a copy. The fade is 0, which
            // keeps a late sound from being heard on an actor that has closed its binding.
            sound::SoundHandle copy = handle;
            copy.stop(0.0f);
            return;
        }
    }
    if (!handle.isStarted()) return;
    // Held to the end of the method, including the calls to the owner, so an owner's answers must
    // not wait for another thread that needs this lock.
    SeLock lock;
    const char* actor = owner_ ? owner_->boundSeActorName() : "";
    const char* last = owner_ ? owner_->boundSeLastRequestName() : "";
    if (count_ == kCapacity) {
        reportDebugError(nullptr, kSeFile, 1297, kRoleSound,
                         "サウンド: キャラ[%s : %s]へのSEバインド数が上限を越えました。ループSEの止め忘れ等無いですか?",
                         actor, last);
        reportDebugError(nullptr, kSeFile, 1299, kRoleSound,
                         "バインドされている resource 一覧(名前が[]のときは、僅差で停止された場合です)");
        reportDebugError(nullptr, kSeFile, 1300, kRoleSound,
                         "    全ての名前が [] になっている場合は、Footなどの短いSEが大量に同時再生された可のう性があります");
        // Listed before the purge, so that entries whose sound has already ended are still in the
        // report.
        for (std::uint32_t i = 0; i < count_; ++i)
            reportDebugError(nullptr, kSeFile, 1303, kRoleSound, " [%s]", resourceNameOf(entries_[i].handle).c_str());
        reportDebugError(nullptr, kSeFile, 1305, kRoleSound, "Caution!: このメッセージは必ず報告して下さい");
        reportDebugError(nullptr, kSeFile, 1307, kRoleSoundCapacity, "seInfos_のキャパオーバー");
        purgeStoppedSe();
        // Still full after the purge means that all 32 sounds are valid. Entry 0 gives way
        // whatever its kKeep bit says, and it is stopped first because removeAt overwrites its
        // slot.
        if (count_ == kCapacity) {
            reportDebugError(nullptr, kSeFile, 1311, kRoleSound,
                             "サウンド: キャラ[%s : %s]へのSEバインドがキャパを越えました。古いSEを強制停止します", actor,
                             last);
            entries_[0].handle.stop(kStopFade);
            removeAt(0);
        }
    }
    Entry& e = entries_[count_++];
    e.handle = handle;
    e.jointIndex = jointIndex;
    e.flags = static_cast<std::uint8_t>((useAttachPoint ? kUseAttachPoint : 0) | (keep ? kKeep : 0));
    // The count already includes the new entry and the threshold is 32 * 0.8 = 25.6, so the
    // warning comes with the 26th sound and with each binding above that.
    if (static_cast<float>(count_) > static_cast<float>(kCapacity) * 0.8f)
        reportDebugError(nullptr, kSeFile, 1321, kRoleSound,
                         "%s():  サウンド: キャラ[%s : %s ]へのバインド数が上限に達しつつあります。ループ音の止め忘れはありませんか？ (%d/%d)",
                         "vireo::scene::SceneKivaActor::bindSe", actor, last, static_cast<int>(count_),
                         static_cast<int>(kCapacity));
    // The sound is placed at once instead of waiting for the next position update; if the owner
    // cannot give a place, no position is set.
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const bool placed = owner_ && (useAttachPoint ? owner_->boundSeAttachPointPosition(jointIndex, position)
                                                  : owner_->boundSeJointPosition(jointIndex, position));
    if (placed) e.handle.setPosition(position);
}

// Stopped entries keep their slots until purgeStoppedSe drops them.
void BoundSeTable::stopBoundSeOfResource(std::uint32_t dataId, float fadeSeconds) {
    sound::ResourceStorage* storage = resourceStorage();
    if (!storage || storage->findNameByDataId(dataId).chars[0] == '\0') return;
    SeLock lock;
    for (std::uint32_t i = 0; i < count_; ++i)
        if (entries_[i].handle.isValid() && entries_[i].handle.isFromBank(dataId)) entries_[i].handle.stop(fadeSeconds);
}

void BoundSeTable::pauseBoundSe() {
    SeLock lock;
    for (std::uint32_t i = 0; i < count_; ++i) entries_[i].handle.silencePitch();
}

void BoundSeTable::resumeBoundSe() {
    SeLock lock;
    for (std::uint32_t i = 0; i < count_; ++i) entries_[i].handle.restorePitch();
}

// The flag decides whether jointIndex means an attach point or a joint. A sound whose place cannot
// be found keeps its last position.
void BoundSeTable::updateBoundSePositions() {
    if (!owner_) return;
    SeLock lock;
    for (std::uint32_t i = 0; i < count_; ++i) {
        const Entry& e = entries_[i];
        float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        const bool found = (e.flags & kUseAttachPoint) != 0 ? owner_->boundSeAttachPointPosition(e.jointIndex, position)
                                                            : owner_->boundSeJointPosition(e.jointIndex, position);
        if (found) e.handle.updatePosition(position);
    }
}

void BoundSeTable::stopAllBoundSe() {
    SeLock lock;
    stopAllBoundSeLocked();
}

void BoundSeTable::stopAllBoundSeLocked() {
    for (std::uint32_t i = 0; i < count_; ++i) entries_[i].handle.stop(kStopFade);
}

// Compacts in place: with A, an ended B and C, C moves to slot 1, slot 2 is cleared to let go of
// its duplicate handle, and the count becomes 2.
void BoundSeTable::purgeStoppedSe() {
    SeLock lock;
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < count_; ++i) {
        if (!entries_[i].handle.isValid()) continue;
        if (kept != i) entries_[kept] = entries_[i];
        ++kept;
    }
    for (std::uint32_t i = kept; i < count_; ++i) entries_[i] = Entry{};
    count_ = kept;
}

// Sounds already bound play on and still follow the actor; no method of the class turns binding on
// again.
void BoundSeTable::disableSeBinding() {
    SeLock lock;
    enabled_ = false;
}

}  // namespace vireo::scene
