/*
 * Drives a physics world through its public calls and checks the result both there and in the core
 * behind it: lifetime, collision masks, stepping, event delivery, scratch memory and contact
 * lists. The tests share one fixture whose world is already initialized. Simulate opens a cycle
 * that FetchResults closes, so the event tests push hand-made reports between the two and then
 * read what the callbacks logged. That log and two global pointers outlive a single test, so tests
 * clear or set them before use. The last tests leave stepping aside and take memory from the
 * core's pools directly, in part from several threads.
 */
#include "PhyTestSupport.h"

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include <Kiva/Engine/Kinet/RigidDynamics/ContactList.h>

namespace phytest {
namespace {

using RD::ContactEvent;

TEST_F(WorldTest, InitializeAndFinalizeAreIdempotentAndTheFirstWorldIsCurrent) {
    EXPECT_EQ(K::GetCurrentWorld(), world);
    // Kept to show that a repeated Initialize returns true without replacing the core; pointers
    // into it stay good.
    RD::Detail::WorldCore* core = world->GetCore();
    EXPECT_TRUE(world->Initialize());
    EXPECT_EQ(world->GetCore(), core);

    // A second world initializes fully but doesn't take over as current, and finalizing it, even
    // twice, leaves the current one alone. Only finalizing the current world sets the pointer to
    // null.
    RD::World second;
    ASSERT_TRUE(second.Initialize());
    EXPECT_EQ(K::GetCurrentWorld(), world);  // the first stays current
    second.Finalize();
    second.Finalize();
    EXPECT_EQ(second.GetCore(), nullptr);
    EXPECT_EQ(K::GetCurrentWorld(), world);

    world->Finalize();
    EXPECT_EQ(K::GetCurrentWorld(), nullptr);
    world->Finalize();
    EXPECT_FALSE(world->IsInitialized());
}

TEST_F(WorldTest, EveryBodyJoinsTheWorldOfTheFirstBody) {
    RD::World other;
    ASSERT_TRUE(other.Initialize());
    RD::RigidBody* first = world->CreateRigidBody();
    // Asked of the other world, yet the body lands in the first one's core: the core that served
    // the first body is remembered and used for later ones. The counts of 2 and 0 show it.
    RD::RigidBody* second = other.CreateRigidBody();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetCore(), world->GetCore());
    EXPECT_EQ(world->GetRigidBodyCount(), 2);
    EXPECT_EQ(other.GetRigidBodyCount(), 0);
    delete second;
    delete first;
}

TEST_F(WorldTest, AWorldBuiltAfterTheRememberedOneIsGoneIsRememberedAfresh) {
    // One body, created and deleted at once, is enough to make this core the remembered one. If
    // the memory of it survived the delete below, the next body would be built on a freed core.
    delete world->CreateRigidBody();
    delete world;  // the remembered core goes with it
    world = new RD::World();
    ASSERT_TRUE(world->Initialize());
    RD::RigidBody* body = world->CreateRigidBody();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetCore(), world->GetCore());
    delete body;
}

TEST_F(WorldTest, GroupCollisionTable) {
    for (int g = 0; g < 32; ++g) ASSERT_EQ(world->GetGroupCollisionMask(std::uint8_t(g)), 0xFFFFFFFFu);
    world->SetGroupCollision(7, false);
    EXPECT_EQ(world->GetGroupCollisionMask(7), 0u);
    // The table is symmetric: switching group 7 off empties its own row and also clears bit 7 in
    // the other 31 rows, giving 0xFFFFFF7F.
    for (int g = 0; g < 32; ++g) {
        if (g == 7) continue;
        EXPECT_EQ(world->GetGroupCollisionMask(std::uint8_t(g)), ~(1u << 7)) << g;
    }
    // A pair call touches one bit in each of two rows. Row 3 now lacks bits 7 and 9, which is
    // 0xFFFFFD7F; switching the pair on again must restore bit 9 in row 3 and bit 3 in row 9,
    // while bit 7 stays clear.
    world->SetGroupPairCollision(3, 9, false);
    EXPECT_EQ(world->GetGroupCollisionMask(3), ~((1u << 7) | (1u << 9)));
    world->SetGroupPairCollision(3, 9, true);
    EXPECT_EQ(world->GetGroupCollisionMask(3) & (1u << 9), 1u << 9);
    EXPECT_EQ(world->GetGroupCollisionMask(9) & (1u << 3), 1u << 3);
    world->SetGroupCollision(7, true);
    EXPECT_EQ(world->GetGroupCollisionMask(7), 0xFFFFFFFFu);
    EXPECT_EQ(world->GetGroupCollisionMask(0), 0xFFFFFFFFu);
}

TEST_F(WorldTest, DebugFlagsAndSettings) {
    // The flags start with bit 0 set. Setting bit 7 gives 0x81 and clearing bit 0 leaves 0x80, so
    // each call changes its own bit only.
    EXPECT_EQ(Core().debugFlags, 1u);
    world->SetDebugFlag(7, true);
    world->SetDebugFlag(0, false);
    EXPECT_EQ(Core().debugFlags, 0x80u);
    world->SetStepTime(0.5f);
    world->SetGravity(Vector(0, -1, 0, 0));
    EXPECT_FLOAT_EQ(Core().stepTime, 0.5f);
    EXPECT_FLOAT_EQ(Core().gravity.y, -1.0f);
    world->SetProfiling(true);
    EXPECT_TRUE(Core().profiling);
}

TEST_F(WorldTest, ShutdownDeletesEveryBodyAndShapeLeft) {
    // None of these bodies is deleted by hand: Finalize has to free the 5 bodies and their 10
    // shapes itself.
    for (int i = 0; i < 5; ++i) {
        RD::RigidBody* body = world->CreateRigidBody();
        body->AddBoxShape(Vector(1, 1, 1, 0));
        body->AddSphereShape(2.0f);
    }
    EXPECT_EQ(Core().ShapeCount(), 10);
    world->Finalize();  // TearDown checks that every block came back
    EXPECT_EQ(world->GetCore(), nullptr);
}

TEST_F(WorldTest, AFreedBodyLeavesTheCurrentPairListsInOrder) {
    RD::RigidBody* a = world->CreateRigidBody();
    RD::RigidBody* b = world->CreateRigidBody();
    const std::uint32_t ia = std::uint32_t(a->GetDataIndex()), ib = std::uint32_t(b->GetDataIndex());
    // There are two halves, and pairBuffer (0 or 1) names the current one, so XOR with 1 gives the
    // other.
    auto& overlaps = Core().OverlapReportData(Core().pairBuffer);
    auto& previous = Core().OverlapReportData(Core().pairBuffer ^ 1);
    auto& contacts = Core().ContactReportDataList(Core().pairBuffer);
    // Deleting a must drop a pair whether a's index comes first, as in {ia, 7}, or second, as in
    // {ib, ia}. {8, 9} and {10, ib} stay, in that order, because b is still alive at that point.
    for (auto pair : {RD::Detail::BodyPair{ia, 7}, RD::Detail::BodyPair{8, 9}, RD::Detail::BodyPair{ib, ia},
                      RD::Detail::BodyPair{10, ib}})
        overlaps.PushBack(pair);
    previous.PushBack(RD::Detail::BodyPair{ia, 11});
    contacts.PushBack(RD::Detail::ContactReportData{12, ia, 0});
    contacts.PushBack(RD::Detail::ContactReportData{13, 14, 0});
    delete a;
    ASSERT_EQ(overlaps.Size(), 2u);
    EXPECT_EQ(overlaps[0].a, 8u);
    EXPECT_EQ(overlaps[1].a, 10u);
    EXPECT_EQ(previous.Size(), 1u);  // only the current half is pruned
    ASSERT_EQ(contacts.Size(), 1u);
    EXPECT_EQ(contacts[0].a, 13u);
    // Zero flags mark the pool slot as free.
    EXPECT_EQ(Core().BodyPool()[std::int32_t(ia)].flags, 0);
    delete b;
    // The remaining entries hold invented indices with no bodies behind them, so they are emptied
    // before the fixture goes on to tear down.
    overlaps.Clear(), previous.Clear(), contacts.Clear();
}

TEST_F(WorldTest, SimulateStepsWholeStepLengthsAndCarriesTheRest) {
    delete world->CreateRigidBody();
    world->SetProfiling(true);
    const struct {
        float step, frame;
        std::int32_t steps;
        float remainder;
    } cases[] = {
        {1.0f / 60, 1.0f / 60, 1, 0.0f},
        {0.025f, 0.05f, 2, 0.0f},
        {1.0f / 30, 0.1f, 2, 0.033333328f},  // f32 leaves the last step just short
        {1.0f / 30, 1.0f / 60, 0, 1.0f / 60},
    };
    for (const auto& c : cases) {
        // Time left over from one case would add to the next one's frame and change its step
        // count.
        Core().remainder = 0.0f;
        const std::int32_t buffer = Core().pairBuffer;
        world->SetStepTime(c.step);
        world->Simulate(c.frame);
        EXPECT_EQ(Core().statistics.stepsInLastLoop, c.steps) << c.step << " " << c.frame;
        EXPECT_FLOAT_EQ(Core().remainder, c.remainder) << c.step << " " << c.frame;
        // Each step flips the buffer once, so only an odd count leaves it changed: two steps bring
        // it back to where it was.
        EXPECT_EQ(Core().pairBuffer, buffer ^ (c.steps & 1));
        // Simulate opens the cycle even when no step fitted, as in the last case, and FetchResults
        // must still close it.
        EXPECT_FALSE(Core().IsFetched());
        world->FetchResults();
        EXPECT_TRUE(Core().IsFetched());
    }
    // Below the step the remainder grows until a step fits.
    world->SetStepTime(1.0f / 30);
    Core().remainder = 0.0f;
    world->Simulate(1.0f / 60);
    EXPECT_EQ(Core().statistics.stepsInLastLoop, 0);
    world->Simulate(1.0f / 60);
    EXPECT_EQ(Core().statistics.stepsInLastLoop, 1);
    // 1/60 and 1/30 differ by a power of two, so as floats two frames add up to exactly one step
    // and nothing should be left.
    EXPECT_NEAR(Core().remainder, 0.0f, 1e-7f);
}

TEST_F(WorldTest, AStepLengthThatIsNotPositiveStepsNothingAndSaysSo) {
    delete world->CreateRigidBody();
    world->SetProfiling(true);
    // NaN is the subtle value here: it compares false with everything, so a test for "step <= 0"
    // would let it through. The three values follow each other with no sound step between them,
    // which is why only the first one is reported.
    for (float step : {0.0f, -1.0f, NAN}) {
        LogLines().clear();
        Core().remainder = 0.0f;
        const std::int32_t buffer = Core().pairBuffer;
        world->SetStepTime(step);
        world->Simulate(1.0f / 60);  // would never end with a step of 0
        world->Simulate(1.0f / 60);
        EXPECT_EQ(Core().statistics.stepsInLastLoop, 0);
        // Both frames of 1/60 are added to the remainder although nothing was stepped.
        EXPECT_FLOAT_EQ(Core().remainder, 2.0f / 60) << "the time is kept";
        EXPECT_EQ(Core().pairBuffer, buffer);
        int reports = 0;
        for (const auto& line : LogLines())
            if (line.first.find("step length is not a positive number") != std::string::npos && line.second == 2)
                ++reports;
        EXPECT_EQ(reports, step == 0.0f ? 1 : 0) << "one report until the step length is sound again";
    }
    // A sound step length steps again, and a later bad one is reported anew.
    world->SetStepTime(1.0f / 60);
    world->Simulate(1.0f / 60);
    // The remainder still holds 2/60 from the last bad step length, so this call may run about
    // three steps; hence at least one rather than exactly one.
    EXPECT_GE(Core().statistics.stepsInLastLoop, 1);
    LogLines().clear();
    world->SetStepTime(0.0f);
    world->Simulate(1.0f / 60);
    EXPECT_TRUE(Logged("[Kinet] World::Simulate: the step length is not a positive number"));
}

