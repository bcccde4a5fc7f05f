/*
 * Puts the platform's store calls behind context objects that exist between StoreClient::start and
 * shutdown. A worker calling unlock or isAchieved blocks on an event which the statistics
 * callbacks set; pumpCallbacks is what lets the store deliver those callbacks, so it has to keep
 * running on another thread while a worker waits. Cloud file calls go straight to the store under
 * one lock, after a check of the quota read at construction. A SolutionHolder publishes the
 * client, and GetStartedStoreClient hands it out only while it is started.
 */
#include <Kiva/Engine/Solution/StoreClient.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include <Kiva/Engine/Memory/EngineLog.h>
#include <plat/store/Store.h>

namespace Varn::Kiva::Engine::Solution {
namespace {

SolutionHolder* gHolder = nullptr;
std::atomic<std::uint32_t> gWaitLimit{10000};

}  // namespace

namespace Steam {

// Atomic, so it may change while workers run. A wait reads the limit once as it begins, so a new
// value affects later waits only.
void setWaitLimit(std::uint32_t milliseconds) { gWaitLimit.store(milliseconds); }
std::uint32_t getWaitLimit() { return gWaitLimit.load(); }

const char* AppsContext::getCurrentGameLanguage() { return plat::store::currentGameLanguage(); }

// Binds the two statistics callbacks to their achievement context.
class AchievementCallbackContext {
public:
    // Reads the application id from the store, so the client must be started first. The raw this
    // pointer handed over as callback context is why the destructor has to unregister.
    explicit AchievementCallbackContext(AchievementContext* owner) : owner_(owner), appId_(plat::store::appId()) {
        received_ = plat::store::registerCallback(plat::store::kUserStatsReceived, &AchievementCallbackContext::dispatch, this);
        stored_ = plat::store::registerCallback(plat::store::kUserStatsStored, &AchievementCallbackContext::dispatch, this);
    }
    ~AchievementCallbackContext() {
        if (received_ > 0) plat::store::unregisterCallback(received_);
        if (stored_ > 0) plat::store::unregisterCallback(stored_);
    }

private:
    // A static function, since registration takes a plain function and a context pointer. Both
    // callbacks arrive here and are told apart by id.
    static void dispatch(void* context, int id, const plat::store::UserStatsEvent& event) {
        auto* self = static_cast<AchievementCallbackContext*>(context);
        if (event.gameId != std::uint64_t(self->appId_)) return;  // another game's statistics
        if (id == plat::store::kUserStatsReceived)
            self->owner_->onStatsReceived(event.result);
        else
            self->owner_->onStatsStored();
    }

