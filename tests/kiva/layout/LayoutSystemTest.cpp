/*
 * Runs the layout system through its whole life: start-up, layout creation in one go or by
 * polling, frames, reset and termination, along with the backing memory and the map flags beside
 * it. The system, world, factory and managers are reached through global getters, so tests share
 * that state and the fixture must take it down after each one. A test core put into the factory
 * makes the layouts, and these write their calls to a shared trace whose order the tests compare.
 * Binders and connectors count their own deletions, which shows who owns them on success and on
 * failure.
 */
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutSystem.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Lay/Calyra/External/LayExternalObjectManager.h>
#include <Kiva/Engine/Memory/Space.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "LayoutDoubles.h"
#include "LayoutTestSupport.h"

namespace {

namespace Lay = laytest::Lay;
namespace Mem = laytest::Mem;
namespace Ext = Lay::External;
using Lay::API::Interfaces::LayoutCreationRequest;
using Lay::API::Interfaces::LayoutSystem;
using laytest::Trace;

// Live blocks are allocations minus frees, both made signed first so the difference cannot wrap.
// An unknown label gives -1, which cannot be mistaken for a label with nothing left alive.
std::int64_t LiveBlocks(int label) {
    Lay::LayMemoryCounter c;
    if (!Lay::LayMemorySpace::GetLabelCounter(label, &c)) return -1;
    return std::int64_t(c.allocations) - std::int64_t(c.frees);
}

// Every test leaves the library as it found it: terminated, nothing bound.
class LayoutSystemTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The world is looked at as well as the system, because a test may end with the system
        // object already destroyed, as the one with the refusing callbacks does. Termination comes
        // before the backing space is unbound, since the objects it frees live in that space. It
        // also runs while trace still exists, which the layouts write to as they go.
        if (Lay::GetLayoutSystem() || Lay::GetLayoutWorld()) Lay::TerminateLayoutSystem(nullptr);
        Lay::SetLayoutMemoryBackingSpace(nullptr, false);
        Lay::SetLayoutMemoryRemainCheck(false);
        Lay::testing::ResetLayMemoryStatistics();
        Lay::testing::ResetLayoutMapFlags();
    }
    // Starts the default system with a test core in its factory.
    LayoutSystem* StartWithCore() {
        // This is EXPECT and not ASSERT because gtest's ASSERT macros return without a value and
        // cannot be used in a function that returns one.
        EXPECT_EQ(Lay::InitializeLayoutSystem(nullptr, nullptr), 0);
        core = new laytest::LayoutCore(&trace);
        // The factory exists only after start-up, so the core cannot be set earlier, and it must
        // be in place before a test creates its first layout.
        Lay::GetLayoutObjectFactory()->SetCore(core);
        return static_cast<LayoutSystem*>(Lay::GetLayoutSystem());
    }
    memtest::LogCapture quiet_;  // start-up and termination lines; tests that check them capture their own
    Trace trace;
    laytest::LayoutCore* core = nullptr;
};

TEST_F(LayoutSystemTest, DefaultStartUpLogsItsVersionAndOwnsItsBackingSpace) {
    // A capture of its own, separate from the fixture's quiet_, so the start-up and termination
    // lines can be counted here.
    memtest::LogCapture log;
    ASSERT_EQ(Lay::InitializeLayoutSystem(nullptr, nullptr), 0);
    int versions = 0;
    for (const auto& l : log.Lines())
        if (l.second == "Kiva.Lay.Calyra : Version 1.0.2.0/0\n") {
            EXPECT_EQ(l.first, 5);
            ++versions;
        }
    EXPECT_EQ(versions, 1);
    EXPECT_NE(Lay::GetLayoutSystem(), nullptr);
    EXPECT_NE(Lay::GetLayoutMemoryBackingSpace(), nullptr);
    EXPECT_TRUE(Lay::GetLayoutMemoryRemainCheck());
    EXPECT_NE(Lay::GetLayoutWorld(), nullptr);
    EXPECT_NE(Lay::GetLayoutObjectFactory(), nullptr);
    EXPECT_NE(Lay::GetLayoutDisplayManager(), nullptr);
    EXPECT_NE(Lay::GetLayExternalObjectManager(), nullptr);
    EXPECT_EQ(Lay::GetLayoutSystem()->GetLayoutWorld(), Lay::GetLayoutWorld());
    EXPECT_EQ(Lay::GetLayoutDrawManager(), nullptr) << "no connector";

    // Start-up lines are dropped so that the count of one below covers termination alone.
    log.Clear();
    EXPECT_EQ(Lay::TerminateLayoutSystem(nullptr), 0);
    EXPECT_EQ(Lay::GetLayoutSystem(), nullptr);
    EXPECT_EQ(Lay::GetLayoutWorld(), nullptr);
    EXPECT_EQ(Lay::GetLayoutObjectFactory(), nullptr);
    EXPECT_EQ(Lay::GetLayoutMemoryBackingSpace(), nullptr) << "destroyed with the system";
    ASSERT_EQ(log.Lines().size(), 1u) << "a space of free blocks prints the header alone: " << log.Text();
    EXPECT_EQ(log.Lines()[0].second, "===Lay Memory Remain Check...\n");
}

