/*
 * Runs the simulation step as a chain of batches: the parent cuts bodies, shapes, tree leaves or
 * candidate pairs into messages, each worker takes them from its own ring, and the parent waits
 * for a batch to end before it uses the results. A shared pending count and a single done signal
 * mark that end. Workers read a private copy of the step parameters, so the parent must copy
 * changed parameters out between batches, before it posts work that depends on them. The pair
 * search gathers candidates in one shared array through an atomic counter; they are then tested,
 * reduced to body pairs and compared with the previous list to give events.
 */
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/StepThreads.h>

#include <cstdio>
#include <cstring>

#include <plat/os/Process.h>

#include <Kiva/Engine/Kinet/Base/Misc/Log.h>
#include <Kiva/Engine/Kinet/Base/Misc/Timer.h>
#include <Kiva/Engine/Kinet/Context.h>
#include <Kiva/Engine/Kinet/RigidDynamics/ShapePose.h>
#include <Kiva/Engine/Kinet/RigidDynamics/WorldCore.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/OverlapTests.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/TreeWalk.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail {

namespace {
// Atomic because it can be set while a step is posting. Post loads it once, so the pointer it
// tests is the one it calls.
std::atomic<testing::MessageObserver> gObserver{nullptr};

// Leaves of these groups search onwards from their own hit link; leaves of the other searching
// groups start at the root.
bool IsFromOwnNode(std::uint8_t group) { return group == 10 || group == 20; }

// The tree walk of the pair search for a leaf that searches the whole tree: the next leaf
// from at on whose box overlaps the query. A leaf before the searching one that is not of
// group 5 is never paired (the pair is the earlier leaf's), so in a tree laid out in order
// a subtree that ends by the searching leaf and holds no group-5 leaf is passed over whole.
const BvNode* NextPairCandidate(const BvNode* nodes, std::int32_t at, const Vector& qMin, const Vector& qMax,
                                std::int32_t searching, bool preorder) {
    while (at >= 0) {
        const BvNode& n = nodes[at];
        // In a tree laid out in order a subtree fills the indices from at to miss - 1. With at 4,
        // miss 9 and searching 12, nodes 4 to 8 all lie before the searching leaf and are skipped.
        // A negative miss means that the walk ends after this subtree, so it gives no bound to
        // compare.
        if (preorder && n.miss >= 0 && n.miss <= searching && !n.group5Below) {
            at = n.miss;
        } else if (!NodeOverlaps(n, qMin, qMax)) {
            at = n.miss;
        } else if (n.shape >= 0) {
            return &n;
        } else {
            at = n.hit;
        }
    }
    return nullptr;
}

// The same walk over the tree's compact copy (two nodes to a cache line); -1 at the end.
// An inner node's hit link is the next node in a tree laid out in order, a leaf's equals
// its miss link. prune as above, for a leaf that searches the whole tree.
std::int32_t NextCompactCandidate(const WalkNode* walk, std::int32_t at, const Vector& qMin, const Vector& qMax,
                                  std::int32_t searching, bool prune) {
#if defined(__SSE2__)
    // These loads need 16-byte alignment and read four floats each. The fourth lane is no
    // coordinate, and the & 7 below drops it from the result.
    const __m128 zero = _mm_setzero_ps(), upper = _mm_load_ps(&qMax.x), lower = _mm_load_ps(&qMin.x);
#endif
    while (at >= 0) {
        const WalkNode& n = walk[at];
        if (prune && n.miss >= 0 && n.miss <= searching && !(n.flags & WalkNode::kGroup5Below)) {
            at = n.miss;
            continue;
        }
#if defined(__SSE2__)
        const __m128 a = _mm_sub_ps(upper, _mm_load_ps(n.min));
        const __m128 b = _mm_sub_ps(_mm_load_ps(n.max), lower);
        // The boxes overlap when both differences are at least zero on x, y and z, so touching
        // counts: a query maximum of 2 against a node minimum of 2 gives 0 and passes.
        const bool overlap = (_mm_movemask_ps(_mm_and_ps(_mm_cmpge_ps(a, zero), _mm_cmpge_ps(b, zero))) & 7) == 7;
#else
        const bool overlap = qMax.x - n.min[0] >= 0.0f && qMax.y - n.min[1] >= 0.0f && qMax.z - n.min[2] >= 0.0f &&
                             n.max[0] - qMin.x >= 0.0f && n.max[1] - qMin.y >= 0.0f && n.max[2] - qMin.z >= 0.0f;
#endif
        // The ++at at the end of this chain stands in for the hit link, which the compact node
        // does not carry. It is right only for a tree laid out in order, the only kind for which
        // Step hands out a compact copy.
        if (!overlap) at = n.miss;
        else if (n.flags & WalkNode::kLeaf) return at;
        else ++at;
    }
    return -1;
}
}  // namespace

