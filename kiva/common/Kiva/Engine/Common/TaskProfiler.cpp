/*
 * Records when tasks ran, on the CPU and optionally the GPU, in per-thread-slot sets of buffers.
 * SetEnabled creates or frees the sets, BeginFrame moves every set to its next buffer, and the
 * timed invokers wrap a node's call and append records to the current one. Appending takes no
 * lock, so a set relies on one writer at a time, and BeginFrame must not overlap with recording.
 * Stored GPU records are filled in through their addresses, so an array must outlive its pending
 * stamps or have them dropped.
 */
#include <Kiva/Engine/Common/TaskProfiler.h>

#include <atomic>
#include <new>

#include <Kiva/Engine/Common/Thread.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>
#include <plat/os/Clock.h>

namespace Varn::Kiva::Engine::Common {
namespace {

constexpr const char* kDebugLabel = "Kiva.Common.Task.Debug";

std::atomic<TaskProfiler*> gTaskProfiler{nullptr};

ProfileRecord* AllocateItems(Memory::Space* space, std::size_t capacity) {
    return static_cast<ProfileRecord*>(
        space->Allocate(capacity * sizeof(ProfileRecord), Memory::MakeTag(kDebugLabel)));
}

// Pending GPU stamps into the buffer are forgotten before its memory goes.
void FreeItems(ProfileBuffer& buffer, TaskProfiler::GpuTimeDrop drop) {
    if (drop && buffer.items) drop(buffer.items, buffer.items + buffer.capacity);
    Memory::FreeBlock(buffer.items);
    buffer.items = nullptr;
}

// The drop callback may be left out for sets that have not been recorded into, as when creation
// fails halfway.
void FreeSets(ProfileBufferSet* sets, std::int32_t count, TaskProfiler::GpuTimeDrop drop = nullptr) {
    if (!sets) return;
    for (std::int32_t i = 0; i < count; ++i)
        for (ProfileBuffer& buffer : sets[i].buffers) FreeItems(buffer, drop);
    Memory::FreeBlock(sets);
}

// Null (with everything already made freed) when memory runs out.
ProfileBufferSet* CreateSets(Memory::Space* space, std::int32_t count) {
    void* memory = space->Allocate(sizeof(ProfileBufferSet) * static_cast<std::size_t>(count), Memory::MakeTag(kDebugLabel));
    if (!memory) return nullptr;
    auto* sets = static_cast<ProfileBufferSet*>(memory);
    // All sets are constructed before the first array is requested, because a failure below makes
    // FreeSets walk all of them.
    for (std::int32_t i = 0; i < count; ++i) {
        new (&sets[i]) ProfileBufferSet;
        sets[i].space = space;
        for (ProfileBuffer& buffer : sets[i].buffers) buffer.space = space;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        for (ProfileBuffer& buffer : sets[i].buffers) {
            buffer.items = AllocateItems(space, buffer.capacity);
            if (!buffer.items) {
                FreeSets(sets, count);
                return nullptr;
            }
        }
    }
    return sets;
}

// Reuses the oldest buffer of the ring, leaving the other frames readable. Growth waits until a
// full buffer comes round again, so pointers to its records hold until then. A buffer filled at
// 1000 records has room for 2000 on its next turn.
void AdvanceSet(ProfileBufferSet& set, std::uint64_t now, TaskProfiler::GpuTimeDrop drop) {
    set.current = (set.current + 1) % ProfileBufferSet::kBufferCount;
    ProfileBuffer& buffer = set.buffers[set.current];
    if (buffer.count == buffer.capacity) {
        // The new array is made before the old one goes, so a refusal keeps the old room.
        ProfileRecord* items = AllocateItems(buffer.space, std::size_t(buffer.capacity) * 2);
        if (items) {
            // Must come before the capacity doubles, since the dropped range is computed from the
            // old capacity.
            FreeItems(buffer, drop);
            buffer.items = items;
            buffer.capacity *= 2;
        } else {
            EngineLog("[TaskProfiler] a full buffer could not grow\n", 2);
        }
    }
    buffer.count = 0;
    buffer.frameStart = now;
}

ProfileRecord* Append(ProfileBufferSet& set, const ProfileRecord& record) {
    ProfileBuffer& buffer = set.buffers[set.current];
    // A full buffer refuses further records for the rest of the frame; the count left at capacity
    // is what tells AdvanceSet to grow it.
    if (buffer.count >= buffer.capacity) return nullptr;
    ProfileRecord* stored = &buffer.items[buffer.count++];
    *stored = record;
    return stored;
}

}  // namespace

// The acquire load pairs with the release store below, so a thread that sees the profiler also
// sees the setup done before it was published.
TaskProfiler* GetTaskProfiler() { return gTaskProfiler.load(std::memory_order_acquire); }
void SetTaskProfiler(TaskProfiler* profiler) { gTaskProfiler.store(profiler, std::memory_order_release); }

// Stands in for a missing query, so the stamping code can call the pointer without a null test.
void TaskProfiler::EmptyGpuTimeQuery(std::uint64_t*) {}

TaskProfiler::~TaskProfiler() { SetEnabled(false); }

void TaskProfiler::Initialize(Memory::Space* space, GpuTimeQuery gpuTimeQuery, std::int32_t firstGpuRow,
                              std::int32_t lastGpuRow) {
    space_ = space;
    gpuTimeQuery_ = gpuTimeQuery ? gpuTimeQuery : &EmptyGpuTimeQuery;
    firstGpuRow_ = firstGpuRow;
    lastGpuRow_ = lastGpuRow;
}

// Leaves the sets and the enabled state alone; SetEnabled(false) is what frees the buffers.
void TaskProfiler::Reset() {
    gpuTimeQuery_ = &EmptyGpuTimeQuery;
    space_ = nullptr;
}

void TaskProfiler::FreeAllSets() {
    FreeSets(threadSets_, threadSetCount_, gpuTimeDrop_);
    FreeSets(gpuSets_, threadSetCount_, gpuTimeDrop_);
    threadSets_ = nullptr;
    gpuSets_ = nullptr;
    threadSetCount_ = 0;
}

void TaskProfiler::SetEnabled(bool on) {
    // Repeating the current state does nothing, so enabling twice cannot replace live sets.
    if (on == (enabled_ != 0)) return;
    if (!on) {
        // No timed task or GpuScope may still be using a record here, as the arrays they point
        // into are freed.
        FreeAllSets();
        enabled_ = 0;
        return;
    }
    Memory::Space* space = space_ ? space_ : Memory::CurrentSpace();
    if (!space) {
        EngineLog("[TaskProfiler] no memory space for the buffers\n", 2);
        return;
    }
    std::int32_t count = GetTaskThreadCount();
    ProfileBufferSet* threadSets = CreateSets(space, count);
    // The second creation is tried only if the first succeeded, so one null test covers both, and
    // FreeSets accepts a null first set.
    ProfileBufferSet* gpuSets = threadSets ? CreateSets(space, count) : nullptr;
    if (!gpuSets) {
        FreeSets(threadSets, count);
        EngineLog("[TaskProfiler] the profile buffers could not be allocated\n", 2);
        return;
    }
    // The members change only once both creations have succeeded; a failure leaves the profiler
    // disabled and owning nothing.
    threadSets_ = threadSets;
    threadSetCount_ = count;
    gpuSets_ = gpuSets;
    enabled_ = 1;
}

void TaskProfiler::BeginFrame() {
    if (!enabled_) return;
    // One time is shared by all sets, so the buffers of a frame have the same frameStart.
    std::uint64_t now = NowMicroseconds();
    for (std::int32_t i = 0; i < threadSetCount_; ++i) {
        AdvanceSet(threadSets_[i], now, gpuTimeDrop_);
        AdvanceSet(gpuSets_[i], now, gpuTimeDrop_);
    }
}

ProfileRecord* TaskProfiler::AddCpuRecord(const ProfileRecord& record) {
    // Slots index the sets directly, so kSharedSlot (-1) is refused; a record needs the slot of
    // the thread that ran the task.
    if (!enabled_ || record.threadSlot < 0 || record.threadSlot >= threadSetCount_) return nullptr;
    return Append(threadSets_[record.threadSlot], record);
}

ProfileRecord* TaskProfiler::AddGpuRecord(const ProfileRecord& record) {
    if (!enabled_ || record.threadSlot < 0 || record.threadSlot >= threadSetCount_) return nullptr;
    return Append(gpuSets_[record.threadSlot], record);
}

const ProfileBufferSet* TaskProfiler::GetGpuSet(std::int32_t slot) const {
    if (!enabled_ || slot < 0 || slot >= threadSetCount_) return nullptr;
    return &gpuSets_[slot];
}

const ProfileBufferSet* TaskProfiler::GetThreadSet(std::int32_t slot) const {
    if (!enabled_ || slot < 0 || slot >= threadSetCount_) return nullptr;
    return &threadSets_[slot];
}

// The task runs in every case; when profiling is off or a buffer is full, only the records are
// lost. The row range for GPU stamps includes both ends.
void TaskProfiler::RunTimed(std::int32_t slot, TaskNode* node, std::int32_t* argument, bool withGpu) {
    ProfileRecord cpu;
    cpu.start = NowMicroseconds();
    cpu.name = node->name;
    cpu.threadSlot = slot;
    ProfileRecord* gpu = nullptr;
    if (withGpu && gpuMarkers_ && node->row >= firstGpuRow_ && node->row <= lastGpuRow_) {
        ProfileRecord stamp;
        stamp.name = node->name;
        stamp.threadSlot = slot;
        // Appended before the call because the query is given the address of the stored record,
        // not of this local copy.
        gpu = AddGpuRecord(stamp);
        if (gpu) gpuTimeQuery_(&gpu->start);
    }
    node->Invoke(argument);
    if (gpu) gpuTimeQuery_(&gpu->end);
    cpu.end = NowMicroseconds();
    // Appended only when finished, so records lie in order of completion: a timed task run inside
    // another comes before the outer one.
    AddCpuRecord(cpu);
}

void TaskProfiler::TimedMainInvoker(std::int32_t slot, TaskNode* node, std::int32_t* argument) {
    TaskProfiler* profiler = GetTaskProfiler();
    // The profiler can be withdrawn while this invoker is still installed, and the task must run
    // regardless.
    if (!profiler) return node->Invoke(argument);
    profiler->RunTimed(slot, node, argument, true);
}

void TaskProfiler::TimedThreadInvoker(std::int32_t slot, TaskNode* node, std::int32_t* argument) {
    TaskProfiler* profiler = GetTaskProfiler();
    if (!profiler) return node->Invoke(argument);
    profiler->RunTimed(slot, node, argument, false);
}

GpuScope::GpuScope() {
    TaskProfiler* p = GetTaskProfiler();
    if (!p || !p->enabled_ || !p->gpuMarkers_) return;
    ProfileRecord gpu;
    gpu.name = "GPU";
    gpu.threadSlot = 0;
    marker = p->PushGpuMarker(gpu);
    if (marker) p->gpuTimeQuery_(&marker->start);
}

GpuScope::~GpuScope() {
    TaskProfiler* p = GetTaskProfiler();
    // The state is tested again because profiling may have been turned off within the scope, which
    // frees the GPU buffers.
    if (!p || !p->enabled_ || !p->gpuMarkers_ || !marker) return;
    p->gpuTimeQuery_(&marker->end);
}

// With a frequency of 10,000,000 and a counter of 25,000,005, the whole seconds give 2,000,000 and
// the remainder 500,000, together 2,500,000 microseconds.
std::uint64_t TaskProfiler::NowMicroseconds() {
    static const std::uint64_t frequency = plat::os::performanceFrequency();
    std::uint64_t counter = plat::os::performanceCounter();
    // Split so that counter x 1,000,000 cannot overflow after long uptimes.
    return counter / frequency * 1000000u + counter % frequency * 1000000u / frequency;
}

}  // namespace Varn::Kiva::Engine::Common
