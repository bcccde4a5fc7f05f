// Story and chained cutscene contexts on the engine's cutscene player, over schedules from the
// schedule fixture writer: the load wait, PLAY through the main queue with its hour override,
// sound set-up and field handle, the end through call, the one-second settle, skip, pause,
// the chained slot, and posts from a script thread reaching the main thread.
#include <app/common/cinema/CinemaApi.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DelegateQueue.h>
#include <util/lib_sys/ThreadUtil.h>

#include <Kiva/Engine/Common/ISceneObject/IInquiryPackResource.h>
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/CutScenePlayer/CutScenePlayer.h>
#include <Kiva/Engine/Cut/Scheduler/CutSceneResourceNode.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerParameter.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../../../../kiva/cut/CutTestClips.h"
#include "../../../../kiva/memory/MovableTestSupport.h"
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
using vireo::cinema::CinemaContext;
using vireo::cinema::CinemaContextCutScene;
using vireo::cinema::CinemaController;
using vireo::cinema::CinemaListener;
using vireo::cinema::SuccessionRow;
using vireo::main::ScriptTaskIdServer;

// Ticks per frame in these tests. SetUp installs it as the scheduler's frame length, Frame()
// passes it as the delta and Spec() multiplies by it, so one Frame() moves a schedule on by
// exactly one frame.
constexpr std::int32_t F = 10010;

FixedName N(const char* text) { return FixedName::fromText(text); }

// Initialize() takes a world, and this one answers null for each accessor. A clip or actor type
// added to Spec() that needs a camera, a scene graph or a config will find nothing here.
struct StubWorld : SO::IWorld {
    SO::IActorContainer* GetActorContainer() override { return nullptr; }
    SO::IResourceSceneGraph* GetResourceSceneGraph() override { return nullptr; }
    SO::ICameraContainer* GetCameraContainer() override { return nullptr; }
    SO::IApplicationConfiguration* GetConfiguration() override { return nullptr; }
    SO::IPhysicsSystem* GetPhysicsSystem() override { return nullptr; }
    SO::IDrawManager* GetDrawManager() override { return nullptr; }
    SO::IDrawLayerManager* GetDrawLayerManager() override { return nullptr; }
    SO::IBGLayoutController* GetBGLayoutController() override { return nullptr; }
    std::int32_t Unused() override { return 0; }
    Eng::Kinet::Controller::PhysicsHost* GetPhysicsHost() override { return nullptr; }
};

// Packs are granted and reported loaded at once, so a wait seen in these tests comes from
// Services::ready and not from here.
struct StubInquiry : SO::IInquiryPackResource {
    bool RequestPack(const char*) override { return true; }
    void ReleasePack(const char*) override {}
    bool IsPackLoaded(const char*) override { return true; }
};

// The cutscene loader, clock, sound and field as the contexts reach them, each call journaled.
struct Services : vireo::cinema::CinemaServices {
    // The fixture's listener writes into this same journal, so the order between service calls and
    // listener calls can be compared as one sequence.
    std::vector<std::string> log;
    // Readiness is kept apart from the data itself. A name missing here keeps its context waiting;
    // AddData() fills both containers.
    std::set<std::string> ready;
    // Raw pointers without ownership: the fixture's nodes_ holds the references that keep these
    // nodes alive.
    std::map<std::string, S::CutSceneResourceNode*> data;
    // Ten lies inside the 6 to 18 zone of Spec(), so by default a schedule asks for its override.
    // The test without an hour puts -1 here.
    std::int32_t hour = 10;
    // Null except in the script thread test. With no queue the contexts still play, as the other
    // tests show.
    vireo::DelegateQueue* queue = nullptr;

