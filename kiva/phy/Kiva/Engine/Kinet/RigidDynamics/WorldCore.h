// The physics world's state behind the World facade: the body and shape lists, the three
// record pools, the report containers, the four bounding-volume trees, the contact chunk
// pool, the scratch stacks, the group collision table and the settings. Created by
// World::Initialize and destroyed by World::Finalize. Initialize starts the step's worker
// threads (they sleep between steps) and Shutdown stops and joins them. Internal to the
// library.
//
// Locks: the world lock (recursive) guards the lists, the pools and the event containers;
// the library lock is taken inside it by Update and FetchResults; the chunk pool has its
// own. Initialize, Update, FetchResults and Shutdown may not be entered again from inside
// one of them (a body callback calling FetchResults): that stops the program naming both.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Kinet/Base/Memory/Array.h>
#include <Kiva/Engine/Kinet/Base/Memory/MemoryAllocator.h>
#include <Kiva/Engine/Kinet/Base/Threading/Lock.h>
#include <Kiva/Engine/Kinet/RigidDynamics/BvTree.h>
#include <Kiva/Engine/Kinet/RigidDynamics/ContactList.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Raycast.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RecordPool.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Records.h>
#include <Kiva/Engine/Kinet/RigidDynamics/ScratchStack.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics {
class World;
}

namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail {

class ParentThread;

struct CollisionPairHeader {
    std::int32_t shapeA, shapeB;
    std::uint32_t kinds, flags;
};
struct OverlapIndexPair {
    std::int32_t shapeA, shapeB;
    std::uint32_t result0, result1;
};
struct BodyPair {
    std::uint32_t a, b;
};
struct ContactReportData {
    std::uint32_t a, b, word;
};
struct RaycastJobList {
    void* records;
    std::int32_t count;
};

// One recorded query (debug flag 0x80): its input, whether it was a sphere cast, and its
// hits as a run of the hit list.
struct QueryDebugRecord {
    RaycastInput input;
    std::uint32_t sphere;
    std::uint32_t firstHit, hitCount;
};

struct CollisionPairContainer {
    Base::Memory::Array<CollisionPairHeader> headers;
    Base::Memory::Array<std::int32_t> primitive, convex, concave;
    std::int32_t effectiveCount = 0;
};

// Times in microseconds, kept while profiling is on.
struct WorldStatistics {
    std::uint32_t queryCount;
    std::uint64_t lastLoopTime, maxLoopTime;
    std::int32_t stepsInLastLoop;
    std::uint64_t lastTotalTime, fetchWaitTime, lastStepTime, maxStepTime;
    std::uint64_t phaseTimes[8];
};

class WorldCore : public Base::Memory::Allocatable {
public:
    static constexpr std::int32_t kParentThreadHint = 1001;
    static constexpr std::int32_t kWorkerThreadHint = 850;
    static constexpr std::size_t kOverlapIndexPairs = 1536;
    static constexpr std::size_t kOverlapReports = 768;
    static constexpr std::size_t kPairArrayEntries = 8;

    WorldCore() = default;
    ~WorldCore();
    WorldCore(const WorldCore&) = delete;
    WorldCore& operator=(const WorldCore&) = delete;

    // The pools, containers, trees and chunk pool at their initial sizes; false when the
    // allocator refuses any of them.
    bool Construct();
    bool Initialize(std::int32_t workerCount);
    void Update(float frameTime);
    void FetchResults();
    void Shutdown();

    // Body and shape records; -1 when the pool cannot grow.
    std::int32_t AllocateBodyData();
    void FreeBodyData(std::int32_t index);
    std::int32_t AllocateShapeData();
    void FreeShapeData(std::int32_t index);
    Shape* GetShapeObject(std::int32_t index) { return shapePool_[index].shape; }

    // Clears the body from the events not yet delivered (they are then skipped).
    void ForgetBodyEvents(const RigidBody* body);
    void LinkBody(RigidBody* body);
    void UnlinkBody(RigidBody* body);
    void LinkShape(Shape* shape);
    void UnlinkShape(Shape* shape);

    ScratchStack* AcquireScratch(const char* user) { return scratch_.Acquire(user); }
    void ReleaseScratch(ScratchStack* stack) { scratch_.Release(stack); }
    int TakenScratchCount() const { return scratch_.TakenCount(); }

    // Rebuilds the four trees from the current shape poses at once (the step builds them one
    // by one between its phases).
    void BuildTrees();
    void DumpMemoryReport();

    Base::Threading::CriticalSection& GetWorldLock() { return worldLock_; }
    RecordPool<BodyData>& BodyPool() { return bodyPool_; }
    RecordPool<ShapeData>& ShapePool() { return shapePool_; }
    RecordPool<ShapePose>& WorkPool() { return workPool_; }
    BvTree& Tree(int i) { return trees_[i]; }
    ContactChunkPool& ChunkPool() { return chunkPool_; }
    Base::Memory::Array<ContactEvent>& OverlapReports() { return overlapReportContainer_; }
    Base::Memory::Array<BodyPair>& OverlapReportData(int half) { return overlapReportDataContainer_[half]; }
    Base::Memory::Array<ContactReportData>& ContactReportDataList(int half) { return contactReportDataContainer_[half]; }
    Base::Memory::Array<ContactEvent>& ContactReports() { return contactReportContainer_; }
    Base::Memory::Array<OverlapIndexPair>& OverlapIndexPairs() { return overlapIndexPairContainer_; }
    Base::Memory::Array<RaycastJobList>& RaycastJobs(int half) { return raycastJobContainer_[half]; }
    CollisionPairContainer& CollisionPairs() { return collisionPairContainer_; }

    // Appends a query and its hits to the debug records under the world lock; a record the
    // allocator cannot hold is dropped whole.
    void RecordQuery(const RaycastInput& input, bool sphere, const RaycastHit* hits, std::uint32_t count);
    const Base::Memory::Array<QueryDebugRecord>& QueryDebugRecords() const { return queryDebugRecords_; }
    const Base::Memory::Array<RaycastHit>& QueryDebugHits() const { return queryDebugHits_; }
    void ClearQueryDebugRecords();

    RigidBody* FirstBody() const { return bodyHead_; }
    std::int32_t BodyCount() const { return bodyCount_; }
    Shape* FirstShape() const { return shapeHead_; }
    std::int32_t ShapeCount() const { return shapeCount_; }

    std::uint32_t groupMasks[32] = {};
    std::uint32_t debugFlags = 1;
    bool profiling = false;
    std::uint8_t dumpRequest = 0;
    float frameTime = 1.0f / 60.0f;
    float stepTime = 1.0f / 60.0f;
    float remainder = 0.0f;
    Vector gravity{0.0f, -9.80665f, 0.0f, 0.0f};
    Vector boundsMin{-100000.0f, -100000.0f, -100000.0f, 1.0f};
    Vector boundsMax{100000.0f, 100000.0f, 100000.0f, 1.0f};
    std::int32_t workerCount = 2;
    std::int32_t pairBuffer = 0;
    std::int32_t queryBuffer = 0;
    WorldStatistics statistics{};

    bool IsInitialized() const { return initialized_; }
    bool IsFetched() const { return fetched_; }
    // The step's parent side with its workers; null before Initialize and after Shutdown.
    ParentThread* GetParentThread() const { return parent_; }

private:
    friend class NestingGuard;
    void DeliverEvent(RigidBody* body, const ContactEvent& event);
    // The fixed-step loop of Simulate: whole steps of the step length from the carried
    // remainder plus the frame time; the rest is carried on.
    void RunSteps();

    bool constructed_ = false;
    bool initialized_ = false;
    bool fetched_ = true;
    bool badStepSaid_ = false;
    std::int32_t nesting_ = 0;
    const char* nestedIn_ = nullptr;

    RigidBody* bodyHead_ = nullptr;
    std::int32_t bodyCount_ = 0;
    Shape* shapeHead_ = nullptr;
    std::int32_t shapeCount_ = 0;

    RecordPool<BodyData> bodyPool_;
    RecordPool<ShapeData> shapePool_;
    RecordPool<ShapePose> workPool_;
    BvTree trees_[4];
    CollisionPairContainer collisionPairContainer_;
    Base::Memory::Array<OverlapIndexPair> overlapIndexPairContainer_;
    Base::Memory::Array<BodyPair> overlapReportDataContainer_[2];
    Base::Memory::Array<ContactEvent> overlapReportContainer_;
    Base::Memory::Array<ContactReportData> contactReportDataContainer_[2];
    Base::Memory::Array<ContactEvent> contactReportContainer_;
    Base::Memory::Array<RaycastJobList> raycastJobContainer_[2];
    Base::Memory::Array<QueryDebugRecord> queryDebugRecords_;
    Base::Memory::Array<RaycastHit> queryDebugHits_;
    ContactChunkPool chunkPool_;
    ScratchStacks scratch_;
    ParentThread* parent_ = nullptr;
    Base::Threading::CriticalSection worldLock_;
};

// Counts entry into a locked operation; entering one while another runs stops the program.
class NestingGuard {
public:
    NestingGuard(WorldCore& core, const char* operation);
    ~NestingGuard();

private:
    WorldCore& core_;
    const char* previous_;
};

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail
