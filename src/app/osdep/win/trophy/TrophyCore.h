// The game's achievement (trophy) queue: game code asks for unlocks from any thread; they are
// enqueued on "GameUpdate" into eight request records and carried out on "Trophy" by the
// trophy core, which talks to the store layer. Trophy numbers run from 1 to 43 (39 does not
// exist); 0 stands for "all of them" in queries.
#pragma once
#include <cstdint>

#include <plat/os/Sync.h>

namespace vireo {
class AppThread;
class DelegateQueue;
}  // namespace vireo

namespace vireo::trophy {

struct RequestRecord {
    std::uint8_t kind;         // 0 free, 1 unlock
    std::uint8_t attempts;     // failed attempts so far
    std::uint64_t index;
};

// Base of the trophy cores. Created by the game's resident initialiser and published while it
// lives. processQueue runs on "Trophy" only; enqueue on any thread.
class TrophyCore {
public:
    static constexpr int kRequests = 8;
    // A request that met a failing stage or store this many times is given up (with a log line).
    static constexpr int kMaxAttempts = 3;
    enum Flags : std::uint8_t { kPrepared = 1, kConnected = 2, kRefreshed = 4, kEnqueued = 16, kBusy = 32 };

    TrophyCore();
    virtual ~TrophyCore();
    TrophyCore(const TrophyCore&) = delete;
    TrophyCore& operator=(const TrophyCore&) = delete;

    virtual bool prepare() = 0;
    virtual bool connect() = 0;
    virtual bool extraCheck() = 0;
    virtual bool refresh() = 0;
    virtual std::int32_t getCount() = 0;
    // True when the request was met (the record is then freed).
    virtual bool processRequest(const RequestRecord& record) = 0;
    virtual std::uint64_t extraQuery() = 0;
    virtual void extraNotify() = 0;
    virtual bool isUnlocked(std::int32_t index) { return false; }
    virtual bool isAllUnlocked() { return false; }

    // Runs prepare, connect and refresh, each until it has once succeeded (the resident
    // initialiser calls it first). True when all three have.
    bool runStages();
    // Takes the first free record; false when all eight are taken.
    bool enqueue(std::int32_t index);
    // Runs the stages that have not yet succeeded, then the pending requests. True when
    // every stage has succeeded (or nothing was pending); false while busy.
    bool processQueue();
    std::int32_t pendingCount();
    std::uint8_t getFlags();

private:
    plat::os::CriticalSection lock_;  // records, count and flags
    RequestRecord records_[kRequests] = {};
    std::uint8_t pending_ = 0;
    std::uint8_t flags_ = 0;
};

// The store-backed core: the 42 achievements of the table below.
class TrophyCoreWin32 : public TrophyCore {
public:
    static constexpr int kStates = 44;

    bool prepare() override { return true; }
    bool connect() override { return true; }
    bool extraCheck() override { return true; }
    // Reads every achievement's state; false (tried again later) without valid statistics.
    bool refresh() override;
    std::int32_t getCount() override { return 42; }
    bool processRequest(const RequestRecord& record) override;
    std::uint64_t extraQuery() override { return 0; }
    void extraNotify() override {}
    bool isUnlocked(std::int32_t index) override;
    bool isAllUnlocked() override { return states_[0] != 0; }

    // True when the store has it afterwards; the state byte is set only then.
    bool unlock(std::int32_t index);

private:
    volatile std::uint8_t states_[kStates] = {};
};

class TrophyCoreImpl : public TrophyCoreWin32 {
public:
    // True while a core has been started (published) and its start-up is not yet marked
    // ready; false without a core. Any thread.
    static bool isStartingUp();
    // The start-up's ready flag: set once its stages have run (whatever they answered).
    static void markReady();
};

// The store's API name of a trophy, or null for an invalid number.
const char* apiName(std::int32_t index);

// The published core, or null.
TrophyCore* getTrophyCore();

// What the trophy queue needs of the game: its "GameUpdate" queue and thread, the "Trophy"
// thread's wake-up, the game's trophy switch and the data base's first-unlock record. The
// game application registers it; until then requests are dropped with one log line.
struct TrophyHost {
    DelegateQueue* updateQueue = nullptr;
    AppThread* updateThread = nullptr;
    void (*wakeTrophyThread)() = nullptr;
    bool (*trophySwitch)() = nullptr;                     // null: on
    void (*recordFirstUnlock)(std::int32_t index) = nullptr;  // null: nothing recorded
};
// host is borrowed until setHost(nullptr).
void setHost(const TrophyHost* host);

// Posts unlockNow(index) to "GameUpdate"; never waits. Any thread.
void requestUnlock(std::int32_t index);
// On "GameUpdate": enqueues and wakes "Trophy". A full queue is retried every 1 ms for at most
// kEnqueueWaitLimit ms (the "Trophy" thread drains it), then given up: false.
constexpr std::uint32_t kEnqueueWaitLimit = 1000;
bool unlockNow(std::int32_t index);
// False until the core's refresh has completed; 0 asks whether all are unlocked.
bool isUnlocked(std::int32_t index);
// The "Trophy" thread's step each time it is woken.
bool trophyStep();
// index, or -1 for 0, negative numbers, 39 and 44 on.
std::int32_t validIndex(std::int32_t index);
// The trophy's info for the game's records: all ones for an index the store does not list
// (validIndex -1), else 1 while isUnlocked answers true and 0 otherwise.
std::uint64_t info(std::int32_t index);

}  // namespace vireo::trophy