    // One name is known. For another name the answer is false and the caller's row is left as it
    // was.
    bool findSuccession(const FixedName& name, SuccessionRow* row) override {
        if (std::string(name.c_str()) != "suc_default") return false;
        *row = SuccessionRow{};
        // Shifts bind tighter than the ors: the two runs of nine set bits fill bits 9 to 17 and 18
        // to 26, so bits 27 and 7 lie clear of both.
        row->words[0] = 0x1FFu << 9 | 0x1FFu << 18 | 1u << 27 | 1u << 7;  // no trigger, no wait, skippable
        row->words[1] = 0x1FFu | 0x1FFu << 9;
        return true;
    }
    vireo::DelegateQueue* mainQueue() override { return queue; }
    bool cutsceneDataReady(const FixedName& name) override { return ready.count(name.c_str()) != 0; }
    S::CutSceneResourceNode* cutsceneData(const FixedName& name) override {
        // Uses find() and not operator[], so asking for an unknown name does not leave a null
        // entry behind.
        auto it = data.find(name.c_str());
        return it == data.end() ? nullptr : it->second;
    }
    std::int32_t worldHour() override { return hour; }
    void setWorldClockOverride(std::int32_t h) override { log.push_back("override " + std::to_string(h)); }
    void clearWorldClockOverride() override { log.push_back("override off"); }
    void cutSoundSetup(const FixedName& name, P::CutSceneObject*) override {
        log.push_back(std::string("sound ") + name.c_str());
    }
    void cutSoundEventEnd(const FixedName& name, P::CutSceneObject*) override {
        log.push_back(std::string("sound end ") + name.c_str());
    }
    std::int32_t takeFieldHandle() override {
        log.push_back("handle");
        // A fixed handle makes the pairing visible: the journal must later show "handle back 7",
        // which proves that the handle taken is the one returned.
        return 7;
    }
    void releaseFieldHandle(std::int32_t handle) override { log.push_back("handle back " + std::to_string(handle)); }
    void cutsceneEnded() override { log.push_back("population"); }
    // Tells the two kinds apart: creating a story cutscene journals this line, and the chained
    // test checks that it is absent.
    void markSceneSheetCutscene() override { log.push_back("sheet"); }
};

struct Listener : CinemaListener {
    // Must be set before the first callback, since both methods write through it unchecked. SetUp
    // points it at the services' journal.
    std::vector<std::string>* log = nullptr;
    void onStarted() override { log->push_back("started"); }
    void onFinished() override { log->push_back("finished"); }
};

// Block 0 of `frames` frames with one clip; block 1 holds a time zone record for 6-18 h that
// asks for hour 5.
cuttest::ScheduleSpec Spec(std::int32_t frames) {
    // Actor and clip types name themselves by index into strings, so {1, 1} is RecClip and {2, 1}
    // is TimeZoneClip. Reordering the strings means renumbering the types.
    cuttest::ScheduleSpec s;
    s.strings = {"CommonActor", "RecClip", "TimeZoneClip"};
    s.actorTypes = {{0, 1}};
    s.clipTypes = {{1, 1}, {2, 1}};
    s.actors.push_back(cuttest::ActorRecord(0, 10));
    cuttest::BlockSpec zones;
    zones.length = F;
    // The first three bytes are the zone's start hour, its end hour and the hour asked for. With
    // the world at 10, 6 to 18 matches and the journal gets "override 5"; with -1 it does not.
    Bytes extra = {6, 18, 5, 0, 0, 0, 0, 0};
    zones.clips = {ClipRecord(1, 0, 0, 1, extra)};
    s.blocks = {cuttest::BlockSpec{}, zones};
    // Length is in ticks: Spec(3) gives 30,030. The product is a 32-bit int, so it holds up to
    // 214,533 frames; the longest schedule here is 1000 frames, or 10,010,000 ticks.
    s.blocks[0].length = frames * F;
    s.blocks[0].clips = {ClipRecord(0, 0, 0, 0, cuttest::RecExtra(frames * F))};
    s.clipGids = {1000, 1001};
    return s;
}

