#include <app/osdep/win/trophy/TrophyCore.h>

#include <atomic>
#include <cstdio>

#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Solution/StoreClient.h>

namespace vireo::trophy {
namespace {

TrophyCore* gCore = nullptr;
std::atomic<bool> gReady{false};

const char* const kNames[44] = {
    nullptr,        "ACH_LEVEL_0",  "ACH_LEVEL_1",  "ACH_LEVEL_2",  "ACH_LEVEL_3",   "ACH_LEVEL_4",  "ACH_LEVEL_5",
    "ACH_LEVEL_6",  "ACH_LEVEL_7",  "ACH_LEVEL_8",  "ACH_LEVEL_9",  "ACH_LEVEL_10",  "ACH_LEVEL_11", "ACH_LEVEL_12",
    "ACH_LEVEL_13", "ACH_LEVEL_14", "ACH_LEVEL_15", "ACH_LEVEL_16", "ACH_LEVEL_17",  "ACH_MENU_0",   "ACH_MENU_1",
    "ACH_MENU_2",   "ACH_MENU_3",   "ACH_MENU_4",   "ACH_MENU_5",   "ACH_MENU_6",    "ACH_MENU_7",   "ACH_MENU_8",
    "ACH_MENU_9",   "ACH_MENU_10",  "ACH_MENU_11",  "ACH_MENU_12",  "ACH_BATTLE_0",  "ACH_BATTLE_1", "ACH_BATTLE_2",
    "ACH_BATTLE_3", "ACH_BATTLE_4", "ACH_BATTLE_5", "ACH_BATTLE_6", nullptr,         "ACH_BATTLE_8", "ACH_BATTLE_9",
    "ACH_BATTLE_10", "ACH_BATTLE_11",
};

Varn::Kiva::Engine::Solution::Steam::AchievementContext* achievements() {
    auto* client = Varn::Kiva::Engine::Solution::GetStartedStoreClient();
    return client ? client->getAchievements() : nullptr;
}

void logLine(const char* format, std::int64_t value) {
    char text[160];
    std::snprintf(text, sizeof text, format, (long long)value);
    Varn::Kiva::Engine::EngineLog(text, 2);
}

}  // namespace

const char* apiName(std::int32_t index) { return index >= 0 && index < 44 ? kNames[index] : nullptr; }

std::int32_t validIndex(std::int32_t index) { return apiName(index) ? index : -1; }

TrophyCore* getTrophyCore() { return gCore; }

TrophyCore::TrophyCore() {
    gReady.store(false);
    gCore = this;
}

TrophyCore::~TrophyCore() {
    if (gCore == this) gCore = nullptr;
}

bool TrophyCoreImpl::isStartingUp() { return gCore != nullptr && !gReady.load(); }

void TrophyCoreImpl::markReady() { gReady.store(true); }

bool TrophyCore::enqueue(std::int32_t index) {
    plat::os::ScopedCriticalSection hold(lock_);
    for (RequestRecord& r : records_) {
        if (r.kind != 0) continue;
        r.kind = 1;
        r.attempts = 0;
        r.index = std::uint64_t(index);
        ++pending_;
        flags_ &= std::uint8_t(~kEnqueued);
        return true;
    }
    return false;
}

std::int32_t TrophyCore::pendingCount() {
    plat::os::ScopedCriticalSection hold(lock_);
    return pending_;
}

std::uint8_t TrophyCore::getFlags() {
    plat::os::ScopedCriticalSection hold(lock_);
    return flags_;
}

bool TrophyCore::runStages() {
    // Outside the lock: the stages may wait for the store.
    std::uint8_t done = getFlags();
    if (!(done & kPrepared) && prepare()) done |= kPrepared;
    if ((done & kPrepared) && !(done & kConnected) && connect()) done |= kConnected;
    if ((done & kPrepared) && (done & kConnected) && !(done & kRefreshed) && refresh()) done |= kRefreshed;
    plat::os::ScopedCriticalSection hold(lock_);
    flags_ |= std::uint8_t(done & (kPrepared | kConnected | kRefreshed));
    return (done & (kPrepared | kConnected | kRefreshed)) == (kPrepared | kConnected | kRefreshed);
}

bool TrophyCore::processQueue() {
    {
        plat::os::ScopedCriticalSection hold(lock_);
        if (pending_ == 0) return true;
        if (flags_ & kBusy) return false;
        flags_ |= kBusy;
    }
    const bool ready = runStages();

    for (int i = 0; i < kRequests; ++i) {
        RequestRecord record;
        {
            plat::os::ScopedCriticalSection hold(lock_);
            record = records_[i];
        }
        if (record.kind == 0) continue;
        const bool met = ready && processRequest(record);
        plat::os::ScopedCriticalSection hold(lock_);
        // Kept for a later pass unless met or out of attempts; freed only here, so an enqueue
        // never sees a record half freed.
        if (!met && ++records_[i].attempts < kMaxAttempts) continue;
        if (!met) logLine("[Trophy] trophy %lld could not be unlocked; request given up\n", std::int64_t(record.index));
        records_[i] = RequestRecord{};
        --pending_;
    }
    plat::os::ScopedCriticalSection hold(lock_);
    flags_ &= std::uint8_t(~kBusy);
    return ready;
}

bool TrophyCoreWin32::refresh() {
    auto* context = achievements();
    if (!context) return false;
    bool all = true;
    for (std::int32_t i = 1; i < kStates; ++i) {
        const char* name = kNames[i];
        if (!name) continue;
        const bool on = context->isAchieved(name);
        // One bounded wait, not 42: without statistics nothing more can be learnt.
        if (!context->statisticsValid()) return false;
        states_[i] = on ? 1 : 0;
        all = all && on;
    }
    states_[0] = all ? 1 : 0;
    return true;
}

bool TrophyCoreWin32::unlock(std::int32_t index) {
    const char* name = apiName(index);
    auto* context = achievements();
    if (!name || !context || !context->unlock(name)) return false;
    states_[index] = 1;
    return true;
}

bool TrophyCoreWin32::processRequest(const RequestRecord& record) {
    return record.kind == 1 && record.index < std::uint64_t(kStates) && unlock(std::int32_t(record.index));
}

bool TrophyCoreWin32::isUnlocked(std::int32_t index) { return index > 0 && index < kStates && states_[index] != 0; }

}  // namespace vireo::trophy