TEST_F(WorldTest, AStepPlacesTheBodiesForQueriesUnlessThereAreNoWorkers) {
    RD::RigidBody* body = world->CreateRigidBody();
    body->AddSphereShape(1.0f);
    body->SetPosition(Vector(0, 0, 5, 1));
    const RD::Ray ray{Vector(0, 10, 5, 1), Vector(0, -1, 0, 0)};
    RD::RaycastHit hit;
    world->Simulate(1.0f / 60);
    world->FetchResults();
    // The ray starts at y = 10 and meets the top of the unit sphere at y = 1, so the distance is
    // 9.
    EXPECT_FLOAT_EQ(world->Raycast(&hit, &ray, ~0u, 100, nullptr, 0, nullptr)->distance, 9.0f);
    // Without workers the loop only flips the pair buffer and carries the time.
    Core().workerCount = 0;
    // SetPosition alone doesn't move the shape for queries; a step with workers does. The ray at z
    // = 5 therefore still hits after this move.
    body->SetPosition(Vector(0, 0, 50, 1));
    const std::int32_t buffer = Core().pairBuffer;
    world->Simulate(1.0f / 60);
    world->FetchResults();
    EXPECT_EQ(Core().pairBuffer, buffer ^ 1);
    EXPECT_EQ(world->Raycast(&hit, &ray, ~0u, 100, nullptr, 0, nullptr)->shapeObject, body->GetFirstShape())
        << "the pose of the last step stays";
    Core().workerCount = 2;
    world->Simulate(1.0f / 60);
    world->FetchResults();
    // The step has now carried the sphere to z = 50. On a miss Raycast still returns a readable
    // hit, with shape set to -1.
    EXPECT_EQ(world->Raycast(&hit, &ray, ~0u, 100, nullptr, 0, nullptr)->shape, -1);
    delete body;
}

// Events, filled in as the step would.
struct EventLog {
    struct Seen {
        int receiver;
        // A copy, since FetchResults empties the event list before the tests look at what was
        // seen.
        ContactEvent event;
    };
    // One log for the whole program, so it keeps entries from earlier tests until it is cleared.
    // Callers hold a reference and see later additions through it.
    static std::vector<Seen>& All() {
        static std::vector<Seen> seen;
        return seen;
    }
};

struct Receiver {
    int id;
    // Static, to fit a plain function pointer; the receiver arrives as an untyped pointer that
    // must point exactly at a Receiver.
    static void OnEvent(void* object, const ContactEvent* event) {
        EventLog::All().push_back({static_cast<Receiver*>(object)->id, *event});
    }
};

void FreeReceiver(const ContactEvent* event) { EventLog::All().push_back({4, *event}); }

TEST_F(WorldTest, FetchResultsDeliversEachEventOnceByCallbackKind) {
    EventLog::All().clear();
    Receiver one{1};
    // The receiver sits 8 bytes into the struct. Kind 3 is given the address of the struct and an
    // adjustment of 8, which delivery must add before the call; otherwise OnEvent would read its
    // id from the padding.
    struct Padded {
        char pad[8];
        Receiver r{33};
    } padded;
    RD::RigidBody* silent = world->CreateRigidBody();  // kind 0
    RD::RigidBody* a = world->CreateRigidBody();
    RD::RigidBody* b = world->CreateRigidBody();
    RD::RigidBody* c = world->CreateRigidBody();
    a->Callback() = RD::OverlapCallback{1, &one, &Receiver::OnEvent, nullptr, 0};
    b->Callback() = RD::OverlapCallback{3, &padded, &Receiver::OnEvent, nullptr, 8};
    c->Callback() = RD::OverlapCallback{4, nullptr, nullptr, &FreeReceiver, 0};

    world->Simulate(1.0f / 60);
    auto& events = Core().OverlapReports();
    // The braces give the other body, then the own body, then the state. The own body's callback
    // is the one called, so {silent, a, 0} reaches a, and this first event reaches nobody because
    // kind 0 has no receiver.
    events.PushBack(ContactEvent{silent, silent, 0});
    events.PushBack(ContactEvent{silent, a, 0});
    events.PushBack(ContactEvent{a, b, 1});
    events.PushBack(ContactEvent{b, c, 2});
    world->FetchResults();
    const auto& seen = EventLog::All();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].receiver, 1);
    EXPECT_EQ(seen[0].event.own, a);
    EXPECT_EQ(seen[1].receiver, 33);  // the adjustment reached the embedded receiver
    EXPECT_EQ(seen[1].event.state, 1u);
    EXPECT_EQ(seen[2].receiver, 4);
    EXPECT_EQ(seen[2].event.other, b);
    EXPECT_EQ(Core().OverlapReports().Size(), 0u);

    world->FetchResults();  // nothing new
    EXPECT_EQ(seen.size(), 3u);
    delete silent, delete a, delete b, delete c;
}

