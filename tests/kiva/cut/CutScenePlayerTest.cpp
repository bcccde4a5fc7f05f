/*
 * Exercises the cutscene player end to end with Google Test: schedules are built in memory, loaded
 * as nodes, turned into cutscene objects and driven by explicit update deltas. The fixture
 * rebuilds the player singleton for each test and redirects the engine log and a shared journal
 * into its own vectors, so tests assert on the order of callbacks as well as on state. Releasing
 * an object only unbinds and queues it; destruction follows at a flush or at Finalize.
 * Process-wide state such as ticks per frame, the log callback and the resource heap is set in
 * SetUp and put back or cleared in TearDown.
 */
#include <Kiva/Engine/Common/ISceneObject/IInquiryPackResource.h>
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Cut/CutScenePlayer/CutScenePlayer.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/ClipListenerHolderContainer.h>
#include <Kiva/Engine/Cut/Scheduler/CutSceneResourceData.h>
#include <Kiva/Engine/Cut/Scheduler/CutSceneResourceNode.h>
#include <Kiva/Engine/Cut/Scheduler/ProxyActor.h>
#include <Kiva/Engine/Cut/Scheduler/ResourceReference.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerParameter.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../common/NullActor.h"
#include "../memory/MovableTestSupport.h"
#include "CutTestClips.h"
#include <writers/ScheduleWriter.h>

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace S = Eng::Cut::Scheduler;
namespace P = Eng::Cut::CutScenePlayer;
namespace SO = Eng::Common::ISceneObject;
namespace SG = Eng::Dw::SceneGraph;
namespace Alt = Eng::Memory::Alternative;
using cuttest::Bytes;
using cuttest::ClipRecord;

// Destination of captured log lines as text and level. While it is null, Record drops what it
// gets, which the threaded test relies on.
std::vector<std::pair<std::string, int>>* gLines = nullptr;
int Record(const char* text, int level) {
    if (gLines) gLines->emplace_back(text, level);
    return 0;
}

// A made-up address that the tests only compare, to see that the world's graph reaches the
// scheduler parameter and the bundle maker. It points at no object, so it must not be
// dereferenced.
SO::IResourceSceneGraph* const kGraph = reinterpret_cast<SO::IResourceSceneGraph*>(std::uintptr_t{0x4000});

// The smallest world the player accepts in these tests: the graph is the one non-null pointer it
// hands out, so nothing here may depend on a camera, physics or draw system.
struct StubWorld : SO::IWorld {
    SO::IActorContainer* GetActorContainer() override { return nullptr; }
    SO::IResourceSceneGraph* GetResourceSceneGraph() override { return kGraph; }
    SO::ICameraContainer* GetCameraContainer() override { return nullptr; }
    SO::IApplicationConfiguration* GetConfiguration() override { return nullptr; }
    SO::IPhysicsSystem* GetPhysicsSystem() override { return nullptr; }
    SO::IDrawManager* GetDrawManager() override { return nullptr; }
    SO::IDrawLayerManager* GetDrawLayerManager() override { return nullptr; }
    SO::IBGLayoutController* GetBGLayoutController() override { return nullptr; }
    std::int32_t Unused() override { return 0; }
    Eng::Kinet::Controller::PhysicsHost* GetPhysicsHost() override { return nullptr; }
};

// Reports each pack as requested and loaded, so no test has to wait for one to arrive.
struct StubInquiry : SO::IInquiryPackResource {
    bool RequestPack(const char*) override { return true; }
    void ReleasePack(const char*) override {}
    bool IsPackLoaded(const char*) override { return true; }
};

// A bundle that counts its deletions and remembers what was put at its front.
struct CountedBundle : cuttest::AskedReferences {
    // The count is static because the bundle itself is gone by the time a test checks it. SetUp
    // resets it to zero.
    ~CountedBundle() override { ++deleted; }
    // Keeps just the node added at position 0, which lets a test prove that the schedule's own
    // node was put first. Additions at other positions leave front unchanged.
    void AddReference(ResourceNode* node, std::int32_t position) override {
        if (position == 0) front = node;
    }
    ResourceNode* front = nullptr;
    static inline int deleted = 0;
};

// Adds the release callback to the journal, so its place after the inherited listener's lines can
// be checked.
struct Listener : cuttest::RecListener {
    void OnRelease(CutSceneObject*) override { cuttest::Note("release"); }
};

// Creations are kept as pairs for direct comparison, while releases go to the shared journal,
// because their order relative to the object listeners' lines is what the tests check.
struct PlayerListener : P::CutScenePlayerListener {
    void OnCreateOfCutSceneObject(P::CutSceneObject* object, std::uint32_t key) override {
        created.emplace_back(object, key);
    }
    void OnReleaseOfCutSceneObject(std::uint32_t key) override {
        cuttest::Note("released " + std::to_string(key));
    }
    std::vector<std::pair<P::CutSceneObject*, std::uint32_t>> created;
};

// Left behind by MakeBundle so a test can compare the bundle and graph it saw with what the
// scheduler ended up owning.
SO::IReferenceResource* gMade = nullptr;
SO::IResourceSceneGraph* gMadeFor = nullptr;
// Has the plain function signature the player's maker hook takes, hence the globals instead of
// captured state. The caller takes over the new bundle.
SO::IReferenceResource* MakeBundle(SO::IResourceSceneGraph* graph) {
    gMadeFor = graph;
    gMade = new CountedBundle();
    return gMade;
}

// One block of `frames` frames (at the 10,010 default) with one clip lasting as long.
cuttest::ScheduleSpec Spec(std::int32_t frames, std::uint32_t revision = 2) {
    cuttest::ScheduleSpec s;
    s.revision = revision;
    // Type records refer to these strings by index: actor type {0, 1} is CommonActor and clip type
    // {1, 1} is RecClip. Tests that need another type append its name at index 2, so the existing
    // indices stay valid.
    s.strings = {"CommonActor", "RecClip"};
    s.actorTypes = {{0, 1}};
    s.clipTypes = {{1, 1}};
    s.actors.push_back(cuttest::ActorRecord(0, 10));
    // Lengths are in ticks: 5 frames give 50,050. The product is a 32-bit int, so frames must stay
    // at or below 214,533.
    s.blocks[0].length = frames * 10010;
    s.blocks[0].clips = {ClipRecord(0, 0, 0, 0, cuttest::RecExtra(frames * 10010))};
    s.clipGids = {1000};
    return s;
}

