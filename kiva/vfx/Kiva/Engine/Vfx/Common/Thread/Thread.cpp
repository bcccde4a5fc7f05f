/*
 * Runs OS threads behind a start handshake, lets groups of waiting threads through a gate
 * together, and owns the map of thread objects. A thread goes from Start through Entry_ to Run,
 * and Join makes it startable again. In the gate, Wait counts a thread in and UnlockAll opens a
 * release for those counted; the counters change under one mutex, while events do the blocking.
 * The last thread through a release closes it for the next round.
 */
#include <Kiva/Engine/Common/Thread.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Map.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Common/Thread/Thread.h>

#include <atomic>
#include <cinttypes>
#include <cstring>
#include <new>

namespace Varn::Kiva::Engine::Vfx::Common::Thread {

namespace {

std::atomic<std::int32_t> gProcessorCountForTesting{0};

// Objects of this layer come from the effects allocator, category 0.
template <class T, class... Args>
T* New(const char* function, std::int32_t line, Args&&... args) {
    void* block = Memory::Malloc(sizeof(T), Memory::kCategoryMust, 16, function, __FILE__, line);
    if (!block) {
        char cause[160];
        std::snprintf(cause, sizeof cause, "[vfx] %s: no memory for a synchronisation object", function);
        Io::StopProgram(cause);
    }
    // The object is built in place in an allocator block, so it must go back through Delete, which
    // runs the destructor before freeing the block; a plain delete would not match.
    return new (block) T(static_cast<Args&&>(args)...);
}

template <class T>
void Delete(T* object) {
    if (!object) return;
    object->~T();
    Memory::Free(object);
}

}  // namespace

void YieldThread() { plat::os::yieldThread(); }

BaseThread::BaseThread(const char* name, std::int32_t priority, std::uint32_t stackSize, std::uintptr_t userData)
    : userData_(userData), priority_(priority), stackSize_(stackSize) {
    if (!name || !name[0]) name = "Vfx-Thread.?";
    // The scan stops at 31 characters, leaving room for the terminator: a 40-character name keeps
    // its first 31, and a longer source is not read further.
    const std::size_t length = strnlen(name, kNameSize - 1);
    std::memcpy(name_, name, length);
    name_[length] = '\0';
}

BaseThread::~BaseThread() { Join(); }

void BaseThread::Entry_(void* self) {
    auto* thread = static_cast<BaseThread*>(self);
    // Nothing of the record but Run is touched after the release: Start goes on at once.
    if (plat::os::Semaphore* semaphore = thread->startSemaphore_) semaphore->Release();
    thread->Run();
}

void BaseThread::Start() {
    if (IsStarted()) Join();
    Io::Printer::GetInstance()->Print(4, "[BaseThread(x%08" PRIxPTR ")]create thread.",
                                      reinterpret_cast<std::uintptr_t>(this));
    plat::os::Semaphore semaphore(0, 1);
    // Must be set before the OS thread starts, because Entry_ may read it at once. The semaphore
    // lives in this stack frame, so Start waits for the release before it clears the pointer and
    // returns.
    startSemaphore_ = &semaphore;
    plat::os::ThreadStart start;
    start.entry = &Entry_;
    start.argument = this;
    start.name = name_;
    start.stackSize = stackSize_;
    start.priority = priority_;
    if (!thread_.Start(start)) Io::StopProgram("not create thread.");
    plat::os::setThreadPriority(thread_.Id(), priority_);
    semaphore.Wait();
    startSemaphore_ = nullptr;
    // Set after the handshake, so Run may already be executing while IsStarted still answers
    // false.
    flags_ |= kStarted;
}

void BaseThread::Join() {
    if (!IsStarted()) return;
    thread_.Join();
    flags_ &= static_cast<std::uint8_t>(~kStarted);
}

WorkerThread::WorkerThread(Entry entry, const char* name, std::int32_t priority, std::uint32_t stackSize,
                           std::uintptr_t userData)
    : BaseThread(name, priority, stackSize, userData), entry_(entry) {
    // Runs in the constructor body, when entry_ is set and Run already resolves to this class. A
    // further subclass's own Run may not be in place yet when the new thread calls it.
    Start();
}

// Joins while entry_ and this Run still exist; the Join in the base destructor would come too late
// for them and then finds nothing started.
WorkerThread::~WorkerThread() { Join(); }

std::int32_t WorkerThread::Run() { return entry_ ? entry_(GetUserData(), 0) : 0; }

UnlockCondition::UnlockCondition(std::int32_t participants) { Initialize_(participants); }

void UnlockCondition::Initialize_(std::int32_t participants) {
    waiters_ = 0;
    generation_ = 0;
    released_ = 0;
    participants_ = participants;
    history_ = History{};
    pending_ = 0;
    releaseEvent_ = New<plat::os::Event>("Varn::Kiva::Engine::Vfx::Common::Thread::UnlockCondition::Initialize_",
                                         __LINE__, true, false);
    // Starts open, since the first Wait passes this gate before any release has run to set it.
    entryGate_ = New<plat::os::Event>("Varn::Kiva::Engine::Vfx::Common::Thread::UnlockCondition::Initialize_",
                                      __LINE__, true, true);
    arrivalBarrier_ = New<plat::os::Event>(
        "Varn::Kiva::Engine::Vfx::Common::Thread::UnlockCondition::Initialize_", __LINE__, true, false);
    allArrived_ = New<plat::os::Event>("Varn::Kiva::Engine::Vfx::Common::Thread::UnlockCondition::Initialize_",
                                       __LINE__, true, false);
    mutex_ = New<Mutex>("Varn::Kiva::Engine::Vfx::Common::Thread::UnlockCondition::Initialize_", __LINE__);
}

UnlockCondition::~UnlockCondition() {
    Delete(releaseEvent_);
    Delete(entryGate_);
    Delete(arrivalBarrier_);
    Delete(allArrived_);
    Delete(mutex_);
}

// With 3 participants, the first two arrivals block on the barrier; the third counts 3, opens it
// and wakes the controller. All three then block on the release event until UnlockAll sets it.
void UnlockCondition::Wait() {
    entryGate_->Wait();
    mutex_->Lock();
    const std::int32_t arrived = ++waiters_;
    // Read under the same lock as the count, so a thread counted before a release holds an older
    // generation than the one that release sets.
    const std::int32_t generation = generation_;
    const std::int32_t participants = participants_;
    mutex_->Unlock();
    if (participants != 0) {
        if (arrived >= participants) {
            arrivalBarrier_->Set();
            allArrived_->Set();
        } else {
            arrivalBarrier_->Wait();
        }
    }
    for (;;) {
        releaseEvent_->Wait();
        mutex_->Lock();
        bool through = false;
        // Only a release in progress closes the gate: a thread that wakes after the last of
        // a release has passed must not shut out the next arrivals.
        if (pending_ > 0) {
            entryGate_->Reset();
            // If a release moves the generation from 4 to 5, threads that noted 4 pass. One that
            // slipped in afterwards noted 5, stays counted in waiters_ and loops until a later
            // release.
            if (generation_ != generation) {
                through = true;
                --waiters_;
                // With three waiters, pending_ goes 3, 2, 1, 0. The thread reaching 0 closes the
                // release event and barrier before reopening the gate, so new arrivals start a
                // fresh round.
                if (--pending_ == 0) {
                    releaseEvent_->Reset();
                    arrivalBarrier_->Reset();
                    entryGate_->Set();
                }
            }
        }
        mutex_->Unlock();
        if (through) return;
        YieldThread();  // arrived after this release: wait until it is over
    }
}

void UnlockCondition::UnlockAll() {
    // The all-arrived event may be stale: it was set by an arrival that completed a smaller
    // group (participants grow while a team of threads starts one by one). The count under
    // the mutex decides; the event only wakes this thread to look again.
    for (;;) {
        mutex_->Lock();
        const bool arrived = participants_ == 0 || waiters_ >= participants_;
        if (arrived) allArrived_->Reset();
        mutex_->Unlock();
        if (arrived) break;
        allArrived_->Wait();
        mutex_->Lock();
        // Reset only while the group is still short: the completing arrival has then not been
        // counted, so its Set comes later and is not lost.
        if (waiters_ < participants_) allArrived_->Reset();
        mutex_->Unlock();
    }
    mutex_->Lock();
    if (waiters_ > 0) {
        // A ring of 8 entries: after slot 7, next returns to 0 and the oldest count is
        // overwritten.
        history_.waiters[history_.next] = waiters_;
        history_.next = (history_.next + 1) % kHistorySize;
        released_ = 1;
        // Count and generation change before the event is set, all under the mutex, so a woken
        // thread sees the complete release.
        pending_ = waiters_;
        ++generation_;
        releaseEvent_->Set();
    } else {
        // An empty release leaves no signal behind; a thread arriving later waits for another
        // call.
        ++history_.misses;
    }
    mutex_->Unlock();
}

void UnlockCondition::AddParticipants(std::int32_t delta) {
    mutex_->Lock();
    const std::int32_t sum = participants_ + delta;
    // Checked before storing: 2 participants with a delta of -3 give -1, and the program stops
    // with the count still 2.
    if (sum < 0) {
        mutex_->Unlock();
        Io::StopProgram("[UnlockCondition] participants below zero", false);
    }
    participants_ = sum;
    mutex_->Unlock();
}

std::int32_t UnlockCondition::GetParticipants() {
    mutex_->Lock();
    const std::int32_t n = participants_;
    mutex_->Unlock();
    return n;
}

std::int32_t UnlockCondition::GetWaiters() {
    mutex_->Lock();
    const std::int32_t n = waiters_;
    mutex_->Unlock();
    return n;
}

std::int32_t UnlockCondition::GetGeneration() {
    mutex_->Lock();
    const std::int32_t n = generation_;
    mutex_->Unlock();
    return n;
}

UnlockCondition::History UnlockCondition::GetHistory() {
    mutex_->Lock();
    const History history = history_;
    mutex_->Unlock();
    return history;
}

std::uint32_t ProcessorMask(std::int32_t processorCount) {
    // Handled apart because shifting a 32-bit value by 32 is undefined. Below that, 4 processors
    // give 0xF.
    if (processorCount >= 32) return 0xFFFFFFFFu;
    if (processorCount <= 0) return 0;
    return (1u << processorCount) - 1;
}

void SetProcessorCountForTesting(std::int32_t count) { gProcessorCountForTesting.store(count); }

ThreadManager::ThreadManager(std::uint32_t capacity) : capacity_(capacity) {
    void* block = Memory::Malloc(sizeof(Map::UsIntMap), Memory::kCategoryMust, 16,
                                 "Varn::Kiva::Engine::Vfx::Common::Thread::ThreadManager::ThreadManager", __FILE__,
                                 __LINE__);
    if (!block) Io::StopProgram("[ThreadManager] no memory for the thread map");
    threads_ = new (block) Map::UsIntMap(capacity, false);
    // A capacity of 0 is accepted without storage; any other capacity needs its allocation to have
    // succeeded.
    if (capacity > 0 && !threads_->IsAllocated()) Io::StopProgram("[ThreadManager] no memory for the thread map");
    // Read once here, so a later test override does not change an existing manager.
    const std::int32_t forced = gProcessorCountForTesting.load();
    processorCount_ = forced > 0 ? forced : ::Varn::Kiva::Engine::Common::GetProcessorCount();
    if (processorCount_ < 1) processorCount_ = 1;
    processorMask_ = ProcessorMask(processorCount_);
}

ThreadManager::~ThreadManager() {
    // Each non-null value must be the address of an Object at the start of its own
    // effects-allocator block, because that address is passed to Free. An object destroyed
    // elsewhere must leave the map first, or it would be destroyed twice.
    for (std::uint32_t i = 0; i < threads_->Count(); ++i) {
        auto* object = reinterpret_cast<Object*>(Map::UsIntMap::ValueOfEntry(threads_->GetEntry(i)));
        if (object) {
            object->~Object();
            Memory::Free(object);
        }
    }
    threads_->~UsIntMap();
    Memory::Free(threads_);
}

}  // namespace Varn::Kiva::Engine::Vfx::Common::Thread