// Keeps the node order, so an index found in the copy is also the index of the full node; the pair
// search relies on this when it turns a result back into a BvNode. walk must have room for count
// records.
void MakeCompactWalk(const BvNode* nodes, std::int32_t count, WalkNode* walk) {
    for (std::int32_t i = 0; i < count; ++i) {
        const BvNode& n = nodes[i];
        WalkNode& w = walk[i];
        w.min[0] = n.boxMin.x, w.min[1] = n.boxMin.y, w.min[2] = n.boxMin.z;
        w.max[0] = n.boxMax.x, w.max[1] = n.boxMax.y, w.max[2] = n.boxMax.z;
        w.miss = n.miss;
        w.flags = (n.shape >= 0 ? WalkNode::kLeaf : 0u) | (n.group5Below ? WalkNode::kGroup5Below : 0u);
    }
}

// ---- rings and ports ----

GeneralThreadMessage::GeneralThreadMessage(std::int32_t owner) : owner_(owner) {
    std::memset(ring_, 0, sizeof(ring_));
    // filled_ counts waiting messages and free_ counts open slots. free_ starts at kSlots - 1, so
    // a full ring still has one slot unused.
    filled_.Create(0, kSlots - 1, ParentThread::kIdleSpins);
    free_.Create(kSlots - 1, kSlots - 1);
    lock_.Create(1, 1);
}

// Blocks while the ring is full. The free slot is awaited before the lock is taken; the other way
// round, a full ring would leave the writer holding the lock that Get needs to empty it.
bool GeneralThreadMessage::Put(const Message& message) {
    free_.Wait();
    lock_.Wait();
    ring_[write_] = message;
    write_ = (write_ + 1) % kSlots;
    lock_.Release();
    filled_.Release();
    return true;
}

// The mirror of Put: blocks while the ring is empty, and copies the message out before the slot is
// given back, so that a writer cannot overwrite it first.
bool GeneralThreadMessage::Get(Message& message) {
    filled_.Wait();
    lock_.Wait();
    message = ring_[read_];
    read_ = (read_ + 1) % kSlots;
    lock_.Release();
    free_.Release();
    return true;
}

// The message is counted before it is queued; otherwise a quick worker could count it off first.
// If a worker finishes the first of two posts before the second is sent, the count falls to 0 and
// done is signalled. The second Send then sees old == 0 with the batch open and takes that signal,
// so that WaitBatch cannot return on it while the second message is still being worked on.
bool MessagePort::Send(std::int32_t peer, const Message& message) {
    const std::int32_t old = pending->fetch_add(1);
    if (old == 0 && batchOpen) {
        // The previous batch ended without being waited for: take its signal now.
        done->Wait();
        batchOpen = false;
    }
    batchOpen = true;
    return peers[peer]->Put(message);
}

// The count drops only after the job has run, so zero means finished work and not merely an empty
// ring. fetch_sub returns the old value, so 1 marks the last message. Every message must be
// counted off, even one without a job, or the waiting parent would never wake.
void MessagePort::ReceiveAndDispatch() {
    Message message;
    inbox->Get(message);
    if (instance) instance->Dispatch(message);
    if (pending->fetch_sub(1) == 1) done->Release();
}

// Without an open batch nobody will signal done, so waiting would block for good. This makes a
// wait after a phase that posted nothing return at once.
void MessagePort::WaitBatch() {
    if (!batchOpen) return;
    done->Wait();
    batchOpen = false;
}

// ---- solve instances ----

SolveInstance::~SolveInstance() { delete port_.inbox; }

// Call once per instance: the port holds a single inbox, which the destructor deletes. Workers
// pass their index, the parent -1.
bool SolveInstance::MakeInbox(std::int32_t index) {
    port_.index = index;
    port_.instance = this;
    port_.inbox = new GeneralThreadMessage(index);
    return port_.inbox && port_.inbox->IsReady();
}