// Shared fixture: one initialized player, a stub world, and captured log and journal. Nodes made
// through Node stay referenced here until TearDown, so tests may use the raw pointers freely.
class CutScenePlayerTest : public ::testing::Test {
protected:
    // The order matters. The heap goes in before anything that may allocate from it, and the old
    // ticks value is saved before it is overwritten. Destroying the instance before fetching it
    // ensures that no pause, speed or object from an earlier test survives.
    void SetUp() override {
        Alt::SetResourceSeparateHeap(heap_.Get());
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &Record;
        gLines = &lines_;
        cuttest::gJournal = &journal_;
        savedTicks_ = S::GetTicksPerFrame();
        S::SetTicksPerFrame(10010);
        P::CutScenePlayer::DestroyInstance();
        P::CutScenePlayer::SetReferenceResourceMaker(nullptr);
        player_ = P::CutScenePlayer::GetInstance();
        ASSERT_NE(player_, nullptr);
        ASSERT_TRUE(player_->Initialize(&world_, &inquiry_));
        // Must follow Initialize, which installs fresh factories and would discard an earlier
        // registration. Without it the schedules from Spec would name a clip type the player does
        // not know.
        player_->GetClipFactory().Regist("RecClip", &S::CreateClip<cuttest::RecClip>);
        // Reset last, so bundles deleted while an older player instance was destroyed above are
        // not charged to this test.
        CountedBundle::deleted = 0;
    }
    // Undoes SetUp from the inside out: the player and its schedulers go first, then the nodes
    // they were built from, and the heap is uninstalled only after both. The journal and log sinks
    // stay valid while the player is being destroyed.
    void TearDown() override {
        P::CutScenePlayer::DestroyInstance();
        P::CutScenePlayer::SetReferenceResourceMaker(nullptr);
        nodes_.clear();
        S::SetTicksPerFrame(savedTicks_);
        Eng::engineLogCallback = saved_;
        gLines = nullptr;
        cuttest::gJournal = nullptr;
        Alt::SetResourceSeparateHeap(nullptr);
    }
    // Serializes the spec and loads it through the node factory under the name "cut", which later
    // shows up as schedule and resource name. Returns null if the factory makes no node. The
    // reference pushed into nodes_ is what keeps the returned raw pointer valid until TearDown.
    S::CutSceneResourceNode* Node(const cuttest::ScheduleSpec& spec) {
        const Bytes image = cuttest::WriteSchedule(spec);
        std::uint32_t type = SG::Resource::MakeTypeCode("scb");
        SG::ReferencePtr<SG::Resource::ResourceNode> node;
        nodeFactory_.CreateNodeFromMemory(node, &type, "cut", image.data(), std::uint32_t(image.size()), 0);
        if (!node) return nullptr;
        nodes_.push_back(node);
        return static_cast<S::CutSceneResourceNode*>(node.Get());
    }
    // Shortcut for tests that need a playable object and do not care about the node. The bundle is
    // handed over to the player, so CountedBundle::deleted rises once when the schedule goes.
    P::CutSceneObject* Create(std::int32_t frames = 5, std::uint32_t key = 7) {
        S::CutSceneResourceNode* node = Node(Spec(frames));
        return node ? player_->CreateObject(node, key, -1, new CountedBundle()) : nullptr;
    }
    // Update takes the delta by pointer; tests that want the null case call it directly. With the
    // default setup, a delta of 10010 is one frame at normal speed.
    void Step(std::uint32_t delta) { player_->Update(&delta); }
    // Empties the journal while reading it, so each check sees only the lines written since the
    // previous Take.
    std::vector<std::string> Take() { return std::exchange(journal_, {}); }
    // Matches the whole text, including its trailing newline, together with the level. A line with
    // the right words at another level does not count.
    bool Logged(const std::string& text, int level) const {
        for (const auto& l : lines_)
            if (l.first == text && l.second == level) return true;
        return false;
    }

    memtest::SeparateHeap heap_{1 << 20, 0, 64, 512};  // each live schedule follows its node's block
    S::CutSceneResourceNodeFactory nodeFactory_;
    // Declared after heap_ and nodeFactory_, so it is destroyed before them, since members go in
    // reverse order of declaration.
    std::vector<SG::ReferencePtr<SG::Resource::ResourceNode>> nodes_;
    StubWorld world_;
    StubInquiry inquiry_;
    P::CutScenePlayer* player_ = nullptr;
    std::vector<std::string> journal_;
    std::vector<std::pair<std::string, int>> lines_;
    Eng::EngineLogFunction saved_ = nullptr;
    std::int32_t savedTicks_ = 0;
};

using V = std::vector<std::string>;

// A second Initialize has to behave like a first one. The test dirties pause, speed and preview,
// then expects defaults; the clip type registered in SetUp disappears, while the built-in IfClip
// is there again.
TEST_F(CutScenePlayerTest, InitializeReplacesParameterFactoriesAndPreview) {
    S::SchedulerParameter* parameter = player_->GetSchedulerParameter();
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->world, &world_);
    EXPECT_EQ(parameter->graph, kGraph);
    EXPECT_EQ(parameter->inquiry, &inquiry_);
    EXPECT_EQ(parameter->proxyBinder, nullptr);
    EXPECT_TRUE(player_->GetClipFactory().Contains("RecClip"));
    player_->SetPaused(true);
    player_->SetSpeed(3.0f);
    // Word 6 is the one IsPreviewLoop answers from; the preview loop test switches looping on the
    // same way.
    player_->GetPreviewParameter()->words[6] = 1;
    ASSERT_TRUE(player_->Initialize(&world_, &inquiry_));
    EXPECT_FALSE(player_->IsPaused());
    EXPECT_EQ(player_->GetSpeed(), 1.0f);
    EXPECT_FALSE(player_->GetPreviewParameter()->IsPreviewLoop());
    EXPECT_FALSE(player_->GetClipFactory().Contains("RecClip"));  // a fresh registry
    EXPECT_TRUE(player_->GetClipFactory().Contains("IfClip"));
}