// The second start must neither fail nor leave a second set of objects behind. The live blocks per
// label show this: had the first system been replaced without being freed, its label would stand
// at 2 and not 1.
TEST_F(LayoutSystemTest, StartingTwiceLeavesOneOfEachObject) {
    ASSERT_EQ(Lay::InitializeLayoutSystem(nullptr, nullptr), 0);
    ASSERT_EQ(Lay::InitializeLayoutSystem(nullptr, nullptr), 0);
    EXPECT_EQ(LiveBlocks(Lay::LayMemoryLabelIndex("Kiva.Lay.API")), 1);
    EXPECT_EQ(LiveBlocks(Lay::LayMemoryLabelIndex("Kiva.Lay.Layout.World")), 2) << "the world and its time";
    EXPECT_EQ(LiveBlocks(Lay::LayMemoryLabelIndex("Kiva.Lay.Factory")), 1);
    EXPECT_EQ(LiveBlocks(Lay::LayMemoryLabelIndex("Kiva.Lay.Factory.etc")), 1);
    EXPECT_EQ(LiveBlocks(Lay::LayMemoryLabelIndex("Kiva.Lay.Disp")), 1);
    EXPECT_EQ(LiveBlocks(Lay::LayMemoryLabelIndex("Kiva.Lay.Extrn")), 1);
}

bool Refuse(void*) {
    return false;
}
// Destroys the system object itself and then reports failure. The test can thus tell the -1, which
// comes from the return value, from the work the callback has already done.
bool RefuseTermination(void* user) {
    Lay::DestroyDefaultLayoutSystem(user);
    return false;
}

// A callback that returns false turns the whole call into -1. After a refused start no system
// exists, and after a refused termination it is gone only because RefuseTermination destroyed it.
TEST_F(LayoutSystemTest, RefusingCallbacksGiveMinusOne) {
    EXPECT_EQ(Lay::InitializeLayoutSystem(&Refuse, nullptr), -1);
    EXPECT_EQ(Lay::GetLayoutSystem(), nullptr);
    ASSERT_EQ(Lay::InitializeLayoutSystem(nullptr, nullptr), 0);
    EXPECT_EQ(Lay::TerminateLayoutSystem(&RefuseTermination), -1);
    EXPECT_EQ(Lay::GetLayoutSystem(), nullptr);
}

// Binds a backing space with no room left, so the system object cannot be allocated.
std::vector<void*> gTaken;
bool StartOverExhaustedSpace(void*) {
    // The space has room for its own header and 16 KiB. It is bound with true, which hands it to
    // the layout memory, so the test never destroys it directly.
    Mem::Space* space = Mem::CreateSpace(Mem::kSystemHeap, Mem::kSystemHeapSpaceHeaderSize + 16 * 1024, nullptr,
                                         "LayTestExhausted");
    if (!space || !Lay::SetLayoutMemoryBackingSpace(space, true)) return false;
    memtest::LogCapture quiet;
    // Sizes go 4096, 2048 and so on down to 1, each taken until the space refuses it. The halving
    // fills the gaps that larger blocks leave, so that in the end not even one byte can be had. At
    // size 1 the division gives 0 and the loop ends.
    for (std::size_t size = 4096; size >= 1; size /= 2)
        while (void* p = space->Allocate(size, "LayTest.Exhaust")) gTaken.push_back(p);
    return true;
}
bool StopOverExhaustedSpace(void*) {
    // The taken blocks lie inside the bound space, so they go back before unbinding, which
    // destroys the space. Clearing the list keeps stale addresses from being freed by a later run.
    for (void* p : gTaken) Mem::FreeBlock(p);
    gTaken.clear();
    Lay::SetLayoutMemoryBackingSpace(nullptr, false);
    return true;
}