TEST_F(WorldTest, BothSidesReportSendsTheOtherBodyTheSwappedEvent) {
    EventLog::All().clear();
    Receiver one{1}, two{2};
    RD::RigidBody* a = world->CreateRigidBody();
    RD::RigidBody* b = world->CreateRigidBody();
    a->Callback() = RD::OverlapCallback{1, &one, &Receiver::OnEvent, nullptr, 0};
    b->Callback() = RD::OverlapCallback{2, &two, &Receiver::OnEvent, nullptr, 0};
    world->Simulate(1.0f / 60);
    Core().OverlapReports().PushBack(ContactEvent{b, a, 0});
    Core().OverlapReports().PushBack(ContactEvent{a, b, 2});  // a lacks the flag: b only
    // Set after the events were listed, so delivery is what reads the flag. {b, a, 0} goes to a,
    // then to b with own and other swapped; {a, b, 2} goes to b only.
    b->SetBothSidesReport(true);
    world->FetchResults();
    const auto& seen = EventLog::All();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].receiver, 1);
    EXPECT_EQ(seen[1].receiver, 2);
    EXPECT_EQ(seen[1].event.own, b);
    EXPECT_EQ(seen[1].event.other, a);
    EXPECT_EQ(seen[2].receiver, 2);
    delete a, delete b;
}

// The body the callback is to delete. It is reset to null on deletion, so a further call can't
// delete it twice.
RD::RigidBody* gDoomed = nullptr;
void DeletesTheOther(const ContactEvent* event) {
    EventLog::All().push_back({5, *event});
    if (gDoomed) {
        delete gDoomed;
        gDoomed = nullptr;
    }
}

TEST_F(WorldTest, EventsOfABodyDeletedBeforeDeliveryAreSkipped) {
    EventLog::All().clear();
    Receiver one{1};
    RD::RigidBody* a = world->CreateRigidBody();
    RD::RigidBody* b = world->CreateRigidBody();
    RD::RigidBody* c = world->CreateRigidBody();
    a->Callback() = RD::OverlapCallback{1, &one, &Receiver::OnEvent, nullptr, 0};
    c->Callback() = RD::OverlapCallback{4, nullptr, nullptr, &DeletesTheOther, 0};
    world->Simulate(1.0f / 60);
    Core().OverlapReports().PushBack(ContactEvent{b, a, 0});
    Core().OverlapReports().PushBack(ContactEvent{a, c, 1});  // c's callback deletes a
    // By the time this is reached its own body has been deleted by the event before it, so it must
    // be skipped. The first event is skipped as well, though its receiver a is still alive then,
    // because its other body b is gone.
    Core().OverlapReports().PushBack(ContactEvent{c, a, 2});
    delete b;  // after the step, before delivery
    gDoomed = a;
    world->FetchResults();
    const auto& seen = EventLog::All();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].receiver, 5);
    EXPECT_EQ(gDoomed, nullptr);
    delete c;
}

// A plain function callback receives no object, so the world has to reach it through a global.
RD::World* gReentered = nullptr;
void CallsFetch(const ContactEvent*) {
    // Update comes first, so it is the call named in the expected message.
    gReentered->GetCore()->Update(0.1f);
    gReentered->FetchResults();
}

TEST_F(WorldTest, ACallbackThatEntersTheWorldAgainStopsTheProgram) {
    RD::RigidBody* a = world->CreateRigidBody();
    a->Callback() = RD::OverlapCallback{4, nullptr, nullptr, &CallsFetch, 0};
    gReentered = world;
    world->Simulate(1.0f / 60);
    Core().OverlapReports().PushBack(ContactEvent{a, a, 0});
    EXPECT_DEATH(world->FetchResults(), "WorldCore::Update entered while WorldCore::FetchResults");
    // The death check runs its statement in a child process, so here the event was never delivered
    // and is still in the list.
    Core().OverlapReports().Clear();
    delete a;
}