// Follows a successful creation from the player into the scheduler: bundle, owner, parameter and
// pack inquiry must all be wired up by the time CreateObject returns, and the listener has been
// told once with the caller's key.
TEST_F(CutScenePlayerTest, CreateObjectHandsTheBundleToTheSchedulerAndTellsTheListener) {
    PlayerListener listener;
    player_->SetListener(&listener);
    S::CutSceneResourceNode* node = Node(Spec(5));
    ASSERT_NE(node, nullptr);
    auto* bundle = new CountedBundle();
    P::CutSceneObject* object = player_->CreateObject(node, 42, -1, bundle);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->IsBound());
    EXPECT_EQ(object->GetScheduler()->GetOwnedReferenceResource(), bundle);
    EXPECT_EQ(bundle->front, node);  // the schedule's node first
    EXPECT_EQ(object->GetScheduler()->GetOwner(), object);
    EXPECT_EQ(object->GetScheduler()->GetResourceReference()->GetSchedulerParameter(),
              player_->GetSchedulerParameter());
    EXPECT_EQ(object->GetScheduler()->GetResourceReference()->GetPackInquiry(), &inquiry_);
    ASSERT_EQ(listener.created.size(), 1u);
    EXPECT_EQ(listener.created[0].first, object);
    EXPECT_EQ(listener.created[0].second, 42u);
    EXPECT_EQ(player_->GetObjectCount(), 1u);
    EXPECT_EQ(player_->GetObjectAt(0), object);
    // Named after its node; its time runs while no clip waits.
    EXPECT_STREQ(object->GetScheduleName(), "cut");
    EXPECT_TRUE(object->IsSynced());
    // An object nobody bound has no scheduler to ask, so its accessors must answer by themselves:
    // an empty name rather than null, and not synced.
    P::CutSceneObject unbound;
    EXPECT_STREQ(unbound.GetScheduleName(), "");
    EXPECT_FALSE(unbound.IsSynced());
    // Finalized inside the test so the deletion can be counted here, while the listener is still
    // in scope. The bundle must go exactly once, although the test still holds its raw pointer.
    player_->Finalize();
    EXPECT_EQ(CountedBundle::deleted, 1);  // with the scheduler
}

// Covers both outcomes of a null bundle argument: with no maker installed the object is still
// created, only without a bundle; with one installed, the scheduler owns what it returned.
TEST_F(CutScenePlayerTest, WithoutABundleTheInstalledMakerMakesOneOverTheWorldsGraph) {
    S::CutSceneResourceNode* node = Node(Spec(5));
    P::CutSceneObject* bare = player_->CreateObject(node, 1, -1, nullptr);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetScheduler()->GetOwnedReferenceResource(), nullptr);
    // Another test in the same process may already have used up the warning. In that case the log
    // must be empty, so a different message cannot slip through in its place.
    EXPECT_TRUE(
        Logged("[CutScenePlayer] no reference-resource maker installed: cutscenes get no bundle\n", 2) ||
        lines_.empty());  // said once per process
    P::CutScenePlayer::SetReferenceResourceMaker(&MakeBundle);
    // Cleared so the comparison below cannot succeed with a pointer from an earlier call.
    gMade = nullptr;
    P::CutSceneObject* made = player_->CreateObject(node, 2, -1, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(gMadeFor, kGraph);
    EXPECT_EQ(made->GetScheduler()->GetOwnedReferenceResource(), gMade);
}

// Ownership of the bundle passes at the call, not on success: the player deletes it on both
// failure paths, so a caller must not delete it again after getting null.
TEST_F(CutScenePlayerTest, AFailingBuildReturnsNullAddsNothingAndDeletesTheBundle) {
    PlayerListener listener;
    player_->SetListener(&listener);
    // The node itself loads, as the next check shows; the refusal comes later, when CreateObject
    // tries to build the schedule from revision 1.
    S::CutSceneResourceNode* old = Node(Spec(5, 1));  // a revision the factory refuses
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(player_->CreateObject(old, 1, -1, new CountedBundle()), nullptr);
    EXPECT_EQ(CountedBundle::deleted, 1);
    EXPECT_EQ(player_->CreateObject(nullptr, 1, -1, new CountedBundle()), nullptr);
    EXPECT_EQ(CountedBundle::deleted, 2);
    EXPECT_EQ(player_->GetObjectCount(), 0u);
    EXPECT_TRUE(listener.created.empty());
}

// Play only files a request, and the status moves to playing in the next update that reaches the
// scheduler. A status that stays ready therefore proves the update was skipped before touching it.
TEST_F(CutScenePlayerTest, PausedOrZeroDeltaTouchesNoScheduler) {
    P::CutSceneObject* object = Create();
    object->Play();
    S::Scheduler* scheduler = object->GetScheduler();
    player_->SetPaused(true);
    Step(10010);
    EXPECT_EQ(scheduler->GetStatus(), S::kReady);
    player_->SetPaused(false);
    // A zero delta and a null delta pointer are both treated as no time passing, so neither may
    // consume the pending play request.
    Step(0);
    player_->Update(nullptr);
    EXPECT_EQ(scheduler->GetStatus(), S::kReady);
    EXPECT_EQ(scheduler->GetTimerTime(), 0);
    Step(10010);
    EXPECT_EQ(scheduler->GetStatus(), S::kPlaying);
}

