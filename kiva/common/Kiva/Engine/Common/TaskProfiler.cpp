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

void FreeSets(ProfileBufferSet* sets, std::int32_t count) {
    if (!sets) return;
    for (std::int32_t i = 0; i < count; ++i)
        for (ProfileBuffer& buffer : sets[i].buffers) Memory::FreeBlock(buffer.items);
    Memory::FreeBlock(sets);
}

// Null (with everything already made freed) when memory runs out.
ProfileBufferSet* CreateSets(Memory::Space* space, std::int32_t count) {
    void* memory = space->Allocate(sizeof(ProfileBufferSet) * static_cast<std::size_t>(count), Memory::MakeTag(kDebugLabel));
    if (!memory) return nullptr;
    auto* sets = static_cast<ProfileBufferSet*>(memory);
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

void AdvanceSet(ProfileBufferSet& set, std::uint64_t now) {
    set.current = (set.current + 1) % ProfileBufferSet::kBufferCount;
    ProfileBuffer& buffer = set.buffers[set.current];
    if (buffer.count == buffer.capacity) {
        // The new array is made before the old one goes, so a refusal keeps the old room.
        ProfileRecord* items = AllocateItems(buffer.space, std::size_t(buffer.capacity) * 2);
        if (items) {
            Memory::FreeBlock(buffer.items);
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
    if (buffer.count >= buffer.capacity) return nullptr;
    ProfileRecord* stored = &buffer.items[buffer.count++];
    *stored = record;
    return stored;
}

}  // namespace

TaskProfiler* GetTaskProfiler() { return gTaskProfiler.load(std::memory_order_acquire); }
void SetTaskProfiler(TaskProfiler* profiler) { gTaskProfiler.store(profiler, std::memory_order_release); }

void TaskProfiler::EmptyGpuTimeQuery(std::uint64_t*) {}

TaskProfiler::~TaskProfiler() { SetEnabled(false); }

void TaskProfiler::Initialize(Memory::Space* space, GpuTimeQuery gpuTimeQuery, std::int32_t firstGpuRow,
                              std::int32_t lastGpuRow) {
    space_ = space;
    gpuTimeQuery_ = gpuTimeQuery ? gpuTimeQuery : &EmptyGpuTimeQuery;
    firstGpuRow_ = firstGpuRow;
    lastGpuRow_ = lastGpuRow;
}

void TaskProfiler::Reset() {
    gpuTimeQuery_ = &EmptyGpuTimeQuery;
    space_ = nullptr;
}

void TaskProfiler::SetEnabled(bool on) {
    if (on == (enabled_ != 0)) return;
    if (!on) {
        FreeSets(threadSets_, threadSetCount_);
        FreeSets(gpuSet_, 1);
        threadSets_ = nullptr;
        gpuSet_ = nullptr;
        threadSetCount_ = 0;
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
    ProfileBufferSet* gpuSet = threadSets ? CreateSets(space, 1) : nullptr;
    if (!gpuSet) {
        FreeSets(threadSets, count);
        EngineLog("[TaskProfiler] the profile buffers could not be allocated\n", 2);
        return;
    }
    threadSets_ = threadSets;
    threadSetCount_ = count;
    gpuSet_ = gpuSet;
    enabled_ = 1;
}

void TaskProfiler::BeginFrame() {
    if (!enabled_) return;
    std::uint64_t now = NowMicroseconds();
    for (std::int32_t i = 0; i < threadSetCount_; ++i) AdvanceSet(threadSets_[i], now);
    AdvanceSet(*gpuSet_, now);
}

ProfileRecord* TaskProfiler::AddCpuRecord(const ProfileRecord& record) {
    if (!enabled_ || record.threadSlot < 0 || record.threadSlot >= threadSetCount_) return nullptr;
    return Append(threadSets_[record.threadSlot], record);
}

ProfileRecord* TaskProfiler::AddGpuRecord(const ProfileRecord& record) {
    if (!enabled_) return nullptr;
    return Append(*gpuSet_, record);
}

const ProfileBufferSet* TaskProfiler::GetThreadSet(std::int32_t slot) const {
    if (!enabled_ || slot < 0 || slot >= threadSetCount_) return nullptr;
    return &threadSets_[slot];
}

void TaskProfiler::RunTimed(std::int32_t slot, TaskNode* node, std::int32_t* argument, bool withGpu) {
    ProfileRecord cpu;
    cpu.start = NowMicroseconds();
    cpu.name = node->name;
    cpu.threadSlot = slot;
    ProfileRecord* gpu = nullptr;
    if (withGpu && node->row >= firstGpuRow_ && node->row <= lastGpuRow_) {
        ProfileRecord stamp;
        stamp.name = node->name;
        stamp.threadSlot = slot;
        gpu = AddGpuRecord(stamp);
        if (gpu) gpuTimeQuery_(&gpu->start);
    }
    node->Invoke(argument);
    if (gpu) gpuTimeQuery_(&gpu->end);
    cpu.end = NowMicroseconds();
    AddCpuRecord(cpu);
}

void TaskProfiler::TimedMainInvoker(std::int32_t slot, TaskNode* node, std::int32_t* argument) {
    TaskProfiler* profiler = GetTaskProfiler();
    if (!profiler) return node->Invoke(argument);
    profiler->RunTimed(slot, node, argument, true);
}

void TaskProfiler::TimedThreadInvoker(std::int32_t slot, TaskNode* node, std::int32_t* argument) {
    TaskProfiler* profiler = GetTaskProfiler();
    if (!profiler) return node->Invoke(argument);
    profiler->RunTimed(slot, node, argument, false);
}

std::uint64_t TaskProfiler::NowMicroseconds() {
    static const std::uint64_t frequency = plat::os::performanceFrequency();
    std::uint64_t counter = plat::os::performanceCounter();
    // Split so that counter x 1,000,000 cannot overflow after long uptimes.
    return counter / frequency * 1000000u + counter % frequency * 1000000u / frequency;
}

}  // namespace Varn::Kiva::Engine::Common
