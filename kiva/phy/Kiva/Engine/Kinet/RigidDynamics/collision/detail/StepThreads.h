// The threads of the world's fixed step. The parent is the thread that calls Simulate; it
// splits each phase of a step into slices and sends them as messages to the worker threads
// (ChildThread, each a library Win32Thread with its own 256 KiB work memory), and works on
// its own share meanwhile. Every send counts one on a counter all message ports share; the
// worker that counts the last message of a batch off releases the shared done semaphore,
// on which the parent waits before it reads the results. Every wait watches its count a
// bounded while before it sleeps (see kStepSpins); workers sleep in their inboxes between
// steps. Internal to the library.
#pragma once
#include <atomic>
#include <cstdint>

#include <Kiva/Engine/Kinet/Base/Memory/Array.h>
#include <Kiva/Engine/Kinet/Base/Memory/MemoryAllocator.h>
#include <Kiva/Engine/Kinet/Base/Threading/Win32Thread.h>
#include <Kiva/Engine/Kinet/RigidDynamics/BvTree.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Records.h>
#include <Kiva/Engine/Kinet/RigidDynamics/ScratchStack.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail {

class WorldCore;
struct OverlapIndexPair;
class SolveInstance;

// Message kinds of the step.
enum MessageKind : std::int16_t {
    kMessageQuit = 1,
    kMessageBodyMatrices = 4,
    kMessageShapePoses = 5,
    kMessageOverlapTests = 6,
    kMessagePairSearch = 7,
    kMessageRestCounters = 15,
    kMessageEndFrame = 16,
    kMessageKinds = 18,
};

// A node of the search tree as the pair search walks it: its box and miss link, whether it
// is a leaf and whether a group-5 leaf is below it.
struct alignas(16) WalkNode {
    static constexpr std::uint32_t kLeaf = 1, kGroup5Below = 2;
    float min[3];
    std::int32_t miss;
    float max[3];
    std::uint32_t flags;
};
// The compact copy of count nodes.
void MakeCompactWalk(const BvNode* nodes, std::int32_t count, WalkNode* walk);

// Four words, copied whole through the rings.
struct Message {
    std::int16_t kind;
    std::uint16_t zero;
    std::int32_t first;
    std::int32_t count;
    std::int32_t spare;
};

class ThreadMessage : public Base::Memory::Allocatable {
public:
    virtual ~ThreadMessage() = default;
    virtual void Attach(std::int32_t, Base::Threading::Win32Thread*) {}
    virtual bool Put(const Message& message) = 0;
    virtual bool Get(Message& message) = 0;
};

// An inbox: a ring of 64 slots of which at most 63 wait; Put blocks on a full ring, Get on
// an empty one.
class GeneralThreadMessage final : public ThreadMessage {
public:
    static constexpr std::int32_t kSlots = 64;

    explicit GeneralThreadMessage(std::int32_t owner);
    GeneralThreadMessage(const GeneralThreadMessage&) = delete;
    GeneralThreadMessage& operator=(const GeneralThreadMessage&) = delete;
    // False when a semaphore could not be made.
    bool IsReady() const { return filled_.IsCreated() && free_.IsCreated() && lock_.IsCreated(); }
    bool Put(const Message& message) override;
    bool Get(Message& message) override;
    std::int32_t Owner() const { return owner_; }
    // How long a Get that starts from now on watches an empty ring before its reader sleeps.
    void SetWaitSpins(std::int32_t spins) { filled_.SetSpins(spins); }

private:
    std::int32_t owner_;
    Message ring_[kSlots];
    std::int32_t write_ = 0;
    std::int32_t read_ = 0;
    Base::Threading::Semaphore filled_;
    Base::Threading::Semaphore free_;
    Base::Threading::Semaphore lock_;
};

struct MessagePort {
    static constexpr std::int32_t kPeers = 16;