void SolveInstance::Dispatch(const Message& m) {
    switch (m.kind) {
    // Quit travels through the same ring as the jobs, so a worker finishes what was queued before
    // it.
    case kMessageQuit: Quit(m); break;
    case kMessageBodyMatrices: UpdateBodyMatrices(m); break;
    case kMessageShapePoses: UpdateShapes(m); break;
    case kMessageOverlapTests: TestOverlapPairs(m); break;
    case kMessagePairSearch: FindOverlapPairs(m); break;
    case kMessageRestCounters: AdvanceRestCounters(m); break;
    case kMessageEndFrame: EndFrame(m); break;
    default: break;  // no job: only counted off
    }
}

// The memory stays the caller's: ChildThread allocates it and frees it after the instance is gone.
ChildSolveInstance::ChildSolveInstance(void* memory, std::size_t size, std::int32_t index) {
    std::snprintf(name_, sizeof(name_), "Kinet worker %d", int(index));
    stack_.Attach(memory, size, name_);
}

void ChildSolveInstance::UpdateBodyMatrices(const Message& m) {
    Detail::UpdateBodyMatrices(params_.bodies + m.first, m.count);
}

void ChildSolveInstance::UpdateShapes(const Message& m) {
    // The owners, as the pose pass reads them, on the work stack: a word per shape, taken a
    // run at a time, since shape indices are 32-bit here and a slice may hold more shapes
    // than the work memory has words.
    for (std::int32_t done = 0; done < m.count; done += kShapeRun) {
        // The last run takes what is left: with a kShapeRun of 1000, 2500 shapes go as 1000, 1000
        // and 500. Restoring the mark after each run keeps stack use at that of a single run.
        const std::int32_t n = m.count - done < kShapeRun ? m.count - done : kShapeRun;
        const std::size_t mark = stack_.Mark();
        stack_.Allocate(std::size_t((n + 3) & ~3));
        UpdateShapePoses(params_.shapes + m.first + done, params_.poses + m.first + done, n, params_.bodies);
        stack_.Restore(mark);
    }
}

void ChildSolveInstance::TestOverlapPairs(const Message& m) {
    TestWorkerOverlapPairs(params_.shapes, params_.poses, params_.overlaps, m.first, m.count);
}

// The counter stops at 15 and advances only for active bodies; an inactive body keeps its value.
void ChildSolveInstance::AdvanceRestCounters(const Message& m) {
    BodyData* bodies = params_.bodies + m.first;
    for (std::int32_t i = 0; i < m.count; ++i)
        if ((bodies[i].flags & kBodyActive) && bodies[i].resting < 15) ++bodies[i].resting;
}

