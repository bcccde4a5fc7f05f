// The store layer: the program's thin front of the store client for the game language,
// achievements and cloud files. The program entry constructs one SolutionHolder, starts its
// client before the window exists, pumps it every 33 ms from the heartbeat and shuts it down
// after the message loop. Contexts exist only while the client has started; every call
// answers its unavailable value (false, -1, 0, "") otherwise.
#pragma once
#include <cstdint>

#include <plat/os/Sync.h>
#include <plat/store/Store.h>

namespace Varn::Kiva::Engine::Solution {

namespace Steam {

class StoreClient;

class AppsContext {
public:
    // The store's language for this game ("english", ...); valid until shutdown.
    const char* getCurrentGameLanguage();
};

class AchievementCallbackContext;

// Achievements by API name. Waits for the store's statistics are bounded (getWaitLimit);
// they are set by the pump on the heartbeat thread. Callable from any one worker thread.
class AchievementContext {
public:
    AchievementContext();
    ~AchievementContext();
    AchievementContext(const AchievementContext&) = delete;
    AchievementContext& operator=(const AchievementContext&) = delete;

    // True when the store has the achievement afterwards: already achieved, or set and sent
    // for storing. False when the statistics did not arrive in time or are invalid, for a
    // null name, or when any store call failed.
    bool unlock(const char* apiName);
    // True only when the statistics are valid and the store reports it achieved.
    bool isAchieved(const char* apiName);
    bool statisticsValid() const { return statsValid_ != 0; }

    // Called by the callback context on the pump's thread.
    void onStatsReceived(std::int32_t result);
    void onStatsStored();

private:
    bool waitForStatistics();

    plat::os::Event statsReady_{true, false};
    volatile std::int32_t statsValid_ = 0;
    bool storePending_ = false;  // a set achievement whose storing failed
    AchievementCallbackContext* callbacks_ = nullptr;
};

// Cloud files. Every call runs under one critical section; with no quota reported (or a
// quota of 0) every call answers its unavailable value.
class RemoteStorageContext {
public:
    RemoteStorageContext();
    bool isAvailable() const { return available_; }
    bool isCloudEnabled();
    // False with getLastFailure saying why.
    bool writeFile(const char* name, const void* data, std::int32_t length);
    // True only when exactly length bytes arrived.
    bool readFile(const char* name, void* buffer, std::int32_t length);
    bool deleteFile(const char* name);
    // -1 when missing or unavailable, plat::store::kNotAFile when something else stands
    // there, plat::store::kTooLarge at 2 GiB or more (getLastFailure says why).
    std::int32_t getFileSize(const char* name);
    std::int64_t getFileTimestamp(const char* name);  // 0 when missing or unavailable
    std::int32_t getFileCount();                      // 0 when unavailable
    // True when the whole name and its terminator fitted; the buffer's first and last bytes
    // are cleared first.
    bool getFileNameAndSize(std::int32_t index, char* buffer, std::int32_t capacity);
    // Why the calling thread's last failed writeFile or getFileSize failed: the store's kind and
    // a line naming the file and the reason (valid until this thread's next call).
    plat::store::FileFailure getLastFailure(const char** text = nullptr);

private:
    plat::os::CriticalSection lock_;
    bool available_ = false;
};

class StoreClient {
public:
    StoreClient() = default;
    ~StoreClient();
    StoreClient(const StoreClient&) = delete;
    StoreClient& operator=(const StoreClient&) = delete;

    // Starts the client and creates the contexts; false when the store is not there.
    // folder null: the store's own default folder.
    bool start(std::uint32_t appId, const char* folder = nullptr);
    // After a failed start: the folder and the system's reason. Valid until the next start.
    static const char* startFailure();
    void shutdown();
    // Runs the store's queued callbacks; the heartbeat calls it every 33 ms.
    void pumpCallbacks();
    bool isStarted() const { return started_; }

    AppsContext* getApps() { return apps_; }
    AchievementContext* getAchievements() { return achievements_; }
    RemoteStorageContext* getRemoteStorage() { return remoteStorage_; }

private:
    bool started_ = false;
    AppsContext* apps_ = nullptr;
    AchievementContext* achievements_ = nullptr;
    RemoteStorageContext* remoteStorage_ = nullptr;
};

// Limit of a wait for the store's statistics, in milliseconds (default 10,000).
void setWaitLimit(std::uint32_t milliseconds);
std::uint32_t getWaitLimit();

}  // namespace Steam

// Holds the one store client; constructing it publishes it.
class SolutionHolder {
public:
    SolutionHolder();
    ~SolutionHolder();
    SolutionHolder(const SolutionHolder&) = delete;
    SolutionHolder& operator=(const SolutionHolder&) = delete;
    Steam::StoreClient* getClient() { return &client_; }

private:
    Steam::StoreClient client_;
};

// The published holder, or null.
SolutionHolder* GetSolutionHolder();
// The published holder's client when it has started, else null.
Steam::StoreClient* GetStartedStoreClient();

}  // namespace Varn::Kiva::Engine::Solution
