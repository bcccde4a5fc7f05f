/*
 * Runs list passes on a team of parked worker threads, or directly on the caller while no team
 * exists. Kick writes the pass into gCommand and the counters into gSync, then opens the start
 * gate. Each woken thread claims a ticket, calls the owner's RunPass, stores the result and lowers
 * remaining; the one that brings it to zero opens done_, on which WaitDone sleeps. The same gate,
 * opened with remaining at -1, makes the threads quit. Creating or destroying threads must not
 * overlap a running pass, because both write the same counters.
 */
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Common/MemoryObject.h>
#include <Kiva/Engine/Vfx/Kax/Thread/ThreadManager.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace Varn::Kiva::Engine::Vfx::Kax::Thread {

namespace {

namespace CT = Common::Thread;
namespace Memory = Common::Memory;

// One pass command and one synchronisation record for all thread managers: only the default
// context runs effect threads.
struct PassCommand {
    std::atomic<std::uint32_t> type{0};
    void (*callback)(EffectThread*) = nullptr;
};
PassCommand gCommand;

struct SyncObject {
    // True again once the last effect thread is destroyed, so the next one constructed builds a
    // fresh gate and mutex.
    bool needsInitialisation = true;
    std::atomic<std::int32_t> remaining{0};  // -1: quit
    std::atomic<std::int32_t> participants{0};
    // Shares of the published pass still to be claimed. A thread that finds none skips the pass
    // but still reports through remaining.
    std::atomic<std::int32_t> tickets{0};
    // Used during shutdown: threads that have not yet left their loop.
    std::atomic<std::int32_t> running{0};
    CT::Mutex* mutex = nullptr;
    CT::UnlockCondition* startGate = nullptr;
    std::int32_t threadCount = 0;
    ThreadManager* owner = nullptr;
};
SyncObject gSync;

void EmptyCallback(EffectThread*) {}

[[noreturn]] void UnknownType(std::uint32_t type) {
    char message[64];
    std::snprintf(message, sizeof message, "unknown update type = %#x\n", type);
    Common::Io::StopProgram(message);
}

}  // namespace

BaseThread::BaseThread(ThreadManager* manager, std::int32_t index) : manager_(manager), index_(index) {}

BaseThread::~BaseThread() { DestroyWorker_(); }

void BaseThread::DestroyWorker_() {
    Common::DeleteObject(worker_);  // joins the thread
    worker_ = nullptr;
}

void BaseThread::SetThreadParams(std::int32_t priority, std::uint32_t stackSize, const char* name) {
    priority_ = priority;
    stackSize_ = stackSize;
    if (!name || !name[0]) {
        std::snprintf(name_, kNameSize, "Vfx-Kax-Thread.%d", index_);
    } else {
        const std::size_t length = strnlen(name, kNameSize - 1);
        std::memcpy(name_, name, length);
        name_[length] = '\0';
    }
}

std::int32_t BaseThread::WorkerEntry_(std::uintptr_t self, std::uintptr_t) {
    reinterpret_cast<BaseThread*>(self)->ThreadBody();
    return 0;
}

void BaseThread::ActivateTrueThread() {
    if (!name_[0]) SetThreadParams(priority_, stackSize_, nullptr);
    // ThreadBody is virtual, so the worker is started here, after construction; a start from the
    // base constructor could run before the override is in place.
    worker_ = Common::NewObject<CT::WorkerThread>(Memory::kCategoryMust, "Varn::Kiva::Engine::Vfx::Kax::Thread::BaseThread::ActivateTrueThread",
                                    __FILE__, __LINE__, &WorkerEntry_, name_, priority_, stackSize_,
                                    reinterpret_cast<std::uintptr_t>(this));
}

EffectThread::EffectThread(ThreadManager* manager, std::int32_t index) : BaseThread(manager, index) {
    if (gSync.needsInitialisation) {
        gSync.needsInitialisation = false;
        gSync.remaining = 0;
        gSync.participants = 0;
        gSync.tickets = 0;
        gSync.running = 0;
        gSync.threadCount = 0;
        gSync.owner = manager;
        gSync.mutex = Common::NewObject<CT::Mutex>(Memory::kCategoryMust, "Varn::Kiva::Engine::Vfx::Kax::Thread::EffectThread::EffectThread",
                                     __FILE__, __LINE__);
        gSync.startGate = Common::NewObject<CT::UnlockCondition>(
            Memory::kCategoryMust, "Varn::Kiva::Engine::Vfx::Kax::Thread::EffectThread::EffectThread", __FILE__, __LINE__, 0);
    }
    // The gate is made with 0 participants and grows by one per thread, so its count follows the
    // team size.
    gSync.startGate->AddParticipants(1);
    ++gSync.threadCount;
}

EffectThread::~EffectThread() {
    // The manager has already let the loop end (DestroyThreads), so the join below returns.
    if (gSync.startGate) gSync.startGate->AddParticipants(-1);
    if (--gSync.threadCount == 0) {
        gSync.needsInitialisation = true;
        Common::DeleteObject(gSync.startGate);
        Common::DeleteObject(gSync.mutex);
        gSync.startGate = nullptr;
        gSync.mutex = nullptr;
    }
    // Joins while the derived part still exists. The base destructor calls this again and finds
    // worker_ null.
    DestroyWorker_();
}

void EffectThread::ActivateTrueThread() {
    const ManagerSettings::Threads* settings = GetManager()->GetSettings();
    char name[kNameSize];
    // The prefix takes 22 characters, so even with a two-digit index the name fits the 32-byte
    // buffer.
    std::snprintf(name, sizeof name, "vfx-kax-effect-thread-%d", GetIndex());
    SetThreadParams(settings ? settings->priority : 1, settings ? settings->stackSize : kDefaultStackSize, name);
    BaseThread::ActivateTrueThread();
}

void EffectThread::ResetResults() {
    for (auto& result : results_) result.store(0, std::memory_order_relaxed);
}

void EffectThread::ThreadBody() {
    ThreadManager* manager = GetManager();
    for (;;) {
        state_.store(kStateWaiting, std::memory_order_release);
        gSync.startGate->Wait();
        // Checked before any ticket is claimed: on shutdown no pass is published, and
        // DestroyThreads waits for this decrement before it deletes the gate.
        if (gSync.remaining.load(std::memory_order_acquire) == -1) {
            gSync.running.fetch_sub(1, std::memory_order_acq_rel);
            break;
        }
        std::uint8_t state = kStateWaiting;
        // fetch_sub returns the value before the decrement: with 3 threads they see 3, 2 and 1,
        // all above 0, so each gets a share.
        if (gSync.tickets.fetch_sub(1, std::memory_order_acq_rel) > 0) {
            const std::uint32_t type = gCommand.type.load(std::memory_order_acquire);
            if (type >= kPassTypeCount) UnknownType(type);
            state = static_cast<std::uint8_t>(type);
            state_.store(state, std::memory_order_release);
            const std::int32_t participants = gSync.participants.load(std::memory_order_acquire);
            // The calc-after pass gets step 0 whatever Kick was given; RunPass does the same when
            // it runs without threads.
            const std::int32_t step = type == kPassCalcAfter ? 0 : manager->GetStep();
            results_[type].store(manager->GetOwner()->RunPass(type, GetIndex(), participants, step),
                                 std::memory_order_release);
        }
        if (gCommand.callback) gCommand.callback(this);
        // A previous value of 1 means this thread is the last to finish. The result is stored and
        // the callback has returned by then, so the waiter wakes to complete results.
        if (gSync.remaining.fetch_sub(1, std::memory_order_acq_rel) == 1) manager->done_->UnlockAll();
        lastState_ = state;
    }
}

ThreadManager::ThreadManager(PassOwner* owner, const ManagerSettings::Threads* settings)
    : Common::Thread::ThreadManager(kCapacity), owner_(owner), settings_(settings) {
    done_ = Common::NewObject<CT::UnlockCondition>(Memory::kCategoryMust, "Varn::Kiva::Engine::Vfx::Kax::Thread::ThreadManager::ThreadManager",
                                     __FILE__, __LINE__, 1);
}

ThreadManager::~ThreadManager() {
    if (created_) DestroyThreads();
    Common::DeleteObject(done_);
}

void ThreadManager::CreateEffectThreads() {
    if (created_) DestroyThreads();
    // Without settings every available processor counts. A settings mask of 0x0F on processors
    // 0x03 gives 0x03, two threads; masks with no common bit fall back to one thread.
    std::uint32_t mask = (settings_ ? settings_->mask : 0xFFFFFFFFu) & GetProcessorMask();
    if (mask == 0) mask = 1;
    CreateEffectThread_(mask);
}

bool ThreadManager::CreateEffectThread_(std::uint32_t mask) {
    if (__builtin_popcount(mask) > static_cast<int>(kMaxThreads)) Common::Io::StopProgram("thread over.");
    // Set even when the mode keeps threads off, and left set by DestroyThreads, so a later
    // SetThreadMode knows that a team is wanted.
    created_ = 1;
    if (threadCount_ != 0) return false;
    if (!(mode_ & kModeThreads)) {
        threadCount_ = 0;
        return false;
    }
    if (mask == 0) {
        threadCount_ = 0;
        return true;
    }
    std::uint8_t count = 0;
    // The set bits decide how many threads are made, not their indices: mask 0b1010 gives threads
    // 0 and 1, and the bit position is not passed on.
    for (std::uint32_t bit = 0; bit < 32; ++bit) {
        if (!(mask & (1u << bit))) continue;
        EffectThread* thread = Common::NewObject<EffectThread>(Memory::kCategoryMustFix,
                                                 "Varn::Kiva::Engine::Vfx::Kax::Thread::ThreadManager::CreateEffectThread_",
                                                 __FILE__, __LINE__, this, static_cast<std::int32_t>(count));
        threads_[count++] = thread;
        thread->ActivateTrueThread();
    }
    // From here RunPass hands passes to the team, so the bit is set after every thread has been
    // constructed and started.
    running_ |= 1;
    threadCount_ = count;
    return true;
}