// Searches m.count leaves of the leaf chain, starting at node m.first. Group-5 leaves use up the
// count although they do not search, which matches how PostPairSearch counts its entries.
void ChildSolveInstance::FindOverlapPairs(const Message& m) {
    const StepParameters& p = params_;
    const BvNode* nodes = p.treeNodes;
    if (!nodes || m.first < 0) return;
    const std::size_t mark = stack_.Mark();
    // Primitive, convex, concave and overlap output; only overlap candidates are searched for.
    OverlapIndexPair* blocks[4];
    // Allocate takes 4-byte words, hence the division: 100 records of 16 bytes would be 400 words.
    for (OverlapIndexPair*& b : blocks)
        b = static_cast<OverlapIndexPair*>(stack_.Allocate(kBlockRecords * sizeof(OverlapIndexPair) / 4));
    OverlapIndexPair* out = blocks[3];
    std::int32_t held = 0, produced = 0, chunk = 0;
    auto publish = [&] {
        if (held == 0) return;
        // fetch_add reserves the range from at to at + held - 1 for this worker alone, so no lock
        // is needed. With a capacity of 100, at 96 and held 10, entries 96 to 99 are written and
        // the counter ends at 106, which CheckOverflows reports.
        const std::int32_t at = p.overlapCounter->fetch_add(held);
        // Beyond the capacity nothing is written; the counter still tells the parent.
        for (std::int32_t k = 0; k < held && at + k < p.overlapCapacity; ++k) p.overlaps[at + k] = out[k];
        held = 0;
    };

    std::int32_t at = m.first, left = m.count;
    while (left > 0 && at >= 0) {
        // Each chunk fills the other half of the block.
        out = blocks[3] + (chunk++ & 1) * kHalfRecords;
        for (std::int32_t k = 0; k < kChunkLeaves && left > 0 && at >= 0; ++k, --left) {
            const std::int32_t searching = at;
            const BvNode& leaf = nodes[at];
            // Moved on before the tests below, so that a skipped leaf still advances the chain.
            at = leaf.nextLeaf;
            // Pairs with a group-5 leaf come from the other leaf's search, so two group-5 leaves
            // are never paired.
            if (leaf.group == 5) continue;
            const bool fromOwn = IsFromOwnNode(leaf.group);
            // Only the searching leaf's mask is consulted. The & 31 keeps the group inside a
            // 32-bit mask, here and in the shift below.
            const std::uint32_t mask = p.groupMasks[leaf.group & 31];
            auto next = [&](std::int32_t from) -> const BvNode* {
                if (p.treeWalk) {
                    const std::int32_t found =
                        NextCompactCandidate(p.treeWalk, from, leaf.boxMin, leaf.boxMax, searching, !fromOwn);
                    return found >= 0 ? nodes + found : nullptr;
                }
                return fromOwn ? FindFirstOverlap(nodes, from, leaf.boxMin, leaf.boxMax)
                               : NextPairCandidate(nodes, from, leaf.boxMin, leaf.boxMax, searching, p.treePreorder);
            };
            // In a tree laid out in order, a bulk leaf meets only later leaves. If it comes before
            // a leaf of an ordinary group, it finds the pair itself and the other leaf's search
            // drops it; if it comes after, only the other leaf finds it. Either way the pair is
            // listed once.
            for (const BvNode* n = next(fromOwn ? leaf.hit : p.treeRoot); n; n = next(n->hit)) {
                if (n->body == leaf.body || !(mask & (1u << (n->group & 31)))) continue;
                const bool sameBulkGroup = fromOwn && n->group == leaf.group;
                if (sameBulkGroup) {
                    // Within one bulk group, leaves with equal user values do not pair.
                    if (n->userValue == leaf.userValue) continue;
                } else if (n->group == 5) {
                    // Against group 5 the user values act as bit masks and must share a bit: 6 and
                    // 4 share bit 2 and pass, 1 and 4 share none.
                    if (!(n->userValue & leaf.userValue)) continue;
                }
                // A pair both of whose leaves search each other is taken from the earlier
                // leaf only, so that it is listed once. (Leaves of the bulk groups search
                // only onwards from themselves, group-5 leaves not at all.)
                if (!fromOwn && n->group != 5 && n < &leaf) continue;
                const bool leafReports = (leaf.bodyFlags & kBodyBothSidesReport) != 0;
                const bool otherReports = (n->bodyFlags & kBodyBothSidesReport) != 0;
                // At least one of the two bodies must ask for reports; otherwise the pair is
                // dropped before it takes up a record.
                if (!leafReports && !otherReports) continue;
                // The reporting body first; when both report, the lower body index, so that
                // the pair keeps its order from step to step whichever leaf found it.
                const bool leafFirst = leafReports && (!otherReports || leaf.body < n->body);
                // If bodies 3 and 7 both report, 3 comes first whether the search began at 3 or at
                // 7.
                out[held++] = leafFirst ? OverlapIndexPair{leaf.shape, n->shape, leaf.body, n->body}
                                        : OverlapIndexPair{n->shape, leaf.shape, n->body, leaf.body};
                ++produced;
                // A full half is published at once, so a chunk never writes past it.
                if (held == kHalfRecords) publish();
                // produced runs over the whole message and is not reset for each leaf. Once it
                // passes the limit, a same-group pair is still recorded but ends that leaf's walk,
                // which curbs the cost of crowded bulk groups; the next leaf starts its own walk.
                if (sameBulkGroup && produced > kSameGroupLimit) break;
            }
        }
        // Must run before the next chunk moves out to the other half, because publish reads
        // through out and held has to start again from zero.
        publish();
    }
    stack_.Restore(mark);
}

// ---- worker threads ----

ChildThread::ChildThread(WorldCore* core, std::int32_t index) : core_(core), index_(index) {
    thread_ = new Base::Threading::Win32Thread();
    memory_ = AllocateAligned(16, kWorkMemory);
    if (memory_) {
        instance_ = new ChildSolveInstance(memory_, kWorkMemory, index);
        // An instance without a working inbox is dropped, so a null instance_ marks a worker that
        // cannot take messages. AttachWorkers checks IsComplete before it uses the worker.
        if (instance_ && !instance_->MakeInbox(index)) {
            delete instance_;
            instance_ = nullptr;
        }
    }
}

// Run must have returned by now, since its loop uses the instance that is freed first; StopWorkers
// waits for the thread to go idle for this reason. The work memory goes last because the
// instance's stack lies in it.
ChildThread::~ChildThread() {
    delete instance_;
    delete thread_;  // stops and joins the thread
    Free(memory_);
}

bool ChildThread::Start(std::int32_t hint) {
    if (!thread_) return false;
    return thread_->Start(hint, kStackSize, this, "Kinet");
}

// The flag is set before the thread is woken; set afterwards, it could overwrite the false that
// Run stores when it ends.
void ChildThread::PostRun() {
    running_.store(true);
    thread_->Post();
}

// Sleeps in the inbox between messages and leaves once a quit message has been handled. That
// message is counted off like the others, so the parent's batch can end slightly before this
// function returns.
void ChildThread::Run() {
    if (!instance_) {
        running_.store(false);
        return;
    }
    while (!instance_->ShouldQuit()) instance_->Port().ReceiveAndDispatch();
    running_.store(false);
}

// ---- the parent ----

ParentThread::ParentThread(WorldCore* core) : core_(core) {
    // A maximum of 1 is enough, since Send takes a leftover signal before it opens another batch.
    done_.Create(0, 1, kStepSpins);
    MakeInbox(-1);
    port_.pending = &pending_;
    port_.done = &done_;
}

// The workers' ports point at this object's pending count, done signal and inbox, so the workers
// must be gone before those members are.
ParentThread::~ParentThread() { StopWorkers(); }

// Clamps count to the range 0 to kMaxWorkers; with 0, Step and EndFrame do nothing. Any worker
// that cannot be completed or started is fatal, so the step never runs with fewer workers than
// workerCount_ says.
void ParentThread::AttachWorkers(std::int32_t count) {
    if (count < 0) count = 0;
    if (count > kMaxWorkers) {
        Base::Misc::PrintWarning("[Kinet] %d step workers asked for; the step uses %d", int(count), int(kMaxWorkers));
        count = kMaxWorkers;
    }
    if (!done_.IsCreated() || !port_.inbox || !port_.inbox->IsReady())
        plat::os::fatal("[Kinet] the step's parent thread cannot make its semaphores");
    if (!workers_.Reserve(std::size_t(count))) plat::os::fatal("[Kinet] no memory for %d step workers", int(count));
    for (std::int32_t i = 0; i < count; ++i) {
        ChildThread* child = new ChildThread(core_, i);
        if (!child || !child->IsComplete())
            plat::os::fatal("[Kinet] step worker %d: its %u KiB work memory, inbox or thread cannot be had", int(i),
                            unsigned(ChildThread::kWorkMemory / 1024));
        if (!child->Start(WorldCore::kWorkerThreadHint + i))
            plat::os::fatal("[Kinet] step worker %d: its thread cannot be started", int(i));
        workers_.PushBack(child);
    }
    workerCount_ = count;
    for (std::int32_t i = 0; i < count; ++i) {
        ChildSolveInstance* instance = workers_[std::size_t(i)]->Instance();
        MessagePort& port = instance->Port();
        port_.peers[i] = port.inbox;
        port_.inbox->Attach(i, workers_[std::size_t(i)]->Thread());
        port.peers[0] = port_.inbox;
        port.pending = &pending_;
        port.done = &done_;
    }
    // The loops start only after the ports are wired above, because a worker uses pending and done
    // as soon as it has handled its first message.
    for (ChildThread* child : workers_) child->PostRun();
    WaitForWorkers();
}

// Quit goes only to running workers: one that has stopped would never count its message off, and
// the wait below would not end. A second call finds no workers and changes nothing.
void ParentThread::StopWorkers() {
    for (std::int32_t i = 0; i < workerCount_; ++i) {
        ChildThread* child = workers_[std::size_t(i)];
        if (child->IsRunning()) Post(i, Message{kMessageQuit, 0, 0, 0, 0});
    }
    WaitForWorkers();
    // The batch ends when the quit messages are counted off, while Run may still be on its way
    // out. Deleting the workers has to wait until the threads are idle.
    for (ChildThread* child : workers_) child->Thread()->WaitIdle();
    for (ChildThread* child : workers_) delete child;
    workers_.Release();
    for (GeneralThreadMessage*& peer : port_.peers) peer = nullptr;
    workerCount_ = 0;
}

void ParentThread::Post(std::int32_t worker, const Message& message) {
    if (const testing::MessageObserver observer = gObserver.load()) observer(worker, message);
    port_.Send(worker, message);
}

void ParentThread::WaitForWorkers() { port_.WaitBatch(); }

