/*
 * Runs a fixed-step physics world: it sets up the pools and worker threads, turns each frame's
 * time into whole steps, and hands the resulting contact events to body callbacks. Construct has
 * to succeed before Initialize. After that, Update and FetchResults alternate, because Update
 * marks the results unfetched and the stepping loop clears the event list before it fills it
 * again. Body and shape records are addressed by pool index, while the objects themselves hang on
 * intrusive linked lists headed here. Deleting a body during delivery is allowed, so events are
 * blanked rather than removed. Shutdown delivers what is pending, stops the workers and then
 * deletes the remaining bodies and shapes.
 */
#include <Kiva/Engine/Kinet/RigidDynamics/WorldCore.h>

#include <initializer_list>

#include <plat/os/Process.h>

#include <Kiva/Engine/Kinet/Base/Misc/Timer.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/ShapePose.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/StepThreads.h>
#include <Kiva/Engine/Memory/EngineLog.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail {

namespace Threading = Base::Threading;

// Constructed after the world lock is taken, so other threads wait at that lock and a count above
// zero means the same thread came back in through the recursive lock. Declaring it after the lock
// also makes it unwind before the lock is released.
NestingGuard::NestingGuard(WorldCore& core, const char* operation) : core_(core), previous_(core.nestedIn_) {
    if (core.nesting_ > 0)
        plat::os::fatal("[Kinet] %s entered while %s is running on this world (a body callback may not call it)",
                        operation, core.nestedIn_ ? core.nestedIn_ : "another operation");
    ++core.nesting_;
    core.nestedIn_ = operation;
}

NestingGuard::~NestingGuard() {
    --core_.nesting_;
    core_.nestedIn_ = previous_;
}

// An explicit Shutdown has already cleared initialized_, so the teardown does not run twice.
WorldCore::~WorldCore() {
    if (initialized_) Shutdown();
    RigidBody::ForgetCore(this);
}

// A second call after success does nothing. A failed call leaves constructed_ false, so the next
// one goes through every step again.
bool WorldCore::Construct() {
    if (constructed_) return true;
    if (!bodyPool_.Initialize() || !shapePool_.Initialize() || !workPool_.Initialize()) return false;
    for (int i = 0; i < 4; ++i)
        if (!trees_[i].Initialize(i)) return false;
    CollisionPairContainer& pairs = collisionPairContainer_;
    // These arrays are given their full size at once, not just capacity, so their Size says
    // nothing about use and the memory report has to inspect the contents instead.
    if (!pairs.headers.Reserve(kPairArrayEntries) || !pairs.headers.Resize(kPairArrayEntries) ||
        !pairs.primitive.Reserve(kPairArrayEntries) || !pairs.primitive.Resize(kPairArrayEntries) ||
        !pairs.convex.Reserve(kPairArrayEntries) || !pairs.convex.Resize(kPairArrayEntries) ||
        !pairs.concave.Reserve(kPairArrayEntries) || !pairs.concave.Resize(kPairArrayEntries))
        return false;
    // Entries start zeroed; the memory report counts used entries up to the first all-zero one.
    if (!overlapIndexPairContainer_.Reserve(kOverlapIndexPairs) ||
        !overlapIndexPairContainer_.Resize(kOverlapIndexPairs, OverlapIndexPair{}))
        return false;
    // Only capacity is set aside here and the sizes stay 0. The memory report treats a capacity
    // above this same constant as an overflow.
    if (!overlapReportDataContainer_[0].Reserve(kOverlapReports) ||
        !overlapReportDataContainer_[1].Reserve(kOverlapReports) || !overlapReportContainer_.Reserve(kOverlapReports))
        return false;
    if (!chunkPool_.Initialize()) return false;
    debugFlags = 1;
    workerCount = 2;
    constructed_ = true;
    return true;
}