TEST_F(CutScenePlayerTest, TheStepIsDeltaOverTicksPerFrameTimesBothSpeeds) {
    // 100 frames leave ample room: the cases below ask for 1, 1, 2, 3 and 0.25 frames, 7.25 in
    // all, so the schedule does not end in between.
    P::CutSceneObject* object = Create(100);
    object->Play();
    S::Scheduler* scheduler = object->GetScheduler();
    // Expected is delta / ticksPerFrame * playerSpeed * objectSpeed. For the first case that is
    // 20000 / 10000 * 1.0 * 0.5 = 1.0, and for the fourth 15000 / 10000 * 2.0 * 1.0 = 3.0.
    struct Case {
        std::int32_t ticksPerFrame;
        std::uint32_t delta;
        float playerSpeed, objectSpeed, expected;
    } cases[] = {
        {10000, 20000, 1.0f, 0.5f, 1.0f},  // 30 fps, two frames at half speed
        {10000, 10000, 1.0f, 1.0f, 1.0f}, {5000, 10000, 1.0f, 1.0f, 2.0f},  // 60 fps
        {10000, 15000, 2.0f, 1.0f, 3.0f}, {10010, 10010, 1.0f, 0.25f, 0.25f},
    };
    for (const Case& c : cases) {
        // This setting is shared by the whole process rather than held by the player; TearDown
        // restores the value from before the test.
        S::SetTicksPerFrame(c.ticksPerFrame);
        player_->SetSpeed(c.playerSpeed);
        object->SetSpeed(c.objectSpeed);
        Step(c.delta);
        EXPECT_FLOAT_EQ(scheduler->GetEffectiveSpeed(), c.expected) << c.ticksPerFrame << " " << c.delta;
    }
}

// A pending stop replaces the usual step. With both speeds at zero and a delta of 1 the normal
// formula would give no movement, yet the timer has to advance by 128 * 10010 = 1,281,280 ticks.
TEST_F(CutScenePlayerTest, APendingStopAdvances128FramesWhateverTheSpeeds) {
    P::CutSceneObject* object = Create(1000);
    object->Play();
    // Gets the schedule playing first, so the difference taken below covers the fast-forward step
    // alone. The 1000 frames leave room for 128 more without reaching the end.
    Step(10010);
    S::Scheduler* scheduler = object->GetScheduler();
    const std::int64_t before = scheduler->GetTimerTime();
    object->SetSpeed(0.0f);
    player_->SetSpeed(0.0f);
    object->RequestStopAtBlock("nowhere");  // stays pending: no such block
    Step(1);
    EXPECT_FLOAT_EQ(scheduler->GetEffectiveSpeed(), 128.0f);
    EXPECT_EQ(scheduler->GetTimerTime() - before, 128 * 10010);
}

// First shows that the schedule does end without the loop, then turns the loop on and replays it.
// After each update the ended status must already have been replaced, so code polling between
// updates does not see it.
TEST_F(CutScenePlayerTest, WithThePreviewLoopAnEndedScheduleIsPlayingAgainInTheSameUpdate) {
    P::CutSceneObject* object = Create(2);
    object->Play();
    S::Scheduler* scheduler = object->GetScheduler();
    // The limit of ten steps turns a schedule that fails to end into a failed assertion below
    // instead of an endless loop.
    for (int i = 0; i < 10 && scheduler->GetStatus() != S::kEnded; ++i) Step(10010);
    ASSERT_EQ(scheduler->GetStatus(), S::kEnded);
    player_->GetPreviewParameter()->words[6] = 1;
    object->Play();
    bool looped = false;
    for (int i = 0; i < 10; ++i) {
        Step(10010);
        EXPECT_NE(scheduler->GetStatus(), S::kEnded);
        if (scheduler->GetTimerTime() < 10010 * 2) looped = true;
    }
    EXPECT_TRUE(looped);
}

// Release works in two phases. ReleaseObject unbinds the object and moves it to the released list
// at once, but the object's memory and its schedule remain until FlushReleasedObjects, which is
// why the test can still question it.
TEST_F(CutScenePlayerTest, ReleasedObjectsAnswerUnboundAtOnceAndGoAtTheNextFlushInOrder) {
    PlayerListener playerListener;
    player_->SetListener(&playerListener);
    P::CutSceneObject* object = Create(50, 9);
    P::CutSceneObject* other = Create(50, 10);
    Listener listener;
    ASSERT_TRUE(object->AddListener(&listener));
    object->Play();
    Step(10010);
    // Discards the lines written while playback started, so what follows comes from the release
    // alone.
    Take();
    player_->ReleaseObject(object);
    EXPECT_FALSE(object->IsBound());
    EXPECT_EQ(object->GetStatus(), 0);
    EXPECT_EQ(player_->GetObjectCount(), 1u);
    EXPECT_EQ(player_->GetObjectAt(0), other);
    EXPECT_EQ(player_->GetReleasedCount(), 1u);
    // Releasing the same object twice, or null, must not queue anything, or the flush would
    // destroy it twice.
    player_->ReleaseObject(object);  // no item holds it any more
    player_->ReleaseObject(nullptr);
    EXPECT_EQ(player_->GetReleasedCount(), 1u);
    Step(10010);  // no longer driven
    // An empty journal here shows two things: the released schedule gets no more updates, and its
    // listeners have not been told of the release yet.
    EXPECT_EQ(Take(), V{});
    player_->FlushReleasedObjects();
    const V order = Take();
    ASSERT_GE(order.size(), 4u);
    // rfind with position 0 tests for a prefix, so only the beginning of these lines is fixed.
    EXPECT_EQ(order[0].rfind("stop", 0), 0u);
    EXPECT_EQ(order[1].rfind("end", 0), 0u);
    // The object's own listener hears destroy and release before the player's listener hears the
    // key, so the key is reported only once the object's callbacks are over.
    EXPECT_EQ((V{order.end() - 3, order.end()}), (V{"destroy", "release", "released 9"}));
    EXPECT_EQ(player_->GetReleasedCount(), 0u);
    // A flush with nothing queued must stay silent rather than report key 9 again.
    player_->FlushReleasedObjects();
    EXPECT_EQ(Take(), V{});
}