// Slices are half-open, first to end - 1, and empty ones are not sent. With n of 0 nothing is
// posted and the following wait returns at once.
void ParentThread::PostSlices(std::int16_t kind, std::int32_t n) {
    for (std::int32_t i = 0; i < workerCount_; ++i) {
        std::int32_t first, end;
        WorkerSlice(i, n, workerCount_, first, end);
        if (end > first) Post(i, Message{kind, 0, first, end - first, 0});
    }
}

// Step sets kStepSpins for the short gaps between its phases, and EndFrame goes back to kIdleSpins
// for the long wait after it.
void ParentThread::SetWorkerWaitSpins(std::int32_t spins) {
    for (ChildThread* child : workers_) child->Instance()->Port().inbox->SetWaitSpins(spins);
}

void ParentThread::FillParameters(float stepLength) {
    WorldCore& core = *core_;
    StepParameters& p = params_;
    p.gravity = core.gravity;
    p.boundsMin = core.boundsMin;
    p.boundsMax = core.boundsMax;
    p.bodies = core.BodyPool().Records();
    p.bodyCount = std::int32_t(core.BodyPool().FlagCount());
    p.shapes = core.ShapePool().Records();
    p.poses = core.WorkPool().Records();
    p.shapeCount = std::int32_t(core.ShapePool().FlagCount());
    p.stepTime = stepLength;
    p.groupMasks = core.groupMasks;
    auto& overlaps = core.OverlapIndexPairs();
    p.overlaps = overlaps.Data();
    p.overlapCapacity = std::int32_t(overlaps.Size());
    // Counter 3 belongs to the overlap candidates; counters 0 to 2 are primitive, convex and
    // concave, in the order of sizes below.
    p.overlapCounter = &pairCounters_[3];
    CollisionPairContainer& pairs = core.CollisionPairs();
    const std::int32_t sizes[3] = {std::int32_t(pairs.primitive.Size()), std::int32_t(pairs.convex.Size()),
                                   std::int32_t(pairs.concave.Size())};
    for (int k = 0; k < 3; ++k) {
        p.pairCounters[k] = &pairCounters_[k];
        p.pairCapacities[k] = sizes[k];
    }
    // The check avoids a division by zero. The division rounds down: 1000 headers among 3 workers
    // are 333 each.
    p.headersPerWorker = workerCount_ > 0 ? std::int32_t(pairs.headers.Size()) / workerCount_ : 0;
    // The tree for this step is not built yet. Step fills these fields after Build, and until then
    // a null treeNodes makes FindOverlapPairs return at once.
    p.treeNodes = nullptr;
    p.treeRoot = p.firstLeaf = -1;
    p.treePreorder = false;
    p.treeWalk = nullptr;
}

void ParentThread::CopyParametersToWorkers() {
    // The workers are idle (the last batch was waited for), so a plain copy is safe.
    for (ChildThread* child : workers_) child->Instance()->SetParameters(params_);
}

// Needs at least one worker, which Step ensures. Runs are balanced by the leaves that really
// search, while the entries sent also include the group-5 leaves between them, so each worker can
// follow the chain by count alone.
void ParentThread::PostPairSearch() {
    const BvNode* nodes = params_.treeNodes;
    std::int32_t counted = 0;
    for (std::int32_t at = params_.firstLeaf; at >= 0; at = nodes[at].nextLeaf)
        if (nodes[at].group != 5) ++counted;
    if (counted == 0) return;
    // Rounded up so that the shares cover all searching leaves: 10 leaves among 3 workers give a
    // share of 4 and runs of 4, 4 and 2.
    const std::int32_t share = counted / workerCount_ + 1;
    std::int32_t at = params_.firstLeaf;
    for (std::int32_t i = 0; i < workerCount_ && at >= 0; ++i) {
        const std::int32_t first = at;
        std::int32_t entries = 0, have = 0;
        while (at >= 0 && have < share) {
            if (nodes[at].group != 5) ++have;
            ++entries;
            at = nodes[at].nextLeaf;
        }
        if (i == workerCount_ - 1)  // the last run takes the rest of the chain
            for (; at >= 0; at = nodes[at].nextLeaf) ++entries;
        Post(i, Message{kMessagePairSearch, 0, first, entries, 0});
    }
}