TEST_F(WorldTest, ScratchStacksFitTheirBudgetAndAFifthQueryWaits) {
    RD::Detail::ScratchStack* held[4];
    for (auto& s : held) s = Core().AcquireScratch("test");
    EXPECT_EQ(Core().TakenScratchCount(), 4);
    std::atomic<bool> got{false};
    std::thread fifth([&] {
        RD::Detail::ScratchStack* s = Core().AcquireScratch("fifth");
        got = true;
        Core().ReleaseScratch(s);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(got.load());
    // Four stacks exist, and giving back any one of them must wake the waiting thread.
    Core().ReleaseScratch(held[2]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!got && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    fifth.join();
    EXPECT_TRUE(got.load());
    for (int i : {0, 1, 3}) Core().ReleaseScratch(held[i]);

    RD::Detail::ScratchStack* s = Core().AcquireScratch("budget");
    void* a = s->Allocate(1);  // 4 bytes take 16
    const std::size_t mark = s->Mark();
    EXPECT_EQ(mark, 16u);
    // Sizes count 4-byte units, so this asks for kSize - 16 bytes: with the 16 already used it
    // fills the stack to the last byte and must still succeed.
    void* b = s->Allocate(RD::Detail::ScratchStack::kSize / 4 - 4);
    EXPECT_EQ(static_cast<char*>(b) - static_cast<char*>(a), 16);
    s->Restore(mark);
    EXPECT_EQ(s->Used(), 16u);
    Core().ReleaseScratch(s);
}

TEST_F(WorldTest, AScratchAllocationBeyondTheBudgetStopsNamingTheQuery) {
    RD::Detail::ScratchStack* s = Core().AcquireScratch("World::Raycast");
    s->Allocate(16);
    // A request for the whole budget while 64 bytes are already taken can't fit. The message must
    // contain the name given to AcquireScratch.
    EXPECT_DEATH(s->Allocate(RD::Detail::ScratchStack::kSize / 4), "World::Raycast");
    Core().ReleaseScratch(s);
}

TEST_F(WorldTest, ContactListsTakeWholeChunksAndGiveThemBack) {
    RD::ContactChunkPool& pool = Core().ChunkPool();
    const std::uint32_t free0 = pool.FreeChunkCount();
    EXPECT_EQ(free0, 32u);
    {
        RD::ContactListRef list;
        // A chunk holds 64 contacts, and a list takes whole chunks: 65 need 2, 200 need 4, and 64
        // fit in 1. Shrinking returns the surplus at once.
        list.Adopt(pool.TakeList(65));
        ASSERT_NE(list.Get(), nullptr);
        EXPECT_EQ(list.Get()->chunkCount, 2);
        EXPECT_EQ(pool.FreeChunkCount(), free0 - 2);
        ASSERT_TRUE(pool.ResizeList(list.Get(), 200));
        EXPECT_EQ(pool.FreeChunkCount(), free0 - 4);
        ASSERT_TRUE(pool.ResizeList(list.Get(), 64));
        EXPECT_EQ(pool.FreeChunkCount(), free0 - 1);
        // The list now has two references. Reset drops one, so the chunk stays taken; Adopt takes
        // over the other without adding to the count, and the end of the scope releases it.
        pool.AddReference(list.Get());
        RD::ContactChunk* raw = list.Get();
        list.Reset();  // one reference left
        EXPECT_EQ(pool.FreeChunkCount(), free0 - 1);
        RD::ContactListRef again;
        again.Adopt(raw);
    }
    EXPECT_EQ(pool.FreeChunkCount(), free0);

    // A chunk that isn't from the pool must be ignored and not counted as free.
    RD::ContactChunk outside{};
    RD::ContactList::ReturnChunk(&pool, &outside);
    EXPECT_EQ(pool.FreeChunkCount(), free0);
    RD::ContactList::Release(nullptr);

    // More than one block's worth adds a block.
    RD::ContactListRef big;
    // This needs 40 chunks and the first block has 32, so a second one is added. Blocks are kept
    // after release, which leaves 64 free.
    big.Adopt(pool.TakeList(64 * 40));
    EXPECT_EQ(pool.BlockCount(), 2u);
    big.Reset();
    EXPECT_EQ(pool.FreeChunkCount(), 64u);
}

TEST_F(WorldTest, ContactListsTakenAndReleasedOnEightThreadsLeaveEveryChunkFree) {
    RD::ContactChunkPool& pool = Core().ChunkPool();
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            int n = 1 + t * 17;
            while (!stop) {
                RD::ContactListRef a;
                a.Adopt(pool.TakeList(n));
                if (a.Get()) {
                    pool.AddReference(a.Get());
                    RD::ContactListRef b;
                    b.Adopt(a.Get());  // hands the second reference to b; a's is released below
                    a.Reset();
                }
                // Keeps n between 7 and 306, so lists vary from 1 to 5 chunks and the threads ask
                // for different sizes.
                n = n % 300 + 7;
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop = true;
    for (auto& t : threads) t.join();
    // How many blocks were added depends on how the threads overlapped, so the expected count
    // comes from BlockCount. It can be read only after all threads have joined.
    EXPECT_EQ(pool.FreeChunkCount(), pool.BlockCount() * 32u);
}

}  // namespace
}  // namespace phytest