// Unlike a flush, Finalize does not tell the object listeners about stop, end, destroy or release,
// even for an object already queued. The clips still leave and write their exit lines, which the
// loop below filters out.
TEST_F(CutScenePlayerTest, FinalizeReleasesEveryItemWithoutTellingItsListeners) {
    PlayerListener playerListener;
    player_->SetListener(&playerListener);
    P::CutSceneObject* running = Create(50, 1);
    P::CutSceneObject* released = Create(50, 2);
    Listener a, b;
    running->AddListener(&a);
    released->AddListener(&b);
    running->Play();
    released->Play();
    Step(10010);
    player_->ReleaseObject(released);
    // The player takes over this container and lets go of it during Finalize, as the null check
    // below shows.
    player_->SetClipListenerHolders(new S::ClipListenerHolderContainer());
    Take();
    player_->Finalize();
    V heard;
    for (const std::string& line : Take())
        if (line.rfind("exit", 0) != 0) heard.push_back(line);  // the clips' own lines
    // Key 2 comes first because the queue of released objects is emptied before the items still
    // held; key 1 was running until Finalize.
    EXPECT_EQ(heard, (V{"released 2", "released 1"}));          // only the player's own listener is told
    EXPECT_EQ(player_->GetObjectCount(), 0u);
    EXPECT_EQ(player_->GetReleasedCount(), 0u);
    EXPECT_EQ(player_->GetSchedulerParameter(), nullptr);
    EXPECT_EQ(player_->GetClipListenerHolders(), nullptr);
    EXPECT_EQ(CountedBundle::deleted, 2);
    // Updating after Finalize must be harmless, with neither items nor scheduler parameter left.
    Step(10010);  // nothing left to drive
}

// Covers an object destroyed behind the player's back. Its item stays in the list with a null
// object, so the count is still 1 and code walking the items has to expect null from GetObjectAt.
TEST_F(CutScenePlayerTest, DeletingAnObjectDirectlyIsReportedAndTheItemIsSkipped) {
    P::CutSceneObject* object = Create(50, 3);
    object->Play();
    Step(10010);
    delete object;
    // The Japanese text asks the reader to destroy the object through
    // CutScenePlayer::ReleaseObject() instead. The match is exact, so rewording the engine's
    // message breaks this check.
    EXPECT_TRUE(
        Logged("[ERROR]CutScenePlayer::ReleaseObject()を利用してICutSceneObjectを破棄してください\n", 2));
    ASSERT_EQ(player_->GetObjectCount(), 1u);
    EXPECT_EQ(player_->GetObjectAt(0), nullptr);
    // Two updates, to show that the empty item is passed over repeatedly and not just on the first
    // encounter.
    Step(10010);
    Step(10010);
    player_->ReleaseObject(object);  // not held by any item now
    EXPECT_EQ(player_->GetReleasedCount(), 0u);
    player_->Finalize();
    // The direct delete and Finalize together must delete the bundle once, neither leaking it nor
    // deleting it twice.
    EXPECT_EQ(CountedBundle::deleted, 1);
}

TEST_F(CutScenePlayerTest, HoldersAreReplacedAndThePreviousDeleted) {
    auto* first = new S::ClipListenerHolderContainer();
    player_->SetClipListenerHolders(first);
    // Setting the container already held must be recognized; deleting the previous one blindly
    // would leave the player with a dangling pointer.
    player_->SetClipListenerHolders(first);  // the same: kept
    EXPECT_EQ(player_->GetClipListenerHolders(), first);
    auto* second = new S::ClipListenerHolderContainer();
    player_->SetClipListenerHolders(second);
    EXPECT_EQ(player_->GetClipListenerHolders(), second);
    P::CutSceneObject* object = Create();
    // A scheduler created after the exchange must get the current container, not the first one.
    EXPECT_EQ(object->GetScheduler()->GetClipListenerHolders(), second);
}

// The base class methods do no more here than log their names, so they can be called with a null
// object.
TEST_F(CutScenePlayerTest, TheBaseListenerLogsItsOperationNames) {
    P::CutScenePlayerListener base;
    base.OnCreateOfCutSceneObject(nullptr, 1);
    base.OnReleaseOfCutSceneObject(1);
    EXPECT_TRUE(Logged("OnCreateOfCutSceneObject\n", 2));
    EXPECT_TRUE(Logged("OnReleaseOfCutSceneObject\n", 2));
}

