/*
 * Keeps up to 16 named sessions, each an array of sound names and a proxy that stops and releases
 * them. SessionRecord owns the sessions and guards them with one read-write lock; Session has no
 * lock and relies on the record's. Names are collected through addResourceName, and destroySession
 * or stopAll hands them to the proxy and deletes the session. Proxy calls run while the record's
 * lock is held exclusively.
 */
#include <app/common/sound/BgmManager.h>
#include <app/common/sound/Resource.h>
#include <app/common/sound/SoundReport.h>
#include <app/common/sound/SoundUtil.h>
#include <app/common/sound/java/SessionRecord.h>
#include <plat/os/Process.h>
#include <util/lib_sys/SyncHeap.h>

#include <cstring>

namespace vireo::sound::java {

namespace {

constexpr std::size_t kMaxNameLength = 15;

SyncHeap* workHeap() { return soundWorkHeap("vireo::sound::java"); }

// A name that fills all its bytes has no terminator; strnlen then returns the array size, which is
// over the limit, and the name is refused.
bool tooLong(const FixedName& name, const char* function) {
    if (strnlen(name.chars, sizeof name.chars) <= kMaxNameLength) return false;
    VIREO_SOUND_REPORT(kRolePlanner, "%s():  [snd] the name [%.16s] is longer than %d characters", function,
                       name.chars, int(kMaxNameLength));
    return true;
}


}  // namespace

void* Session::operator new(std::size_t size) { return allocateSoundPoolObject(size); }
void Session::operator delete(void* block, std::size_t size) { freeSoundPoolObject(block, size); }

// The session's name doubles as the resource group passed to the proxy. A null proxy is fatal
// because nothing could ever be released without it.
Session::Session(const FixedName& name, std::int32_t capacity, ISoundProxy* proxy)
    : name_(name), group_(name), proxy_(proxy) {
    if (!proxy_) plat::os::fatal("vireo::sound::java::Session [%.16s]: no sound proxy", name.chars);
    if (capacity > kMaxCapacity) {
        VIREO_SOUND_REPORT(kRoleSoundPlanner,
                           "%s():  サウンド: SoundSessionのキャパシティが大きすぎやしませんか? "
                           "出来る限り小さい値にしてください。  capacity=%d",
                           "vireo::sound::java::Session::Session", int(capacity));
        capacity = kMaxCapacity;
    }
    // The capacity is fixed from here on, and the destructor relies on it for the size to free.
    // 300 has become 256 above and -5 becomes 0; with 0 there is no array and every name is
    // refused as full.
    capacity_ = capacity < 0 ? 0 : capacity;
    if (capacity_ > 0) {
        names_ = static_cast<FixedName*>(workHeap()->allocate(sizeof(FixedName) * std::uint32_t(capacity_)));
        if (!names_) plat::os::fatal("vireo::sound::java::Session [%.16s]: no room for %d names", name.chars, capacity_);
    }
}

// After an earlier stopAndRelease the count is 0 and the call here does nothing; otherwise the
// remaining sounds are cut without a fade. The proxy goes last because that call still uses it.
Session::~Session() {
    stopAndRelease(0.0f);
    if (names_) workHeap()->free(names_, sizeof(FixedName) * std::uint32_t(capacity_));
    delete proxy_;
}

// Duplicates aren't looked for: a name added twice is stopped and released twice.
bool Session::addResourceName(const FixedName& name) {
    if (count_ >= capacity_) {
        VIREO_SOUND_REPORT(kRoleSoundPlanner, "%s():  サウンド: SoundSessionのキャパシティが足りません。capacity=%d",
                           "vireo::sound::java::Session::addResourceName", int(capacity_));
        return false;
    }
    names_[count_++] = name;
    return true;
}

// Resetting the count makes a second call harmless and leaves the session empty but usable.
void Session::stopAndRelease(float fadeSeconds) {
    if (count_ == 0) return;
    const FixedName current = BgmManager::getInstance()->getCurrentBgm();
    for (std::int32_t i = 0; i < count_; ++i) {
        // This only reports that the current music belongs to the session; it is stopped and
        // released like the rest.
        if (isMusicName(names_[i]) && names_[i] == current)
            VIREO_SOUND_REPORT(kRoleSoundPlanner, "サウンド: SoundSessionで現在再生されているBGMリンース[%.16s]を捨てました。",
                               names_[i].chars);
        proxy_->stop(group_, names_[i], fadeSeconds);
    }
    // Releasing waits for a second pass, so every sound has been told to stop before the first one
    // is released.
    for (std::int32_t i = 0; i < count_; ++i) proxy_->release(group_, names_[i]);
    count_ = 0;
}

void* SessionRecord::operator new(std::size_t size) { return allocateSoundHeapBlock(size, "vireo::sound::java::SessionRecord"); }
void SessionRecord::operator delete(void* block, std::size_t size) { freeSoundHeapBlock(block, size); }

SessionRecord::SessionRecord() {
    sessions_ = static_cast<Session**>(workHeap()->allocate(sizeof(Session*) * kCapacity));
    if (!sessions_) plat::os::fatal("vireo::sound::java::SessionRecord: no work heap room for the sessions");
}

// Sessions still here stop without a fade through their own destructor. No lock is taken, so no
// other thread may still be using the record.
SessionRecord::~SessionRecord() {
    for (std::int32_t i = 0; i < count_; ++i) delete sessions_[i];
    workHeap()->free(sessions_, sizeof(Session*) * kCapacity);
}

// The caller must hold lock_, and the index is good only while it does, since destroySession
// shifts the array.
std::int32_t SessionRecord::find(const FixedName& name) const {
    for (std::int32_t i = 0; i < count_; ++i)
        if (sessions_[i]->name() == name) return i;
    return -1;
}

// The proxy belongs to this call from the start: each refusal deletes it, and on success the new
// session does so later. The caller must not touch it after either result.
bool SessionRecord::createSession(const FixedName& name, std::int32_t capacity, ISoundProxy* proxy) {
    static constexpr char kFunction[] = "vireo::sound::java::SessionRecord::createSession";
    if (tooLong(name, kFunction)) {
        delete proxy;
        return false;
    }
    // One exclusive lock covers both the search and the append, so two threads can't create the
    // same name.
    thread::ExclusiveLock g(lock_);
    const char* refusal = find(name) >= 0 ? "already exists" : count_ >= kCapacity ? "does not fit: the container is full" : nullptr;
    if (refusal) {
        VIREO_SOUND_REPORT(kRolePlanner, "%s():  [snd] SoundSession[%.16s] %s", kFunction, name.chars, refusal);
        delete proxy;
        return false;
    }
    sessions_[count_++] = new Session(name, capacity, proxy);
    // kWarnCount is 16 * 8 / 10 = 12, so the report starts with the 13th session.
    if (count_ > kWarnCount)
        VIREO_SOUND_REPORT(kRoleSoundProgrammer, "%s():  The remainder of the container's capacity is a little. (%d/%d)",
                           kFunction, int(count_), int(kCapacity));
    return true;
}

bool SessionRecord::hasSession(const FixedName& name) {
    if (tooLong(name, "vireo::sound::java::SessionRecord::hasSession")) return false;
    thread::SharedLock g(lock_);
    return find(name) >= 0;
}

// Only the sound's name is checked for length; an overlong session name just isn't found. The lock
// is exclusive because the session's own array changes. False also comes back when the session is
// full.
bool SessionRecord::addResourceName(const FixedName& session, const FixedName& name) {
    static constexpr char kFunction[] = "vireo::sound::java::SessionRecord::addResourceName";
    if (tooLong(name, kFunction)) return false;
    thread::ExclusiveLock g(lock_);
    const std::int32_t index = find(session);
    if (index < 0) {
        VIREO_SOUND_REPORT(kRolePlanner, "%s():  [snd] SoundSession[%.16s] is not exist(or not loaded.)", kFunction,
                           session.chars);
        return false;
    }
    return sessions_[index]->addResourceName(name);
}

void SessionRecord::destroySession(const FixedName& name, float fadeSeconds) {
    thread::ExclusiveLock g(lock_);
    const std::int32_t index = find(name);
    if (index < 0) {
        VIREO_SOUND_REPORT(kRolePlanner, "%s():  [snd] SoundSession[%.16s] is not exist(or not loaded.)",
                           "vireo::sound::java::SessionRecord::destroySession", name.chars);
        return;
    }
    Session* session = sessions_[index];
    // Done before the delete to apply the caller's fade; the destructor alone would stop with 0.
    session->stopAndRelease(fadeSeconds);
    delete session;
    // Closes the gap and keeps the order: removing 1 of 3 moves the last session to 1 and leaves a
    // count of 2.
    for (std::int32_t i = index; i + 1 < count_; ++i) sessions_[i] = sessions_[i + 1];
    --count_;
}

// Ends every session with the same fade. The pointer array stays allocated, so new sessions can be
// created afterwards.
void SessionRecord::stopAll(float fadeSeconds) {
    thread::ExclusiveLock g(lock_);
    for (std::int32_t i = 0; i < count_; ++i) {
        sessions_[i]->stopAndRelease(fadeSeconds);
        delete sessions_[i];
    }
    count_ = 0;
}

std::int32_t SessionRecord::count() {
    thread::SharedLock g(lock_);
    return count_;
}

}  // namespace vireo::sound::java