// The counters hold how many records were wanted, not how many were stored, so they can exceed the
// capacity. This only reports; Step clamps the count itself.
void ParentThread::CheckOverflows() {
    static const char* const kNames[3] = {"Primitive", "Convex", "Concave"};
    for (int k = 0; k < 3; ++k)
        if (pairCounters_[k].load() > params_.pairCapacities[k])
            Base::Misc::PrintError("%s Collision Index Pair overflow!!", kNames[k]);
    const std::int32_t found = pairCounters_[3].load();
    if (found > params_.overlapCapacity)
        Base::Misc::PrintError("Overlap Collision Index Pair overflow!! %d / %d", int(found), int(params_.overlapCapacity));
}

// With 8 pairs and 4 workers the run is 3, so the workers get 3, 3, 2 and nothing. With no pairs,
// no message is sent.
void ParentThread::PostOverlapTests(std::int32_t found) {
    const std::int32_t run = found / workerCount_ + 1;
    for (std::int32_t i = 0, first = 0; i < workerCount_ && first < found; ++i, first += run) {
        const std::int32_t count = first + run <= found ? run : found - first;
        Post(i, Message{kMessageOverlapTests, 0, first, count, 0});
    }
}

void ParentThread::Step(float stepLength) {
    if (workerCount_ == 0) return;
    WorldCore& core = *core_;
    const bool profiling = core.profiling;
    std::uint64_t mark = profiling ? Base::Misc::GetMicroseconds() : 0;
    const std::uint64_t start = mark;
    // Each time runs from the end of the previous phase, so it includes the parent's own work in
    // between; phase 2, for example, is the first tree's build and the copies that follow it.
    auto phaseDone = [&](int phase) {
        if (!profiling) return;
        const std::uint64_t now = Base::Misc::GetMicroseconds();
        core.statistics.phaseTimes[phase] = now - mark;
        mark = now;
    };

    // The parameters and the workers' copies are overwritten below, so a batch left open must end
    // first.
    WaitForWorkers();
    SetWorkerWaitSpins(kStepSpins);
    FillParameters(stepLength);
    CopyParametersToWorkers();
    PostSlices(kMessageBodyMatrices, params_.bodyCount);  // phase A
    WaitForWorkers();
    phaseDone(0);
    // Shape poses are derived from the bodies, so the body matrices of phase A have to be
    // complete.
    PostSlices(kMessageShapePoses, params_.shapeCount);  // phase B
    WaitForWorkers();
    phaseDone(1);

    core.Tree(0).Build(params_.shapes, params_.poses, params_.shapeCount);
    for (auto& counter : pairCounters_) counter.store(0);
    params_.treeNodes = core.Tree(0).Nodes();
    params_.treeRoot = core.Tree(0).GetRoot();
    params_.firstLeaf = core.Tree(0).GetFirstLeaf();
    params_.treePreorder = core.Tree(0).IsPreorder();
    // The compact copy stands for a tree laid out in order and fully threaded (else the
    // search walks the nodes themselves).
    params_.treeWalk = nullptr;
    const std::size_t treeNodes = core.Tree(0).NodeCount();
    if (params_.treePreorder && params_.treeRoot >= 0 && walk_.Resize(treeNodes)) {
        MakeCompactWalk(params_.treeNodes, std::int32_t(treeNodes), walk_.Data());
        params_.treeWalk = walk_.Data();
    }
    // The first copy went out before the tree existed; without this one the workers would search
    // with a null treeNodes and find nothing.
    CopyParametersToWorkers();
    phaseDone(2);
    PostPairSearch();  // phase C; the parent builds the next tree meanwhile
    // The workers are still reading tree 0, so the parent builds a different one here.
    core.Tree(1).Build(params_.shapes, params_.poses, params_.shapeCount, true);
    WaitForWorkers();
    phaseDone(3);

    CheckOverflows();
    Base::Memory::Array<BodyPair>& current = core.OverlapReportData(core.pairBuffer);
    // Opens the whole capacity so that CollectOverlapBodyPairs can write through Data(); the array
    // is cut to the number of pairs it returns afterwards.
    current.Resize(current.Capacity());
    std::int32_t found = pairCounters_[3].load();
    // Records past the capacity were counted but never written, so a count of 106 with room for
    // 100 must become 100 before the array is read.
    if (found > params_.overlapCapacity) found = params_.overlapCapacity;
    ClearInvalidOverlapCandidates(params_.overlaps, found);
    PostOverlapTests(found);  // phase D
    TestRemainingOverlapPairs(params_.shapes, params_.poses, params_.overlaps, found);
    core.Tree(2).Build(params_.shapes, params_.poses, params_.shapeCount, true);
    core.Tree(3).Build(params_.shapes, params_.poses, params_.shapeCount, true);
    WaitForWorkers();
    phaseDone(4);

    const std::int32_t pairs = CollectOverlapBodyPairs(params_.shapes, params_.overlaps, found, current.Data(),
                                                       std::int32_t(current.Size()));
    current.Resize(std::size_t(pairs));
    BuildOverlapEvents();
    phaseDone(5);
    if (profiling) {
        const std::uint64_t took = Base::Misc::GetMicroseconds() - start;
        core.statistics.lastStepTime = took;
        if (took > core.statistics.maxStepTime) core.statistics.maxStepTime = took;
    }
}