// Resets the settings to their defaults, so gravity, bounds, step length or group masks written
// before this call are lost.
bool WorldCore::Initialize(std::int32_t workers) {
    Threading::ScopedLock guard(worldLock_);
    NestingGuard nesting(*this, "WorldCore::Initialize");
    frameTime = stepTime = 1.0f / 60.0f;
    workerCount = workers;
    gravity = Vector(0.0f, -9.80665f, 0.0f, 0.0f);
    boundsMin = Vector(-100000.0f, -100000.0f, -100000.0f, 1.0f);
    boundsMax = Vector(100000.0f, 100000.0f, 100000.0f, 1.0f);
    remainder = 0.0f;
    for (std::uint32_t& mask : groupMasks) mask = 0xFFFFFFFFu;
    // The scratch stacks are the parent's work memory.
    if (!scratch_.Initialize())
        plat::os::fatal("[Kinet] the step's parent thread: its %zu KiB work memory cannot be allocated",
                        ScratchStacks::kWorkMemorySize / 1024);
    if (!parent_) {
        // The workers start at once and sleep in their inboxes between steps.
        parent_ = new ParentThread(this);
        if (!parent_) plat::os::fatal("[Kinet] the step's parent thread cannot be allocated");
        parent_->AttachWorkers(workers);
        // The requested number is replaced by the number the parent thread reports, and RunSteps
        // tests that one.
        workerCount = parent_->WorkerCount();
    }
    for (int i = 0; i < 4; ++i) trees_[i].Initialize(i);
    statistics = WorldStatistics{};
    initialized_ = true;
    return true;
}

// With no flagged body or shape record the loop is skipped: the frame time is not added to the
// remainder and undelivered events stay in the list.
void WorldCore::Update(float frame) {
    Threading::ScopedLock worldGuard(worldLock_);
    NestingGuard nesting(*this, "WorldCore::Update");
    Threading::ScopedLock libraryGuard(Threading::GetLibraryLock());
    frameTime = frame;
    fetched_ = false;
    if (bodyPool_.FlagCount() > 0 || shapePool_.FlagCount() > 0) RunSteps();
}

void WorldCore::RunSteps() {
    const std::uint64_t start = profiling ? Base::Misc::GetMicroseconds() : 0;
    // The sum is formed in double and rounded once. With a step of 1/60, a remainder of 0 and a
    // frame of 0.04, two steps run and about 0.0067 is carried into the next frame.
    const float total = float(double(remainder) + double(frameTime));
    overlapReportContainer_.Clear();  // events not fetched by now are lost
    const float step = stepTime;
    // Written as a negated comparison so that NaN is caught along with zero and negative lengths.
    if (!(step > 0.0f)) {
        // A step length that is not a positive number would never end the loop: nothing
        // steps, the time is kept, and the owner hears of it once until the length is sound.
        if (!badStepSaid_) {
            badStepSaid_ = true;
            ::Varn::Kiva::Engine::EngineLog("[Kinet] World::Simulate: the step length is not a positive number; the "
                                            "world does not step\n",
                                            2);
        }
        remainder = total;
        if (profiling) statistics.stepsInLastLoop = 0;
        return;
    }
    badStepSaid_ = false;
    float t = total;
    std::int32_t steps = 0;
    while (t >= step) {
        // Switches between halves 0 and 1 of the double-buffered report data before the step runs,
        // so after the loop pairBuffer names the half of the latest step. FreeBodyData relies on
        // that.
        pairBuffer ^= 1;
        // A worker count of 0 still uses up the time and switches halves, but no simulation work
        // is done.
        if (workerCount != 0) parent_->Step(step);
        ++steps;
        t = float(double(t) - double(step));
    }
    // Called once per frame, after the last step, and left out when the frame was too short for
    // any step.
    if (total >= step && workerCount != 0) parent_->EndFrame(total);
    remainder = t;
    if (profiling) {
        const std::uint64_t loop = Base::Misc::GetMicroseconds() - start;
        statistics.lastLoopTime = loop;
        if (loop > statistics.maxLoopTime) statistics.maxLoopTime = loop;
        statistics.stepsInLastLoop = steps;
        // Seconds to whole microseconds: a total of 0.5 is stored as 500000.
        statistics.lastTotalTime = std::uint64_t(double(total) * 1e6);
    }
}

