/*
 * Exercises the framework from start to shutdown: task order and threads, the step handed to
 * tasks, pacing, logging, asserts, published singletons and profiler records. Probe tasks call
 * back into the test application, which records each run under a lock because several threads may
 * report at once; the tests copy those records and examine them afterwards. A frame is driven by
 * setting the measured time first and then running it. The framework publishes itself through
 * globals, so only one application may exist at a time, and one that was initialised has its tasks
 * unregistered before it is destroyed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>

#include <Kiva/Engine/Common/TaskTable.h>
#include <Kiva/Engine/Cut/CutScenePlayer/CutScenePlayer.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>
#include <Kiva/Engine/Common/Thread.h>
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>
#include <Kiva/Engine/Dw/SceneGraph/ResourceAsyncManager.h>
#include <Kiva/Engine/Dw/SceneGraph/SceneGraphLog.h>
#include <Kiva/Engine/Dw/SceneGraph/SceneGraphManager.h>
#include <Kiva/Engine/Dw/Animation/AnimationController.h>
#include <Kiva/Engine/Dw/Animation/AnimationResourceNode.h>
#include <Kiva/Engine/Dw/Animation/MotionControlLayer.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Fw/Draw/FrameworkDrawManager.h>
#include <Kiva/Engine/Fw/Assert.h>
#include <Kiva/Engine/Fw/Graphics/GraphicsManager.h>
#include <Kiva/Engine/Fw/Menu/MenuManager.h>
#include <Kiva/Engine/Fw/SceneObject/BaseWorld.h>
#include <Kiva/Engine/Fw/Storage/StorageManager.h>
#include <Kiva/Engine/Fw/TaskRows.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/Alternative/SystemHeapSpace.h>
#include <Kiva/Engine/Memory/Space.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <plat/os/Thread.h>

#include "FrameworkTestApp.h"

namespace fwtest {

namespace Fw = Varn::Kiva::Engine::Fw::Framework;
namespace Common = Varn::Kiva::Engine::Common;
namespace Mem = Varn::Kiva::Engine::Memory;

// Runs on whichever thread the scheduler picked for the node, possibly beside other probes, so all
// bookkeeping is left to the locked Record.
void Probe::Handle(std::int32_t* step) { app->Record(index, step); }

// Stores one run and, for the held row, keeps the main thread inside its task until a worker has
// run a node of the same row in the same frame. Without the hold, a fast main thread could finish
// all shared nodes before a worker woke up.
void TestApp::Record(std::int32_t probe, std::int32_t* step) {
    // The buffer starts empty and the tests rely on it staying empty on the main thread; a worker
    // yields a name such as "KivaCommon Task1".
    char name[64] = "";
    plat::os::threadName(plat::os::currentThreadId(), name, sizeof name);
    std::unique_lock<std::mutex> g(lock_);
    const std::int32_t row = setups_[probe].row;
    // A null step is stored as -1. The sequence number is taken under the lock, so it gives one
    // total order across threads.
    runs_.push_back(ProbeRun{frame, probe, row, setups_[probe].slot, step ? *step : -1, name, sequence_++});
    // Comes before the early return, so that a worker's record wakes a main thread waiting below.
    ran_.notify_all();
    // Only the main thread waits. A worker that waited too could leave both sides blocked until
    // the time limit.
    if (row != holdRow || name[0] != '\0') return;
    const std::int32_t f = frame;
    // Waiting releases the lock, which lets a worker enter and add the awaited record. If one is
    // already there, the wait returns at once; if none comes, it gives up after ten seconds and
    // the test fails instead of hanging.
    ran_.wait_for(g, std::chrono::seconds(10), [&] {
        return std::any_of(runs_.begin(), runs_.end(), [&](const ProbeRun& r) { return r.frame == f && r.row == row && !r.thread.empty(); });
    });
}

namespace {

std::unique_ptr<TestApp> MakeApp(std::vector<TestApp::ProbeSetup> setups = {}) {
    auto app = NewTestApp(std::move(setups));
    app->Initialize();
    return app;
}

Fw::Graphics::FramePacer& Pacer(TestApp& app) { return app.GetGraphicsManager()->GetFramePacer(); }

// Runs one frame with the given measured frame time.
void RunFrame(TestApp& app, std::int32_t frame, std::int32_t frameTime) {
    // Must be set before the frame runs, because the frame derives its step from this value.
    Pacer(app).SetMeasuredFrameTime(frameTime);
    app.frame = frame;
    app.Frame();
}

// Leaves the caller's pointer null, so anything needed from the application, such as its runs, has
// to be copied beforehand.
void Shutdown(std::unique_ptr<TestApp>& app) {
    app->UnregisterTasks();
    app.reset();
}

}  // namespace

// Probe nodes in all three bands and on every slot of a four-thread set-up (three workers,
// even on a two-core machine).
TEST(FrameworkFrame, NodesRunOncePerFrameInRowOrderOnTheirThreads) {
    // Set before the application is made, so that its scheduler starts with this count whatever
    // the machine has.
    Common::SetTaskThreadCountForTesting(4);
    // Each pair is a row and a slot. Slot 0 is the main thread, 1 to 3 are the workers, and -1 is
    // a shared node that any thread may take.
    const std::vector<TestApp::ProbeSetup> setups = {
        {Fw::DRAW_BEGIN, 0},      {40, -1},  {40, -1},  {60, 2},  {Fw::DRAW_END, 0},
        {Fw::UPDATE_BEGIN, 0},    {150, -1}, {150, -1}, {150, -1}, {150, -1}, {200, 1}, {300, 2}, {399, 3},
        {Fw::UPDATE_END, -1},     {Fw::INTERVAL_BEGIN, -1}, {530, 2}, {Fw::INTERVAL_END, 0},
    };
    auto app = MakeApp(setups);
    // Row 150 has four shared nodes, so there is work left for a worker while the main thread is
    // held in one.
    app->holdRow = 150;
    ASSERT_EQ(app->GetTaskScheduler().GetThreadCount(), 4);
    constexpr int kFrames = 6;
    // 40000 is longer than the nominal step, so the steps recorded below are the capped 20019.
    for (int f = 0; f < kFrames; ++f) RunFrame(*app, f, 40000);
    std::vector<ProbeRun> runs = app->Runs();
    Shutdown(app);

    // Sorting by sequence number restores the order in which the runs were recorded.
    std::sort(runs.begin(), runs.end(), [](const ProbeRun& a, const ProbeRun& b) { return a.sequence < b.sequence; });
    for (int f = 0; f < kFrames; ++f) {
        std::map<int, int> count;
        int lastRow = -1;
        for (const ProbeRun& r : runs) {
            if (r.frame != f) continue;
            ++count[r.probe];
            // Equal rows are allowed, because nodes of one row may run in any order; a smaller row
            // would mean that a later row started too early.
            EXPECT_GE(r.row, lastRow) << "frame " << f << ": rows out of order";
            lastRow = r.row;
            if (r.slot == 0) {
                EXPECT_EQ(r.thread, "") << "row " << r.row << " left the main thread";
            } else if (r.slot > 0) {
                EXPECT_EQ(r.thread, "KivaCommon Task" + std::to_string(r.slot)) << "row " << r.row;
            }
            // Drawing tasks are handed a step of 0; update and interval tasks share the frame's
            // step.
            EXPECT_EQ(r.step, r.row <= Fw::DRAW_END ? 0 : 20019) << "row " << r.row;
        }
        for (std::size_t p = 0; p < setups.size(); ++p) {
            const bool draw = setups[p].row <= Fw::DRAW_END;
            // The first frame after construction draws nothing.
            const int expected = (draw && f == 0) ? 0 : 1;
            // Looking a probe up in the map gives 0 if it never ran, so missing runs and repeated
            // runs both fail here.
            EXPECT_EQ(count[int(p)], expected) << "frame " << f << " probe " << p << " row " << setups[p].row;
        }
    }
    // Shared nodes of one row go to every woken thread: while the main thread holds one of
    // row 150's nodes, a worker must take another.
    const bool spread = std::any_of(runs.begin(), runs.end(), [](const ProbeRun& r) { return r.row == 150 && r.thread != ""; });
    EXPECT_TRUE(spread);
}

TEST(FrameworkFrame, SingleThreadRunsSharedNodesOnTheMainThread) {
    Common::SetTaskThreadCountForTesting(4);
    auto app = MakeApp({{150, -1}, {150, -1}, {150, -1}, {Fw::INTERVAL_BEGIN, -1}});
    // Switched on after start-up, so the worker threads exist and must be left unused.
    app->GetConfiguration()->SetSingleThread(true);
    for (int f = 0; f < 3; ++f) RunFrame(*app, f, 10010);
    std::vector<ProbeRun> runs = app->Runs();
    Shutdown(app);
    // Four probes over three frames make 12 runs. None is in the drawing band, so the first frame
    // counts in full.
    ASSERT_EQ(runs.size(), 12u);
    for (const ProbeRun& r : runs) EXPECT_EQ(r.thread, "");
}

TEST(FrameworkFrame, FrameworkNodesAreRegisteredOnTheMainThreadAtTheirRows) {
    auto app = MakeApp();
    // Listed by node index, not by row: row 110 stands before 106, and 522 before 518.
    const std::pair<int, const char*> expected[] = {
        {2, "DRAW_FRAMEWORK_BEGIN"},     {38, "DRAW_DEBUG_MULTI_SAMPLE"}, {76, "DRAW_DEBUG_COMPOSITE"},
        {84, "DRAW_DEBUG_BACK_BUFFER"},  {88, "DRAW_FRAMEWORK_END"},      {102, "UPDATE_FRAMEWORK_BEGIN"},
        {110, "UPDATE_CUT_SCHEDULER"},   {106, "UPDATE_FRAMEWORK"},       {430, "UPDATE_LAY"},
        {458, "UPDATE_SOUND_MANAGER"},   {460, "UPDATE_FRAMEWORK_END"},   {502, "INTERVAL_FRAMEWORK_BEGIN"},
        {512, "INTERVAL_FRAMEWORK"},     {522, "INTERVAL_FRAMEWORK_SWAP"}, {518, "INTERVAL_FRAMEWORK_END"},
    };
    for (int i = 0; i < Fw::Framework::kTaskNodeCount; ++i) {
        const Common::TaskNode& node = app->GetTaskNode(i);
        EXPECT_EQ(node.row, expected[i].first);
        EXPECT_STREQ(node.name, expected[i].second);
        EXPECT_EQ(node.threadSlot, 0);
        EXPECT_TRUE(node.IsLinked());
    }
    // Called directly so that the nodes can still be inspected. It also destroys the world and the
    // graphics manager, as the checks before the reset show.
    app->UnregisterTasks();
    for (int i = 0; i < Fw::Framework::kTaskNodeCount; ++i) EXPECT_FALSE(app->GetTaskNode(i).IsLinked());
    EXPECT_EQ(app->worldsCreated, 1);
    EXPECT_EQ(app->worldsDestroyed, 1);
    EXPECT_EQ(app->GetGraphicsManager(), nullptr);
    app.reset();
}

// A derived application that overrides a handler slot changes what the node runs.
class CountingApp : public TestApp {
public:
    // Does not call the base handler, so the override replaces the framework's own work for this
    // task. The step is dereferenced unchecked and must not be null.
    void OnUpdateFrameworkBegin(std::int32_t* step) override { steps.push_back(*step); }
    void OnGraphicsUpdate() override { ++draws; }
    std::vector<std::int32_t> steps;
    int draws = 0;
};

TEST(FrameworkFrame, InitialisationMakesTheSceneObjectManagerAndFinalisingEndsIt) {
    // Also shows that no earlier test left a manager behind.
    EXPECT_EQ(nullptr, Varn::Kiva::Engine::Fw::SceneObject::GetSceneObjectManager());
    auto app = MakeApp();
    Varn::Kiva::Engine::Fw::SceneObject::SceneObjectManager* manager =
        Varn::Kiva::Engine::Fw::SceneObject::GetSceneObjectManager();
    ASSERT_NE(nullptr, manager);
    EXPECT_TRUE(manager->IsStarted());
    Shutdown(app);
    EXPECT_EQ(nullptr, Varn::Kiva::Engine::Fw::SceneObject::GetSceneObjectManager());
}

TEST(FrameworkFrame, NodesCallTheDerivedOverride) {
    CountingApp app;
    app.Initialize();
    RunFrame(app, 0, 5005);
    RunFrame(app, 1, 10010);
    // Both times are below the nominal step, so they arrive unchanged.
    EXPECT_EQ(app.steps, (std::vector<std::int32_t>{5005, 10010}));
    EXPECT_EQ(app.draws, 1);  // not in the first frame
    // The application is a local object, so Shutdown, which takes a unique pointer, cannot be used
    // and the tasks are unregistered by hand.
    app.UnregisterTasks();
}

// The graphics manager holds the renderer's draw manager for its lifetime; the framework's
// update steps advance its time phase and stamp its frame.
TEST(FrameworkFrame, RendererDrawManagerLivesWithTheGraphicsManagerAndTakesTheUpdateSteps) {
    namespace R = Varn::Kiva::Engine::Dw::Renderer;
    auto app = MakeApp();
    R::DrawManager* renderer = R::GetDrawManager();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(app->GetGraphicsManager()->drawManager, renderer);
    Fw::Draw::FrameworkDrawManager* draw = Fw::Draw::GetFrameworkDrawManager();
    ASSERT_NE(draw, nullptr);
    // 300000 ticks are one second and move the phase by a half: 0.9 + 0.5 = 1.4, which wraps to
    // 0.4.
    renderer->context.timePhase = 0.9f;
    // Starts from a value other than 0, so that the reset by the update can be seen.
    renderer->context.frameCounters[0] = 3;
    std::int32_t ticks = 300000;
    draw->UpdateDrawManager(&ticks);
    EXPECT_NEAR(renderer->context.timePhase, 0.4f, 1e-6f);
    EXPECT_EQ(renderer->context.frameCounters[0], 0);
    // The scene update is called without a step, so it has to accept null.
    draw->UpdateScene(nullptr);
    EXPECT_EQ(renderer->context.frameTimestamp, static_cast<std::int64_t>(draw->sceneUpdateTime));
    // Rules out the case where the two times match merely because neither was ever set.
    EXPECT_NE(renderer->context.frameTimestamp, 0);
    Shutdown(app);
    EXPECT_EQ(R::GetDrawManager(), nullptr);
    EXPECT_EQ(R::GetDrawContext(), nullptr);
}

// The draw manager owns the scene-graph managers and the renderer's arena record, and the
// interval task sweeps resource handles.
TEST(FrameworkFrame, DrawManagerOwnsTheSceneGraphManagersAndTheIntervalTaskUpdates) {
    namespace SG = Varn::Kiva::Engine::Dw::SceneGraph;
    namespace Alt = Varn::Kiva::Engine::Memory::Alternative;
    // The heap is installed before the framework starts and destroyed only after it has shut down,
    // so it outlives every handle the framework may hold.
    Alt::ISpace* heap = Alt::createSystemHeapSpace("TestResourceHeap");
    Alt::SetResourceSeparateHeap(heap);
    auto app = MakeApp();
    Fw::Draw::FrameworkDrawManager* draw = Fw::Draw::GetFrameworkDrawManager();
    ASSERT_NE(draw, nullptr);
    ASSERT_NE(draw->resourceAsyncManager, nullptr);
    EXPECT_EQ(SG::GetResourceAsyncManager(), draw->resourceAsyncManager);
    ASSERT_NE(draw->sceneGraphManager, nullptr);
    EXPECT_EQ(SG::GetSceneGraphManager(), draw->sceneGraphManager);
    EXPECT_EQ(SG::ResourceAsyncManager::kDefaultBudget, draw->resourceAsyncManager->GetBudget());
    EXPECT_NE(Varn::Kiva::Engine::Dw::Renderer::GetFixedMemoryContext(), nullptr);
    ASSERT_NE(draw->animationManager, nullptr);
    EXPECT_EQ(Varn::Kiva::Engine::Dw::Animation::GetAnimationManager(), draw->animationManager);
    // The graphics manager started the animation module: motions have their factory.
    const std::uint32_t mtb = Varn::Kiva::Engine::Dw::Animation::kTypeMotion;
    EXPECT_NE(SG::Resource::GetResourceFactorySet()->GetFactory(&mtb), nullptr);
    EXPECT_TRUE(Varn::Kiva::Engine::Dw::Animation::FadeCurveTable::IsBuilt());

    Alt::IHandle* block = heap->AllocateHandle(32, 16, "Test");
    draw->resourceAsyncManager->AddHandleRef(block, 0);
    draw->resourceAsyncManager->ReleaseHandleRef(block);
    // A released handle stays in the table with a count of 0 until the interval task sweeps it; -1
    // means that the table no longer knows it.
    EXPECT_EQ(draw->resourceAsyncManager->GetHandleRefCount(block), 0);
    // One frame is enough: the first frame skips drawing but still runs its interval tasks.
    RunFrame(*app, 0, 5005);
    EXPECT_EQ(draw->resourceAsyncManager->GetHandleRefCount(block), -1);  // swept and freed

    Shutdown(app);
    EXPECT_EQ(SG::GetResourceAsyncManager(), nullptr);
    EXPECT_EQ(Varn::Kiva::Engine::Dw::Renderer::GetFixedMemoryContext(), nullptr);
    EXPECT_FALSE(Varn::Kiva::Engine::Dw::Animation::FadeCurveTable::IsBuilt());
    Alt::SetResourceSeparateHeap(nullptr);
    Alt::destroyAlternativeSpace(heap);
}

// One set of inputs for ComputeFrameStep and the step expected from it. Times are in ticks of
// 1/300000 second, and a fixedStep of 0 means that none is set.
struct StepCase {
    const char* name;
    std::int32_t frameTime;
    std::int32_t fixedStep;
    bool paused;
    std::int32_t stepOffset;
    float timeScale;
    float minimumFrameRate;
    std::int32_t expected;
};

TEST(FrameStep, TableOfCases) {
    const float kMin = 15000.0f / 1001.0f;
    // The cases pin the order of the arithmetic. The measured time is capped or a fixed step takes
    // its place, a pause turns that into 0, the offset is added, and the sum is scaled and
    // truncated. So 40000 capped to 20019 plus 1000 gives 21019, and a paused 0 plus 5005 at half
    // speed gives 2502.5, hence 2502.
    const StepCase cases[] = {
        {"slow frame capped at the nominal step", 40000, 0, false, 0, 1.0f, kMin, 20019},
        {"fast frame kept", 10010, 0, false, 0, 1.0f, kMin, 10010},
        {"exactly nominal", 20019, 0, false, 0, 1.0f, kMin, 20019},
        {"fixed step replaces the measured one", 40000, 3000, false, 0, 1.0f, kMin, 3000},
        {"fixed step is not capped", 5005, 30000, false, 0, 1.0f, kMin, 30000},
        {"paused with an offset", 40000, 0, true, 5005, 1.0f, kMin, 5005},
        {"paused with an offset, scaled", 40000, 0, true, 5005, 0.5f, kMin, 2502},
        {"paused, fixed step, no offset", 40000, 3000, true, 0, 1.0f, kMin, 0},
        {"offset added after the cap", 40000, 0, false, 1000, 1.0f, kMin, 21019},
        {"scaled and truncated", 10010, 0, false, 0, 0.3f, kMin, 3003},
        {"double speed", 5005, 0, false, 0, 2.0f, kMin, 10010},
        {"rate 0 caps nothing", 40000, 0, false, 0, 1.0f, 0.0f, 40000},
        {"huge offset clamps instead of wrapping", 20019, 0, false, 2147483647, 1.0f, kMin, 2147483647},
        {"negative measured time stays negative", -5005, 0, false, 0, 1.0f, kMin, -5005},
    };
    for (const StepCase& c : cases) {
        // A fresh configuration for each case keeps settings from leaking into the next one.
        Fw::ApplicationConfiguration configuration;
        configuration.minimumFrameRate = c.minimumFrameRate;
        configuration.fixedStep = c.fixedStep;
        configuration.paused = c.paused;
        configuration.stepOffset = c.stepOffset;
        configuration.timeScale = c.timeScale;
        EXPECT_EQ(Fw::ComputeFrameStep(configuration, c.frameTime), c.expected) << c.name;
    }
    EXPECT_EQ(Fw::NominalFrameStep(15000.0f / 1001.0f), 20019);
}

TEST(FrameStep, ConfigurationDefaults) {
    Fw::ApplicationConfiguration configuration;
    EXPECT_FLOAT_EQ(configuration.GetFrameRate(), 30000.0f / 1001.0f);
    EXPECT_FLOAT_EQ(configuration.GetMinimumFrameRate(), 15000.0f / 1001.0f);
    // Starts at -1, so that a returned 0 must come from the configuration.
    std::int32_t fixed = -1;
    EXPECT_EQ(configuration.GetFixedStep(fixed), 0);
    EXPECT_FALSE(configuration.IsPaused());
    EXPECT_FALSE(configuration.IsSingleThread());
    EXPECT_FALSE(configuration.IsScreenHeld());
    EXPECT_EQ(*configuration.GetStepOffset(), 0);
    EXPECT_FLOAT_EQ(configuration.GetTimeScale(), 1.0f);
    EXPECT_TRUE(configuration.IsConfirmLayoutOpposite());
    EXPECT_TRUE(configuration.IsFrameRateStable());
    // Constructing a configuration is enough to publish it as the global one.
    EXPECT_EQ(Fw::GetApplicationConfiguration(), &configuration);
}

TEST(FrameStep, PausedOffsetAppliesInExactlyOneFrame) {
    auto app = MakeApp({{Fw::UPDATE_BEGIN, 0}, {Fw::INTERVAL_BEGIN, 0}});
    Fw::ApplicationConfiguration* configuration = app->GetConfiguration();
    configuration->SetPaused(true);
    configuration->SetTimeScale(2.0f);
    configuration->SetStepOffset(5005);
    RunFrame(*app, 0, 40000);
    // The pause removes the measured 40000, leaving (0 + 5005) * 2 = 10010.
    EXPECT_EQ(app->GetLastStep(), 10010);
    // The frame uses up the offset by setting it back to 0, which is why the next paused frame has
    // a step of 0.
    EXPECT_EQ(*configuration->GetStepOffset(), 0);
    RunFrame(*app, 1, 40000);
    EXPECT_EQ(app->GetLastStep(), 0);
    // Unpaused: an offset is added to one frame only.
    configuration->SetPaused(false);
    configuration->SetTimeScale(1.0f);
    configuration->SetStepOffset(100);
    RunFrame(*app, 2, 10010);
    RunFrame(*app, 3, 10010);
    std::vector<ProbeRun> runs = app->Runs();
    Shutdown(app);
    std::map<int, std::vector<int>> stepsByFrame;
    // Neither probe is in the drawing band, so each frame contributes two steps, the update's
    // first and then the interval's.
    for (const ProbeRun& r : runs) stepsByFrame[r.frame].push_back(r.step);
    EXPECT_EQ(stepsByFrame[0], (std::vector<int>{10010, 10010}));  // update and interval share it
    EXPECT_EQ(stepsByFrame[1], (std::vector<int>{0, 0}));
    EXPECT_EQ(stepsByFrame[2], (std::vector<int>{10110, 10110}));
    EXPECT_EQ(stepsByFrame[3], (std::vector<int>{10010, 10010}));
}

TEST(FrameStep, FixedStepReplacesTheMeasuredTimeInTheFrame) {
    auto app = MakeApp();
    app->GetConfiguration()->SetFixedStep(3000);
    RunFrame(*app, 0, 40000);
    // The fixed step changes only what the tasks receive; the measured time is still reported as
    // it was.
    EXPECT_EQ(app->GetFrameTime(), 40000);
    EXPECT_EQ(app->GetLastStep(), 3000);
    Shutdown(app);
}

TEST(FramePacer, MeasureRoundsToWholeRefreshPeriods) {
    // Time comes from a manual clock, so the results do not depend on the speed of the machine.
    plat::os::testing::ManualClock clock(5000000);
    Fw::Graphics::FramePacer pacer;
    pacer.SetTargetRate(30000.0f / 1001.0f);
    EXPECT_EQ(pacer.GetInterval(), 2);
    pacer.Sync();
    pacer.Measure();  // the first measure runs from counter 0
    for (int i = 0; i < 3; ++i) {
        pacer.Sync();
        // Two refresh periods per frame at 29.97 frames per second.
        EXPECT_EQ(pacer.Measure(), 10010);
    }
    pacer.SetTargetRate(40.0f);
    // A refresh period is 5005 ticks, about 59.94 per second, so 40 frames per second would need
    // about 1.5 periods; the interval becomes 1. A rate of 0 also gives 1 and is not used as a
    // divisor.
    EXPECT_EQ(pacer.GetInterval(), 1);
    pacer.SetTargetRate(0.0f);
    EXPECT_EQ(pacer.GetInterval(), 1);
    pacer.SetMeasuredFrameTime(12345);
    pacer.Sync();
    // A time set by hand overrides the clock, even after another Sync. RunFrame depends on this.
    EXPECT_EQ(pacer.Measure(), 12345);
}

TEST(FrameworkLog, SetLogEnabledSwitchesBetweenTheGameFunctionAndSilence) {
    // Static because the log function is a lambda without captures, and because it stays installed
    // when the test ends and may still be called.
    static std::vector<std::pair<std::string, int>> lines;
    Fw::Framework::SetGameLogFunction([](const char* text, int level) {
        lines.emplace_back(text, level);
        // An unusual result, which shows that EngineLog passes on the function's own return value;
        // a silent log returns 0.
        return 7;
    });
    auto app = MakeApp();
    EXPECT_TRUE(app->IsLogEnabled());
    EXPECT_EQ(Varn::Kiva::Engine::EngineLog("one\n", 5), 7);
    app->SetLogEnabled(false);
    EXPECT_EQ(Varn::Kiva::Engine::EngineLog("two\n", 5), 0);
    app->SetLogEnabled(true);
    Varn::Kiva::Engine::EngineLog("three\n", 2);
    ASSERT_GE(lines.size(), 2u);
    // "one" and "three" being neighbours proves that "two" never reached the function.
    EXPECT_EQ(lines[lines.size() - 2], (std::pair<std::string, int>{"one\n", 5}));
    EXPECT_EQ(lines.back(), (std::pair<std::string, int>{"three\n", 2}));
    // The scene graph's messages take the same road.
    Varn::Kiva::Engine::Dw::SceneGraph::Log(3, "scene graph");
    EXPECT_EQ(lines.back(), (std::pair<std::string, int>{"scene graph\n", 3}));
    app->SetLogEnabled(false);
    Varn::Kiva::Engine::Dw::SceneGraph::Log(3, "silent");
    // The last line is unchanged, so switching the log off silences the scene graph's messages as
    // well.
    EXPECT_EQ(lines.back(), (std::pair<std::string, int>{"scene graph\n", 3}));
    app->SetLogEnabled(true);
    // The cutscene library's version line goes to the log at the information level.
    bool version = std::any_of(lines.begin(), lines.end(),
                               [](const auto& l) { return l.first == "CutLibrary : Version 1.0.2.0/0\n" && l.second == 5; });
    EXPECT_TRUE(version);
    Shutdown(app);
}

// The cutscene frame: ticks per frame = 300,000 / the configured frame rate, truncated, set
// by the update task each frame; the player lives until the framework is finalized.
TEST(FrameworkCutScene, TheUpdateSetsTicksPerFrameFromTheFrameRate) {
    namespace Cut = Varn::Kiva::Engine::Cut;
    // The ticks value is global and outlives the application, so it is saved here and restored at
    // the end for other tests.
    const std::int32_t saved = Cut::Scheduler::GetTicksPerFrame();
    auto app = MakeApp();
    ASSERT_NE(Cut::CutScenePlayer::CutScenePlayer::PeekInstance(), nullptr);
    // 300000 / 45 is 6666.67 and becomes 6666. Rates of 0 and below cannot be used and fall back
    // to 10010, the same value as for 29.97.
    struct Case {
        float fps;
        std::int32_t ticks;
    } cases[] = {{30.0f, 10000}, {60.0f, 5000}, {29.97f, 10010}, {0.0f, 10010}, {-5.0f, 10010}, {45.0f, 6666}};
    std::int32_t frame = 1;
    for (const Case& c : cases) {
        app->GetConfiguration()->SetFrameRate(c.fps);
        // The measured time of 16 plays no part in the result, which depends on the configured
        // rate alone.
        RunFrame(*app, frame++, 16);
        EXPECT_EQ(Cut::Scheduler::GetTicksPerFrame(), c.ticks) << c.fps;
    }
    Shutdown(app);
    EXPECT_EQ(Cut::CutScenePlayer::CutScenePlayer::PeekInstance(), nullptr);
    Cut::Scheduler::SetTicksPerFrame(saved);
}

TEST(FrameworkAssert, TextFormats) {
    char text[Fw::kAssertTextSize];
    Fw::FormatAssertText(text, sizeof text, "x > 0", "bad value", "Foo.cpp", 42, "Fw");
    EXPECT_STREQ(text, "Foo.cpp(42):[Fw] <assert> (x > 0) bad value\n");
    // Without a module name the bracketed part is left out, together with its brackets.
    Fw::FormatAssertText(text, sizeof text, "x > 0", "bad value", "Foo.cpp", 42, nullptr);
    EXPECT_STREQ(text, "Foo.cpp(42): <assert> (x > 0) bad value\n");
    const std::string longMessage(5000, 'm');
    // Text that is too long is cut to fit: 2047 characters and the terminator. The return value is
    // the length actually written, not the length that was wanted.
    EXPECT_EQ(Fw::FormatAssertText(text, sizeof text, "e", longMessage.c_str(), "F.cpp", 1, nullptr), 2047u);
    EXPECT_EQ(std::string(text).size(), 2047u);
}

TEST(FrameworkAssert, ReportingFormLogsAtLevelSixAndReturns) {
    static std::vector<std::pair<std::string, int>> lines;
    Fw::Framework::SetGameLogFunction([](const char* text, int level) {
        lines.emplace_back(text, level);
        return 3;
    });
    auto app = MakeApp();
    // Must be switched off first, because the fatal form would end the test process.
    app->SetAssertFatal(false);
    // The 3 is the log function's return value, handed back through the assert.
    EXPECT_EQ(Fw::EngineAssert("a == b", "differ", "Bar.cpp", 7), 3);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), (std::pair<std::string, int>{"Bar.cpp(7): <assert> (a == b) differ\n", 6}));
    Shutdown(app);
}

TEST(FrameworkAssertDeathTest, FatalFormStopsWithTheTextOnStandardError) {
    // Worker threads are already running here, so the child process starts the test afresh instead
    // of continuing from a fork of a threaded process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto app = MakeApp();
    app->SetLogEnabled(false);  // the reason must reach stderr even with a silent log
    // The pattern is a regular expression, so the dots, brackets and parentheses of the text are
    // escaped.
    EXPECT_DEATH(Fw::EngineAssert("p != nullptr", "no pointer", "Baz.cpp", 9, "Scene"),
                 "Baz\\.cpp\\(9\\):\\[Scene\\] <assert> \\(p != nullptr\\) no pointer");
    // Only the child process dies; the parent's application is still alive and needs a normal
    // shutdown.
    Shutdown(app);
}

// A manager that cannot be allocated would be used later without a check; the framework
// stops at start-up instead, naming it.
TEST(FrameworkDeathTest, ManagerAllocationFailureStopsWithAReason) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            TestApp app;
            alignas(16) static unsigned char memory[16384];
            Mem::Space* tiny = Mem::CreateSpace(Mem::kComplexLink, sizeof memory, memory, "TinySpace");
            if (!tiny) plat::os::fatal("test set-up: no tiny space");
            // Fill it: no manager fits any more.
            for (std::size_t size : {256u, 16u, 0u}) {
                // Allocates until each size fails, from large to small, so that the gaps left by
                // the 256-byte blocks are filled too. Nothing is freed, since the process is meant
                // to die.
                while (tiny->Allocate(size, "Test.Filler")) {
                }
            }
            Mem::PushCurrentSpace(tiny);
            app.Initialize();
        },
        "cannot allocate the menu manager .* from TinySpace");
}

TEST(FrameworkDeathTest, SecondApplicationStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The second constructor is expected to stop the process by itself; neither object is
    // initialised.
    EXPECT_DEATH(
        {
            TestApp first;
            TestApp second;
        },
        "second application");
}

TEST(Framework, PublishesAndWithdrawsItsSingletons) {
    {
        // Initialize is not called, so everything checked in this block is published by the
        // constructor alone. The block ends the application, and the checks after it see the
        // globals withdrawn.
        TestApp app;
        EXPECT_EQ(Fw::GetApplication(), &app);
        EXPECT_EQ(Common::GetTaskScheduler(), &app.GetTaskScheduler());
        EXPECT_EQ(Common::GetTaskProfiler(), &app.GetProfiler());
        EXPECT_EQ(Fw::GetApplicationConfiguration(), app.GetConfiguration());
        EXPECT_NE(app.GetStorageManager(), nullptr);
        EXPECT_EQ(Fw::Storage::GetStorageManager(), app.GetStorageManager());
        // No storage back-end yet: requests fail instead of pretending.
        EXPECT_EQ(app.GetStorageManager()->getSize("Brisklane/Hollinfall/Configuration.ini"), -1);
    }
    EXPECT_EQ(Fw::GetApplication(), nullptr);
    EXPECT_EQ(Common::GetTaskScheduler(), nullptr);
    EXPECT_EQ(Common::GetTaskProfiler(), nullptr);
    EXPECT_EQ(Fw::GetApplicationConfiguration(), nullptr);
    EXPECT_EQ(Fw::Storage::GetStorageManager(), nullptr);
}

class ProfilingApp : public TestApp {
public:
    using TestApp::TestApp;
    // Sets a member that the tests cannot reach from outside the class.
    void Enable() { profilerEnabled = true; }
};

TEST(FrameworkProfiler, WithoutPerBandEveryTaskIsRecordedByName) {
    Common::SetTaskThreadCountForTesting(2);
    ProfilingApp app({{Fw::UPDATE_BEGIN, 0}, {Fw::UPDATE_BEGIN, 1}});
    app.Initialize();
    app.Enable();
    // Per-band recording is on by default and would replace the task names with one record per
    // band.
    app.SetProfilerPerBand(false);
    RunFrame(app, 0, 5005);
    for (int slot : {0, 1}) {
        const Common::ProfileBufferSet* set = app.GetProfiler().GetThreadSet(slot);
        ASSERT_NE(set, nullptr);
        // `current` selects the buffer that the latest frame wrote to.
        const Common::ProfileBuffer& buffer = set->buffers[set->current];
        // The first frame draws nothing, so the probe is the first task recorded on its thread and
        // takes the only place.
        ASSERT_EQ(buffer.count, 1u) << "slot " << slot;  // room for one record in the first frame
        EXPECT_STREQ(buffer.items[0].name, "TEST_PROBE") << "slot " << slot;
        EXPECT_EQ(buffer.items[0].threadSlot, slot);
        // Equal times are accepted, because the probe may finish within one tick of the clock.
        EXPECT_LE(buffer.items[0].start, buffer.items[0].end);
    }
    app.UnregisterTasks();
}

TEST(FrameworkProfiler, PerBandRecordsOneCpuRecordPerBand) {
    Common::SetTaskThreadCountForTesting(2);
    ProfilingApp app({{150, 0}});
    app.Initialize();
    app.Enable();
    EXPECT_TRUE(app.GetProfilerPerBand());
    RunFrame(app, 0, 5005);  // no drawing: update and interval
    RunFrame(app, 1, 5005);  // the next BeginFrame moves to a fresh buffer
    // Slot 0 is the main thread, where the probe of this test runs.
    const Common::ProfileBufferSet* set = app.GetProfiler().GetThreadSet(0);
    ASSERT_NE(set, nullptr);
    const Common::ProfileBuffer& last = set->buffers[set->current];
    ASSERT_GE(last.capacity, 1u);
    // The buffers start with room for one record; the drawing, update and interval bands
    // overflow it, and the CPU record that fits is named for its band.
    EXPECT_GE(last.count, 1u);
    EXPECT_STREQ(last.items[0].name, "CPU");
    app.UnregisterTasks();
}

}  // namespace fwtest
