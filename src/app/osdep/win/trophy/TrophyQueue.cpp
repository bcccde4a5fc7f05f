#include <app/osdep/win/trophy/TrophyCore.h>

#include <atomic>

#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <plat/os/Clock.h>
#include <plat/os/Thread.h>
#include <util/lib_sys/DelegateQueue.h>

namespace vireo::trophy {
namespace {

std::atomic<const TrophyHost*> gHost{nullptr};
::Varn::Kiva::Engine::SaidOnce gNoHostNoted;

const TrophyHost* host() {
    const TrophyHost* h = gHost.load();
    if (!h && gNoHostNoted.First())
        Varn::Kiva::Engine::EngineLog("[Trophy] no game update thread in this build: trophy requests are dropped\n", 5);
    return h;
}

bool switchOn(const TrophyHost* h) { return !h->trophySwitch || h->trophySwitch(); }

void wake(const TrophyHost* h) {
    if (h->wakeTrophyThread) h->wakeTrophyThread();
}

DelegateQueue::Word unlockCall(DelegateQueue::Word index, DelegateQueue::Word, DelegateQueue::Word) {
    return unlockNow(std::int32_t(std::intptr_t(index))) ? 1 : 0;
}

}  // namespace

void setHost(const TrophyHost* h) { gHost.store(h); }

void requestUnlock(std::int32_t index) {
    const TrophyHost* h = host();
    if (!h || !h->updateQueue) return;
    h->updateQueue->postQueued(&unlockCall, h->updateThread, DelegateQueue::Word(std::intptr_t(index)));
}

bool unlockNow(std::int32_t index) {
    const TrophyHost* h = host();
    TrophyCore* core = getTrophyCore();
    if (!h || !core || !switchOn(h)) return false;
    if (validIndex(index) < 0) return false;
    if (h->recordFirstUnlock) h->recordFirstUnlock(index);
    const std::uint32_t start = plat::os::milliseconds();
    while (!core->enqueue(index)) {
        wake(h);
        if (plat::os::milliseconds() - start >= kEnqueueWaitLimit) {
            Varn::Kiva::Engine::EngineLog("[Trophy] the trophy queue stayed full; request dropped\n", 2);
            return false;
        }
        plat::os::sleepMilliseconds(1);
    }
    wake(h);
    return true;
}

bool isUnlocked(std::int32_t index) {
    const TrophyHost* h = gHost.load();
    TrophyCore* core = getTrophyCore();
    if (!core || (h && !switchOn(h))) return false;
    if (!(core->getFlags() & TrophyCore::kRefreshed)) return false;
    if (index == 0) return core->isAllUnlocked();
    return validIndex(index) >= 0 && core->isUnlocked(index);
}

std::uint64_t info(std::int32_t index) {
    if (validIndex(index) < 0) return ~std::uint64_t(0);
    return isUnlocked(index) ? 1 : 0;
}

bool trophyStep() {
    TrophyCore* core = getTrophyCore();
    if (!core) return false;
    return core->pendingCount() == 0 || core->processQueue();
}

}  // namespace vireo::trophy
