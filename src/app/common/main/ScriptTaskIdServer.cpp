/*
 * Hands out ids, tracks which are live, and turns the release of an id into script callbacks.
 * Issuing claims an entry in a lock-free table; waiting parks a callback in a fixed pool. A
 * release clears the table entry, tells the linked servers, marks the matching waits as posted and
 * completes them through the queue, or at once without one. Signals use a separate table under the
 * same lock. Servers, waits and signals need that lock, so initialisation comes before them.
 */
#include <app/common/main/ScriptTaskIdServer.h>

#include <app/common/main/ScriptStaticCall.h>
#include <plat/os/Interlocked.h>
#include <plat/os/Process.h>
#include <util/lib_gf/FormatString.h>
#include <util/lib_gf/Md5.h>
#include <util/lib_sys/DelegateQueue.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cstring>

namespace vireo::main {
namespace {

using ThreadUtil::MutexEx;

// A record goes from free to used, then posted, then free again. Its pool index and generation
// together name one particular wait.
struct WaitRecord {
    FixedName callback;
    std::uint32_t id;
    std::uint32_t generation;  // bumped on every free, so a stale queued completion is dropped
    bool used;
    bool posted;  // its completion is queued: a second release must not post it again
};

struct SignalRecord {
    std::uint8_t key[16];
    std::uint32_t value;
    bool used;
};

// The module lock guards the server list, the wait pool and the signals; the id table and
// counter are lock-free.
MutexEx gModuleLock;
bool gInitialised = false;
volatile std::int32_t gCounter = 0;
// Zero marks a free entry, so 0 can never serve as an id.
volatile std::int32_t gIds[kScriptTaskIdTableSize] = {};
ScriptTaskIdServer* gFirst = nullptr;
ScriptTaskIdServer* gLast = nullptr;
std::int32_t gServerCount = 0;
WaitRecord gWaits[kScriptTaskWaitCount];
std::int32_t gWaitCount = 0;
SignalRecord gSignals[kScriptSignalCount];
DelegateQueue* gWaitQueue = nullptr;

void requireInitialised() {
    if (!gInitialised) plat::os::fatal("script task ids used before initScriptTaskIds");
}

// The caller holds the module lock and passes a record that is in use, since the count drops by
// one without a check.
void freeWaitLocked(WaitRecord& record) {
    record.used = false;
    record.posted = false;
    ++record.generation;
    --gWaitCount;
}

// Main thread: frees the record and runs its callback, unless the record was freed since.
DelegateQueue::Word completeWait(DelegateQueue::Word index, DelegateQueue::Word generation, DelegateQueue::Word) {
    MutexEx::lock(&gModuleLock);
    WaitRecord& record = gWaits[index];
    // A clear may have freed the record after this completion was queued, and a new wait may
    // already have taken the same index. The generation tells them apart: queued with 4, the
    // record now holds 5, so nothing runs.
    if (!record.used || record.generation != std::uint32_t(generation)) {
        MutexEx::unlock(&gModuleLock);
        return 0;
    }
    // Copied out because the record can be taken by another wait as soon as the lock is dropped.
    const FixedName callback = record.callback;
    const std::uint32_t id = record.id;
    freeWaitLocked(record);
    MutexEx::unlock(&gModuleLock);
    char text[16];
    // Id 0x18000005 gives "task0x18000005", 14 characters and the terminator, which fits the 16
    // bytes.
    formatString(text, sizeof text, "task0x%08x", id);
    const FixedName argument = FixedName::fromText(text);
    callScriptStatic(&argument, &callback, nullptr);
    return 0;
}

// Outside the module lock: a completion run at once takes it again.
void postCompletion(std::uint32_t index, std::uint32_t generation) {
    if (gWaitQueue) {
        gWaitQueue->postQueued(&completeWait, nullptr, index, generation, 0);
    } else {
        completeWait(index, generation, 0);
    }
}

// The fixed 16-byte digest lets a record stand for a name of any length; the text itself is not
// kept.
void signalKey(const char* name, std::uint8_t key[16]) {
    Gf::Md5 md5;
    md5.update(name, std::strlen(name));
    md5.final(key);
}

SignalRecord* findSignalLocked(const std::uint8_t key[16]) {
    for (SignalRecord& record : gSignals) {
        if (record.used && std::memcmp(record.key, key, 16) == 0) return &record;
    }
    return nullptr;
}

}  // namespace

void initScriptTaskIds(std::int32_t seed) {
    if (gInitialised) plat::os::fatal("initScriptTaskIds called twice");
    MutexEx::prepare(&gModuleLock);
    MutexEx::create(&gModuleLock);
    plat::os::atomicStore(&gCounter, seed);
    gFirst = gLast = nullptr;
    gServerCount = 0;
    for (WaitRecord& record : gWaits) record = WaitRecord{};
    gWaitCount = 0;
    for (SignalRecord& record : gSignals) record = SignalRecord{};
    gWaitQueue = nullptr;
    gInitialised = true;
}

bool scriptTaskIdsInitialised() { return gInitialised; }

void clearScriptTaskIds() {
    // The table needs no lock, so it is emptied even before initialisation; the waits below need
    // the lock and are skipped then.
    for (std::uint32_t i = 0; i < kScriptTaskIdTableSize; ++i) plat::os::atomicStore(&gIds[i], 0);
    if (!gInitialised) return;
    // The dropped ids will never be released, so their waits would hold the pool for ever.
    MutexEx::lock(&gModuleLock);
    for (WaitRecord& record : gWaits) {
        // Freeing bumps the generation, so completions already sitting in the queue find a
        // mismatch and do nothing.
        if (record.used) freeWaitLocked(record);
    }
    MutexEx::unlock(&gModuleLock);
}

void setScriptTaskWaitQueue(DelegateQueue* mainQueue) { gWaitQueue = mainQueue; }

namespace testing {

void resetScriptTaskIds() {
    if (!gInitialised) return;
    // A server still linked would later take the closed lock in its destructor, and the emptied
    // list would no longer contain it.
    if (gServerCount != 0) plat::os::fatal("resetScriptTaskIds: %d servers still linked", gServerCount);
    for (std::uint32_t i = 0; i < kScriptTaskIdTableSize; ++i) plat::os::atomicStore(&gIds[i], 0);
    plat::os::atomicStore(&gCounter, 0);
    for (WaitRecord& record : gWaits) record = WaitRecord{};
    gWaitCount = 0;
    for (SignalRecord& record : gSignals) record = SignalRecord{};
    gWaitQueue = nullptr;
    gFirst = gLast = nullptr;
    MutexEx::close(&gModuleLock);
    gInitialised = false;
}

}  // namespace testing

namespace {

// False when the pool is full and the caller refuses; a full pool stops the program otherwise.
bool takeScriptTaskWait(std::uint32_t id, const FixedName& callbackName, bool refuseWhenFull) {
    requireInitialised();
    MutexEx::lock(&gModuleLock);
    std::uint32_t index = 0;
    while (index < kScriptTaskWaitCount && gWaits[index].used) ++index;
    if (index == kScriptTaskWaitCount) {
        MutexEx::unlock(&gModuleLock);
        if (refuseWhenFull) return false;
        plat::os::fatal("script task wait pool full (%u waits)", kScriptTaskWaitCount);
    }
    WaitRecord& record = gWaits[index];
    record.callback = callbackName;
    record.id = id;
    record.used = true;
    // The id is tested with the lock held, while releaseId clears the table before it takes the
    // lock. If the id still looks live here, its releaser has yet to scan the pool and will find
    // this record. If it looks gone, posted is set at once and that scan passes over it. Testing
    // before locking could miss the release, and the callback would never run.
    record.posted = !ScriptTaskIdServer::isValidId(id);
    ++gWaitCount;
    const bool postNow = record.posted;
    // Read under the lock, so it belongs to this wait even if the record is freed before the post
    // below.
    const std::uint32_t generation = record.generation;
    MutexEx::unlock(&gModuleLock);
    // Without a queue the callback runs inside this call, before the caller gets its answer.
    if (postNow) postCompletion(index, generation);
    return true;
}

}  // namespace

void waitScriptTask(std::uint32_t id, const FixedName& callbackName) { takeScriptTaskWait(id, callbackName, false); }

bool tryWaitScriptTask(std::uint32_t id, const FixedName& callbackName) { return takeScriptTaskWait(id, callbackName, true); }

std::int32_t getScriptTaskWaitCount() {
    requireInitialised();
    MutexEx::lock(&gModuleLock);
    const std::int32_t count = gWaitCount;
    MutexEx::unlock(&gModuleLock);
    return count;
}

// The stopping forms are the refusing ones with a stop on refusal.
void addScriptSignal(const char* name) {
    if (!tryAddScriptSignal(name)) plat::os::fatal("script signal table full (%u signals)", kScriptSignalCount);
}

void setScriptSignal(const char* name) {
    if (!trySetScriptSignal(name)) plat::os::fatal("script signal \"%s\" does not exist", name);
}

std::uint32_t getScriptSignal(const char* name) {
    std::uint32_t value = 0;
    if (!tryGetScriptSignal(name, &value)) plat::os::fatal("script signal \"%s\" does not exist", name);
    return value;
}

void removeScriptSignal(const char* name) {
    requireInitialised();
    std::uint8_t key[16];
    signalKey(name, key);
    MutexEx::lock(&gModuleLock);
    // Clearing the flag is enough: lookups skip unused records, and the next add overwrites key
    // and value.
    if (SignalRecord* record = findSignalLocked(key)) record->used = false;
    MutexEx::unlock(&gModuleLock);
}

bool tryAddScriptSignal(const char* name) {
    requireInitialised();
    std::uint8_t key[16];
    // The digest is worked out before locking, so the lock covers only the table search.
    signalKey(name, key);
    MutexEx::lock(&gModuleLock);
    for (SignalRecord& record : gSignals) {
        if (!record.used) {
            std::memcpy(record.key, key, 16);
            record.value = 0;
            record.used = true;
            MutexEx::unlock(&gModuleLock);
            return true;
        }
    }
    MutexEx::unlock(&gModuleLock);
    return false;
}

bool trySetScriptSignal(const char* name) {
    requireInitialised();
    std::uint8_t key[16];
    signalKey(name, key);
    MutexEx::lock(&gModuleLock);
    SignalRecord* record = findSignalLocked(key);
    // A signal that is on stays on until it is removed or the tables are reset; setting it again
    // changes nothing.
    if (record) record->value = 1;
    MutexEx::unlock(&gModuleLock);
    return record != nullptr;
}

bool tryGetScriptSignal(const char* name, std::uint32_t* value) {
    requireInitialised();
    std::uint8_t key[16];
    signalKey(name, key);
    MutexEx::lock(&gModuleLock);
    const SignalRecord* record = findSignalLocked(key);
    // For a missing name the caller's value is left untouched.
    if (record) *value = record->value;
    MutexEx::unlock(&gModuleLock);
    return record != nullptr;
}

ScriptTaskIdServer::ScriptTaskIdServer() {
    requireInitialised();
    MutexEx::lock(&gModuleLock);
    // New servers join at the tail, so releases are reported in order of construction.
    prev_ = gLast;
    next_ = nullptr;
    if (gLast) {
        gLast->next_ = this;
    } else {
        gFirst = this;
    }
    gLast = this;
    ++gServerCount;
    MutexEx::unlock(&gModuleLock);
}

ScriptTaskIdServer::~ScriptTaskIdServer() {
    MutexEx::lock(&gModuleLock);
    if (prev_) {
        prev_->next_ = next_;
    } else {
        gFirst = next_;
    }
    if (next_) {
        next_->prev_ = prev_;
    } else {
        gLast = prev_;
    }
    --gServerCount;
    MutexEx::unlock(&gModuleLock);
}

void ScriptTaskIdServer::onIdReleased(std::uint32_t) {}

std::uint32_t ScriptTaskIdServer::issueId() {
    std::uint32_t id;
    do {
        // Kind 0 with a counter ending in 27 zero bits would give 0, which is never live.
        std::uint32_t counter = std::uint32_t(plat::os::interlockedIncrement(&gCounter));
        // Kind 3 with counter 5 gives 0x18000005. The mask keeps a growing counter out of the kind
        // bits; a kind above 31 would lose its upper bits in the shift.
        id = (getKind() << 27) | (counter & kScriptTaskIdCounterMask);
    } while (id == 0);
    for (std::uint32_t i = 0; i < kScriptTaskIdTableSize; ++i) {
        // The exchange succeeds only on an entry that is still 0, so two threads issuing together
        // cannot claim the same one.
        if (plat::os::interlockedCompareExchange(&gIds[i], std::int32_t(id), 0) == 0) return id;
    }
    plat::os::fatal("script task id table full (%u ids live)", kScriptTaskIdTableSize);
}

// The answer is a snapshot: another thread may release the id right after it is found.
bool ScriptTaskIdServer::isValidId(std::uint32_t id) {
    if (id == 0) return false;
    for (std::uint32_t i = 0; i < kScriptTaskIdTableSize; ++i) {
        if (std::uint32_t(plat::os::atomicLoad(&gIds[i])) == id) return true;
    }
    return false;
}

void ScriptTaskIdServer::releaseId(std::uint32_t id) {
    if (id == 0) return;
    for (std::uint32_t i = 0; i < kScriptTaskIdTableSize; ++i) {
        // Cleared before the lock is taken below; takeScriptTaskWait relies on this order to
        // neither lose nor double a completion.
        if (plat::os::interlockedCompareExchange(&gIds[i], 0, std::int32_t(id)) == std::int32_t(id)) break;
    }
    requireInitialised();
    // Sized for the whole pool, so even 128 waits on one id fit.
    std::uint32_t toPost[kScriptTaskWaitCount];
    std::uint32_t generations[kScriptTaskWaitCount];
    std::uint32_t postCount = 0;
    MutexEx::lock(&gModuleLock);
    // The lock keeps the list steady during the walk, so an override runs with it held and must
    // not block on a thread that needs it.
    for (ScriptTaskIdServer* s = gFirst; s; s = s->next_) s->onIdReleased(id);
    // Every waiter on the id completes, each once however often the id is released.
    for (std::uint32_t i = 0; i < kScriptTaskWaitCount; ++i) {
        WaitRecord& record = gWaits[i];
        if (record.used && !record.posted && record.id == id) {
            // Marked under the lock, so another release of the same id skips this record while its
            // completion is pending.
            record.posted = true;
            toPost[postCount] = i;
            generations[postCount] = record.generation;
            ++postCount;
        }
    }
    MutexEx::unlock(&gModuleLock);
    // Posted after unlocking because without a queue the callbacks run right here. A record freed
    // in the meantime is caught by its generation.
    for (std::uint32_t i = 0; i < postCount; ++i) postCompletion(toPost[i], generations[i]);
}

std::int32_t ScriptTaskIdServer::getServerCount() {
    requireInitialised();
    MutexEx::lock(&gModuleLock);
    std::int32_t count = gServerCount;
    MutexEx::unlock(&gModuleLock);
    return count;
}

}  // namespace vireo::main