// The callback kind selects how the call is made. Kind 3 moves the object pointer by a byte
// adjustment first, kind 4 is a plain function without an object, and kind 0 or an unknown kind
// delivers nothing.
void WorldCore::DeliverEvent(RigidBody* body, const ContactEvent& event) {
    const OverlapCallback& cb = body->Callback();
    switch (cb.kind) {
    case 1:
    case 2:
        if (cb.member) cb.member(cb.object, &event);
        break;
    case 3:
        if (cb.member) cb.member(static_cast<char*>(cb.object) + cb.adjustment, &event);
        break;
    case 4:
        if (cb.function) cb.function(&event);
        break;
    default:
        break;
    }
}

void WorldCore::FetchResults() {
    // Makes a second fetch without an Update in between a no-op; the flag starts out true, so
    // fetching before the first Update also returns here.
    if (fetched_) return;
    if (profiling) statistics.fetchWaitTime = 0;  // stepping finishes inside Simulate
    {
        Threading::ScopedLock worldGuard(worldLock_);
        NestingGuard nesting(*this, "WorldCore::FetchResults");
        Threading::ScopedLock libraryGuard(Threading::GetLibraryLock());
        // Indexed and read again after each call: a callback may delete a body, which clears
        // it from the events not yet delivered.
        for (std::size_t i = 0; i < overlapReportContainer_.Size(); ++i) {
            // Copied because the callback receives it by reference while ForgetBodyEvents may
            // blank the stored entry.
            const ContactEvent event = overlapReportContainer_[i];
            if (!event.own || !event.other) continue;  // a body of it was deleted after the step
            if (event.own->Callback().kind != 0) DeliverEvent(event.own, event);
            const ContactEvent now = overlapReportContainer_[i];
            if (!now.own || !now.other || now.other->Callback().kind == 0) continue;
            const BodyData* data = now.other->GetData();
            if (data && (data->flags & kBodyBothSidesReport)) {
                // The sides are exchanged so that the body being called always finds itself in
                // own.
                const ContactEvent swapped{now.own, now.other, now.state};
                DeliverEvent(now.other, swapped);
            }
        }
        overlapReportContainer_.Clear();
        contactReportContainer_.Clear();
        // Queries record themselves as they run; the ray-job list of the half not being
        // filled holds no batched jobs to replay, and is freed.
        if (debugFlags & 0x80) raycastJobContainer_[queryBuffer ^ 1].Release();
    }
    fetched_ = true;
}

void WorldCore::RecordQuery(const RaycastInput& input, bool sphere, const RaycastHit* hits, std::uint32_t count) {
    Threading::ScopedLock guard(worldLock_);
    const std::size_t first = queryDebugHits_.Size();
    // Both lists get their room before anything is appended, so a refused allocation cannot leave
    // hits without a record. With 5 hits stored and 3 new ones, the record gets firstHit 5 and
    // hitCount 3.
    if (!queryDebugRecords_.Grow(queryDebugRecords_.Size() + 1) || !queryDebugHits_.Grow(first + count)) return;
    for (std::uint32_t i = 0; i < count; ++i) queryDebugHits_.PushBack(hits[i]);
    queryDebugRecords_.PushBack(QueryDebugRecord{input, sphere ? 1u : 0u, std::uint32_t(first), count});
}

void WorldCore::ClearQueryDebugRecords() {
    Threading::ScopedLock guard(worldLock_);
    queryDebugRecords_.Release();
    queryDebugHits_.Release();
}

void WorldCore::Shutdown() {
    // Has to come before the guard below, since FetchResults creates its own guard and would stop
    // the program if it were nested in this one.
    if (!fetched_) FetchResults();
    Threading::ScopedLock guard(worldLock_);
    NestingGuard nesting(*this, "WorldCore::Shutdown");
    // Goes first so that no worker is still running while the bodies and shapes are deleted.
    delete parent_;  // stops and joins the workers
    parent_ = nullptr;
    while (bodyHead_) delete bodyHead_;  // each takes its shapes and unlinks itself
    while (shapeHead_) delete shapeHead_;
    scratch_.Shutdown();
    initialized_ = false;
}

std::int32_t WorldCore::AllocateBodyData() { return bodyPool_.AllocateSlot(); }