    AchievementContext* owner_;
    std::uint32_t appId_;
    // Stays -1 until registered; only handles above 0 are given back on destruction.
    int received_ = -1;
    int stored_ = -1;
};

// Callbacks are registered before the statistics are requested, so the answer finds a receiver.
// When user statistics are unavailable nothing is registered or requested, and later waits end at
// the time limit with false.
AchievementContext::AchievementContext() {
    if (!plat::store::userStatsAvailable()) return;
    callbacks_ = new AchievementCallbackContext(this);
    if (!plat::store::requestCurrentStats())
        EngineLog("[Store] the request for the achievement statistics failed\n", 2);
}

AchievementContext::~AchievementContext() { delete callbacks_; }

// Result 1 alone counts as valid. The flag is written before the event is set, so a woken waiter
// reads the new value; a failed result also sets the event, which lets waiters return false
// without using up the limit.
void AchievementContext::onStatsReceived(std::int32_t result) {
    statsValid_ = result == 1 ? 1 : 0;
    statsReady_.Set();
}

void AchievementContext::onStatsStored() { statsReady_.Set(); }

// False has two causes: the limit passed (logged), or an answer came but was invalid (not logged
// here).
bool AchievementContext::waitForStatistics() {
    if (statsReady_.Wait(getWaitLimit()) == plat::os::WaitResult::Timeout) {
        EngineLog("[Store] no achievement statistics from the store in time\n", 2);
        return false;
    }
    return statsValid_ != 0;
}

bool AchievementContext::unlock(const char* apiName) {
    if (!waitForStatistics() || !apiName) return false;
    bool achieved = false;
    if (!plat::store::getAchievement(apiName, &achieved)) return false;
    // Set but never stored (a store that failed earlier): send it again.
    if (achieved && !storePending_) return true;
    if (!achieved && !plat::store::setAchievement(apiName)) return false;
    // Must come before storeStats: a reset after it could wipe out a confirmation that had already
    // arrived. Until the confirmation, the next unlock or isAchieved waits.
    statsReady_.Reset();  // the stored callback sets it again
    if (!plat::store::storeStats()) {
        // One flag serves the whole context, not one name: after storing A fails, an unlock of an
        // already achieved B also calls storeStats, and success clears the flag.
        storePending_ = true;
        // No confirmation is expected for a failed store, so the event is set here; otherwise the
        // next call would wait out the limit.
        statsReady_.Set();
        return false;
    }
    storePending_ = false;
    return true;
}

bool AchievementContext::isAchieved(const char* apiName) {
    if (!waitForStatistics() || !apiName) return false;
    bool achieved = false;
    return plat::store::getAchievement(apiName, &achieved) && achieved;
}

// The quota is asked for once. A store that reports none, or a total of 0, leaves this context
// unavailable for its whole life.
RemoteStorageContext::RemoteStorageContext() {
    plat::os::ScopedCriticalSection hold(lock_);
    std::uint64_t total = 0, available = 0;
    available_ = plat::store::getQuota(&total, &available) && total > 0;
}

bool RemoteStorageContext::isCloudEnabled() {
    plat::os::ScopedCriticalSection hold(lock_);
    return available_ && plat::store::isCloudEnabledForAccount() && plat::store::isCloudEnabledForApp();
}

namespace {
// Set when this thread's last call found the cloud files unavailable (no store call made).
thread_local bool tUnavailable = false;
}  // namespace

bool RemoteStorageContext::writeFile(const char* name, const void* data, std::int32_t length) {
    plat::os::ScopedCriticalSection hold(lock_);
    // Recorded per thread, so getLastFailure can tell a missing quota from a failure reported by
    // the store itself.
    tUnavailable = !available_;
    return available_ && plat::store::fileWrite(name, data, length);
}

plat::store::FileFailure RemoteStorageContext::getLastFailure(const char** text) {
    if (tUnavailable) {
        if (text) *text = "the store reports no quota for cloud files";
        return plat::store::FileFailure::kUnavailable;
    }
    if (text) *text = plat::store::lastFileFailureText();
    return plat::store::lastFileFailure();
}

bool RemoteStorageContext::readFile(const char* name, void* buffer, std::int32_t length) {
    plat::os::ScopedCriticalSection hold(lock_);
    // The length test keeps a negative length from matching a negative failure value and passing
    // as a complete read.
    return available_ && length >= 0 && plat::store::fileRead(name, buffer, length) == length;
}

bool RemoteStorageContext::deleteFile(const char* name) {
    plat::os::ScopedCriticalSection hold(lock_);
    return available_ && plat::store::fileDelete(name);
}

std::int32_t RemoteStorageContext::getFileSize(const char* name) {
    plat::os::ScopedCriticalSection hold(lock_);
    tUnavailable = !available_;
    if (!available_) return -1;
    std::int32_t size = plat::store::fileSize(name);
    // Negative sizes collapse to -1 except kNotAFile, which callers need to tell a missing file
    // from something else standing there.
    return size < 0 && size != plat::store::kNotAFile ? -1 : size;
}

std::int64_t RemoteStorageContext::getFileTimestamp(const char* name) {
    plat::os::ScopedCriticalSection hold(lock_);
    if (!available_) return 0;
    std::int64_t time = plat::store::fileTimestamp(name);
    return time < 0 ? 0 : time;
}

std::int32_t RemoteStorageContext::getFileCount() {
    plat::os::ScopedCriticalSection hold(lock_);
    if (!available_) return 0;
    std::int32_t count = plat::store::fileCount();
    return count < 0 ? 0 : count;
}

bool RemoteStorageContext::getFileNameAndSize(std::int32_t index, char* buffer, std::int32_t capacity) {
    plat::os::ScopedCriticalSection hold(lock_);
    if (!buffer || capacity <= 0) return false;
    buffer[0] = 0;
    buffer[capacity - 1] = 0;
    if (!available_) return false;
    std::int32_t size = 0;
    const char* name = plat::store::fileNameAndSize(index, &size);
    if (!name) return false;
    std::size_t length = std::strlen(name);
    // The terminator must fit too: a name of 5 characters needs a capacity of 6. With 5 the call
    // fails and leaves an empty string, never a shortened name.
    if (length + 1 > std::size_t(capacity)) return false;
    std::memcpy(buffer, name, length + 1);
    return true;
}

StoreClient::~StoreClient() { shutdown(); }

const char* StoreClient::startFailure() { return plat::store::startFailure(); }

// On a client already started this returns true at once and ignores both arguments.
bool StoreClient::start(std::uint32_t appId, const char* folder) {
    if (started_) return true;
    plat::store::StartOptions options;
    options.appId = appId;
    options.folder = folder;
    if (!plat::store::start(options)) {
        char line[600];
        std::snprintf(line, sizeof line, "[Store] the store client did not start (%s): no achievements or cloud files\n",
                      plat::store::startFailure());
        EngineLog(line, 2);
        return false;
    }
    // The store runs from here on, which the contexts rely on: their constructors already call it.
    started_ = true;
    apps_ = new AppsContext();
    achievements_ = new AchievementContext();
    remoteStorage_ = new RemoteStorageContext();
    return true;
}

// Contexts go before the store does, because the achievement context unregisters its callbacks
// while being destroyed. Pointers and flag are cleared, so a repeated call does nothing; the
// holder's destructor and then the client's own both end up here.
void StoreClient::shutdown() {
    delete remoteStorage_;
    remoteStorage_ = nullptr;
    delete achievements_;
    achievements_ = nullptr;
    delete apps_;
    apps_ = nullptr;
    if (started_) {
        plat::store::shutdown();
        started_ = false;
    }
}

void StoreClient::pumpCallbacks() {
    if (started_) plat::store::runCallbacks();
}

}  // namespace Steam

SolutionHolder::SolutionHolder() { gHolder = this; }

SolutionHolder::~SolutionHolder() {
    client_.shutdown();
    // A holder constructed later has taken over the slot; destroying the earlier one must not
    // unpublish it.
    if (gHolder == this) gHolder = nullptr;
}

SolutionHolder* GetSolutionHolder() { return gHolder; }

Steam::StoreClient* GetStartedStoreClient() {
    SolutionHolder* holder = gHolder;
    return holder && holder->getClient()->isStarted() ? holder->getClient() : nullptr;
}

}  // namespace Varn::Kiva::Engine::Solution