// The initialiser succeeds here and the allocation after it fails, which gives the same -1 as a
// refusing callback. The failed start does not undo the binding, so termination still has to be
// called, with a callback that empties and unbinds the space.
TEST_F(LayoutSystemTest, ASystemObjectThatCannotBeAllocatedIsAFailure) {
    {
        memtest::LogCapture quiet;
        EXPECT_EQ(Lay::InitializeLayoutSystem(&StartOverExhaustedSpace, nullptr), -1);
    }
    EXPECT_EQ(Lay::GetLayoutSystem(), nullptr);
    EXPECT_NE(Lay::GetLayoutMemoryBackingSpace(), nullptr) << "what the initialiser bound stays bound";
    EXPECT_EQ(Lay::TerminateLayoutSystem(&StopOverExhaustedSpace), 0);
    EXPECT_EQ(Lay::GetLayoutMemoryBackingSpace(), nullptr);
}

TEST_F(LayoutSystemTest, PollingWithoutAPendingLayoutFinishesWithNull) {
    LayoutSystem* system = StartWithCore();
    // Address 8 is a marker that is never dereferenced. It starts out non-null, so the null seen
    // afterwards proves that the poll wrote to out.
    laytest::L::ILayoutManager* out = reinterpret_cast<laytest::L::ILayoutManager*>(std::uintptr_t(8));
    EXPECT_TRUE(system->PollLayoutCreation(LayoutCreationRequest{}, &out));
    EXPECT_EQ(out, nullptr);
}