void WorldCore::FreeBodyData(std::int32_t index) {
    const std::uint32_t body = std::uint32_t(index);
    Base::Memory::Array<ContactReportData>& contacts = contactReportDataContainer_[pairBuffer];
    // Walks backwards so that an ordered erase only shifts entries already examined.
    for (std::size_t i = contacts.Size(); i-- > 0;)
        if (contacts[i].a == body || contacts[i].b == body) contacts.EraseOrdered(i);
    Base::Memory::Array<BodyPair>& overlaps = overlapReportDataContainer_[pairBuffer];
    for (std::size_t i = overlaps.Size(); i-- > 0;)
        if (overlaps[i].a == body || overlaps[i].b == body) overlaps.EraseOrdered(i);
    bodyPool_[index].flags = 0;
    bodyPool_.FreeSlot(index);
}

// A shape's data and its work record share one index, which lets one number address both pools.
// The pair is therefore allocated together or not at all, and a half-finished allocation is
// undone.
std::int32_t WorldCore::AllocateShapeData() {
    const std::int32_t work = workPool_.AllocateSlot();
    if (work < 0) return -1;
    const std::int32_t data = shapePool_.AllocateSlot();
    if (data != work) {
        // Both pools hand out their lowest free slot and are freed together, so this only
        // happens when the shape pool could not grow.
        if (data >= 0) shapePool_.FreeSlot(data);
        workPool_.FreeSlot(work);
        return -1;
    }
    return data;
}

void WorldCore::FreeShapeData(std::int32_t index) {
    shapePool_[index].flags = 0;
    workPool_.FreeSlot(index);
    shapePool_.FreeSlot(index);
}

// Entries are blanked, not erased, so the index FetchResults is looping with stays valid when a
// callback deletes a body.
void WorldCore::ForgetBodyEvents(const RigidBody* body) {
    for (Base::Memory::Array<ContactEvent>* events : {&overlapReportContainer_, &contactReportContainer_})
        for (ContactEvent& e : *events) {
            if (e.own == body) e.own = nullptr;
            if (e.other == body) e.other = nullptr;
        }
}

// Inserts at the head in constant time. The body must not be in the list already, or its links
// would be overwritten and it would be counted twice.
void WorldCore::LinkBody(RigidBody* body) {
    body->previous_ = nullptr;
    body->next_ = bodyHead_;
    if (bodyHead_) bodyHead_->previous_ = body;
    bodyHead_ = body;
    ++bodyCount_;
}

// A body with no predecessor that is not the head is not linked, so a repeated call leaves the
// count alone.
void WorldCore::UnlinkBody(RigidBody* body) {
    if (body->previous_) body->previous_->next_ = body->next_;
    else if (bodyHead_ == body) bodyHead_ = body->next_;
    else return;  // not in the list
    if (body->next_) body->next_->previous_ = body->previous_;
    body->next_ = body->previous_ = nullptr;
    --bodyCount_;
}

void WorldCore::LinkShape(Shape* shape) {
    shape->previousInWorld_ = nullptr;
    shape->nextInWorld_ = shapeHead_;
    if (shapeHead_) shapeHead_->previousInWorld_ = shape;
    shapeHead_ = shape;
    ++shapeCount_;
}

// Same rules as UnlinkBody: the links are cleared at the end, so unlinking twice is harmless.
void WorldCore::UnlinkShape(Shape* shape) {
    if (shape->previousInWorld_) shape->previousInWorld_->nextInWorld_ = shape->nextInWorld_;
    else if (shapeHead_ == shape) shapeHead_ = shape->nextInWorld_;
    else return;
    if (shape->nextInWorld_) shape->nextInWorld_->previousInWorld_ = shape->previousInWorld_;
    shape->nextInWorld_ = shape->previousInWorld_ = nullptr;
    --shapeCount_;
}

void WorldCore::BuildTrees() {
    // One count serves both record arrays because shape and work slots are handed out in step.
    const std::int32_t count = std::int32_t(shapePool_.FlagCount());
    for (int t = 0; t < 4; ++t) trees_[t].Build(shapePool_.Records(), workPool_.Records(), count, t > 0);
}

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail
