// Effect threads. Each context owns a ThreadManager that runs its list passes either on a team
// of up to 15 effect threads ("vfx-kax-effect-thread-%d") or, while threads are off, on the
// calling thread alone. With threads on, the main thread publishes a pass (Kick), every effect
// thread is released at once, the threads share the pass's list through a work pointer taken
// by compare-exchange and meet at spin barriers (Arrive/Leave), and the main thread sleeps
// until the last one reports (WaitDone). The manager's first mutex is the context lock.
//
// The passes themselves belong to the owner (the context), through PassOwner.
#pragma once
#include <Kiva/Engine/Vfx/Common/Object.h>
#include <Kiva/Engine/Vfx/Common/Thread/Thread.h>
#include <Kiva/Engine/Vfx/Kax/ManagerSettings.h>

#include <atomic>
#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax::Thread {

class ThreadManager;

enum PassType : std::uint8_t { kPassRoot = 0, kPassCalc = 1, kPassCalcAfter = 2, kPassGraph = 3, kPassTypeCount = 4 };

// The side of a context that the threads run.
class PassOwner {
public:
    virtual ~PassOwner() = default;
    // Whether the pass's list (0 "Root", 1 "Calc", 2 "PreDraw", 3 "Calc") is empty.
    virtual bool IsPassListEmpty(std::uint32_t type) const = 0;
    // Runs one participant's share of a pass; returns the effects it processed.
    virtual std::int32_t RunPass(std::uint32_t type, std::int32_t threadIndex, std::int32_t participants,
                                 std::int32_t step) = 0;
};

class BaseThread : public Common::Object {
public:
    static constexpr std::uint32_t kNameSize = 32;
    static constexpr std::uint32_t kDefaultStackSize = 0x10000;

    BaseThread(ThreadManager* manager, std::int32_t index);
    ~BaseThread() override;

    // Null or empty name: "Vfx-Kax-Thread.%d" with the index; longer names keep 31 characters.
    void SetThreadParams(std::int32_t priority, std::uint32_t stackSize, const char* name);
    // Starts the worker thread that runs ThreadBody.
    virtual void ActivateTrueThread();
    virtual void ThreadBody() = 0;

    const char* GetName() const { return name_; }
    std::int32_t GetIndex() const { return index_; }
    std::int32_t GetPriority() const { return priority_; }
    std::uint32_t GetStackSize() const { return stackSize_; }
    ThreadManager* GetManager() const { return manager_; }

protected:
    void DestroyWorker_();

private:
    static std::int32_t WorkerEntry_(std::uintptr_t self, std::uintptr_t);

    ThreadManager* manager_;
    std::int32_t priority_ = 0;
    std::uint32_t stackSize_ = kDefaultStackSize;
    char name_[kNameSize] = {};
    std::int32_t index_;
    Common::Thread::WorkerThread* worker_ = nullptr;
};

class EffectThread : public BaseThread {
public:
    static constexpr std::uint8_t kStateNew = 255;
    static constexpr std::uint8_t kStateWaiting = 254;

    EffectThread(ThreadManager* manager, std::int32_t index);  // attaches to the pass sync
    ~EffectThread() override;                                   // detaches and joins

    // Parameters from the manager's settings, name "vfx-kax-effect-thread-%d".
    void ActivateTrueThread() override;
    void ThreadBody() override;

    std::uint8_t GetState() const { return state_.load(std::memory_order_acquire); }
    std::int32_t GetResult(std::uint32_t type) const { return results_[type & 3].load(std::memory_order_acquire); }
    void ResetResults();

private:
    std::atomic<std::uint8_t> state_{kStateNew};
    std::uint8_t lastState_ = kStateNew;
    std::atomic<std::int32_t> results_[kPassTypeCount] = {};
};

class ThreadManager : public Common::Thread::ThreadManager {
public:
    static constexpr std::uint32_t kCapacity = 16;
    static constexpr std::uint32_t kMaxThreads = 15;
    static constexpr std::uint8_t kModeThreads = 1;
    static constexpr std::uint8_t kModeLocked = 0x80;

    // Mode 0: no thread exists until SetThreadMode enables them. settings: borrowed for the
    // manager's life.
    ThreadManager(PassOwner* owner, const ManagerSettings::Threads* settings);
    ~ThreadManager() override;

    // Destroys threads made before, then one per set bit of settings mask AND processor mask
    // (0 counts as 1). More than 15 stops with "thread over.".
    void CreateEffectThreads();
    bool CreateEffectThread_(std::uint32_t mask);
    void DestroyThreads();
    // A locked mode stops with "not change now.".
    void SetThreadMode(std::uint8_t mode);
    // Index 1 enables threads; 0, 2, 3 and 4 leave them off.
    void SetThreadModeByIndex(std::uint32_t index);

    // Publishes a pass and releases the threads, unless its list is empty.
    void Kick(std::uint32_t type, std::int32_t step);
    // Blocks until the last thread reported, when Kick released them.
    void WaitDone();
    // Kick and WaitDone with threads, the owner's pass on this thread (1 participant) without.
    void RunPass(std::uint32_t type, std::int32_t step);

    // The spin barrier of n participants: true for the one that may do set-up work, which
    // finishes before any participant passes Leave.
    bool Arrive(std::int32_t n);
    void Leave(std::int32_t n);

    // The shared work pointer of a pass type: the first arrival publishes the list head, then
    // each participant takes the next node. next is read from a node while another may take it.
    void PublishWork(std::uint32_t type, void* head) { work_[type & 3].store(head, std::memory_order_release); }
    template <class Node>
    Node* TakeWork(std::uint32_t type) {
        std::atomic<void*>& work = work_[type & 3];
        void* current = work.load(std::memory_order_acquire);
        while (current && !work.compare_exchange_weak(current, static_cast<Node*>(current)->next,
                                                      std::memory_order_acq_rel, std::memory_order_acquire)) {
        }
        return static_cast<Node*>(current);
    }

    void Lock() { contextLock_.Lock(); }
    void Unlock() { contextLock_.Unlock(); }

    bool IsRunning() const { return (running_ & 1) != 0; }
    bool IsCreated() const { return created_ != 0; }
    std::uint8_t GetMode() const { return mode_; }
    std::uint32_t GetThreadCount() const { return threadCount_; }
    EffectThread* GetThread(std::uint32_t i) const { return i < kCapacity ? threads_[i] : nullptr; }
    std::uint8_t GetPassCode() const { return passCode_; }
    std::int32_t GetStep() const { return step_; }
    PassOwner* GetOwner() const { return owner_; }
    const ManagerSettings::Threads* GetSettings() const { return settings_; }
    void ResetThreadResults();

private:
    friend class EffectThread;

    PassOwner* owner_;
    const ManagerSettings::Threads* settings_;
    Common::Thread::UnlockCondition* done_ = nullptr;
    std::atomic<std::int32_t> arrivals_{0};
    std::atomic<std::int32_t> leavers_{0};
    std::atomic<std::int32_t> busy_{0};
    Common::Thread::Mutex contextLock_;
    Common::Thread::Mutex secondLock_;
    std::uint8_t passCode_ = 255;
    std::uint8_t running_ = 0;
    std::uint8_t mode_ = 0;
    EffectThread* threads_[kCapacity] = {};
    std::int32_t step_ = 0;
    std::uint8_t created_ = 0;
    std::uint8_t threadCount_ = 0;
    std::uint8_t waiting_ = 0;
    std::atomic<void*> work_[kPassTypeCount] = {};
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Thread