    GeneralThreadMessage* inbox = nullptr;
    GeneralThreadMessage* peers[kPeers] = {};
    SolveInstance* instance = nullptr;
    std::int32_t index = -1;
    std::atomic<std::int32_t>* pending = nullptr;
    Base::Threading::Semaphore* done = nullptr;
    bool batchOpen = false;

    bool Send(std::int32_t peer, const Message& message);
    void ReceiveAndDispatch();
    void WaitBatch();
};

// What a worker needs of one step; copied into every worker while it is idle.
struct StepParameters {
    Vector gravity, boundsMin, boundsMax;
    BodyData* bodies;
    ShapeData* shapes;
    ShapePose* poses;
    std::int32_t bodyCount, shapeCount;
    float stepTime, total;
    const BvNode* treeNodes;
    std::int32_t treeRoot, firstLeaf;
    bool treePreorder;  // the tree's subtrees run from their root's index to its miss link
    const WalkNode* treeWalk;  // the tree's compact copy, or null when the nodes are walked
    const std::uint32_t* groupMasks;  // 32 masks
    OverlapIndexPair* overlaps;
    std::int32_t overlapCapacity;
    std::atomic<std::int32_t>* overlapCounter;
    // The primitive, convex and concave pair lists: the step's search fills only the
    // overlap candidates, the counters are checked all the same.
    std::atomic<std::int32_t>* pairCounters[3];
    std::int32_t pairCapacities[3];
    std::int32_t headersPerWorker;
};

// The jobs of a message kind: 1 Quit, 4 body matrices, 5 shape poses, 6 overlap tests,
// 7 pair search, 15 rest counters, 16 end of frame; any other kind is only counted off.
class SolveInstance : public Base::Memory::Allocatable {
public:
    SolveInstance() = default;
    virtual ~SolveInstance();
    SolveInstance(const SolveInstance&) = delete;
    SolveInstance& operator=(const SolveInstance&) = delete;

    void Dispatch(const Message& message);
    virtual void Quit(const Message&) {}
    virtual void UpdateBodyMatrices(const Message&) {}
    virtual void UpdateShapes(const Message&) {}
    virtual void TestOverlapPairs(const Message&) {}
    virtual void FindOverlapPairs(const Message&) {}
    virtual void AdvanceRestCounters(const Message&) {}
    virtual void EndFrame(const Message&) {}

    void SetParameters(const StepParameters& p) { params_ = p; }
    const StepParameters& Parameters() const { return params_; }
    MessagePort& Port() { return port_; }
    // False when the inbox could not be made.
    bool MakeInbox(std::int32_t index);

protected:
    MessagePort port_;
    StepParameters params_{};
};

class ChildSolveInstance final : public SolveInstance {
public:
    static constexpr std::int32_t kChunkLeaves = 32;
    static constexpr std::int32_t kBlockRecords = 1024;  // used as two halves, one per chunk
    static constexpr std::int32_t kHalfRecords = kBlockRecords / 2;
    static constexpr std::int32_t kSameGroupLimit = 224;
    static constexpr std::int32_t kShapeRun = 16384;  // shapes placed per block of owner words

    // The work stack spans the given memory.
    ChildSolveInstance(void* memory, std::size_t size, std::int32_t index);
    bool ShouldQuit() const { return quit_; }

    void Quit(const Message&) override { quit_ = true; }
    void UpdateBodyMatrices(const Message& m) override;
    void UpdateShapes(const Message& m) override;
    void TestOverlapPairs(const Message& m) override;
    void FindOverlapPairs(const Message& m) override;
    // One more (up to 15) on the rest counter of every active body of the slice.
    void AdvanceRestCounters(const Message& m) override;
    ScratchStack& WorkStack() { return stack_; }

private:
    ScratchStack stack_;
    char name_[32];
    bool quit_ = false;
};

class ChildThread final : public Base::Memory::Allocatable, public Base::Threading::IRunnable {
public:
    static constexpr std::size_t kWorkMemory = 0x40000;  // 256 KiB
    static constexpr std::uint32_t kStackSize = 0x20000; // 128 KiB