TEST_F(LayoutSystemTest, PollingStepsThePendingLayoutUntilItIsBuilt) {
    LayoutSystem* system = StartWithCore();
    // With three steps needed, the first two polls return false and leave out null, and the third
    // returns true and hands over the layout. The blocks are built by then because the request's
    // flag points to 1.
    core->stepsNeeded = 3;
    int binderDeleted = 0;
    // The binder passes to the layout here. It is deleted with the layout in DestroyLayout below
    // and not when polling ends.
    ASSERT_TRUE(system->BeginLayoutCreation(new laytest::TestBinder(&binderDeleted)));
    laytest::TestLayout* layout = core->last;
    const std::uint8_t all = 1;
    LayoutCreationRequest request;
    request.buildAllBlocks = &all;
    laytest::L::ILayoutManager* out = nullptr;
    EXPECT_FALSE(system->PollLayoutCreation(request, &out));
    EXPECT_FALSE(system->PollLayoutCreation(request, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(system->PollLayoutCreation(request, &out));
    EXPECT_EQ(out, layout);
    EXPECT_EQ(system->GetPendingLayout(), layout) << "the pending slot keeps the layout";
    EXPECT_EQ(layout->rebuilt.size(), 3u);
    EXPECT_EQ(layout->rebuilt[2], (laytest::L::LayoutBlockCoordinate{2, 0, -2}));

    // Once the host gives it back, polling has nothing left to step.
    EXPECT_TRUE(system->DestroyLayout(layout));
    EXPECT_EQ(binderDeleted, 1);
    EXPECT_EQ(system->GetPendingLayout(), nullptr);
    // Loads out with the address of the destroyed layout, so that a poll which left it untouched
    // would be noticed. The pointer is not followed.
    out = layout;
    EXPECT_TRUE(system->PollLayoutCreation(request, &out));
    EXPECT_EQ(out, nullptr);
}

// The pending slot refers to a layout that the world also holds, and the world may destroy it
// first. Polling must then finish with null, since stepping the old pointer would touch freed
// memory.
TEST_F(LayoutSystemTest, APendingLayoutDestroyedByTheWorldIsNotSteppedAgain) {
    LayoutSystem* system = StartWithCore();
    ASSERT_TRUE(system->BeginLayoutCreation(nullptr));
    Lay::ResetLayoutSystem();  // destroys every layout through the world
    laytest::L::ILayoutManager* out = nullptr;
    EXPECT_TRUE(system->PollLayoutCreation(LayoutCreationRequest{}, &out));
    EXPECT_EQ(out, nullptr);
}

// True from the poll means finished, not successful: a failed set-up also ends the polling, and
// only the null in out tells the two apart. The layout is finalized before it is deleted, and it
// leaves both the pending slot and the world.
TEST_F(LayoutSystemTest, AFailedStepDestroysThePendingLayout) {
    LayoutSystem* system = StartWithCore();
    core->setupResult = false;
    ASSERT_TRUE(system->BeginLayoutCreation(nullptr));
    laytest::L::ILayoutManager* out = reinterpret_cast<laytest::L::ILayoutManager*>(std::uintptr_t(8));
    EXPECT_TRUE(system->PollLayoutCreation(LayoutCreationRequest{}, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(system->GetPendingLayout(), nullptr);
    EXPECT_EQ(Lay::GetLayoutWorld()->GetLayoutCount(), 0);
    EXPECT_EQ(trace, (Trace{"finalize 1", "delete 1"}));
}

TEST_F(LayoutSystemTest, BlocksAreBuiltOnlyWhenTheRequestAsks) {
    LayoutSystem* system = StartWithCore();
    const std::uint8_t no = 0, yes = 1;
    // The flag is passed by pointer, which gives three cases: no pointer, a pointer to 0 and a
    // pointer to 1. Only the last builds the 3 blocks, so both the pointer and the value behind it
    // count.
    const std::uint8_t* flags[] = {nullptr, &no, &yes};
    int binderDeleted = 0;
    // An invented address that stands for a resource node. It is only passed along and must not be
    // dereferenced.
    auto* node = reinterpret_cast<laytest::L::LayoutResourceNode*>(std::uintptr_t(0x100));
    for (const std::uint8_t* flag : flags) {
        LayoutCreationRequest request{node, nullptr, new laytest::TestBinder(&binderDeleted), flag};
        laytest::L::ILayoutManager* layout = system->CreateLayoutWithBinder(request);
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(static_cast<laytest::TestLayout*>(layout)->binder, request.binder);
        EXPECT_EQ(static_cast<laytest::TestLayout*>(layout)->rebuilt.size(), flag == &yes ? 3u : 0u);
    }
    // Creation has succeeded three times and the layouts still live, so their binders do too.
    // Deletion comes with FinalizeLayoutSystem.
    EXPECT_EQ(binderDeleted, 0);
    EXPECT_EQ(Lay::GetLayoutWorld()->GetLayoutCount(), 3);
    Lay::FinalizeLayoutSystem();
    EXPECT_EQ(binderDeleted, 3) << "each layout deletes the binder it took";
}

// Whoever calls with a binder gives it away, even when creation fails. If a layout was made, the
// binder goes with that layout; if none could be made, the system deletes it. The count therefore
// rises by one for each binder passed: 1 after the failed set-up, 2 and 3 after the two refused
// creations.
TEST_F(LayoutSystemTest, CreationsThatCannotSucceedDestroyTheLayoutOrDeleteTheBinder) {
    LayoutSystem* system = StartWithCore();
    int binderDeleted = 0;
    // Set-up fails: the layout goes again (and with it the binder it took).
    core->setupResult = false;
    EXPECT_EQ(system->CreateLayoutFromNode(nullptr, nullptr), nullptr);
    EXPECT_EQ(system->CreateLayoutWithBinder(LayoutCreationRequest{nullptr, nullptr,
                                                                   new laytest::TestBinder(&binderDeleted), nullptr}),
              nullptr);
    EXPECT_EQ(binderDeleted, 1);
    EXPECT_EQ(Lay::GetLayoutWorld()->GetLayoutCount(), 0);
    // No layout can be made: the binder is deleted here.
    core->refuse = true;
    EXPECT_EQ(system->CreateLayoutWithBinder(LayoutCreationRequest{nullptr, nullptr,
                                                                   new laytest::TestBinder(&binderDeleted), nullptr}),
              nullptr);
    EXPECT_EQ(binderDeleted, 2);
    EXPECT_FALSE(system->BeginLayoutCreation(new laytest::TestBinder(&binderDeleted)));
    EXPECT_EQ(binderDeleted, 3);
    core->refuse = false;
    core->setupResult = true;
    laytest::L::ILayoutManager* layout = system->CreateLayoutFromNode(nullptr, nullptr);
    ASSERT_NE(layout, nullptr);
    EXPECT_TRUE(system->DestroyLayout(layout));
    // The second call gets an address the world no longer knows and answers false, so giving a
    // layout back twice does not delete it twice.
    EXPECT_FALSE(system->DestroyLayout(layout));
}

TEST_F(LayoutSystemTest, FramesAndFinalizeGoThroughTheWorld) {
    LayoutSystem* system = StartWithCore();
    // Scene and resource manager are invented addresses that are stored and compared, never
    // followed.
    auto* scene = reinterpret_cast<laytest::L::LayoutScene*>(std::uintptr_t(0x1000));
    auto* resources = reinterpret_cast<laytest::L::LayoutResourceManager*>(std::uintptr_t(0x2000));
    system->Initialize(scene, resources);
    EXPECT_EQ(system->GetScene(), scene);
    EXPECT_EQ(Lay::GetLayoutWorld()->GetResourceManager(), resources);
    EXPECT_EQ(Lay::GetLayoutWorld()->GetReservedParameter(), 0u);
    system->CreateLayoutFromNode(nullptr, nullptr);
    laytest::RecordingListener listener(&trace);
    Lay::GetLayoutWorld()->AddListener(&listener);
    system->Update(300000);
    system->Display();
    // One frame in full: Update calls the listener before and after the layout's own update and
    // then the layout's post step, and Display prepares the layout before the listener hears of
    // it. Layout 1 is the only one, so the numbers show its id and the time step.
    EXPECT_EQ(trace, (Trace{"listener before 300000", "update 1 300000", "listener after 300000", "post 1",
                            "prepare 1", "listener prepared", "listener displayed"}));
    // The listener is a local, so it is taken out while it still exists. The trace of the
    // finalization below then holds the layout's lines alone.
    Lay::GetLayoutWorld()->RemoveListener(&listener);
    std::uint32_t time = 0;
    Lay::GetLayoutWorld()->GetGlobalTime(&time);
    // The global time is the sum of the steps so far, here a single one of 300000.
    EXPECT_EQ(time, 300000u);

    trace.clear();
    Lay::FinalizeLayoutSystem();
    EXPECT_EQ(trace, (Trace{"finalize 1", "delete 1"}));
    EXPECT_EQ(system->GetScene(), nullptr);
}

// A connector that hands out four managers of its own, each of which writes its name to the trace
// when asked to reset. Physics does so through ReleaseAll, and its other methods are stubs that
// answer null, 0 or false. The managers are members, so the pointers it gives out are valid only
// as long as the connector.
struct RecordingManagers : Ext::ILayExternalManagerConnector {
    struct Draw : Ext::ILayDrawManager {
        Trace* t;
        void Reset() override { t->push_back("draw"); }
    } draw;
    struct Sound : Ext::ILaySoundManager {
        Trace* t;
        void Reset() override { t->push_back("sound"); }
    } sound;
    struct Effect : Ext::ILayEffectManager {
        Trace* t;
        void Reset() override { t->push_back("effect"); }
    } effect;
    struct Physics : Ext::ILayPhysicsManager {
        Trace* t;
        Lay::External::Kinet::ILayRigidBodyManipulator* CreateRigidBody() override { return nullptr; }
        bool Raycast(const RaycastQuery&, RaycastResult&, std::int32_t) override { return false; }
        const void* FindAttributeTable(const void*) override { return nullptr; }
        std::uint32_t GetAttributeColumnCount(const void*) override { return 0; }
        const char* GetAttributeColumnName(const void*, std::uint32_t) override { return nullptr; }
        std::uint32_t GetAttributeColumnSize(const void*, std::uint32_t) override { return 0; }
        std::uint32_t GetAttributeColumnStride(const void*, std::uint32_t) override { return 0; }
        const void* GetAttributeColumnData(const void*, std::uint32_t) override { return nullptr; }
        bool GetAttributeColumnFlag(const void*, std::uint32_t) override { return false; }
        const void* FindMeshItem(const void*, std::uint16_t, std::int32_t*) override { return nullptr; }
        void ReleaseAll() override { t->push_back("physics"); }
    } physics;
    RecordingManagers(Trace* t, int* deleted) : deleted(deleted) {
        // The nested managers have no trace pointer until this line, so none may be reset before
        // the constructor is through.
        draw.t = sound.t = effect.t = physics.t = t;
    }
    ~RecordingManagers() override { ++*deleted; }
    Ext::ILayEffectManager* GetEffectManager() override { return &effect; }
    Ext::ILaySoundManager* GetSoundManager() override { return &sound; }
    Ext::ILayPhysicsManager* GetPhysicsManager() override { return &physics; }
    Ext::ILayDrawManager* GetDrawManager() override { return &draw; }
    int* deleted;
};

TEST_F(LayoutSystemTest, ResetAsksTheBridgesInTurnAndEmptiesTheWorld) {
    LayoutSystem* system = StartWithCore();
    int deleted = 0;
    auto* connector = new RecordingManagers(&trace, &deleted);
    Lay::GetLayExternalObjectManager()->SetConnector(connector, true);
    EXPECT_EQ(Lay::GetLayoutDrawManager(), &connector->draw);
    EXPECT_EQ(system->GetSoundManager(), &connector->sound);
    EXPECT_EQ(system->GetEffectManager(), &connector->effect);
    system->CreateLayoutFromNode(nullptr, nullptr);
    Lay::ResetLayoutSystem();
    // The managers are reset before the world's layouts are destroyed, and always in the order
    // effect, sound, physics, draw.
    EXPECT_EQ(trace, (Trace{"effect", "sound", "physics", "draw", "finalize 1", "delete 1"}));

    // Only an owned connector is deleted when replaced.
    RecordingManagers borrowed(&trace, &deleted);
    Lay::GetLayExternalObjectManager()->SetConnector(&borrowed, false);
    EXPECT_EQ(deleted, 1);
    Lay::GetLayExternalObjectManager()->SetConnector(new RecordingManagers(&trace, &deleted), true);
    EXPECT_EQ(deleted, 1);
    Lay::TerminateLayoutSystem(nullptr);
    EXPECT_EQ(deleted, 2) << "the owned connector goes with the external object manager";
}

TEST_F(LayoutSystemTest, RemainCheckListsTheLargeBlocksLeftBehind) {
    Mem::Space* space = Mem::CreateSpace(Mem::kSystemHeap, 0, nullptr, "LayTestRemain");
    // Bound with false, so the layout memory only borrows the space. Termination unbinds it
    // without destroying it, and the test destroys it at the end.
    ASSERT_TRUE(Lay::SetLayoutMemoryBackingSpace(space, false));
    Lay::SetLayoutMemoryRemainCheck(true);
    ASSERT_EQ(Lay::InitializeLayoutSystem(nullptr, nullptr), 0);
    EXPECT_EQ(Lay::GetLayoutMemoryBackingSpace(), space) << "a bound space is used as it is";
    // This block of 300 bytes is left allocated on purpose, so that the check at termination has
    // something to list.
    auto* block = static_cast<char*>(Lay::LayMemorySpace::Allocate(300, Mem::MakeTag("Kiva.Lay.Layout.Block")));
    ASSERT_NE(block, nullptr);

    memtest::LogCapture log;
    EXPECT_EQ(Lay::TerminateLayoutSystem(nullptr), 0);
    ASSERT_EQ(log.Lines().size(), 2u) << log.Text();
    EXPECT_EQ(log.Lines()[0].second, "===Lay Memory Remain Check...\n");
    unsigned long long start = 0, end = 0;
    int bytes = 0;
    char tag[64] = {};
    // All four fields must be read. The width of 63 in the format leaves room for the closing zero
    // in tag, which holds 64 characters.
    ASSERT_EQ(std::sscanf(log.Lines()[1].second.c_str(), "InUse %llxH-%llxH %d bytes : Tag %63s", &start, &end, &bytes,
                          tag),
              4)
        << log.Lines()[1].second;
    EXPECT_EQ(start, reinterpret_cast<std::uintptr_t>(block));
    // The end is tested with at least, because the block may be larger than the 300 bytes asked
    // for. The byte count has to match the printed range exactly.
    EXPECT_GE(end, reinterpret_cast<std::uintptr_t>(block) + 300);
    EXPECT_EQ(std::uint64_t(bytes), end - start);
    EXPECT_STREQ(tag, "Kiva.Lay.Layout.Block");
    EXPECT_EQ(Lay::GetLayoutMemoryBackingSpace(), nullptr);

    // The space's own block begins one layout header before the address that Allocate returned, so
    // the header size is taken off to get what FreeBlock expects. The layout memory has no backing
    // space any more, which is why the block goes straight back to the space, and before that
    // space is destroyed.
    Mem::FreeBlock(block - Lay::kLayMemoryHeaderSize);
    Mem::DestroySpace(space);
}

TEST_F(LayoutSystemTest, MapFlagsCoverTheirRangeAndReportBeyondIt) {
    struct Set {
        void (*set)(std::uint32_t);
        void (*clear)(std::uint32_t);
        bool (*test)(std::uint32_t);
    } sets[] = {{&Lay::SetLayoutMapFlag, &Lay::ClearLayoutMapFlag, &Lay::TestLayoutMapFlag},
                {&Lay::SetLayoutMapFlagLocked, &Lay::ClearLayoutMapFlagLocked, &Lay::TestLayoutMapFlagLocked}};
    for (const Set& s : sets) {
        // 0 and 1023 are the ends of the range, and 31 and 32 lie on either side of a multiple of
        // 32, where an error in splitting the number into word and bit would show.
        for (std::uint32_t map : {0u, 31u, 32u, 1023u}) {
            EXPECT_FALSE(s.test(map));
            s.set(map);
            EXPECT_TRUE(s.test(map)) << map;
            s.clear(map);
            EXPECT_FALSE(s.test(map)) << map;
        }
        memtest::LogCapture log;
        // 1024 is the first number out of range. Set, test and clear each log one line and do
        // nothing else, which makes 3 lines, and the test answers false.
        s.set(1024);
        EXPECT_FALSE(s.test(1024));
        s.clear(0xFFFF);
        ASSERT_EQ(log.Lines().size(), 3u);
        for (const auto& l : log.Lines()) EXPECT_EQ(l.first, 2);
    }
    Lay::SetLayoutMapFlag(5);
    EXPECT_FALSE(Lay::TestLayoutMapFlagLocked(5)) << "the two sets are separate";
}

// One thread takes the even maps 0 to 30 and the other the odd maps 1 to 31. No flag is shared,
// but their numbers interleave, so an update that read and rewrote neighbouring flags without
// protection would lose the other thread's changes.
TEST_F(LayoutSystemTest, LockedMapFlagsStayExactUnderTwoThreads) {
    std::atomic<bool> failed{false};
    auto worker = [&failed](std::uint32_t first) {
        for (int round = 0; round < 100000 && !failed.load(std::memory_order_relaxed); ++round) {
            const std::uint32_t map = first + std::uint32_t(round % 16) * 2;
            Lay::SetLayoutMapFlagLocked(map);
            // No other thread touches this map, so a flag that is missing right after being set
            // can only have been lost to a neighbour's update.
            if (!Lay::TestLayoutMapFlagLocked(map)) failed = true;
            if (round % 3 != 0) Lay::ClearLayoutMapFlagLocked(map);
        }
    };
    const auto start = std::chrono::steady_clock::now();
    std::thread even(worker, 0u), odd(worker, 1u);
    even.join();
    odd.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_FALSE(failed.load());
    // The last round of each map decides its state: round r sets map (r % 16) * 2 (+1) and
    // clears it unless r is a multiple of 3.
    for (std::uint32_t k = 0; k < 16; ++k) {
        // Finds the last round that used map k. For k = 15 this is 99999, a multiple of 3, so the
        // flag stays set; for k = 14 it is 99998, which leaves 2, so the flag was cleared.
        int last = 99999;
        while (last % 16 != int(k)) --last;
        const bool expected = last % 3 == 0;
        EXPECT_EQ(Lay::TestLayoutMapFlagLocked(k * 2), expected) << k;
        EXPECT_EQ(Lay::TestLayoutMapFlagLocked(k * 2 + 1), expected) << k;
    }
}

}  // namespace
