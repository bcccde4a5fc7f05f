/*
 * Exercises a layout world from creation to destruction: its clock, its listeners and hook, the
 * lookup and removal of layouts, and the frame passes. The fixture puts a factory and a world in
 * their slots, and the doubles write what happens to them into one shared trace. Because
 * listeners, layouts and the display append to the same list, a single comparison also checks the
 * order between them. Several tests clear the trace after their set-up so that only the calls
 * under test remain. The world is taken down before the factory that made its layouts, because its
 * destruction still finalises and deletes them.
 */
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/Display/LayoutDisplayManager.h>

#include "LayoutDoubles.h"
#include "LayoutTestSupport.h"

namespace {

namespace Lay = laytest::Lay;
using laytest::L::LayoutWorld;
using laytest::Trace;

// A world over a factory whose core makes TestLayouts, both installed in their slots.
class LayoutWorldTest : public laytest::LayMemoryFixture {
protected:
    void SetUp() override {
        laytest::LayMemoryFixture::SetUp();
        auto* factory = new (Lay::LayTag("Kiva.Lay.Factory")) laytest::L::LayoutObjectFactory();
        core = new laytest::LayoutCore(&trace);
        factory->SetCore(core);
        Lay::SetLayoutObjectFactory(factory);
        world = new (Lay::LayTag("Kiva.Lay.Layout.World")) LayoutWorld();
        Lay::SetLayoutWorld(world);
    }
    void TearDown() override {
        // Destroying the world calls its listeners once more (the last test sees "listener world
        // destroyed"), so pointers to a test's dead locals have to be dropped first. The null
        // check covers tests that already destroyed the world.
        if (world) world->RemoveAllListeners();  // the tests' listeners are gone by now
        Lay::SetLayoutWorld(nullptr);
        Lay::SetLayoutDisplayManager(nullptr);
        Lay::SetLayoutObjectFactory(nullptr);
        laytest::LayMemoryFixture::TearDown();
    }
    std::uint32_t GlobalTime() {
        // The start value is a marker: if the world wrote nothing, 12345 would come back instead
        // of the expected time.
        std::uint32_t t = 12345;
        world->GetGlobalTime(&t);
        return t;
    }
    Trace trace;
    laytest::LayoutCore* core = nullptr;
    LayoutWorld* world = nullptr;
};

TEST_F(LayoutWorldTest, GlobalTimeAddsStepsAndWraps) {
    const std::uint32_t a = 10000, b = 20000;
    world->Update(&a);
    world->Update(&b);
    EXPECT_EQ(GlobalTime(), 30000u);

    // Without a time object the step of 10000 is counted nowhere, and the time reads 0 rather than
    // staying at 30000.
    world->SetGlobalTime(nullptr, false);
    world->Update(&a);
    EXPECT_EQ(GlobalTime(), 0u);

    world->SetGlobalTime(new (Lay::LayTag("Kiva.Lay.Layout.World")) laytest::L::_DefaultLayoutWorldGlobalTime(), true);
    // The sum is kept in 32 unsigned bits: 1 + 0xFFFFFFFF is 2^32, which leaves 0.
    const std::uint32_t one = 1, all = 0xFFFFFFFFu;
    world->Update(&one);
    world->Update(&all);
    EXPECT_EQ(GlobalTime(), 0u);
}

// A clock that counts its own destruction in the caller's int, which must therefore outlive it. It
// starts at 7 so that a reading cannot be confused with the 0 of a world without a clock.
struct CountedTime : laytest::L::ILayoutWorldGlobalTime {
    explicit CountedTime(int* deleted) : deleted(deleted) {}
    ~CountedTime() override { ++*deleted; }
    const std::uint32_t* GetTime() override { return &time; }
    void Advance(const std::uint32_t* step) override { time += *step; }
    std::uint32_t time = 7;
    int* deleted;
};

// The second argument of SetGlobalTime says whether the world owns the clock. An owned clock is
// deleted as soon as another replaces it, so the two replacements here bring ownedDeleted to 1 and
// then 2, while the borrowed one is only let go.
TEST_F(LayoutWorldTest, OwnedTimeObjectsAreDeletedWhenReplacedOrWithTheWorld) {
    int ownedDeleted = 0, borrowedDeleted = 0;
    CountedTime borrowed(&borrowedDeleted);
    world->SetGlobalTime(new CountedTime(&ownedDeleted), true);
    EXPECT_EQ(GlobalTime(), 7u);
    world->SetGlobalTime(&borrowed, false);
    EXPECT_EQ(ownedDeleted, 1);
    world->SetGlobalTime(new CountedTime(&ownedDeleted), true);
    EXPECT_EQ(borrowedDeleted, 0);
    world->SetGlobalTime(&borrowed, false);
    // The borrowed clock is still set when the world goes. It is a local, so a delete by the world
    // would be invalid. Clearing the pointer afterwards keeps TearDown away from the destroyed
    // world.
    Lay::SetLayoutWorld(nullptr);
    world = nullptr;
    EXPECT_EQ(ownedDeleted, 2);
    EXPECT_EQ(borrowedDeleted, 0);

    int lastDeleted = 0;
    world = new (Lay::LayTag("Kiva.Lay.Layout.World")) LayoutWorld();
    Lay::SetLayoutWorld(world);
    // The other ending: an owned clock that is never replaced is deleted together with the world.
    world->SetGlobalTime(new CountedTime(&lastDeleted), true);
    Lay::SetLayoutWorld(nullptr);
    world = nullptr;
    EXPECT_EQ(lastDeleted, 1);
}

// Adding a listener twice answers true both times but stores it once, so "a before 5" appears a
// single time. True therefore means the listener is present, not that it was newly added. Calls
// follow the order of adding, and all "before" calls come ahead of the first "after".
TEST_F(LayoutWorldTest, ListenersAreKeptOnceAndRemovedByValue) {
    laytest::RecordingListener a(&trace, "a"), b(&trace, "b");
    EXPECT_TRUE(world->AddListener(&a));
    EXPECT_TRUE(world->AddListener(&a));
    EXPECT_FALSE(world->AddListener(nullptr));
    EXPECT_TRUE(world->AddListener(&b));
    const std::uint32_t step = 5;
    world->Update(&step);
    EXPECT_EQ(trace, (Trace{"a before 5", "b before 5", "a after 5", "b after 5"}));
    EXPECT_TRUE(world->RemoveListener(&a));
    EXPECT_FALSE(world->RemoveListener(&a));
    EXPECT_FALSE(world->RemoveListener(nullptr));
    world->RemoveAllListeners();
    trace.clear();
    world->Update(&step);
    EXPECT_TRUE(trace.empty());
}

// Ids start at 1 and follow creation, while indexes start at 0, so the layout at index 2 has id 3.
TEST_F(LayoutWorldTest, LayoutsAreFoundByIndexIdAndPosition) {
    for (int i = 0; i < 5; ++i) ASSERT_NE(world->CreateLayout(), nullptr);
    EXPECT_EQ(world->GetLayoutCount(), 5);
    // The third element is a guard: with a limit of 2 the world may fill two ids, and the 99 must
    // survive.
    std::uint32_t ids[3] = {0, 0, 99};
    world->GetLayoutIds(ids, 2);
    EXPECT_EQ(ids[0], 1u);
    EXPECT_EQ(ids[1], 2u);
    EXPECT_EQ(ids[2], 99u);
    EXPECT_EQ(world->GetLayout(5), nullptr);
    EXPECT_EQ(world->GetLayout(-1), nullptr);
    laytest::L::ILayoutManager* third = world->GetLayout(2);
    EXPECT_EQ(world->GetLayoutIndex(third), 2);
    EXPECT_EQ(world->FindLayoutById(3), third);
    EXPECT_EQ(world->FindLayoutById(42), nullptr);
    const Varn::Kiva::Engine::Math::Vector where(1, 2, 3, 1);
    EXPECT_EQ(world->FindLayoutAt(where), nullptr);
    // The double answers position queries from this flag, not from the coordinates. With indexes 3
    // and 4 both claiming the point, the lower index wins.
    static_cast<laytest::TestLayout*>(world->GetLayout(3))->contains = true;
    static_cast<laytest::TestLayout*>(world->GetLayout(4))->contains = true;
    EXPECT_EQ(world->FindLayoutAt(where), world->GetLayout(3));

    // Removal moves the last layout into the gap.
    ASSERT_TRUE(world->DestroyLayout(world->GetLayout(0)));
    // Five layouts had ids 1 to 5. With index 0 removed, id 5 takes its place, so an index held
    // across a DestroyLayout may name another layout or none; an id stays valid.
    EXPECT_EQ(world->GetLayout(0)->GetLayoutId(), 5u);
    laytest::TestLayout stranger(77, &trace);
    EXPECT_FALSE(world->DestroyLayout(&stranger));
    EXPECT_FALSE(world->DestroyLayout(nullptr));
    EXPECT_EQ(world->GetLayoutIndex(&stranger), -1);
    // The stranger was never in the world and dies with this scope; it is cut off from the trace
    // beforehand.
    stranger.trace = nullptr;
}

// Listeners hear of the removal before the layout is finalised, so it is still whole during their
// call. In the statistics, live falls back to 0 while creations stays at 1, as it counts what was
// ever made.
TEST_F(LayoutWorldTest, DestroyLayoutTellsListenersFinalisesAndDestroysThroughTheFactory) {
    laytest::RecordingListener listener(&trace);
    world->AddListener(&listener);
    laytest::L::ILayoutManager* layout = world->CreateLayout();
    trace.clear();
    ASSERT_TRUE(world->DestroyLayout(layout));
    EXPECT_EQ(trace, (Trace{"listener removed 1", "finalize 1", "delete 1"}));
    laytest::L::LayoutFactoryStatistics s;
    ASSERT_TRUE(Lay::GetLayoutObjectFactory()->GetStatistics("LayoutMgr", &s));
    EXPECT_EQ(s.live, 0);
    EXPECT_EQ(s.creations, 1u);
}

TEST_F(LayoutWorldTest, AFactoryWithoutLayoutsAppendsNothing) {
    // The core now yields no layout. The world must hand on the null and not store it, or later
    // passes over the layouts would meet a null entry.
    core->refuse = true;
    EXPECT_EQ(world->CreateLayout(), nullptr);
    EXPECT_EQ(world->GetLayoutCount(), 0);
}

// Tries to create and destroy layouts while the world destroys all of them.
struct MeddlingListener : laytest::RecordingListener {
    using RecordingListener::RecordingListener;
    void OnLayoutRemoved(laytest::L::ILayoutWorld* world, laytest::L::ILayoutManager* layout) override {
        // The base class records first, so the trace shows the removal ahead of whatever the two
        // calls below might add.
        RecordingListener::OnLayoutRemoved(world, layout);
        created.push_back(world->CreateLayout());
        destroyed.push_back(world->DestroyLayout(layout));
    }
    std::vector<laytest::L::ILayoutManager*> created;
    std::vector<bool> destroyed;
};

// Changing the list from inside the sweep would disturb the loop, and destroying the layout being
// reported would end it twice, so both calls are refused. Only a refused creation is logged: three
// layouts give three lines, not six. Each layout is reported, finalised and deleted before the
// next one is touched.
TEST_F(LayoutWorldTest, DestroyAllLayoutsRefusesCreationAndDestructionFromListeners) {
    for (int i = 0; i < 3; ++i) world->CreateLayout();
    MeddlingListener listener(&trace);
    world->AddListener(&listener);
    trace.clear();
    // The counter is read before the sweep because it is compared with its later value, not with a
    // fixed number of pages.
    const std::uint32_t pagesFreedBefore = Lay::LayMemorySpace::GetPageCounters().pagesFreed;
    memtest::LogCapture log;
    world->DestroyAllLayouts();
    EXPECT_EQ(listener.created, (std::vector<laytest::L::ILayoutManager*>{nullptr, nullptr, nullptr}));
    EXPECT_EQ(listener.destroyed, (std::vector<bool>{false, false, false}));
    ASSERT_EQ(log.Lines().size(), 3u);
    for (const auto& l : log.Lines()) {
        EXPECT_EQ(l.first, 2);
        EXPECT_EQ(l.second, "[Lay] WorldでLayout全削除中にLayout生成を呼び出しましたがスキップ\n");
    }
    EXPECT_EQ(trace, (Trace{"listener removed 1", "finalize 1", "delete 1", "listener removed 2", "finalize 2",
                            "delete 2", "listener removed 3", "finalize 3", "delete 3"}));
    EXPECT_EQ(world->GetLayoutCount(), 0);
    // Creation works again afterwards, and the emptied pools went back.
    EXPECT_GT(Lay::LayMemorySpace::GetPageCounters().pagesFreed, pagesFreedBefore);
    world->RemoveAllListeners();
    EXPECT_NE(world->CreateLayout(), nullptr);
}

// Overrides just the two frame calls and inherits the rest. Writing to the shared trace lets the
// display's calls be ordered against those of layouts and listeners.
struct RecordingDisplay : Lay::Display::NullDisplayManager {
    explicit RecordingDisplay(Trace* t) : trace(t) {}
    void RunFrameBegin(void*) override { trace->push_back("display begin"); }
    void RunFrameEnd(void*) override { trace->push_back("display end"); }
    Trace* trace;
};

// Within an update the layouts run between the listeners' before and after calls. The display's
// begin comes ahead of the first layout's prepare, and its end falls between the listeners'
// prepared and displayed calls. The listener is added after both layouts exist, so their creation
// leaves nothing in the trace.
TEST_F(LayoutWorldTest, FramePassesReachListenersLayoutsAndDisplayInOrder) {
    Lay::SetLayoutDisplayManager(new (Lay::LayTag("Kiva.Lay.Disp")) RecordingDisplay(&trace));
    laytest::RecordingListener listener(&trace);
    world->CreateLayout();
    world->CreateLayout();
    world->AddListener(&listener);
    const std::uint32_t step = 10000;
    world->Update(&step);
    world->PostUpdate();
    world->PrepareDisplay();
    world->Display();
    world->BroadcastToInstances(9);
    EXPECT_EQ(trace, (Trace{"listener before 10000", "update 1 10000", "update 2 10000", "listener after 10000",
                            "post 1", "post 2", "display begin", "prepare 1", "prepare 2", "listener prepared",
                            "display end", "listener displayed", "broadcast 1 9", "broadcast 2 9"}));
    EXPECT_EQ(GlobalTime(), 10000u);
}

struct RecordingHook : laytest::L::ILayoutWorldHook {
    explicit RecordingHook(Trace* t) : trace(t) {}
    void OnFirst(std::uintptr_t v) override { trace->push_back("first " + std::to_string(v)); }
    void OnSecond(std::uintptr_t v) override { trace->push_back("second " + std::to_string(v)); }
    Trace* trace;
};

struct RecordingAuthoring : laytest::L::ILayoutScreenEnvObjectAuthoringListener {
    RecordingAuthoring(Trace* t, const char* n) : trace(t), name(n) {}
    void OnScreenEnvAuthoring(std::uintptr_t v) override { trace->push_back(name + " " + std::to_string(v)); }
    Trace* trace;
    std::string name;
};

// The world has one hook slot, and calls without a hook do nothing. ReleaseHook returns the hook
// stored before the call but clears the slot only if the argument matches: releasing other returns
// hook and leaves it set, so "first 4" still arrives. A caller learns whether its hook was removed
// by comparing the result with its own pointer.
TEST_F(LayoutWorldTest, HookAndAuthoringListenersAreCalledAsStored) {
    RecordingHook hook(&trace), other(&trace);
    world->InvokeHookFirst(1);  // no hook: nothing
    world->SetHook(&hook);
    world->InvokeHookFirst(2);
    world->InvokeHookSecond(3);
    EXPECT_EQ(world->ReleaseHook(&other), &hook);
    world->InvokeHookFirst(4);
    EXPECT_EQ(world->ReleaseHook(&hook), &hook);
    world->InvokeHookSecond(5);
    EXPECT_EQ(world->ReleaseHook(&hook), nullptr);

    RecordingAuthoring a(&trace, "a"), b(&trace, "b");
    EXPECT_TRUE(world->AddScreenEnvAuthoringListener(&a));
    EXPECT_TRUE(world->AddScreenEnvAuthoringListener(&a));
    EXPECT_TRUE(world->AddScreenEnvAuthoringListener(&b));
    world->NotifyScreenEnvAuthoringListeners(6);
    EXPECT_TRUE(world->RemoveScreenEnvAuthoringListener(&a));
    EXPECT_FALSE(world->RemoveScreenEnvAuthoringListener(&a));
    world->NotifyScreenEnvAuthoringListeners(7);
    world->RemoveAllScreenEnvAuthoringListeners();
    world->NotifyScreenEnvAuthoringListeners(8);
    EXPECT_EQ(trace, (Trace{"first 2", "second 3", "first 4", "a 6", "b 6", "b 7"}));
}

TEST_F(LayoutWorldTest, ParametersAreKeptUntilFinalizeAndDestructionEndsEveryLayout) {
    // These addresses point at no object. They are only stored and compared, and must never be
    // dereferenced.
    auto* scene = reinterpret_cast<laytest::L::LayoutScene*>(std::uintptr_t(0x1000));
    auto* resources = reinterpret_cast<laytest::L::LayoutResourceManager*>(std::uintptr_t(0x2000));
    EXPECT_TRUE(world->Initialize(laytest::L::LayoutWorldParameters{scene, 3, resources}));
    EXPECT_EQ(world->GetScene(), scene);
    EXPECT_EQ(world->GetReservedParameter(), 3u);
    EXPECT_EQ(world->GetResourceManager(), resources);
    world->CreateLayout();
    // Finalize drops the scene and the resource manager but leaves the layouts alone: the count is
    // still 1, and that layout ends only with the world.
    world->Finalize();
    EXPECT_EQ(world->GetScene(), nullptr);
    EXPECT_EQ(world->GetResourceManager(), nullptr);
    EXPECT_EQ(world->GetLayoutCount(), 1);

    laytest::RecordingListener listener(&trace);
    world->AddListener(&listener);
    trace.clear();
    Lay::SetLayoutWorld(nullptr);
    world = nullptr;
    // Destruction tells the listeners once about the world, before any layout ends. Unlike
    // DestroyLayout, it reports no removal for the single layout.
    EXPECT_EQ(trace, (Trace{"listener world destroyed", "finalize 1", "delete 1"}));
}

}  // namespace
