// Script task ids: 32-bit ids (kind << 27 | running counter) that stay live in one
// process-wide table of 1,024 entries from issue to release, so scripts can ask whether a
// piece of work has finished. Every issuer derives from ScriptTaskIdServer and is linked
// into one list that hears of every release. Issuing and testing ids take no lock and may
// run on any thread. Waits on ids and named signals are not part of this build yet.
#pragma once
#include <cstdint>

namespace vireo::main {

constexpr std::uint32_t kScriptTaskIdTableSize = 1024;
constexpr std::uint32_t kScriptTaskIdCounterMask = 0x07FFFFFF;

// Creates the module lock and seeds the counter; call once, before the first server is
// made (a second call stops the program).
void initScriptTaskIds(std::int32_t seed);
// Forgets every live id without telling anyone (zone teardown).
void clearScriptTaskIds();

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
    // Removes the id (an id that is not live leaves the table as it is) and tells every
    // server in list order. 0 does nothing.
    static void releaseId(std::uint32_t id);

    static std::int32_t getServerCount();

private:
    ScriptTaskIdServer* next_ = nullptr;
    ScriptTaskIdServer* prev_ = nullptr;
};

}  // namespace vireo::main
