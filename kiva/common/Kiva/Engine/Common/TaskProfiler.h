// Records how long each task (or each band of rows) of a frame took, per thread slot on
// the CPU and on the GPU for the drawing rows, and keeps the last four frames. Off until
// SetEnabled(true). Each thread writes only to the set of its own slot; GPU records,
// BeginFrame and SetEnabled are main-thread only and run while no task thread works.
// Readers (the debug view) read the three buffers that are not current.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/TaskNode.h>

namespace Varn::Kiva::Engine::Memory {
class Space;
}

namespace Varn::Kiva::Engine::Common {

struct ProfileRecord {
    std::uint64_t start = 0;  // microseconds
    std::uint64_t end = 0;    // microseconds
    const char* name = nullptr;  // the task's name, or "CPU" / "GPU" for band records
    std::int32_t threadSlot = 0;  // 0 the main thread, i task thread i
};

// One frame's records of one set. Grows only in BeginFrame: a buffer that was full when it
// was last used has twice the room four frames later.
struct ProfileBuffer {
    Memory::Space* space = nullptr;
    ProfileRecord* items = nullptr;
    std::uint32_t capacity = 1;
    std::uint32_t count = 0;
    std::uint64_t frameStart = 0;  // microseconds
};

// A ring of four buffers, one per frame; current receives this frame's records.
struct ProfileBufferSet {
    static constexpr std::int32_t kBufferCount = 4;
    Memory::Space* space = nullptr;
    ProfileBuffer buffers[kBufferCount];
    std::int32_t current = 0;
};

class TaskProfiler {
public:
    // Fills the field given with a GPU time stamp (possibly later: see GpuTimeDrop).
    using GpuTimeQuery = void (*)(std::uint64_t* time);
    // Forgets pending time stamps aimed into [begin, end): called before that memory goes.
    using GpuTimeDrop = void (*)(const void* begin, const void* end);

    TaskProfiler() = default;
    ~TaskProfiler();  // frees the sets when still enabled
    TaskProfiler(const TaskProfiler&) = delete;
    TaskProfiler& operator=(const TaskProfiler&) = delete;

    // space holds every buffer (the debug space); a null query becomes an empty one. Rows
    // firstGpuRow..lastGpuRow also get GPU records from the timed main invoker.
    void Initialize(Memory::Space* space, GpuTimeQuery gpuTimeQuery, std::int32_t firstGpuRow,
                    std::int32_t lastGpuRow);
    // Puts the empty query back and forgets space (buffers already made keep their own).
    void Reset();
    // A query that fills its field later (the render interface resolves GPU times at the next
    // frame) needs to hear when the profiler frees or regrows a buffer; null hears nothing.
    void SetGpuTimeDrop(GpuTimeDrop drop) { gpuTimeDrop_ = drop; }

    // True creates n thread sets and the GPU set with one-record buffers (from CurrentSpace
    // when no space was given); false frees them. Nothing happens when the value does not
    // change, or when the sets cannot be allocated (a log line, and the profiler stays off).
    void SetEnabled(bool on);
    bool IsEnabled() const { return enabled_ != 0; }
    // Carried for the debug view only.
    void SetViewFlag(bool on) { viewFlag_ = on ? 1 : 0; }
    bool GetViewFlag() const { return viewFlag_ != 0; }
    // Set: the frame times whole bands itself; clear: the timed invokers record each task.
    void SetPerBand(bool on) { perBand_ = on ? 1 : 0; }
    bool GetPerBand() const { return perBand_ != 0; }
    // GPU markers (the scopes below) have their own switch, on by default.
    void SetGpuMarkersEnabled(bool on) { gpuMarkers_ = on ? 1 : 0; }
    bool GetGpuMarkersEnabled() const { return gpuMarkers_ != 0; }

    // Moves every set to its next buffer, doubling a buffer that was full; nothing while off.
    void BeginFrame();

    // Appends a copy to the current buffer of the record's slot set (or the GPU set) and
    // returns it; null while off, for a slot outside 0..n-1, or when the buffer is full (the
    // record is dropped).
    ProfileRecord* AddCpuRecord(const ProfileRecord& record);
    ProfileRecord* AddGpuRecord(const ProfileRecord& record);  // the GPU set of the record's slot
    ProfileRecord* PushCpuMarker(const ProfileRecord& marker) { return AddCpuRecord(marker); }
    ProfileRecord* PushGpuMarker(const ProfileRecord& marker) { return AddGpuRecord(marker); }

    // Installed in the task scheduler by the frame; they use the published profiler (and run
    // the node untimed when there is none). The main form also takes GPU time stamps for
    // nodes of the GPU rows.
    static void TimedMainInvoker(std::int32_t slot, TaskNode* node, std::int32_t* argument);
    static void TimedThreadInvoker(std::int32_t slot, TaskNode* node, std::int32_t* argument);

    // The performance counter in microseconds (the frequency is read once per process).
    static std::uint64_t NowMicroseconds();

    // Sets for the debug view: null while off or for a slot outside 0..n-1.
    const ProfileBufferSet* GetThreadSet(std::int32_t slot) const;
    const ProfileBufferSet* GetGpuSet(std::int32_t slot = 0) const;
    std::int32_t GetThreadSetCount() const { return threadSetCount_; }
    Memory::Space* GetSpace() const { return space_; }
    GpuTimeQuery GetGpuTimeQuery() const { return gpuTimeQuery_; }
    std::int32_t GetFirstGpuRow() const { return firstGpuRow_; }
    std::int32_t GetLastGpuRow() const { return lastGpuRow_; }

private:
    static void EmptyGpuTimeQuery(std::uint64_t* time);
    void RunTimed(std::int32_t slot, TaskNode* node, std::int32_t* argument, bool withGpu);

    Memory::Space* space_ = nullptr;
    GpuTimeQuery gpuTimeQuery_ = &EmptyGpuTimeQuery;
    std::int32_t firstGpuRow_ = 0;
    std::int32_t lastGpuRow_ = -1;
    std::uint8_t enabled_ = 0;
    std::uint8_t viewFlag_ = 0;
    std::uint8_t perBand_ = 0;
    ProfileBufferSet* threadSets_ = nullptr;  // threadSetCount_ sets, slot order
    std::int32_t threadSetCount_ = 0;
    ProfileBufferSet* gpuSets_ = nullptr;  // threadSetCount_ sets, slot order
    GpuTimeDrop gpuTimeDrop_ = nullptr;
    std::uint8_t gpuMarkers_ = 1;

    friend class GpuScope;
    void FreeAllSets();
};

// Brackets GPU work on the published profiler: while it and its GPU markers are on, the
// constructor stores the marker {"GPU", slot 0} and stamps its start, the destructor its end.
// A full buffer records nothing.
class GpuScope {
public:
    GpuScope();
    ~GpuScope();
    GpuScope(const GpuScope&) = delete;
    GpuScope& operator=(const GpuScope&) = delete;
    ProfileRecord* marker = nullptr;
};

// The process-wide profiler, published by its owner (the framework); null when none.
TaskProfiler* GetTaskProfiler();
void SetTaskProfiler(TaskProfiler* profiler);

}  // namespace Varn::Kiva::Engine::Common