class CutSceneCinema : public ::testing::Test {
protected:
    void SetUp() override {
        vireo::initDebugLog();
        // Script task ids are process-wide and outlive a test, so they are set up once, by
        // whichever test runs first.
        if (!vireo::main::scriptTaskIdsInitialised()) vireo::main::initScriptTaskIds(1);
        Alt::SetResourceSeparateHeap(heap_.Get());
        // The frame length is a global of the scheduler. The old value is kept so that TearDown
        // can put it back for tests outside this fixture.
        savedTicks_ = S::GetTicksPerFrame();
        S::SetTicksPerFrame(F);
        // The player is a singleton. Dropping an instance left by an earlier test gives each test
        // an empty object list and a factory without old registrations.
        P::CutScenePlayer::DestroyInstance();
        P::CutScenePlayer::SetReferenceResourceMaker(nullptr);
        player_ = P::CutScenePlayer::GetInstance();
        ASSERT_NE(player_, nullptr);
        // A fatal failure in SetUp keeps the test body from running, so the bodies may use player_
        // without checking it.
        ASSERT_TRUE(player_->Initialize(&world_, &inquiry_));
        // The schedule refers to clip classes by name, so both names in Spec() need an entry.
        // TimeZoneClip is backed by the plain recording clip as well, so the hour override cannot
        // come from a special clip class.
        player_->GetClipFactory().Regist("RecClip", &S::CreateClip<cuttest::RecClip>);
        player_->GetClipFactory().Regist("TimeZoneClip", &S::CreateClip<cuttest::RecClip>);
        controller_ = std::make_unique<CinemaController>(&services_);
        controller_->setZoneSync(true);
        listener_.log = &services_.log;
    }
    void TearDown() override {
        // Order matters. The controller goes first because ending a running cutscene still uses
        // the player and the services; then the player, then the schedule nodes it played from,
        // and last the heap setting, which points into heap_.
        controller_.reset();
        P::CutScenePlayer::DestroyInstance();
        nodes_.clear();
        S::SetTicksPerFrame(savedTicks_);
        Alt::SetResourceSeparateHeap(nullptr);
    }
    // Makes a schedule of the given number of frames available under the name, as if its load had
    // just finished. Calling it after Create() is how a test ends the load wait.
    void AddData(const char* name, std::int32_t frames) {
        const Bytes image = cuttest::WriteSchedule(Spec(frames));
        std::uint32_t type = SG::Resource::MakeTypeCode("scb");
        SG::ReferencePtr<SG::Resource::ResourceNode> node;
        nodeFactory_.CreateNodeFromMemory(node, &type, name, image.data(), std::uint32_t(image.size()), 0);
        // A fatal assertion leaves this helper but not the calling test, which would then go on
        // with a name that never becomes ready.
        ASSERT_TRUE(node);
        // The map below stores a bare pointer, so this reference has to last as long as the
        // controller and the player may use the node.
        nodes_.push_back(node);
        services_.data[name] = static_cast<S::CutSceneResourceNode*>(node.Get());
        services_.ready.insert(name);
    }
    // Answers the cinema's script task id, or 0 when the request is refused. Kind 1 is a story
    // cutscene, 2 a chained one that must already be loaded and started.
    std::uint32_t Create(const char* name, std::int32_t kind = 1) {
        const FixedName n = N(name);
        const FixedName s = N("suc_default");
        return controller_->createCinema(kind, &n, &s, &listener_, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    CinemaContextCutScene* Context(const char* name) {
        // The cast is unchecked and holds for cutscene kinds alone. The result is null once the
        // cinema is gone, and a pointer kept from before is then dangling.
        return static_cast<CinemaContextCutScene*>(controller_->findContext(N(name)));
    }
    // One application frame: the cutscene player, then the controller.
    void Frame() {
        const std::uint32_t delta = F;
        // The player steps first, so the controller sees the play state of this frame and not of
        // the one before.
        player_->Update(&delta);
        controller_->update();
        // With the default services this leaves a skippable cutscene playing; the ProcessSkips
        // test shows it skipping one once fieldReady() answers true.
        controller_->processSkips();
    }
    bool Has(const std::string& line) const {
        // Compares whole lines, so looking for "override 5" is not satisfied by "override off".
        for (const auto& l : services_.log)
            if (l == line) return true;
        return false;
    }

    // Declared before nodes_, so it is destroyed after them: members go in reverse order, and the
    // nodes must not outlive the resource heap.
    memtest::SeparateHeap heap_{1 << 20, 0, 64, 512};
    S::CutSceneResourceNodeFactory nodeFactory_;
    std::vector<SG::ReferencePtr<SG::Resource::ResourceNode>> nodes_;
    StubWorld world_;
    StubInquiry inquiry_;
    P::CutScenePlayer* player_ = nullptr;
    Services services_;
    Listener listener_;
    std::unique_ptr<CinemaController> controller_;
    std::int32_t savedTicks_ = 0;
};

TEST_F(CutSceneCinema, StoryCutscenePlaysFromItsDataAndEndsThroughItsExit) {
    const std::uint32_t id = Create("cut");
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(Has("sheet"));
    // The schedule is not loaded yet: nothing plays, however long it waits.
    for (int i = 0; i < 5; ++i) Frame();
    ASSERT_NE(Context("cut"), nullptr);
    EXPECT_EQ(Context("cut")->scene(), nullptr);
    EXPECT_EQ(player_->GetObjectCount(), 0u);
    // Waiting for data counts as idle; the answer turns false once the scene plays.
    EXPECT_TRUE(Context("cut")->isIdle());

    AddData("cut", 3);
    // The start takes a few frames after the data arrives. The loop stops as soon as there is a
    // scene, so the short schedule cannot run out before the checks below.
    for (int i = 0; i < 3 && Context("cut")->scene() == nullptr; ++i) Frame();
    CinemaContextCutScene* context = Context("cut");
    ASSERT_NE(context->scene(), nullptr);
    EXPECT_FALSE(context->isIdle());
    EXPECT_EQ(context->fieldHandle(), 7);
    EXPECT_EQ(player_->GetObjectCount(), 1u);
    EXPECT_EQ(context->scene()->GetUserData(), context);
    // The whole start in order: "sheet" comes at creation, before any data, and the listener hears
    // of the start after clock, sound and field handle are in place.
    const std::vector<std::string> started = {"sheet", "override 5", "sound cut", "handle", "started"};
    EXPECT_EQ(services_.log, started);

    // The bound keeps a cinema that never ends from hanging the run; three frames of play and the
    // exit fit easily into twenty. From here on context may point to a freed object.
    for (int i = 0; i < 20 && controller_->hasRunning(); ++i) Frame();
    EXPECT_EQ(controller_->findContext(N("cut")), nullptr);
    // The end undoes the start, and the listener is told last, when the clock, sound and handle
    // have been given back.
    const std::vector<std::string> ended = {"sheet",    "override 5",   "sound cut",  "handle",
                                            "started",  "override off", "sound end cut", "handle back 7",
                                            "population", "finished"};
    EXPECT_EQ(services_.log, ended);
    // Released objects stay in the player until they are flushed, so the count is read after this
    // call.
    player_->FlushReleasedObjects();
    EXPECT_EQ(player_->GetObjectCount(), 0u);
    EXPECT_FALSE(ScriptTaskIdServer::isValidId(id));
    // Both counters were raised for this cinema, so zero here shows that the end path balances the
    // start path.
    EXPECT_EQ(controller_->eventDepth(), 0);
    EXPECT_EQ(controller_->skippableCount(), 0);
}

TEST_F(CutSceneCinema, WithoutAnHourTheScheduleAsksForNoOverride) {
    services_.hour = -1;
    AddData("cut", 2);
    ASSERT_NE(Create("cut"), 0u);
    for (int i = 0; i < 20 && controller_->hasRunning(); ++i) Frame();
    EXPECT_EQ(controller_->findContext(N("cut")), nullptr);
    EXPECT_FALSE(Has("override 5"));
    EXPECT_TRUE(Has("finished"));
}

TEST_F(CutSceneCinema, CutsceneThatNeverEndsSettlesAfterOneSecondOfPlay) {
    AddData("long", 1000);
    ASSERT_NE(Create("long"), 0u);
    for (int i = 0; i < 5 && Context("long")->scene() == nullptr; ++i) Frame();
    CinemaContextCutScene* context = Context("long");
    ASSERT_NE(context->scene(), nullptr);
    EXPECT_FALSE(controller_->allContextsReady());
    // 300,000 ticks are 29.97 frames of 10,010: settled after the 30th frame of play.
    int frames = 0;
    // The limit of 100 lies far below the schedule's 1000 frames, so the loop ends by settling or
    // fails, but never by the cutscene finishing.
    while (!context->isSettled() && frames < 100) {
        Frame();
        ++frames;
    }
    EXPECT_GE(context->scene()->GetPlayTicks(), CinemaContextCutScene::kSettleTicks);
    // 29 frames make 290,290 ticks and 30 make 300,300, so the limit is crossed at the 30th. The
    // window of 29 to 32 allows for play before this loop began and for the controller noticing
    // late.
    EXPECT_LE(frames, 32);
    EXPECT_GE(frames, 29);
    EXPECT_TRUE(controller_->allContextsReady());
}

TEST_F(CutSceneCinema, SkipEndsThePlayAndPauseReachesTheObject) {
    AddData("cut", 1000);
    ASSERT_NE(Create("cut"), 0u);
    for (int i = 0; i < 5 && Context("cut")->scene() == nullptr; ++i) Frame();
    CinemaContextCutScene* context = Context("cut");
    ASSERT_NE(context->scene(), nullptr);
    // A status change takes effect at the schedule's next step.
    controller_->onPause(2);
    Frame();
    // By these checks status 3 is paused and 2 is playing.
    EXPECT_EQ(context->scene()->GetStatus(), 3);
    controller_->onResume(2);
    Frame();
    EXPECT_EQ(context->scene()->GetStatus(), 2);
    // Called directly, so it does not depend on the conditions processSkips() looks at. The
    // request and the idle answer show at once, while the context itself needs further frames to
    // go.
    controller_->skipCinema(N("cut"));
    EXPECT_TRUE(context->isSkipRequested());
    EXPECT_TRUE(context->isIdle());
    for (int i = 0; i < 20 && controller_->hasRunning(); ++i) Frame();
    EXPECT_EQ(controller_->findContext(N("cut")), nullptr);
    EXPECT_TRUE(Has("finished"));
}

TEST_F(CutSceneCinema, QuitWhilePlayingEndsTheCutsceneAndTheCinemaGoesToItsExit) {
    AddData("cut", 1000);
    ASSERT_NE(Create("cut"), 0u);
    for (int i = 0; i < 5 && Context("cut")->scene() == nullptr; ++i) Frame();
    ASSERT_NE(Context("cut")->scene(), nullptr);
    // No Frame() lies between this call and the next check, so quitting ends the play inside the
    // call. The context is still found and goes through its exit in the frames that follow.
    EXPECT_TRUE(controller_->quitCinema(N("cut")));
    EXPECT_EQ(Context("cut")->scene(), nullptr);  // END ran: the object is given back
    EXPECT_TRUE(Context("cut")->isIdle());
    for (int i = 0; i < 20 && controller_->hasRunning(); ++i) Frame();
    EXPECT_FALSE(controller_->hasRunning());
    EXPECT_TRUE(Has("finished"));
    EXPECT_EQ(controller_->eventDepth(), 0);
}

TEST_F(CutSceneCinema, ProcessSkipsSkipsAPlayingSkippableCutscene) {
    // Answers that the field is ready, which is the one difference from the services of the other
    // tests and what lets processSkips() act.
    struct Ready : Services {
        bool fieldReady() override { return true; }
    };
    Ready ready;
    ready.ready = services_.ready;
    // Replaces the controller from SetUp, which was bound to services_. AddData() would fill
    // services_ too, so the schedule is put into ready by hand below.
    controller_ = std::make_unique<CinemaController>(&ready);
    controller_->setZoneSync(true);
    const Bytes image = cuttest::WriteSchedule(Spec(1000));
    std::uint32_t type = SG::Resource::MakeTypeCode("scb");
    SG::ReferencePtr<SG::Resource::ResourceNode> node;
    nodeFactory_.CreateNodeFromMemory(node, &type, "cut", image.data(), std::uint32_t(image.size()), 0);
    ASSERT_TRUE(node);
    nodes_.push_back(node);
    ready.data["cut"] = static_cast<S::CutSceneResourceNode*>(node.Get());
    ready.ready.insert("cut");
    const FixedName n = N("cut");
    const FixedName s = N("suc_default");
    ASSERT_NE(controller_->createCinema(1, &n, &s, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0u);
    // Forty frames are far fewer than the schedule's 1000, so a cinema that is gone by then was
    // skipped and did not play out.
    for (int i = 0; i < 40 && controller_->hasRunning(); ++i) Frame();
    EXPECT_EQ(controller_->findContext(n), nullptr);  // skipped as soon as it played
}

TEST_F(CutSceneCinema, UnknownKindsAnswerZeroBeforeTouchingTheCounts) {
    // Refused kinds must leave no trace: no skippable count, no remembered succession, no event
    // depth and no context.
    for (std::int32_t kind : {4, 7, -1}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(Create("x", kind), 0u);
        EXPECT_EQ(controller_->skippableCount(), 0);
        EXPECT_TRUE(controller_->lastSuccession().isEmpty());
        EXPECT_EQ(controller_->eventDepth(), 0);
        EXPECT_FALSE(controller_->hasContexts());
    }
}

TEST_F(CutSceneCinema, ChainedCutsceneLoadsRunsAndFreesItsSlot) {
    controller_->prepareChainedCinema(N("chain"));
    EXPECT_EQ(controller_->chainedState(), 1);
    controller_->update();
    // State 1 is the wait for data and repeats on each update; state 3, below, means loaded and
    // not yet started.
    EXPECT_EQ(controller_->chainedState(), 1);  // its data is not ready
    AddData("chain", 3);
    controller_->update();
    EXPECT_EQ(controller_->chainedState(), 3);
    EXPECT_TRUE(controller_->isChainedIdleOrLoaded());
    // The slot is marked running before the cinema exists. Create() with kind 2 then makes the
    // context that plays it.
    controller_->startChainedCinema();
    EXPECT_TRUE(controller_->isChainedRunning());
    const std::uint32_t id = Create("chain", 2);
    ASSERT_NE(id, 0u);
    EXPECT_FALSE(Has("sheet"));
    EXPECT_EQ(controller_->eventDepth(), 1);
    for (int i = 0; i < 20 && controller_->hasRunning(); ++i) Frame();
    EXPECT_EQ(controller_->findContext(N("chain")), nullptr);
    EXPECT_TRUE(Has("handle back 7"));
    // The slot has to come back to idle by itself when its cinema ends, or a later chained
    // cutscene could not be prepared.
    EXPECT_TRUE(controller_->isChainedIdle());
    EXPECT_FALSE(ScriptTaskIdServer::isValidId(id));
    EXPECT_EQ(controller_->eventDepth(), 0);
    player_->FlushReleasedObjects();
    EXPECT_EQ(player_->GetObjectCount(), 0u);
}

TEST_F(CutSceneCinema, PostsFromAScriptThreadRunOnTheMainThread) {
    // Thread ids must be set up before the queue is made, because the queue tells main thread
    // posts, run at once, from those of other threads.
    vireo::ThreadUtil::initialize();
    vireo::DelegateQueue queue(nullptr, 64 * 1024);
    queue.setAlive(true);
    services_.queue = &queue;
    AddData("cut", 1000);
    ASSERT_NE(Create("cut"), 0u);
    for (int i = 0; i < 5 && Context("cut")->scene() == nullptr; ++i) Frame();
    CinemaContextCutScene* context = Context("cut");
    ASSERT_NE(context->scene(), nullptr);  // the main thread's posts ran at once

    std::atomic<bool> posted{false};
    std::thread script([&] {
        const std::uint64_t self = vireo::ThreadUtil::getCurrentThreadId();
        vireo::ThreadUtil::registerThread(self);
        context->setPause(true);  // queued for the main thread
        // Set after setPause() has returned, so the flag shows that a post from another thread
        // does not wait for the main thread to run it.
        posted = true;
        vireo::ThreadUtil::unregisterThread(self);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!posted && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    script.join();
    ASSERT_TRUE(posted);
    const std::uint32_t delta = F;
    // Steps the player alone and not a whole Frame(), so the change from 2 to 3 further down can
    // come from queue.run() and nothing else.
    player_->Update(&delta);
    EXPECT_EQ(context->scene()->GetStatus(), 2);  // not yet: it waits in the queue
    queue.run();
    player_->Update(&delta);
    EXPECT_EQ(context->scene()->GetStatus(), 3);
    // On the main thread the call runs at once: the next player step shows the change without
    // another queue.run().
    context->setPause(false);
    player_->Update(&delta);
    EXPECT_EQ(context->scene()->GetStatus(), 2);
    // A post still queued when the cinema goes is dropped with it.
    std::thread late([&] {
        const std::uint64_t self = vireo::ThreadUtil::getCurrentThreadId();
        vireo::ThreadUtil::registerThread(self);
        context->setPause(true);
        vireo::ThreadUtil::unregisterThread(self);
    });
    // Joining before the count is read makes sure that the post is already in the queue.
    late.join();
    EXPECT_EQ(queue.getPendingCount(), 1);
    controller_.reset();  // ends the running cutscene through the queue
    EXPECT_EQ(queue.getPendingCount(), 0);
    // Nothing may be left to run here: a post that survived would call into the context freed by
    // the reset above.
    queue.run();
    player_->FlushReleasedObjects();
    EXPECT_EQ(player_->GetObjectCount(), 0u);
    // The queue is local to this test while services_ belongs to the fixture, so the pointer is
    // cleared before the queue goes.
    services_.queue = nullptr;
}

}  // namespace

namespace {

TEST_F(CutSceneCinema, PlayerValueIsKeptInTheParameterBlockUntilTheNextInitialize) {
    EXPECT_EQ(player_, vireo::cinema::api::SetCutscenePlayerValue(-7));
    ASSERT_NE(nullptr, player_->GetSchedulerParameter());
    EXPECT_EQ(-7, player_->GetSchedulerParameter()->gameValue);
    EXPECT_EQ(player_, vireo::cinema::api::SetCutscenePlayerValue(3));
    EXPECT_EQ(3, player_->GetSchedulerParameter()->gameValue);
    // Initializing a second time resets the block, so a value set earlier reads 0 and has to be
    // set again.
    ASSERT_TRUE(player_->Initialize(&world_, &inquiry_));
    EXPECT_EQ(0, player_->GetSchedulerParameter()->gameValue);

    // A player made by the call itself has no block yet: the value goes nowhere.
    P::CutScenePlayer::DestroyInstance();
    P::CutScenePlayer* fresh = vireo::cinema::api::SetCutscenePlayerValue(5);
    ASSERT_NE(nullptr, fresh);
    EXPECT_EQ(fresh, P::CutScenePlayer::PeekInstance());
    EXPECT_EQ(nullptr, fresh->GetSchedulerParameter());
    // The old pointer died with DestroyInstance(), so the fixture is given the new player.
    player_ = fresh;
}

}  // namespace