void ThreadManager::DestroyThreads() {
    if (running_ & 1) {
        // Both counters must be in place before the gate opens: a thread that woke earlier would
        // miss the -1, or its decrement of running would be overwritten and the spin below would
        // not end.
        gSync.remaining.store(-1, std::memory_order_release);
        gSync.running.store(threadCount_, std::memory_order_release);
        gSync.startGate->UnlockAll();
        while (gSync.running.load(std::memory_order_acquire) != 0) CT::YieldThread();
        // The gate and its mutex go before the threads; the threads' detach then finds none.
        Common::DeleteObject(gSync.startGate);
        Common::DeleteObject(gSync.mutex);
        gSync.startGate = nullptr;
        gSync.mutex = nullptr;
    }
    for (EffectThread*& thread : threads_) {
        Common::DeleteObject(thread);
        thread = nullptr;
    }
    running_ &= static_cast<std::uint8_t>(~1u);
    threadCount_ = 0;
}

void ThreadManager::SetThreadMode(std::uint8_t mode) {
    // Tests the current mode, not the new one: after SetThreadMode(0x81) threads are allowed, and
    // the next change stops the program.
    if (mode_ & kModeLocked) Common::Io::StopProgram("not change now.");
    const bool wasCreated = created_ != 0;
    // The team goes before mode_ changes, and is rebuilt under the new mode if one had been asked
    // for.
    DestroyThreads();
    mode_ = mode;
    if (wasCreated) CreateEffectThreads();
}

void ThreadManager::SetThreadModeByIndex(std::uint32_t index) {
    static constexpr std::uint8_t kModes[] = {0, 1, 0, 0, 0};
    SetThreadMode(index < sizeof kModes ? kModes[index] : 0);
}

void ThreadManager::Kick(std::uint32_t type, std::int32_t step) {
    switch (type) {
    case kPassRoot:
    case kPassGraph: gCommand.callback = nullptr; break;
    case kPassCalc:
        passCode_ = 4;
        gCommand.callback = &EmptyCallback;
        break;
    case kPassCalcAfter:
        passCode_ = 18;
        gCommand.callback = &EmptyCallback;
        break;
    default: UnknownType(type);
    }
    gCommand.type.store(type, std::memory_order_release);
    step_ = step;
    // Returns with waiting_ still 0, so the WaitDone that follows does not block on a gate nobody
    // would open.
    if (owner_->IsPassListEmpty(type)) return;
    waiting_ = 1;
    // All three counters are written before the gate opens, since a released thread reads them at
    // once. Each equals the team size, so every thread gets a ticket and the last report brings
    // remaining to 0.
    gSync.participants.store(threadCount_, std::memory_order_release);
    gSync.tickets.store(threadCount_, std::memory_order_release);
    gSync.remaining.store(threadCount_, std::memory_order_release);
    gSync.startGate->UnlockAll();
}

void ThreadManager::WaitDone() {
    if (!waiting_) return;
    // Cleared before sleeping, so a second WaitDone without a new Kick returns immediately.
    waiting_ = 0;
    done_->Wait();
}

void ThreadManager::RunPass(std::uint32_t type, std::int32_t step) {
    if (IsRunning()) {
        Kick(type, step);
        WaitDone();
        return;
    }
    if (type >= kPassTypeCount) UnknownType(type);
    // The caller acts as thread 0 of 1 and takes the whole list; no EffectThread result is stored
    // on this path.
    owner_->RunPass(type, 0, 1, type == kPassCalcAfter ? 0 : step);
}

bool ThreadManager::Arrive(std::int32_t n) {
    std::int32_t expected = 0;
    // The winner of busy_ opens the round by setting arrivals_ to n. The others spin until it is
    // nonzero, so their decrements in Leave cannot come before that store.
    if (busy_.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
        arrivals_.store(n, std::memory_order_release);
        return true;
    }
    while (arrivals_.load(std::memory_order_acquire) == 0) CT::YieldThread();
    return false;
}

void ThreadManager::Leave(std::int32_t n) {
    if (arrivals_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        // Added rather than stored, because a fast participant may already have subtracted. With n
        // = 3, one early leaver makes it -1, adding 2 gives 1, and the second leaver brings it to
        // 0; a store would lose the early one.
        leavers_.fetch_add(n - 1, std::memory_order_acq_rel);
        while (leavers_.load(std::memory_order_acquire) != 0) CT::YieldThread();
        // Released last, when everyone has left. A participant that comes back early finds busy_
        // still 1 and waits for the next round's arrivals_.
        busy_.store(0, std::memory_order_release);
        return;
    }
    while (arrivals_.load(std::memory_order_acquire) != 0) CT::YieldThread();
    leavers_.fetch_sub(1, std::memory_order_acq_rel);
}

void ThreadManager::ResetThreadResults() {
    for (EffectThread* thread : threads_)
        if (thread) thread->ResetResults();
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Thread
