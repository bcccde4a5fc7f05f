// The world's fixed step on its worker threads: slices and messages, the overlap pair
// search and tests, the began / continues / ended events against a brute-force pass, the
// event cap and overflow messages, and many steps with several workers ending joined.
#include "PhyTestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/OverlapTests.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/StepThreads.h>

namespace phytest {
namespace {

namespace D = RD::Detail;
using RD::ContactEvent;

// Holds its own copy of the message, so it stays valid after the observer returns.
struct Sent {
    std::int32_t worker;
    D::Message message;
};
// Guards the appends in Record. Tests clear and read the list without it, while no observer is
// set.
std::mutex gSentLock;
std::vector<Sent>& SentMessages() {
    static std::vector<Sent> sent;
    return sent;
}
void Record(std::int32_t worker, const D::Message& m) {
    std::lock_guard<std::mutex> guard(gSentLock);
    SentMessages().push_back({worker, m});
}

// Ends the test program when a block does not finish in time (a step that never returns
// would otherwise hang the run).
class Watchdog {
public:
    // The thread starts in the initialiser list, which is sound because thread_ is declared last:
    // the mutex, condition and flag it uses already exist.
    explicit Watchdog(std::chrono::seconds limit)
        : thread_([this, limit] {
              std::unique_lock<std::mutex> lock(mutex_);
              // The predicate covers both a wakeup without cause and a block that finished before
              // the wait began.
              if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
                  std::fprintf(stderr, "step test did not finish within its time limit\n");
                  std::abort();
              }
          }) {}
    ~Watchdog() {
        {
            // The flag is set under the mutex, so the change cannot fall between the thread's test
            // and its wait. The join then keeps the members alive until the thread has left them.
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    // Must stay the last member; see the constructor.
    std::thread thread_;
};

std::vector<ContactEvent>& EventLog() {
    static std::vector<ContactEvent> events;
    return events;
}
// Copies the event, so the log does not rely on how long the pointer stays valid.
void Remember(const ContactEvent* e) { EventLog().push_back(*e); }

class StepTest : public WorldTest {
protected:
    void SetUp() override {
        // Started before the world and stopped after it, so the 120 seconds also cover workers
        // that fail to start or to stop.
        watchdog_ = std::make_unique<Watchdog>(std::chrono::seconds(120));
        WorldTest::SetUp();
    }
    void TearDown() override {
        // The observer goes first, so the shutdown adds nothing to the message list.
        RD::testing::SetMessageObserver(nullptr);
        WorldTest::TearDown();
        watchdog_.reset();
    }
    std::unique_ptr<Watchdog> watchdog_;
    // Restarts the core with n workers (every body goes with the old one).
    void Restart(std::int32_t workers) {
        Core().Shutdown();
        // A failed assertion leaves this function only; the calling test carries on.
        ASSERT_TRUE(Core().Initialize(workers));
    }
    // The caller owns the body and deletes it. Both the group and the report flag are set before
    // the first step sees it.
    RD::RigidBody* Sphere(const Vector& at, float r, std::uint8_t group = 0, bool reports = false) {
        RD::RigidBody* b = world->CreateRigidBody();
        b->AddSphereShape(r);
        b->SetCollisionGroup(group);
        b->SetBothSidesReport(reports);
        b->SetPosition(at);
        return b;
    }
    void Step() { world->Simulate(1.0f / 60); }
    // The events of the last step, as (own, other, state), sorted.
    std::vector<std::tuple<RD::RigidBody*, RD::RigidBody*, std::uint32_t>> Events() {
        std::vector<std::tuple<RD::RigidBody*, RD::RigidBody*, std::uint32_t>> out;
        for (const ContactEvent& e : Core().OverlapReports()) out.emplace_back(e.own, e.other, e.state);
        // Sorting makes the result independent of the order in which the events were written. The
        // keys start with addresses, so the order says nothing about creation.
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST(StepSlices, WorkerSlicesCoverTheItemsInOrder) {
    // Slice i runs from i * n / w to (i + 1) * n / w, rounded down. For 10 over 4 the cuts are 0,
    // 2, 5, 7 and 10. With fewer items than workers some slices are empty, as for 1 over 2, where
    // the first worker gets {0, 0}.
    const struct {
        std::int32_t n, w;
        std::vector<std::pair<std::int32_t, std::int32_t>> slices;
    } cases[] = {
        {5, 2, {{0, 2}, {2, 5}}},
        {1, 2, {{0, 0}, {0, 1}}},
        {0, 3, {{0, 0}, {0, 0}, {0, 0}}},
        {7, 1, {{0, 7}}},
        {10, 4, {{0, 2}, {2, 5}, {5, 7}, {7, 10}}},
    };
    for (const auto& c : cases)
        for (std::int32_t i = 0; i < c.w; ++i) {
            std::int32_t first, end;
            D::WorkerSlice(i, c.n, c.w, first, end);
            EXPECT_EQ(std::make_pair(first, end), c.slices[std::size_t(i)]) << c.n << " over " << c.w << ", " << i;
        }
}

TEST_F(StepTest, PhasesSendOnlyNonEmptySlicesAndEndTheFrameOnce) {
    std::vector<RD::RigidBody*> bodies;
    // Ten units apart with radius 1: nothing overlaps, so the messages come from the phases alone.
    for (int i = 0; i < 5; ++i) bodies.push_back(Sphere(Vector(float(10 * i), 0, 0, 1), 1.0f));
    SentMessages().clear();
    // Set after the scene is built and removed straight after the step, so the list holds this
    // step's messages.
    RD::testing::SetMessageObserver(&Record);
    Step();
    RD::testing::SetMessageObserver(nullptr);
    std::vector<std::tuple<int, int, int, int>> bodyMessages;
    int endFrames = 0, searches = 0;
    for (const Sent& s : SentMessages()) {
        if (s.message.kind == D::kMessageBodyMatrices)
            bodyMessages.emplace_back(s.worker, s.message.kind, s.message.first, s.message.count);
        // The comparison adds 1 or 0, which makes a counter out of it.
        endFrames += s.message.kind == D::kMessageEndFrame;
        searches += s.message.kind == D::kMessagePairSearch;
    }
    // Five bodies over two workers give 0 to 2 and 2 to 5, sent as a first index and a count. The
    // vector is not sorted, so the order of posting is checked too.
    EXPECT_EQ(bodyMessages, (std::vector<std::tuple<int, int, int, int>>{{0, 4, 0, 2}, {1, 4, 2, 3}}));
    // One end-of-frame message for each of the two workers.
    EXPECT_EQ(endFrames, 2);
    EXPECT_EQ(searches, 2);  // five counted leaves: runs of 3 and 2
    for (RD::RigidBody* b : bodies) delete b;
}

// One item over two workers cuts into {0, 0} and {0, 1}. The empty slice is not posted, so worker
// 1 gets the whole job.
TEST_F(StepTest, OneBodySendsNothingToTheFirstWorker) {
    RD::RigidBody* only = Sphere(Vector(0, 0, 0, 1), 1.0f);
    SentMessages().clear();
    RD::testing::SetMessageObserver(&Record);
    Step();
    RD::testing::SetMessageObserver(nullptr);
    for (const Sent& s : SentMessages()) {
        // Other kinds are not cut by body or shape count, so they are left out of the check.
        if (s.message.kind != D::kMessageBodyMatrices && s.message.kind != D::kMessageShapePoses) continue;
        EXPECT_EQ(s.worker, 1);
        EXPECT_EQ(s.message.first, 0);
        EXPECT_EQ(s.message.count, 1);
    }
    delete only;
}

TEST_F(StepTest, WorkersAdvanceRestCountersAndCountOffKindsWithoutAJob) {
    Restart(2);
    std::vector<RD::RigidBody*> bodies;
    for (int i = 0; i < 5; ++i) bodies.push_back(Sphere(Vector(10.0f * float(i), 0, 0, 1), 1.0f));
    Step();  // the workers hold this step's parameters
    RD::BodyData* records = Core().BodyPool().Records();
    const std::int32_t n = std::int32_t(Core().BodyPool().FlagCount());
    ASSERT_EQ(n, 5);
    // Counters go up by one and stop at 15. Body 3 is made inactive below, so its 3 stays as it
    // is.
    const std::int16_t before[5] = {0, 14, 15, 3, 7}, after[5] = {1, 15, 15, 3, 8};
    for (int i = 0; i < 5; ++i) records[i].resting = before[i];
    const std::uint16_t flags = records[3].flags;
    records[3].flags = std::uint16_t(flags & ~RD::kBodyActive);
    D::ParentThread& parent = *Core().GetParentThread();
    parent.PostSlices(D::kMessageRestCounters, n);
    // These kinds have no work attached, yet a worker must still count them as done, or the wait
    // below would not return. The remainder by 2 spreads them over both workers.
    for (const std::int16_t kind : {2, 3, 8, 11, 17}) parent.Post(kind % 2, D::Message{kind, 0, 0, n, 0});
    // The records may be read only after this wait, since the workers write them.
    parent.WaitForWorkers();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(records[i].resting, after[i]) << i;
    // Put back so that the body is active again when it is deleted.
    records[3].flags = flags;
    for (RD::RigidBody* b : bodies) delete b;
}

TEST_F(StepTest, ShapesOfNoSizeOrNoPoseNeverOverlapAndASoundBodyIsReportedOnce) {
    // A reporting sphere at the origin; over it a visitor with a sound sphere and one of no
    // size, and bodies of every primitive kind with zero, negative or NaN sizes or a NaN
    // position. The step ends and reports the visitor alone, once.
    EventLog().clear();
    const float nan = std::nanf("");
    RD::RigidBody* trigger = Sphere(Vector(0, 0, 0, 1), 1.0f, 0, true);
    trigger->Callback() = RD::OverlapCallback{4, nullptr, nullptr, &Remember, 0};
    RD::RigidBody* visitor = Sphere(Vector(1.5f, 0, 0, 1), 1.0f);
    // A second shape on the same body, which must neither overlap by itself nor add a second event
    // for the visitor.
    visitor->AddSphereShape(0.0f);
    std::vector<RD::RigidBody*> bad;
    // Three sizes times six kinds make 18 bodies.
    for (const float size : {0.0f, -1.0f, nan}) {
        for (int kind = 0; kind < 6; ++kind) {
            RD::RigidBody* b = world->CreateRigidBody();
            // All within about 1.05 of the trigger's centre, so a sound unit shape in these places
            // would overlap it.
            b->SetPosition(Vector(0.2f * float(kind), 0.3f, 0, 1));
            const Vector q(size, size, size, 0);
            switch (kind) {
            case 0: b->AddBoxShape(q); break;
            case 1: b->AddSphereShape(size); break;
            case 2: b->AddCapsuleShape(size, size); break;
            case 3: b->AddCylinderShape(size, size); break;
            case 4: b->AddEllipseShape(q); break;
            default: b->AddHemiSphereShape(q); break;
            }
            bad.push_back(b);
        }
    }
    // A sound size at a NaN position. Ordered comparisons with NaN are false, so no distance test
    // can succeed for it.
    RD::RigidBody* lost = Sphere(Vector(nan, 0, 0, 1), 1.0f);
    Step();
    EXPECT_EQ(Events(), (decltype(Events()){{trigger, visitor, 0}}));
    // The callback's log fills here; the step alone leaves the events in the report list that
    // Events reads.
    world->FetchResults();
    ASSERT_EQ(EventLog().size(), 1u);
    EXPECT_EQ(EventLog()[0].other, visitor);
    for (RD::RigidBody* b : bad) delete b;
    delete lost;
    delete visitor;
    delete trigger;
}

// State 0 is begun, 1 continues and 2 ended. The centres are 1.5 apart against a radius sum of 2,
// until the visitor moves to 5.
TEST_F(StepTest, AnOverlapBeginsContinuesAndEnds) {
    EventLog().clear();
    RD::RigidBody* trigger = Sphere(Vector(0, 0, 0, 1), 1.0f, 0, true);
    RD::RigidBody* visitor = Sphere(Vector(1.5f, 0, 0, 1), 1.0f);
    trigger->Callback() = RD::OverlapCallback{4, nullptr, nullptr, &Remember, 0};
    Step();
    EXPECT_EQ(Events(), (decltype(Events()){{trigger, visitor, 0}}));
    world->FetchResults();
    ASSERT_EQ(EventLog().size(), 1u);
    EXPECT_EQ(EventLog()[0].state, 0u);
    EXPECT_EQ(EventLog()[0].other, visitor);
    Step();
    EXPECT_EQ(Events(), (decltype(Events()){{trigger, visitor, 1}}));
    world->FetchResults();
    ASSERT_EQ(EventLog().size(), 2u);
    EXPECT_EQ(EventLog()[1].state, 1u);
    visitor->SetPosition(Vector(5, 0, 0, 1));
    Step();
    EXPECT_EQ(Events(), (decltype(Events()){{trigger, visitor, 2}}));
    // The end was reported once, and the pair is then forgotten.
    Step();
    EXPECT_TRUE(Events().empty());
    world->FetchResults();
    delete visitor;
    delete trigger;
}

TEST_F(StepTest, PairsWithoutTheReportFlagOrOutOfTheGroupTableGiveNoEvents) {
    RD::RigidBody* a = Sphere(Vector(0, 0, 0, 1), 1.0f);
    RD::RigidBody* b = Sphere(Vector(1, 0, 0, 1), 1.0f);
    Step();
    EXPECT_TRUE(Events().empty()) << "neither reports overlaps";
    // One reporting side is enough for the pair to count, so from here on the groups alone hold
    // the events back.
    a->SetBothSidesReport(true);
    world->SetGroupPairCollision(0, 6, false);
    b->SetCollisionGroup(6);
    Step();
    EXPECT_TRUE(Events().empty()) << "groups 0 and 6 do not collide";
    b->SetCollisionGroup(3);  // not in the search tree's groups
    world->SetGroupPairCollision(0, 6, true);
    Step();
    EXPECT_TRUE(Events().empty());
    // The counter-check: the same two spheres give an event once both are back in group 0, so the
    // empty results above came from the groups.
    b->SetCollisionGroup(0);
    Step();
    EXPECT_EQ(Events().size(), 1u);
    delete b;
    delete a;
}

TEST_F(StepTest, AGroupFiveBodyWithAUserValueGetsNoContinues) {
    RD::RigidBody* zone = Sphere(Vector(0, 0, 0, 1), 2.0f, 5, true);
    // 0x6 and the walker's 0x2 share a bit; 0x6 and the stranger's 0x1 do not, so the stranger
    // gives no event although it overlaps as well.
    zone->SetShapeUserValue(0x6);
    RD::RigidBody* walker = Sphere(Vector(1, 0, 0, 1), 1.0f, 0);
    walker->SetShapeUserValue(0x2);  // shares a bit with the zone's
    RD::RigidBody* stranger = Sphere(Vector(-1, 0, 0, 1), 1.0f, 0);
    stranger->SetShapeUserValue(0x1);  // shares none
    Step();
    EXPECT_EQ(Events(), (decltype(Events()){{zone, walker, 0}}));
    Step();
    EXPECT_TRUE(Events().empty()) << "continues is not reported for such a body";
    // -2 has all bits but the lowest, so it still matches 0x2 and misses 0x1. The state that
    // follows is 1, not 0: the pair was remembered during the silent step.
    zone->SetShapeUserValue(-2);  // negative (yet kept in the tree): continues again
    Step();
    EXPECT_EQ(Events(), (decltype(Events()){{zone, walker, 1}}));
    // The end is reported for a group-5 body like any other.
    walker->SetPosition(Vector(10, 0, 0, 1));
    Step();
    EXPECT_EQ(Events(), (decltype(Events()){{zone, walker, 2}}));
    delete stranger;
    delete walker;
    delete zone;
}

TEST_F(StepTest, BulkGroupsPairOnlyWithOtherGroupBitsAndAreCappedInTheEvents) {
    // Two group-10 bodies with equal group bits never pair; with different ones they do.
    RD::RigidBody* x = Sphere(Vector(0, 0, 0, 1), 1.0f, 10, true);
    RD::RigidBody* y = Sphere(Vector(0.5f, 0, 0, 1), 1.0f, 10, true);
    // Equal bits, and both bodies report, so the bits are the one thing that keeps this pair
    // apart.
    x->SetShapeUserValue(1), y->SetShapeUserValue(1);
    Step();
    EXPECT_TRUE(Events().empty());
    y->SetShapeUserValue(2);
    Step();
    EXPECT_EQ(Events().size(), 1u);
    delete y;
    delete x;
    // A step with both bodies gone, so that nothing of their pair is left over for the counts
    // below.
    Step();

    // One reporting body touched by 700 group-10 bodies (equal bits among themselves) and 5
    // group-0 bodies: the group-10 events stop once more than 640 are held, the others not.
    RD::RigidBody* hub = Sphere(Vector(0, 0, 0, 1), 50.0f, 0, true);
    std::vector<RD::RigidBody*> crowd;
    // A grid of 20 by 35 with its far corner at (19, 34), about 39 from the hub's centre and well
    // inside its radius of 50.
    for (int i = 0; i < 700; ++i) crowd.push_back(Sphere(Vector(float(i % 20), float(i / 20), 0, 1), 0.1f, 10));
    std::vector<RD::RigidBody*> plain;
    for (int i = 0; i < 5; ++i) plain.push_back(Sphere(Vector(-5, float(i), 0, 1), 0.1f, 0));
    Step();
    std::size_t bulk = 0, others = 0;
    for (const ContactEvent& e : Core().OverlapReports()) {
        EXPECT_EQ(e.own, hub);
        (e.other->GetFirstShape()->GetCollisionGroup() == 10 ? bulk : others) += 1;
    }
    EXPECT_EQ(others, 5u);
    // The total must pass 640 before group-10 events stop, hence at least 641. If the five others
    // come after that point they are still added, hence at most 646.
    EXPECT_GE(bulk + others, 641u);
    EXPECT_LE(bulk + others, 646u);
    EXPECT_LT(bulk, 700u);
    for (RD::RigidBody* b : crowd) delete b;
    for (RD::RigidBody* b : plain) delete b;
    delete hub;
}

TEST_F(StepTest, TooManyCandidatesAreReportedAndTheStepGoesOn) {
    std::vector<RD::RigidBody*> heap;
    // The centres span 0.59 against a radius sum of 2, so all 60 bodies overlap one another.
    for (int i = 0; i < 60; ++i) heap.push_back(Sphere(Vector(0.01f * float(i), 0, 0, 1), 1.0f, 0, true));
    Step();
    // The message gives the number found and then the room, so counting goes on after the list is
    // full.
    EXPECT_TRUE(Said("Overlap Collision Index Pair overflow!! 1770 / 1536")) << "60 x 59 / 2 pairs";
    EXPECT_EQ(Core().OverlapReports().Size(), 768u) << "the body pairs that fit";
    world->FetchResults();
    for (RD::RigidBody* b : heap) delete b;
}

TEST_F(StepTest, ACrowdedChunkPublishesEveryRecordWithinItsBlocks) {
    // 60 reporting leaves in one place: the first chunk of 32 alone finds 1,392 candidates,
    // more than its half of 512 and its whole block of 1,024.
    std::vector<RD::RigidBody*> heap;
    for (int i = 0; i < 60; ++i) heap.push_back(Sphere(Vector(0, 0, 0, 1), 1.0f, 0, true));
    Step();

    // The search again over that step's tree, on a work memory of exactly its four blocks
    // (AddressSanitizer sees any write past them) and into a list with room for all.
    D::StepParameters p = Core().GetParentThread()->Parameters();
    std::atomic<std::int32_t> counter{0};
    // The -7 marks unwritten records. Room for 2000 leaves 230 of them beyond the 1770 expected.
    std::vector<D::OverlapIndexPair> list(2000, D::OverlapIndexPair{-7, -7, 7, 7});
    p.overlaps = list.data();
    p.overlapCapacity = std::int32_t(list.size());
    p.overlapCounter = &counter;
    const std::size_t bytes = 4 * D::ChildSolveInstance::kBlockRecords * sizeof(D::OverlapIndexPair);
    // A marked tail past the work memory shows stray writes without the sanitizer too.
    const std::size_t words = bytes / sizeof(Vector), tail = 1024;
    // Allocated as Vectors, so the block has the alignment of that type.
    std::unique_ptr<Vector[]> memory(new Vector[words + tail]);
    for (std::size_t i = words; i < words + tail; ++i) memory[i] = Vector(-3, -3, -3, -3);
    D::ChildSolveInstance child(memory.get(), bytes, 0);
    child.SetParameters(p);
    // Counting pairs with later leaves, the first 32 of 60 have 32 * 59 - 496 = 1392, which is
    // where the crowded chunk gets its number.
    child.FindOverlapPairs(D::Message{D::kMessagePairSearch, 0, p.firstLeaf, 60, 0});
    // Fatal on purpose: the loop below reads 1770 records and relies on that many having been
    // counted.
    ASSERT_EQ(counter.load(), 1770) << "60 x 59 / 2 pairs";
    std::set<std::pair<std::int32_t, std::int32_t>> seen;
    for (std::int32_t i = 0; i < 1770; ++i) {
        const D::OverlapIndexPair& r = list[std::size_t(i)];
        ASSERT_GE(r.shapeA, 0) << "record " << i << " was not written";
        // Ordered by index, so (a, b) and (b, a) are the same entry and a pair found twice makes
        // the set too small.
        seen.insert(std::minmax(r.shapeA, r.shapeB));
    }
    EXPECT_EQ(seen.size(), 1770u) << "each pair once";
    EXPECT_EQ(list[1770].shapeA, -7) << "nothing past the count";
    for (std::size_t i = words; i < words + tail; ++i) ASSERT_EQ(memory[i].x, -3.0f) << "written past the blocks";
    for (RD::RigidBody* b : heap) delete b;
}

TEST_F(StepTest, AWorkerPlacesASliceOfMoreShapesThanItsWorkMemoryHasWordsFor) {
    // 70,000 shapes in one slice: one word each would be more than the 256 KiB work memory.
    constexpr std::int32_t kShapes = 70000;
    // Plain arrays stand in for the world's pools; the worker object is run directly on this
    // thread.
    std::vector<RD::BodyData> bodies(1);
    bodies[0].matrix.setIdentity();
    bodies[0].matrix[3] = Vector(1, 2, 3, 1);
    bodies[0].tolerance = 0.05f;
    std::vector<RD::ShapeData> shapes(kShapes);
    std::vector<RD::ShapePose> poses(kShapes);
    for (RD::ShapeData& s : shapes) {
        s.local.setIdentity();
        s.kind = RD::kSphere;
        s.params = Vector(0.5f, 0, 0, 0);
        s.flags = RD::kShapeActive;
    }
    D::StepParameters p{};
    p.bodies = bodies.data();
    p.shapes = shapes.data();
    p.poses = poses.data();
    // 256 KiB is 262,144 bytes, while 70,000 four-byte words would need 280,000.
    std::unique_ptr<Vector[]> memory(new Vector[D::ChildThread::kWorkMemory / sizeof(Vector)]);
    D::ChildSolveInstance child(memory.get(), D::ChildThread::kWorkMemory, 0);
    child.SetParameters(p);
    child.UpdateShapes(D::Message{D::kMessageShapePoses, 0, 0, kShapes, 0});
    // The mark is back at zero, so the next message has the whole memory again.
    EXPECT_EQ(child.WorkStack().Mark(), 0u) << "the work stack is given back";
    // First, middle and last, to show that the whole slice was reached. The body is at (1, 2, 3)
    // and the radius is 0.5, so the minimum x is 0.5 and the maximum z is 3.5; the tolerance is
    // half of 0.05.
    for (std::int32_t i : {0, kShapes / 2, kShapes - 1}) {
        EXPECT_FLOAT_EQ(poses[std::size_t(i)].boundsMin.x, 0.5f) << i;
        EXPECT_FLOAT_EQ(poses[std::size_t(i)].boundsMax.z, 3.5f) << i;
        EXPECT_FLOAT_EQ(poses[std::size_t(i)].tolerance, 0.025f) << i;
    }
}

// What the search, tests and events should give, computed pair by pair.
struct Brute {
    // A test-side copy of what the rules need, kept in step with its body by the test loop.
    struct Item {
        RD::RigidBody* body;
        Vector centre;
        float radius;
        std::uint8_t group;
        std::int32_t bits;
        bool reports;
    };
    // The filters run from groups to bits to distance. Two group-5 bodies never pair, equal bits
    // keep bulk bodies of the same group apart, and a group-5 body needs a shared bit with its
    // partner.
    static bool Pairs(const Item& a, const Item& b, const std::uint32_t* masks) {
        const std::set<int> tree0 = {0, 5, 6, 10, 19, 23, 27};
        if (!tree0.count(a.group) || !tree0.count(b.group)) return false;
        // Reads the row of a alone, which relies on the table being symmetric.
        if (!(masks[a.group] & (1u << b.group))) return false;
        if (!a.reports && !b.reports) return false;
        if (a.group == 5 && b.group == 5) return false;
        if ((a.group == 10 || a.group == 20) && a.group == b.group && a.bits == b.bits) return false;
        if ((a.group == 5 || b.group == 5) && !(a.bits & b.bits)) return false;
        const float dx = a.centre.x - b.centre.x, dy = a.centre.y - b.centre.y, dz = a.centre.z - b.centre.z;
        const float r = a.radius + b.radius;
        // Compares squares, so no root is needed; spheres that just touch count as overlapping.
        return r * r >= dx * dx + dy * dy + dz * dz;
    }
};

TEST_F(StepTest, RandomScenesGiveTheEventsOfABruteForcePass) {
    for (const std::int32_t workers : {1, 2, 3}) {
        Restart(workers);
        // A bulk-group leaf searches only the leaves after it, and group-5 leaves do not
        // search: such pairs depend on the tree's order, so the scene keeps them apart.
        world->SetGroupPairCollision(5, 10, false);
        // A fixed seed per worker count makes a failing frame repeatable on the same library.
        std::mt19937 rng(1234u + std::uint32_t(workers));
        std::uniform_real_distribution<float> pos(-12.0f, 12.0f), rad(0.3f, 1.6f), step(-1.0f, 1.0f);
        // Repeated entries are weights: three in eight bodies are group 0 and two in eight are
        // group 10. Group 3 is outside the searched tree and must never show up.
        const std::uint8_t groups[] = {0, 0, 0, 5, 6, 10, 10, 3};
        std::vector<Brute::Item> items;
        for (int i = 0; i < 200; ++i) {
            Brute::Item it;
            it.group = groups[rng() % 8];
            it.bits = std::int32_t(rng() % 4);
            it.reports = rng() % 3 == 0;
            it.radius = rad(rng);
            it.centre = Vector(pos(rng), pos(rng), pos(rng), 1);
            it.body = Sphere(it.centre, it.radius, it.group, it.reports);
            it.body->SetShapeUserValue(it.bits);
            items.push_back(it);
        }
        std::set<std::pair<RD::RigidBody*, RD::RigidBody*>> previous;
        for (int frame = 0; frame < 30; ++frame) {
            for (Brute::Item& it : items) {
                it.centre = Vector(it.centre.x + step(rng), it.centre.y + step(rng), it.centre.z + step(rng), 1);
                // Sets the body to the same centre the brute-force pass uses, so both sides
                // compare identical floats.
                it.body->SetPosition(it.centre);
            }
            Step();
            std::set<std::pair<RD::RigidBody*, RD::RigidBody*>> now;
            for (std::size_t i = 0; i < items.size(); ++i)
                for (std::size_t j = i + 1; j < items.size(); ++j)
                    if (Brute::Pairs(items[i], items[j], Core().groupMasks))
                        now.insert(std::minmax(items[i].body, items[j].body));
            std::map<RD::RigidBody*, const Brute::Item*> byBody;
            for (const Brute::Item& it : items) byBody[it.body] = &it;
            // Multisets, so that an event reported twice is a mismatch instead of vanishing into a
            // set.
            std::multiset<std::tuple<RD::RigidBody*, RD::RigidBody*, std::uint32_t>> expected, got;
            for (const auto& p : now) {
                // Decides between begun and continuing: a pair also held in the last frame was
                // already reported as begun.
                const bool kept = previous.count(p) != 0;
                if (!kept) {
                    expected.emplace(p.first, p.second, 0);
                    continue;
                }
                // A group-5 pair has a shared bit, and the bits here run from 0 to 3, so the
                // group-5 user value is positive and its continues are left out.
                const bool quiet = (byBody[p.first]->group == 5) || (byBody[p.second]->group == 5);
                if (!quiet) expected.emplace(p.first, p.second, 1);
            }
            // Pairs of the last frame that are no longer found have ended, those with a group-5
            // body included.
            for (const auto& p : previous)
                if (!now.count(p)) expected.emplace(p.first, p.second, 2);
            for (const ContactEvent& e : Core().OverlapReports()) {
                // Which body is own depends on the reporting side, so both lists order the pair by
                // address before comparing.
                const auto p = std::minmax(e.own, e.other);
                got.emplace(p.first, p.second, e.state);
            }
            ASSERT_EQ(got, expected) << workers << " workers, frame " << frame;
            // Moves on only after the comparison, because begun and ended are judged against the
            // frame before.
            previous = now;
            world->FetchResults();
        }
        // Deleted here, before the next round's Restart replaces the core they belong to.
        for (Brute::Item& it : items) delete it.body;
    }
}

TEST_F(StepTest, ManyStepsWithSeveralWorkersEndWithEveryThreadJoined) {
    for (const std::int32_t workers : {2, 4}) {
        Restart(workers);
        ASSERT_EQ(Core().GetParentThread()->WorkerCount(), workers);
        std::vector<RD::RigidBody*> bodies;
        // Packed into a 7 by 5 by 3 grid with radius 0.8, so neighbours overlap and the steps have
        // pairs to hand between the workers. Ten of the forty report.
        for (int i = 0; i < 40; ++i)
            bodies.push_back(Sphere(Vector(float(i % 7), float(i % 5), float(i % 3), 1), 0.8f, 0, i % 4 == 0));
        for (int i = 0; i < 100; ++i) {
            // Moves one body per step in turn, so pairs begin and end while others continue.
            bodies[std::size_t(i) % bodies.size()]->SetPosition(Vector(float(i % 9), 0, 0, 1));
            Step();
            world->FetchResults();
        }
        for (RD::RigidBody* b : bodies) delete b;
    }
    // Ends the world ahead of TearDown, so the missing core can be checked here.
    world->Finalize();
    EXPECT_EQ(world->GetCore(), nullptr);  // TearDown checks every block (threads included) came back
}

// No world from the fixture: the test starts its own inside the death statements.
class StepStartTest : public LibraryTest {};

TEST_F(StepStartTest, WorkMemoryThatCannotBeHadStopsInitializeNamingTheThread) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // This style runs the test program anew for the child instead of carrying on from a fork,
    // which matters where threads are involved. The old style is put back at the end, as the flag
    // is global.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            allocator.refuseAbove = 0x7FFFF;  // the parent's 512 KiB
            RD::World w;
            w.Initialize();
        },
        "step's parent thread: its 512 KiB work memory");
    EXPECT_DEATH(
        {
            allocator.refuseSize = 0x40000;  // a worker's 256 KiB
            RD::World w;
            w.Initialize();
        },
        "step worker 0: its 256 KiB work memory");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST_F(StepTest, ARingHoldsSixtyThreeMessagesAndAFullOneWaitsForItsReader) {
    D::GeneralThreadMessage ring(0);
    ASSERT_TRUE(ring.IsReady());
    // Fills the ring from this thread with no reader; one message more would block here.
    for (int i = 0; i < 63; ++i) ring.Put(D::Message{4, 0, i, 1, 0});
    std::atomic<bool> put{false};
    std::thread writer([&] {
        ring.Put(D::Message{4, 0, 63, 1, 0});
        put = true;
    });
    // Time for the writer to reach its wait. A correct ring cannot fail the check below through
    // slow scheduling, as the flag stays false until a message is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(put.load());
    D::Message m;
    // Taking the oldest message frees the place the writer is waiting for.
    ring.Get(m);
    EXPECT_EQ(m.first, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!put.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    // If the writer were still stuck after the ten seconds, this join would block and the
    // fixture's watchdog would end the program.
    writer.join();
    EXPECT_TRUE(put.load());
    // The late message, number 63, must come out last, after 1 to 62 in the order they were put.
    for (int i = 1; i <= 63; ++i) {
        ring.Get(m);
        EXPECT_EQ(m.first, i);
    }
}

}  // namespace
}  // namespace phytest