// A second thread creates and releases objects while this one updates and flushes.
TEST_F(CutScenePlayerTest, CreatingAndReleasingOnAnotherThreadStaysConsistent) {
    // Both sinks are plain vectors without a lock. They are switched off before the worker starts,
    // since two threads would otherwise append to them at once.
    cuttest::gJournal = nullptr;
    gLines = nullptr;
    S::CutSceneResourceNode* node = Node(Spec(3));
    ASSERT_NE(node, nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int> made{0};
    std::thread worker([&] {
        // Twice as long as the main thread's limit, so the worker is still producing while the
        // main thread waits for it, yet it cannot run forever if stop is not set.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::vector<P::CutSceneObject*> mine;
        while (!stop.load() && std::chrono::steady_clock::now() < deadline) {
            P::CutSceneObject* object = player_->CreateObject(node, 5, -1, new CountedBundle());
            if (object) {
                // Counts successes only. A failed creation also deletes its bundle, so it would
                // push the deletion count above made and fail the comparison at the end.
                ++made;
                // Status changes from another thread go through the player's lock.
                object->CallLocked([](S::Scheduler* s, void*) { s->SetStatus(S::kPlaying); }, nullptr);
                mine.push_back(object);
            }
            // Keeps at most three objects alive and releases the oldest, so creation, update and
            // release overlap continuously.
            if (mine.size() > 3) {
                player_->ReleaseObject(mine.front());
                mine.erase(mine.begin());
            }
            // Released schedules live until the main thread's next flush.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // Releases the last few objects; otherwise the final object count could not reach zero.
        for (P::CutSceneObject* object : mine) player_->ReleaseObject(object);
    });
    // Runs at least 1000 updates, then goes on until 50 objects were made or ten seconds have
    // passed. A slow machine thus gets more frames, while a stuck worker ends in a failed check
    // rather than a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int frame = 0; frame < 1000 || (made.load() < 50 && std::chrono::steady_clock::now() < deadline);
         ++frame) {
        Step(10010);
        player_->FlushReleasedObjects();
    }
    stop = true;
    // The worker releases its remaining objects after it sees stop, so the final flush has to come
    // after the join. Flushing earlier could leave objects queued and the deletion count short.
    worker.join();
    player_->FlushReleasedObjects();
    EXPECT_EQ(player_->GetObjectCount(), 0u);
    // Each successful creation brought exactly one bundle, so equal counts mean none was lost and
    // none deleted twice.
    EXPECT_EQ(CountedBundle::deleted, made.load());
    EXPECT_GE(made.load(), 50);
}

// An object without a scheduler answers fixed defaults instead of failing, which also is what
// holders of a released object rely on. Strings are empty rather than null, pointers are null, and
// the status is 0.
TEST_F(CutScenePlayerTest, AnUnboundObjectAnswersItsDefaults) {
    P::CutSceneObject object;
    EXPECT_FALSE(object.IsBound());
    EXPECT_EQ(object.GetSpeed(), 1.0f);
    // The unbound answer is 1000, not the 10010 the fixture has set, so it does not follow the
    // global ticks per frame.
    EXPECT_EQ(object.GetScaledTicksPerFrame(), 1000);
    EXPECT_EQ(object.GetStatus(), 0);
    EXPECT_STREQ(object.GetBlockName(0), "");
    EXPECT_STREQ(object.GetCurrentBlockName(), "");
    EXPECT_EQ(object.GetCurrentBlockIndex(), 0);
    EXPECT_EQ(object.GetTicksPerSecond(), 0);
    EXPECT_EQ(object.GetResourceCount(0), 0);
    EXPECT_EQ(object.GetReference(0), nullptr);
    EXPECT_EQ(object.GetResourceData(), nullptr);
    EXPECT_EQ(object.GetScheduleRegister(), nullptr);
    EXPECT_EQ(object.GetUserData(), nullptr);
    EXPECT_EQ(object.GetBlockAtTime(0), nullptr);
    EXPECT_FALSE(object.HasConnections(0));
    EXPECT_FALSE(object.TestControlFlags(0xFF));
    EXPECT_FALSE(object.GetStateFlag6());
    EXPECT_EQ(object.SetFrameRate(30.0f), 0);
    const Eng::Math::Matrix44 origin = object.GetOriginMatrix();
    for (int r = 0; r < 4; ++r) {
        // Walks a row as four consecutive floats starting at x, expecting ones on the diagonal and
        // zeros elsewhere.
        const float* row = &origin[r].x;
        for (int c = 0; c < 4; ++c) EXPECT_EQ(row[c], r == c ? 1.0f : 0.0f);
    }
    cuttest::RecListener listener;
    EXPECT_FALSE(object.AddListener(&listener));
    int calls = 0;
    // The callback must not run at all without a scheduler, so callers need not test for null
    // because of an unbound object.
    object.CallLocked([](S::Scheduler*, void* user) { ++*static_cast<int*>(user); }, &calls);
    EXPECT_EQ(calls, 0);
}

TEST_F(CutScenePlayerTest, BoundControlsReachTheScheduler) {
    P::CutSceneObject* object = Create(5);
    S::Scheduler* scheduler = object->GetScheduler();
    // Status requests wait for the next update.
    object->Stop();
    // Stop followed by Play leaves the status at ready until an update, and the update then ends
    // up playing: the later request is the one that counts.
    EXPECT_EQ(object->GetStatus(), S::kReady);
    object->Play();
    Step(10010);
    EXPECT_TRUE(object->IsPlaying());
    // A hard stop ends every clip at once.
    EXPECT_FALSE(scheduler->ActiveClips().Empty());
    object->SetStatus(S::kEnded, 1);
    // Checked without a Step in between, which is the difference from the queued requests above.
    EXPECT_TRUE(scheduler->ActiveClips().Empty());

    int value = 0;
    object->SetUserData(&value);
    EXPECT_EQ(object->GetUserData(), &value);
    ASSERT_NE(object->GetResourceData(), nullptr);
    object->SetResourceDataPointer(&value);
    EXPECT_EQ(object->GetResourceData()->GetUserPointer(), &value);
    // The address belongs to a local of this test, so it is taken out of the resource data before
    // the test returns.
    object->GetResourceData()->SetUserPointer(nullptr);
    EXPECT_EQ(object->GetScheduleRegister(), &scheduler->GetRegister());
    // The results follow the bits above the low byte: 0x2400 >> 8 is 0x24. 0x04 matches, 0x21
    // matches through 0x20 alone, and 0x03 shares no bit with it. One common bit is enough, and an
    // empty mask is never a match.
    scheduler->SetNestedSetting(0x2400);
    EXPECT_TRUE(object->TestControlFlags(0x04));
    EXPECT_TRUE(object->TestControlFlags(0x21));
    EXPECT_FALSE(object->TestControlFlags(0x00));
    EXPECT_FALSE(object->TestControlFlags(0x03));

    // A quarter turn about z with a translation, so a mix-up of rows and columns or a lost
    // translation would show. The comparison allows 1e-5 for rounding.
    Eng::Math::Matrix44 placed;
    Eng::Math::Matrix44::makeFromQuaternionTranslation(
        placed, Eng::Math::Quaternion(0.0f, 0.0f, 0.70710677f, 0.70710677f),
        Eng::Math::Vector{1.0f, 2.0f, 3.0f, 1.0f});
    object->SetOriginMatrix(placed);
    const Eng::Math::Matrix44 back = object->GetOriginMatrix();
    for (int r = 0; r < 4; ++r) {
        EXPECT_NEAR(back[r].x, placed[r].x, 1e-5f);
        EXPECT_NEAR(back[r].y, placed[r].y, 1e-5f);
        EXPECT_NEAR(back[r].z, placed[r].z, 1e-5f);
        EXPECT_NEAR(back[r].w, placed[r].w, 1e-5f);
    }
    object->SetOriginPosition(Eng::Math::Vector{4.0f, 5.0f, 6.0f, 1.0f});
    // The translation sits in row 3, so a changed position appears there as x, y and z.
    EXPECT_EQ(object->GetOriginMatrix()[3].y, 5.0f);

    int calls = 0;
    // Adds 1 only when the callback receives a scheduler. The null callback that follows must be
    // ignored, which leaves the total at 1.
    object->CallLocked([](S::Scheduler* s, void* user) { *static_cast<int*>(user) += s != nullptr; }, &calls);
    object->CallLocked(nullptr, &calls);
    EXPECT_EQ(calls, 1);

    // Skip or stop by the skip selection.
    object->RequestSkipOrStop(true);
    EXPECT_EQ(scheduler->GetStopRequest(), S::kStop);
}

// Three blocks 10, 20 and 30 frames long: 0 -> 1 -> 2, and 2 without connections.
TEST_F(CutScenePlayerTest, BlocksAtATimeFollowFirstConnections) {
    cuttest::ScheduleSpec spec = Spec(10);
    spec.blocks.resize(3);
    spec.blocks[1].length = 20 * 10010;
    spec.blocks[2].length = 30 * 10010;
    spec.blocks[1].name = "second";
    spec.blocks[2].name = "third";
    // Connections belong to the block instances, not to the blocks. Each instance names the block
    // it plays and where it leads; here instance i plays block i.
    spec.instances.resize(3);
    spec.instances[0].connections = {cuttest::Connection{1}};
    spec.instances[1].block = 1;
    spec.instances[1].connections = {cuttest::Connection{2}};
    spec.instances[2].block = 2;
    S::CutSceneResourceNode* node = Node(spec);
    ASSERT_NE(node, nullptr);
    P::CutSceneObject* object = player_->CreateObject(node, 1, -1, nullptr);
    ASSERT_NE(object, nullptr);
    const S::ScheduleBinary* binary = object->GetScheduler()->GetBinary();
    // Start times are inclusive and end times exclusive. Block 0 covers ticks 0 to 100,099, block
    // 1 from 100,100 to 300,299 and block 2 from 300,300 to 600,599. At 600,600 the chain has run
    // out, and -1 stands for the expected null.
    struct Case {
        std::int64_t time;
        int block;
    } cases[] = {{0, 0},          {10 * 10010 - 1, 0}, {10 * 10010, 1}, {30 * 10010 - 1, 1},
                 {30 * 10010, 2}, {60 * 10010 - 1, 2}, {60 * 10010, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(object->GetBlockAtTime(c.time),
                  c.block < 0 ? nullptr : binary->Block(std::uint32_t(c.block)))
            << c.time;
    EXPECT_TRUE(object->HasConnections(0));
    EXPECT_TRUE(object->HasConnections(1));
    EXPECT_FALSE(object->HasConnections(2));
    // Indices outside the three instances answer false instead of reading past the list.
    EXPECT_FALSE(object->HasConnections(-1));
    EXPECT_FALSE(object->HasConnections(7));
    EXPECT_STREQ(object->GetBlockName(1), "second");
}

TEST_F(CutScenePlayerTest, ResourceOperationsForwardToTheOwnedBundle) {
    S::CutSceneResourceNode* node = Node(Spec(5));
    auto* bundle = new CountedBundle();
    P::CutSceneObject* object = player_->CreateObject(node, 1, -1, bundle);
    ASSERT_NE(object, nullptr);
    ::FixedName name{};
    std::snprintf(name.chars, sizeof name.chars, "model_a");
    EXPECT_EQ(object->FindResource(0x6d6f64, name), bundle->answer);
    ASSERT_FALSE(bundle->asked.empty());
    // The question must arrive with name and type unchanged. The type is written in decimal, so
    // the expected entry is "model_a/7171940".
    EXPECT_EQ(bundle->asked.back(), "model_a/" + std::to_string(0x6d6f64));
    // Another made-up address; the bundle only stores and compares it. Adding it at position 0
    // replaces the schedule's node that front held since creation.
    auto* other = reinterpret_cast<S::CutSceneResourceNode*>(std::uintptr_t{0x8000});
    object->AddReference(other, 0);
    EXPECT_EQ(bundle->front, reinterpret_cast<void*>(other));
}

// Actor types "CommonActor" (0) and "ProxyActor" (1); actor 0 common, actor 1 a proxy.
TEST_F(CutScenePlayerTest, BindActorBindsTheProxyAtTheNamesTypeIndex) {
    auto plan = Spec(5);
    // The new name goes to the end, so CommonActor and RecClip keep the string indices Spec
    // already uses.
    plan.strings = {"CommonActor", "RecClip", "ProxyActor"};
    plan.actorTypes = {{0, 1}, {2, 1}};
    plan.actors.push_back(cuttest::ActorRecord(1, 11, 0, Bytes(16, 0)));
    S::CutSceneResourceNode* node = Node(plan);
    ASSERT_NE(node, nullptr);
    P::CutSceneObject* object = player_->CreateObject(node, 1, -1, nullptr);
    ASSERT_NE(object, nullptr);
    // The cast is valid because actor 1 was recorded with type index 1, ProxyActor.
    auto* proxy = static_cast<S::ProxyActor*>(object->GetScheduler()->GetActor(1));
    ASSERT_NE(proxy, nullptr);
    kivatest::NullActor engine;
    // Unknown names, a null name and a type whose actor is no proxy change nothing.
    object->BindActor(&engine, "Nobody");
    object->BindActor(&engine, nullptr);
    // CommonActor is a known name, but its index 0 leads to an actor that is no proxy. ProxyActor
    // has type index 1, and actor 1 is one, so only that name binds.
    object->BindActor(&engine, "CommonActor");
    EXPECT_EQ(proxy->GetIActor(), nullptr);
    object->BindActor(&engine, "ProxyActor");
    EXPECT_EQ(proxy->GetIActor(), &engine);
    // The engine actor is a local and dies before the fixture destroys the schedule, so the proxy
    // has to let go of it first.
    proxy->UnbindEngineActor(&engine);

    EXPECT_STREQ(object->GetResourceName().chars, "cut");
    P::CutSceneObject unbound;
    EXPECT_STREQ(unbound.GetResourceName().chars, "");
    unbound.BindActor(&engine, "ProxyActor");
    player_->ReleaseObject(object);
    // A released object falls back to the unbound answer immediately, without waiting for a flush.
    EXPECT_STREQ(object->GetResourceName().chars, "");
}

// Answers one engine actor for every proxy (or none) and counts the questions.
struct Binder : S::IProxyBinder {
    // Questions are counted even when the answer is null, so a test can tell a refusal from not
    // having been asked.
    SO::IActor* BindProxy(S::IProxyActor*) override {
        ++asked;
        return answer;
    }
    SO::IActor* answer = nullptr;
    int asked = 0;
};

// Actor 1 is a proxy; clip 0 on it lasts 5 frames, clip 1 on the common actor 0 as long.
TEST_F(CutScenePlayerTest, TheSchedulerBindsProxiesAndEndsTheClipsOfReleasedOnesThroughTheBinder) {
    auto plan = Spec(5);
    plan.strings = {"CommonActor", "RecClip", "ProxyActor"};
    plan.actorTypes = {{0, 1}, {2, 1}};
    plan.actors.push_back(cuttest::ActorRecord(1, 11, 0, Bytes(16, 0)));
    // One clip sits on the proxy and one on the common actor, both 5 frames long, so a forced end
    // on the first can be told apart from the normal end of both.
    plan.blocks[0].clips = {ClipRecord(0, 1, 0, 0, cuttest::RecExtra(5 * 10010)),
                            ClipRecord(0, 0, 0, 1, cuttest::RecExtra(5 * 10010))};
    plan.clipGids = {1000, 1001};
    S::CutSceneResourceNode* node = Node(plan);
    ASSERT_NE(node, nullptr);
    P::CutSceneObject* object = player_->CreateObject(node, 1, -1, nullptr);
    ASSERT_NE(object, nullptr);
    S::Scheduler* scheduler = object->GetScheduler();
    auto* proxy = static_cast<S::ProxyActor*>(scheduler->GetActor(1));
    ASSERT_NE(proxy, nullptr);

    // No binder, then a binder answering nothing: no binding.
    EXPECT_FALSE(scheduler->BindProxy(proxy));
    Binder binder;
    // Schedulers share the player's parameter, so a binder set here reaches an object that already
    // exists.
    player_->GetSchedulerParameter()->proxyBinder = &binder;
    EXPECT_FALSE(scheduler->BindProxy(proxy));
    // Only one question so far: the attempt before the binder was installed had nobody to ask.
    EXPECT_EQ(binder.asked, 1);
    kivatest::NullActor engine;
    binder.answer = &engine;
    EXPECT_TRUE(scheduler->BindProxy(proxy));
    EXPECT_EQ(proxy->GetIActor(), &engine);

    object->Play();
    Step(10010);
    Step(10010);
    // The first step enters both clips and updates them, and the second only updates. Taking the
    // lines here leaves the journal empty for the release checks.
    ASSERT_EQ(Take(), (V{"enter 0", "enter 1", "update 0", "update 1", "update 0", "update 1"}));
    // Released proxies the binder answers nothing for keep their clips until the reset.
    binder.answer = nullptr;
    // Only queues the release. With the binder answering nothing, the next step updates both clips
    // as before and the request stays queued.
    scheduler->DeferRelease(proxy);
    Step(10010);
    EXPECT_EQ(Take(), (V{"update 0", "update 1"}));
    binder.answer = &engine;
    // Cleared so the message looked for below must come from the step in which the binder answers
    // again.
    lines_.clear();
    Step(10010);
    // Clip 0 still gets its update in this step and is ended afterwards, so the release takes
    // effect at the end of the update.
    EXPECT_EQ(Take(), (V{"update 0", "update 1", "exit 0"}));
    // The message reports a clip ended by force, with its block name and its frame range 0-5.
    EXPECT_TRUE(Logged("UnbindActorClip:クリップを強制終了 block=block clip(frame:0-5)\n", 2));
    Step(10010);
    // Clip 1 belongs to actor 0 and must go on untouched.
    EXPECT_EQ(Take(), (V{"update 1"}));
    // The binder is a local, while the parameter lives on with the player until TearDown, so the
    // pointer is withdrawn here.
    player_->GetSchedulerParameter()->proxyBinder = nullptr;
}

// An actor of type "ScheduleActor" that runs the schedule of one given object.
struct NestedActor : S::BaseActorImpl<S::CommonActorRecord> {
    using BaseActorImpl::BaseActorImpl;
    // Operations on the outer object's listeners follow this to reach the inner schedule.
    P::CutSceneObject* GetNestedObject() const override { return nested; }
    // Static because the factory creates the actor and the test has no chance to hand the object
    // to its constructor.
    static inline P::CutSceneObject* nested = nullptr;
};

TEST_F(CutScenePlayerTest, ListenerRemovalAndSilencingReachNestedSchedules) {
    // Has to happen before the outer object is created, since that is when its actors are built
    // from their type names. The registration ends with this test, as SetUp initializes a new
    // player.
    player_->GetActorFactory().Regist("ScheduleActor", &S::CreateActor<NestedActor>);
    cuttest::ScheduleSpec spec = Spec(5);
    spec.strings = {"CommonActor", "RecClip", "ScheduleActor"};
    spec.actorTypes = {{0, 1}, {2, 1}};
    spec.actors.push_back(cuttest::ActorRecord(1, 11));
    S::CutSceneResourceNode* node = Node(spec);
    ASSERT_NE(node, nullptr);
    P::CutSceneObject* inner = Create(5, 1);
    NestedActor::nested = inner;
    P::CutSceneObject* outer = player_->CreateObject(node, 2, -1, nullptr);
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(outer->GetScheduler()->GetActor(1), nullptr);
    Listener onlyInner, both;
    ASSERT_TRUE(inner->AddListener(&onlyInner));
    ASSERT_TRUE(inner->AddListener(&both));
    ASSERT_TRUE(outer->AddListener(&both));
    // The return value speaks only for the outer object's own list, so false does not mean nothing
    // was removed.
    EXPECT_FALSE(outer->RemoveListener(&onlyInner));  // not held here, but gone below
    EXPECT_FALSE(inner->HasListener(&onlyInner));
    EXPECT_TRUE(inner->HasListener(&both));
    // Clears the listeners on both levels, including the one registered with both objects.
    outer->StopNestedListeners();
    EXPECT_EQ(outer->ListenerCount(), 0u);
    EXPECT_EQ(inner->ListenerCount(), 0u);
    // The static outlives the test and the inner object does not, so it is cleared before TearDown
    // destroys the player.
    NestedActor::nested = nullptr;
}

}  // namespace
