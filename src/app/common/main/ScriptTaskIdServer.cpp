#include <app/common/main/ScriptTaskIdServer.h>

#include <plat/os/Interlocked.h>
#include <plat/os/Process.h>
#include <util/lib_sys/ThreadUtil.h>

namespace vireo::main {
namespace {

using ThreadUtil::MutexEx;

// The module lock guards the server list; the id table and counter are lock-free.
MutexEx gModuleLock;
bool gInitialised = false;
volatile std::int32_t gCounter = 0;
volatile std::int32_t gIds[kScriptTaskIdTableSize] = {};
ScriptTaskIdServer* gFirst = nullptr;
ScriptTaskIdServer* gLast = nullptr;
std::int32_t gServerCount = 0;

void requireInitialised() {
    if (!gInitialised) plat::os::fatal("script task ids used before initScriptTaskIds");
}

}  // namespace

void initScriptTaskIds(std::int32_t seed) {
    if (gInitialised) plat::os::fatal("initScriptTaskIds called twice");
    MutexEx::prepare(&gModuleLock);
    MutexEx::create(&gModuleLock);
    plat::os::atomicStore(&gCounter, seed);
    gFirst = gLast = nullptr;
    gServerCount = 0;
    gInitialised = true;
}

void clearScriptTaskIds() {
    for (std::uint32_t i = 0; i < kScriptTaskIdTableSize; ++i) plat::os::atomicStore(&gIds[i], 0);
}

ScriptTaskIdServer::ScriptTaskIdServer() {
    requireInitialised();
    MutexEx::lock(&gModuleLock);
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
        id = (getKind() << 27) | (counter & kScriptTaskIdCounterMask);
    } while (id == 0);
    for (std::uint32_t i = 0; i < kScriptTaskIdTableSize; ++i) {
        if (plat::os::interlockedCompareExchange(&gIds[i], std::int32_t(id), 0) == 0) return id;
    }
    plat::os::fatal("script task id table full (%u ids live)", kScriptTaskIdTableSize);
}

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
        if (plat::os::interlockedCompareExchange(&gIds[i], 0, std::int32_t(id)) == std::int32_t(id)) break;
    }
    requireInitialised();
    MutexEx::lock(&gModuleLock);
    for (ScriptTaskIdServer* s = gFirst; s; s = s->next_) s->onIdReleased(id);
    MutexEx::unlock(&gModuleLock);
}

std::int32_t ScriptTaskIdServer::getServerCount() {
    requireInitialised();
    MutexEx::lock(&gModuleLock);
    std::int32_t count = gServerCount;
    MutexEx::unlock(&gModuleLock);
    return count;
}

}  // namespace vireo::main
