// Script task ids: 32-bit ids (kind << 27 | running counter) that stay live in one
// process-wide table of 1,024 entries from issue to release, so scripts can ask whether a
// piece of work has finished. Every issuer derives from ScriptTaskIdServer and is linked
// into one list that hears of every release. Issuing and testing ids take no lock and may
// run on any thread. A script may wait on an id: when the id is released its callback runs
// on the main thread with the text "task0x%08x". Scripts also keep named on/off signals.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo {
class DelegateQueue;
}

namespace vireo::main {

constexpr std::uint32_t kScriptTaskIdTableSize = 1024;
constexpr std::uint32_t kScriptTaskIdCounterMask = 0x07FFFFFF;
constexpr std::uint32_t kScriptTaskWaitCount = 128;
constexpr std::uint32_t kScriptSignalCount = 128;

// Creates the module lock and seeds the counter; call once, before the first server is
// made (a second call stops the program).
void initScriptTaskIds(std::int32_t seed);
// Whether initScriptTaskIds has run (and no test reset has undone it).
bool scriptTaskIdsInitialised();
// Forgets every live id without telling anyone (zone teardown). Pending waits are freed and
// their callbacks never run: the zone whose scripts asked for them is gone.
void clearScriptTaskIds();

// The main thread's queue that runs wait completions; null (the default) runs them at once
// on the releasing thread. The queue must outlive the setting; main thread.
void setScriptTaskWaitQueue(DelegateQueue* mainQueue);
// Runs the static script method callbackName with "task0x%08x" of the id once the id is
// released, or at once (through the queue) when it is not live. A full pool of 128 waits
// stops the program.
void waitScriptTask(std::uint32_t id, const FixedName& callbackName);
// Waits not yet completed (posted ones included).
std::int32_t getScriptTaskWaitCount();

// Named signals, keyed by the MD5 digest of the name. Add: a new signal, off (a full table
// of 128 stops the program). Set: on. Get: its value. Set and get of a missing name stop the
// program; removing a missing name does nothing.
void addScriptSignal(const char* name);
void setScriptSignal(const char* name);
std::uint32_t getScriptSignal(const char* name);
void removeScriptSignal(const char* name);
// The same for callers that refuse instead (script natives): false when the table or pool is
// full, or the name is not registered; nothing changes then.
bool tryWaitScriptTask(std::uint32_t id, const FixedName& callbackName);
bool tryAddScriptSignal(const char* name);
bool trySetScriptSignal(const char* name);
bool tryGetScriptSignal(const char* name, std::uint32_t* value);

namespace testing {
// Back to the state before initScriptTaskIds: every id, wait and signal forgotten, the lock
// closed. Stops the program while a server is still linked. Nothing when not initialised.
void resetScriptTaskIds();
}  // namespace testing

class ScriptTaskIdServer {
public:
    // Links this server into the global list; stops the program before initScriptTaskIds.
    ScriptTaskIdServer();
    ScriptTaskIdServer(const ScriptTaskIdServer&) = delete;
    ScriptTaskIdServer& operator=(const ScriptTaskIdServer&) = delete;

    // The 5-bit kind in bits 27-31 of the ids this server issues.
    virtual std::uint32_t getKind() const = 0;
    // Told of every released id, on the releasing thread; the default does nothing.
    virtual void onIdReleased(std::uint32_t id);
    // Unlinks this server.
    virtual ~ScriptTaskIdServer();

    // A new live id; a full id table stops the program.
    std::uint32_t issueId();
    // False for 0; true while the id is live.
    static bool isValidId(std::uint32_t id);
    // Removes the id (an id that is not live leaves the table as it is), tells every server
    // in list order, then completes every wait on the id. 0 does nothing.
    static void releaseId(std::uint32_t id);

    static std::int32_t getServerCount();

private:
    ScriptTaskIdServer* next_ = nullptr;
    ScriptTaskIdServer* prev_ = nullptr;
};

}  // namespace vireo::main