    ChildThread(WorldCore* core, std::int32_t index);
    ~ChildThread() override;
    ChildThread(const ChildThread&) = delete;
    ChildThread& operator=(const ChildThread&) = delete;

    // False when the work memory, the instance or the thread object could not be had.
    bool IsComplete() const { return memory_ && instance_ && thread_; }
    bool Start(std::int32_t hint);
    void Run() override;
    // Posts the one job; IsRunning is true from here until Run ends.
    void PostRun();
    bool IsRunning() const { return running_.load(); }

    ChildSolveInstance* Instance() { return instance_; }
    Base::Threading::Win32Thread* Thread() { return thread_; }
    std::int32_t Index() const { return index_; }
    WorldCore* Core() const { return core_; }

private:
    WorldCore* core_;
    void* memory_ = nullptr;
    ChildSolveInstance* instance_ = nullptr;
    std::int32_t index_;
    Base::Threading::Win32Thread* thread_ = nullptr;
    std::atomic<bool> running_{false};
};

// The parent's side: its solve instance, the shared counter and semaphore, the workers and
// the step itself. Lives from WorldCore::Initialize to WorldCore::Shutdown.
class ParentThread final : public SolveInstance {
public:
    static constexpr std::int32_t kMaxWorkers = MessagePort::kPeers;
    static constexpr std::int32_t kEventCap = 640;
    // Spins (a pause each, some tens of nanoseconds) of a wait before it sleeps. Inside a
    // step the next message or the end of a batch is never far off (a wake-up from sleep
    // costs more than a phase's work), so the workers and the parent watch for about two
    // milliseconds at most; after the end of a frame the workers watch a little while for
    // the next step, then sleep until it comes.
    static constexpr std::int32_t kStepSpins = 50000;
    static constexpr std::int32_t kIdleSpins = 8000;

    explicit ParentThread(WorldCore* core);
    ~ParentThread() override;

    // Creates and starts count workers (each waits for its one job), then wires and posts
    // them. Stops the program, naming the worker, when one cannot be made or started.
    void AttachWorkers(std::int32_t count);
    // Sends Quit to every worker still in its job, waits for the jobs, ends and joins the
    // threads and deletes the workers.
    void StopWorkers();
    std::int32_t WorkerCount() const { return workerCount_; }

    void Post(std::int32_t worker, const Message& message);
    void WaitForWorkers();
    // Sends kind over n items split into the workers' slices; empty slices are not sent.
    void PostSlices(std::int16_t kind, std::int32_t n);

    void Step(float stepLength);
    using SolveInstance::EndFrame;
    void EndFrame(float total);
    void BuildOverlapEvents();

    std::atomic<std::int32_t>& PendingCounter() { return pending_; }

private:
    void SetWorkerWaitSpins(std::int32_t spins);
    void FillParameters(float stepLength);
    void CopyParametersToWorkers();
    void PostPairSearch();
    void CheckOverflows();
    void PostOverlapTests(std::int32_t found);

    WorldCore* core_;
    std::atomic<std::int32_t> pending_{0};
    std::atomic<std::int32_t> pairCounters_[4] = {};  // primitive, convex, concave, overlap
    Base::Threading::Semaphore done_;
    Base::Memory::Array<ChildThread*> workers_;
    Base::Memory::Array<WalkNode> walk_;  // the search tree's compact copy for the pair search
    std::int32_t workerCount_ = 0;
};

// Worker i of w over n items: [i n / w, (i + 1) n / w).
inline void WorkerSlice(std::int32_t i, std::int32_t n, std::int32_t w, std::int32_t& first, std::int32_t& end) {
    first = std::int32_t(std::int64_t(i) * n / w);
    end = std::int32_t(std::int64_t(i + 1) * n / w);
}

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail

namespace Varn::Kiva::Engine::Kinet::RigidDynamics::testing {
// Sees every message the parent sends (worker, message) before it is sent; null stops.
using MessageObserver = void (*)(std::int32_t worker, const Detail::Message& message);
void SetMessageObserver(MessageObserver observer);
}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics::testing