void ParentThread::EndFrame(float total) {
    if (workerCount_ == 0) return;
    // Copied out before the slices are posted, since the workers see only their own parameters.
    params_.total = total;
    CopyParametersToWorkers();
    SetWorkerWaitSpins(kIdleSpins);  // the next message comes with the next frame
    PostSlices(kMessageEndFrame, std::int32_t(core_->BodyPool().FlagCount()));
    WaitForWorkers();
}

namespace {

// A body's group and user value are its head shape's; -1 group without shapes.
struct BodyHead {
    std::int32_t group;
    std::int32_t userValue;
};

// A body without shapes yields -1 for both values, which matches none of the group tests in
// BuildOverlapEvents.
BodyHead HeadOf(const BodyData& body, const ShapeData* shapes) {
    if (body.firstShape < 0) return {-1, -1};
    const ShapeData& head = shapes[body.firstShape];
    return {head.group, head.userValue};
}

}  // namespace

// Merges the current pair list with the one in the other buffer. Both must be sorted by b, then a,
// as before orders them. With (1,2) and (3,5) in the old list and (1,2) and (4,5) in the new,
// (1,2) gets state 1 for in both, (3,5) state 2 for gone and (4,5) state 0 for new. Events are
// appended; the list is not cleared here.
void ParentThread::BuildOverlapEvents() {
    WorldCore& core = *core_;
    const Base::Memory::Array<BodyPair>& c = core.OverlapReportData(core.pairBuffer);
    const Base::Memory::Array<BodyPair>& p = core.OverlapReportData(core.pairBuffer ^ 1);
    Base::Memory::Array<ContactEvent>& events = core.OverlapReports();
    const BodyData* bodies = core.BodyPool().Records();
    const ShapeData* shapes = core.ShapePool().Records();
    auto before = [](const BodyPair& x, const BodyPair& y) { return x.b < y.b || (x.b == y.b && x.a < y.a); };
    auto add = [&](const BodyPair& pair, std::uint32_t state) {
        RigidBody* own = bodies[pair.a].body;
        RigidBody* other = bodies[pair.b].body;
        // A pair with a missing RigidBody on either side yields no event, whatever its state.
        if (!own || !other) return;
        // Continuing pairs are left out when either head shape is in group 5 with a user value of
        // zero or more; their start and end are still reported.
        if (state == 1) {
            const BodyHead ha = HeadOf(bodies[pair.a], shapes), hb = HeadOf(bodies[pair.b], shapes);
            if ((ha.group == 5 && ha.userValue >= 0) || (hb.group == 5 && hb.userValue >= 0)) return;
        }
        // The cap holds back only pairs whose second body is in a bulk group; events for other
        // groups are added even when the list is beyond it.
        const std::int32_t otherGroup = HeadOf(bodies[pair.b], shapes).group;
        if ((otherGroup == 10 || otherGroup == 20) && events.Size() > std::size_t(kEventCap)) return;
        events.PushBack(ContactEvent{other, own, state});
    };
    std::size_t i = 0, j = 0;
    while (i < c.Size() || j < p.Size()) {
        // The size tests come first, so neither list is read past its end. When neither pair sorts
        // before the other they are the same pair, and both indices move on.
        if (j == p.Size() || (i < c.Size() && before(c[i], p[j]))) {
            add(c[i++], 0);
        } else if (i == c.Size() || before(p[j], c[i])) {
            add(p[j++], 2);
        } else {
            add(c[i++], 1);
            ++j;
        }
    }
}

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail

namespace Varn::Kiva::Engine::Kinet::RigidDynamics::testing {
// Takes effect from the next Post on; null turns observation off. The observer runs on the posting
// thread, before the message is queued.
void SetMessageObserver(MessageObserver observer) { Detail::gObserver.store(observer); }
}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics::testing
