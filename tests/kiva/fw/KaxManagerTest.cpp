// The framework's effects manager: its frame tasks, the resource interval switch and its life
// inside the application.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <Kiva/Engine/Fw/Framework/Kax/KaxManager.h>
#include <Kiva/Engine/Fw/Graphics/GraphicsManager.h>
#include <Kiva/Engine/Fw/TaskRows.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Vfx/Common/Camera/DrawCamera.h>
#include <Kiva/Engine/Vfx/Common/Thread/Thread.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Draw/ScreenManager.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Fw/Graphics/RenderTaskSet.h>
#include <Kiva/Engine/Vfx/RenderInterface/ICore.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Fw/Graphics/ScreenFilterFrontEnd.h>
#include <Kiva/Engine/KivaVfx/RenderInterface/Core.h>
#include <Kiva/Engine/Vfx/Kax/Resource/Manager.h>
#include <plat/gpu/Testing.h>

#include "FrameworkTestApp.h"

namespace fwtest {
namespace {

namespace Fw = Varn::Kiva::Engine::Fw::Framework;
namespace FwKax = Varn::Kiva::Engine::Fw::Framework::Kax;
namespace VfxKax = Varn::Kiva::Engine::Vfx::Kax;

// The engine's log callback is a plain function without a user pointer, so the fixture hands it
// the target vector through this global. While it is null, lines are dropped.
std::vector<std::string>* gLines = nullptr;
int CaptureLog(const char* text, int) {
    if (gLines) gLines->push_back(text);
    return 0;
}

// Records which context pass each frame task reached.
class RecordingContext : public VfxKax::Context {
public:
    // The overrides record a call and do nothing else, so the order of calls is the order in which
    // the tasks reached this context. UpdateRoot also records its step, which lets a test see the
    // frame time arrive.
    explicit RecordingContext(VfxKax::Manager* manager) : Context(manager) {}
    void UpdateRoot(std::int32_t step) override { calls.push_back("root " + std::to_string(step)); }
    void UpdateGraph(std::int32_t) override { calls.push_back("graph"); }
    void UpdateCalc(std::int32_t) override { calls.push_back("calc"); }
    void UpdateDrawConstruct() override { calls.push_back("draw"); }
    void Settle() override { calls.push_back("settle"); }
    void UpdateExResource() override { calls.push_back("resource"); }
    void CollectEnded() override { calls.push_back("ended"); }
    std::vector<std::string> calls;
};

// Each test gets an application of its own, initialized but with no frame run yet. Tests drive it
// through Frame and look at the manager that the framework published.
class KaxManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = ::Varn::Kiva::Engine::engineLogCallback;
        // The capture is in place before the application exists, so lines logged while it starts
        // up are in the vector too.
        gLines = &lines;
        ::Varn::Kiva::Engine::engineLogCallback = &CaptureLog;
        app = NewTestApp();
        app->Initialize();
    }
    void TearDown() override {
        if (app) {
            // Unregistering the tasks deletes the effects manager, which has to happen while the
            // application is still there. The log callback is put back after that, so shutdown
            // lines are still captured, and gLines is cleared because the vector dies with the
            // fixture.
            app->UnregisterTasks();
            app.reset();
        }
        ::Varn::Kiva::Engine::engineLogCallback = saved_;
        gLines = nullptr;
    }
    // Sets the measured time first, since the frame that follows takes its step from it:
    // Frame(5005) reaches the root pass as 5005.
    void Frame(std::int32_t frameTime) {
        app->GetGraphicsManager()->GetFramePacer().SetMeasuredFrameTime(frameTime);
        app->Frame();
    }
    // Declared before app, so it is destroyed after it.
    std::vector<std::string> lines;
    std::unique_ptr<TestApp> app;

private:
    ::Varn::Kiva::Engine::EngineLogFunction saved_ = nullptr;
};

TEST_F(KaxManagerTest, TheFrameworkCreatesAndPublishesTheManagerWithItsSettings) {
    FwKax::KaxManager* manager = FwKax::GetKaxManager();
    ASSERT_NE(manager, nullptr);
    // Three routes must lead to one object: the framework's global, the application's own pointer
    // and the instance pointer of the effects library.
    EXPECT_EQ(app->GetVfxManager(), manager);
    EXPECT_EQ(VfxKax::Manager::GetInstance(), manager);
    const VfxKax::ManagerSettings& s = manager->GetSettings();
    EXPECT_EQ(s.threads.priority, 1);
    EXPECT_EQ(s.threads.mask, 3u);
    EXPECT_EQ(s.threads.stackSize, 0x8000u);
    EXPECT_EQ(s.temporal.size, 0x20000u);
    EXPECT_EQ(s.resource.flags, 1);
    EXPECT_EQ(s.resource.memorySize, 0x79000u);
    ASSERT_NE(manager->GetDefaultContext(), nullptr) << "InitializeAfterWorld ran";
    EXPECT_EQ(manager->GetCurrentContext(), manager->GetDefaultContext());
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("no effects engine"), std::string::npos) << line;
}

TEST_F(KaxManagerTest, ElevenNodesAtTheirRowsAndTheResourceIntervalWhileEnabled) {
    FwKax::KaxManager* manager = FwKax::GetKaxManager();
    // The position in this table is the node index used with GetNode, and the rows rise with it.
    // Index 9 is INTERVAL_VFX_EXRESOURCE at row 506, the node that the switch below links and
    // unlinks.
    const std::pair<int, const char*> expected[] = {
        {76, "DRAW_DEBUG_COMPOSITE"},   {432, "UPDATE_VFX_BEGIN"},      {434, "UPDATE_VFX_KAX_ROOT"},
        {436, "UPDATE_VFX_GRAPH_HIGH"}, {438, "UPDATE_VFX_KAX_HIGH"},   {440, "UPDATE_VFX_GRAPH_LOW"},
        {442, "UPDATE_VFX_KAX_LOW"},    {444, "UPDATE_VFX_KAX_DRAW_CONSTRUCT"},
        {504, "INTERVAL_VFX_SETTLE"},   {506, "INTERVAL_VFX_EXRESOURCE"}, {516, "INTERVAL_VFX_ENDED_GC"},
    };
    for (std::size_t i = 0; i < FwKax::KaxManager::kNodeCount; ++i) {
        EXPECT_EQ(manager->GetNode(i).row, expected[i].first);
        EXPECT_STREQ(manager->GetNode(i).name, expected[i].second);
        EXPECT_EQ(manager->GetNode(i).threadSlot, 0);
        EXPECT_TRUE(manager->GetNode(i).IsLinked()) << expected[i].second;
    }
    EXPECT_TRUE(manager->IsExResourceRegistered());
    EXPECT_NE(manager->GetFlags() & VfxKax::Manager::kFlagExResource, 0u);
    manager->DisableExResource();
    EXPECT_FALSE(manager->GetNode(9).IsLinked());
    // The node's link and the manager's flag change together; a change to one without the other
    // would fail here.
    EXPECT_EQ(manager->GetFlags() & VfxKax::Manager::kFlagExResource, 0u);
    manager->DisableExResource();  // nothing when absent
    manager->EnableExResource();
    EXPECT_TRUE(manager->GetNode(9).IsLinked());
    manager->EnableExResource();  // nothing when present
    EXPECT_TRUE(manager->IsExResourceRegistered());
}

TEST_F(KaxManagerTest, AFrameRunsThePhasesInRowOrder) {
    FwKax::KaxManager* manager = FwKax::GetKaxManager();
    RecordingContext context(manager);
    // The context lives on the stack of this test, so the default one is put back at the end,
    // before TearDown runs with the manager still alive.
    manager->SetCurrentContext(&context);
    Frame(5005);
    // Seven calls come from eleven nodes. The graph and calc passes appear once each although both
    // have a high and a low row, and the rows 76 and 432 leave no call in this context.
    const std::vector<std::string> enabled = {"root 5005", "graph", "calc", "draw", "settle", "resource", "ended"};
    EXPECT_EQ(context.calls, enabled);
    // The last write wins: adding up 2, 6 and 10 would give 18, and combining their bits would
    // give 14.
    EXPECT_EQ(manager->GetPhaseWord(), 10u) << "432, 436 and 438 wrote 2, 6 and 10";
    EXPECT_NE(manager->GetFlags() & 0x10u, 0u) << "the interval band's end sets the drawing flag";
    // Without the clear, the second frame's calls would be appended to the first seven and the
    // comparison would fail.
    context.calls.clear();
    manager->DisableExResource();
    // With the resource node unlinked, the other passes keep their order and just "resource" drops
    // out between "settle" and "ended".
    Frame(5005);
    const std::vector<std::string> disabled = {"root 5005", "graph", "calc", "draw", "settle", "ended"};
    EXPECT_EQ(context.calls, disabled);
    manager->SetCurrentContext(manager->GetDefaultContext());
}

TEST_F(KaxManagerTest, DeletingTheManagerAtTheEndUnlinksItsNodesAndClearsThePointer) {
    // A frame runs first, so the manager is deleted after its nodes have been executed and not
    // merely linked.
    Frame(5005);
    app->UnregisterTasks();
    EXPECT_EQ(FwKax::GetKaxManager(), nullptr);
    EXPECT_EQ(VfxKax::Manager::GetInstance(), nullptr);
    // The application object is still alive at this point, so its own pointer to the manager can
    // be checked as well.
    EXPECT_EQ(app->GetVfxManager(), nullptr);
    // The explicit reset matters: a plain assignment would build the new application while the old
    // one still existed.
    app.reset();
    // A new application makes its own manager and runs frames over a clean table.
    app = NewTestApp();
    app->Initialize();
    ASSERT_NE(FwKax::GetKaxManager(), nullptr);
    // A node of the old manager left in the task table would be run by this frame.
    Frame(5005);
}

TEST_F(KaxManagerTest, TheThreadModeOptionMapsOntoTheDefaultContext) {
    FwKax::KaxManager* manager = FwKax::GetKaxManager();
    VfxKax::Thread::ThreadManager* threads = manager->GetDefaultContext()->GetThreadManager();
    // The cases run in order on one thread manager, so each starts from the state the previous one
    // left. "ultimate" starts the threads after four modes without them, "bogus" returns -1 and
    // leaves them running, an absent option counts as index 1, and the closing "off" shows that
    // running threads stop again.
    const struct {
        const char* option;
        std::int32_t index;
        bool running;
    } cases[] = {{"off", 0, false}, {"hyper", 2, false}, {"spu1", 3, false}, {"debug", 4, false},
                 {"ultimate", 1, true}, {"bogus", -1, true}, {nullptr, 1, true}, {"off", 0, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(FwKax::ApplyEffectThreadMode(manager, c.option), c.index) << (c.option ? c.option : "absent");
        EXPECT_EQ(threads->IsRunning(), c.running) << (c.option ? c.option : "absent");
    }
    // A null manager gives the same -1 as an unknown option.
    EXPECT_EQ(FwKax::ApplyEffectThreadMode(nullptr, "ultimate"), -1);
}

// The framework alone has no world: the effects context gets no screens (the game's world
// brings them), while the render core is published and flushed every frame.
TEST_F(KaxManagerTest, TheRenderCoreIsPublishedAndScreensWaitForAWorld) {
    ASSERT_NE(::Varn::Kiva::Engine::Vfx::RenderInterface::GetCore(), nullptr);
    VfxKax::Context* context = VfxKax::Manager::GetInstance()->GetDefaultContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->GetWorld(), nullptr);
    // The null screen manager goes with the null world above; giving the context a world is what
    // brings the screens, as the tests with TwoCameraWorld show.
    EXPECT_EQ(context->GetScreenManager(), nullptr);
    Frame(10010);  // the screen update and the flush find nothing to do
}

// A world with two cameras: screens 0 and 1 have an engine camera.
class TwoCameraWorld final : public ::Varn::Kiva::Engine::Common::ISceneObject::IWorld,
                             public ::Varn::Kiva::Engine::Common::ISceneObject::ICameraContainer {
public:
    using ICamera = ::Varn::Kiva::Engine::Common::ISceneObject::ICamera;
    using Scene = ::Varn::Kiva::Engine::Common::ISceneObject::IWorld;
    ::Varn::Kiva::Engine::Common::ISceneObject::IActorContainer* GetActorContainer() override { return nullptr; }
    ::Varn::Kiva::Engine::Common::ISceneObject::IResourceSceneGraph* GetResourceSceneGraph() override { return nullptr; }
    ::Varn::Kiva::Engine::Common::ISceneObject::ICameraContainer* GetCameraContainer() override { return this; }
    ::Varn::Kiva::Engine::Common::ISceneObject::IApplicationConfiguration* GetConfiguration() override { return nullptr; }
    ::Varn::Kiva::Engine::Common::ISceneObject::IPhysicsSystem* GetPhysicsSystem() override { return nullptr; }
    ::Varn::Kiva::Engine::Common::ISceneObject::IDrawManager* GetDrawManager() override { return nullptr; }
    ::Varn::Kiva::Engine::Common::ISceneObject::IDrawLayerManager* GetDrawLayerManager() override { return nullptr; }
    ::Varn::Kiva::Engine::Common::ISceneObject::IBGLayoutController* GetBGLayoutController() override { return nullptr; }
    std::int32_t Unused() override { return 0; }
    ::Varn::Kiva::Engine::Kinet::Controller::PhysicsHost* GetPhysicsHost() override { return nullptr; }
    ICamera* CreateCamera(const char*) override { return nullptr; }
    void DestroyCamera(ICamera*) override {}
    ICamera* CreateSlaveCamera() override { return nullptr; }
    void DestroySlaveCamera() override {}
    ICamera* FindCamera(const char*) override { return nullptr; }
    // This count alone decides which screens are active: with 2, screens 0 and 1 are on and
    // screens 2 and 3 are off, even though GetActiveCamera returns null for every index.
    std::int32_t GetActiveCameraCount() override { return 2; }
    std::int32_t GetCameraIndex(const ICamera*) override { return -1; }
    ICamera* GetActiveCamera(std::int32_t) override { return nullptr; }  // screens keep their matrices
    void SelectActiveCamera() override {}
    ICamera* GetMainCamera() override { return nullptr; }
    ICamera* GetSlaveCamera() override { return nullptr; }
};

// The effects engine's default context over a world of two active cameras.
class RenderTaskSetScreens : public ::testing::Test {
protected:
    void SetUp() override {
        manager.CreateDefaultContext();
        // The class has two interface bases, so the cast names the IWorld one explicitly. The
        // screen manager fetched on the next line depends on this call.
        manager.GetDefaultContext()->SetWorld(static_cast<::Varn::Kiva::Engine::Common::ISceneObject::IWorld*>(&world));
        screens = manager.GetDefaultContext()->GetScreenManager();
        ASSERT_NE(screens, nullptr);
    }
    // The manager below takes the address of these settings in its initializer, so they must be
    // declared before it.
    VfxKax::ManagerSettings settings;
    VfxKax::Manager manager{&settings};
    TwoCameraWorld world;
    VfxKax::Draw::ScreenManager* screens = nullptr;
};

TEST_F(RenderTaskSetScreens, AttachUpdateAndDetachTheEffectsScreens) {
    namespace G = Varn::Kiva::Engine::Fw::Framework::Graphics;
    G::RenderTaskSet set;
    set.AttachScreens();
    set.AttachScreens();  // present already: nothing more
    // Four screens after two attaches; a second attach that added its own would make it eight.
    ASSERT_EQ(screens->GetScreenCount(), 4);
    set.UpdateScreens();
    // Follows the world's two active cameras: the expected value is true for 0 and 1, false for 2
    // and 3.
    for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(screens->GetScreenItem(i)->IsActive(), i < 2) << i;
    set.DetachScreens();
    EXPECT_EQ(screens->GetScreenCount(), 0);
}

// Before the scene's draws the effects' draw camera takes camera 0 of their current screen, the
// camera their screens took from the world: a unit without a camera of its own draws its
// materials through it. A screen that is off, and the dummy screen, leave the draw camera alone.
TEST_F(RenderTaskSetScreens, TheCurrentScreensCameraBecomesTheEffectsDrawCamera) {
    namespace G = Varn::Kiva::Engine::Fw::Framework::Graphics;
    namespace Cam = Varn::Kiva::Engine::Vfx::Common::Camera;
    using Varn::Kiva::Engine::Math::Vector;
    G::RenderTaskSet set;
    // The draw camera is shared by the whole process, so it is cleared here and again at the end
    // to keep tests independent. A cleared one has a dirty word of 0, which makes that word the
    // sign of whether anything was published.
    Cam::CurrentDrawCamera() = {};
    set.PublishEffectsCamera();  // no screens yet: nothing to take
    EXPECT_EQ(Cam::CurrentDrawCamera().dirty, 0u);
    set.AttachScreens();
    set.UpdateScreens();
    VfxKax::Draw::ScreenItem* item = screens->GetCurrentScreenItem();
    ASSERT_EQ(item, screens->GetScreenItem(0));
    // The view is set by hand on the screen's own camera. This comes after UpdateScreens, and
    // Update must follow the two setters before the matrices are read.
    auto* camera = item->GetCamera(0);
    camera->SetEye(Vector(3, 2, -8, 1));
    camera->SetTarget(Vector(0, 1, 0, 1));
    camera->Update();
    // Guards the checks below: if this entry were zero, a cleared draw camera could not be told
    // from a published one.
    ASSERT_NE((*camera->GetViewMatrix())[3].z, 0.0f);

    set.PublishEffectsCamera();
    const Cam::DrawCamera& drawn = Cam::CurrentDrawCamera();
    // The comparison is bytewise, so the matrices have to be copied as they are and not computed
    // again.
    EXPECT_EQ(std::memcmp(&drawn.view, camera->GetViewMatrix(), sizeof drawn.view), 0);
    EXPECT_EQ(std::memcmp(&drawn.projection, camera->GetProjectionMatrix(), sizeof drawn.projection), 0);
    EXPECT_EQ(drawn.dirty, 0xFFFFFFFFu) << "every matrix is uploaded again";

    // The order matters. The first pass switches screen 0 off and the line at the end switches it
    // on again, so in the second pass the selected dummy screen is the only reason left for
    // publishing nothing.
    for (bool dummy : {false, true}) {
        SCOPED_TRACE(dummy ? "the dummy screen" : "screen 0 off");
        Cam::CurrentDrawCamera() = {};
        if (dummy)
            screens->SelectDummy(false);
        else
            item->SetActive(false);
        set.PublishEffectsCamera();
        EXPECT_EQ(Cam::CurrentDrawCamera().dirty, 0u);
        EXPECT_EQ(Cam::CurrentDrawCamera().view[3].z, 0.0f);
        item->SetActive(true);
    }
    set.DetachScreens();
    Cam::CurrentDrawCamera() = {};
}

// In the application's frame the scene's draws begin with that camera published, whatever
// the draw camera held before.
TEST_F(KaxManagerTest, TheScenesDrawsBeginWithTheEffectsDrawCameraOnTheWorldsCamera) {
    namespace G = Varn::Kiva::Engine::Fw::Framework::Graphics;
    namespace Cam = Varn::Kiva::Engine::Vfx::Common::Camera;
    using Varn::Kiva::Engine::Math::Vector;
    VfxKax::Context* context = VfxKax::Manager::GetInstance()->GetDefaultContext();
    ASSERT_NE(context, nullptr);
    TwoCameraWorld world;
    context->SetWorld(static_cast<::Varn::Kiva::Engine::Common::ISceneObject::IWorld*>(&world));
    G::RenderTaskSet* set = G::GetRenderTaskSet();
    ASSERT_NE(set, nullptr);
    set->AttachScreens();
    // The world returns no camera objects, so the frames below leave the eye and target set here
    // as they are.
    auto* camera = context->GetScreenManager()->GetScreenItem(0)->GetCamera(0);
    camera->SetEye(Vector(-4, 3, 9, 1));
    camera->SetTarget(Vector(0, 1, 0, 1));
    camera->Update();
    app->GetGraphicsManager()->sceneEnabled = true;
    Frame(10010);  // the first frame skips its drawing rows
    // Cleared between the two frames, so a matching view can only have been written by the second
    // one, the first that draws.
    Cam::CurrentDrawCamera() = {};
    Frame(10010);
    EXPECT_EQ(std::memcmp(&Cam::CurrentDrawCamera().view, camera->GetViewMatrix(), sizeof Cam::DrawCamera::view), 0);
    // A cleared view has zero here, so this rules out that the comparison above matched two empty
    // matrices.
    EXPECT_NE(Cam::CurrentDrawCamera().view[3].z, 0.0f);
    app->GetGraphicsManager()->sceneEnabled = false;
    set->DetachScreens();
    Cam::CurrentDrawCamera() = {};
}

// The effects' radial blur runs after the filter chain, over a second target from the chain's
// result, and that result reaches the scene colour; it draws only in the frames it is asked for.
TEST(EffectScreenPass, TheRadialBlurFollowsTheFilterChainIntoTheSceneColour) {
    namespace G = Varn::Kiva::Engine::Fw::Framework::Graphics;
    namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
    namespace probe = ::plat::gpu::testing;
    // Empties the recording of graphics calls, which the rest of this test reads to see what was
    // copied and drawn. The setup then goes from the interface to the device to the effects
    // singletons, and the end of the test undoes it in the opposite direction.
    probe::reset();
    RI::Initialize();
    RI::CreateDevice(0, 0);
    Varn::Kiva::Engine::KivaVfx::RenderInterface::CreateSingletons();
    {
        // The inner block makes the manager, the front end and the render targets go out of scope
        // before the singletons and the render interface are shut down.
        VfxKax::ManagerSettings settings;
        VfxKax::Manager manager(&settings);
        manager.CreateDefaultContext();
        VfxKax::Context* context = manager.GetDefaultContext();
        EXPECT_EQ(manager.GetScreenManager(), nullptr);  // no world yet
        TwoCameraWorld world;
        context->SetWorld(static_cast<::Varn::Kiva::Engine::Common::ISceneObject::IWorld*>(&world));
        VfxKax::Draw::ScreenManager* screens = manager.GetScreenManager();
        // Setting the world created the screens, and the manager's accessor, null a moment ago,
        // now returns the same object as the context's.
        ASSERT_NE(screens, nullptr);
        EXPECT_EQ(screens, context->GetScreenManager());
        ASSERT_NE(context->GetResourceManager(), nullptr);

        G::ScreenFilterFrontEnd frontEnd;
        ASSERT_NE(frontEnd.CreateFilterManager(nullptr), nullptr);
        G::RenderTaskSet set;
        // Every colour target comes from the same call, the half and quarter pairs included, since
        // the test follows which target is copied where and not the sizes.
        auto make = [] { return G::CreateRenderTarget(8, 4, 4); };
        set.sceneColor = make();
        set.spareTarget = make();
        set.filterPair[0] = make();
        set.filterPair[1] = make();
        set.halfPair[0] = make();
        set.halfPair[1] = make();
        set.quarterPair[0] = make();
        set.quarterPair[1] = make();
        set.depthCopy = G::CreateRenderTarget(8, 4, 9);
        for (std::uint32_t i = 0; i < G::RenderTaskSet::kChainCount; ++i) set.chain[i] = make();

        // Reduces the journal to its stretch copies, in order, as pairs of source and destination.
        // It reads the journal as it is at the moment of the call, so clearJournal marks where the
        // counted frame starts.
        auto copies = [&] {
            std::vector<std::pair<const void*, const void*>> out;
            for (const probe::Entry& e : probe::journal())
                if (e.op == probe::Op::StretchRect) out.emplace_back(e.object, e.object2);
            return out;
        };
        // Runs with the blur off, so the journal read later doesn't include one-time creation
        // work.
        frontEnd.ApplyScreenFilters();  // the first frame creates what the chain keeps
        EXPECT_FALSE(screens->HasScreenPass());

        auto& blur = context->GetResourceManager()->GetRadialBlur();
        // This one field is the request: HasScreenPass turns true at once, before any filter has
        // run.
        blur.enabled = 1;
        EXPECT_TRUE(screens->HasScreenPass());
        probe::clearJournal();
        frontEnd.ApplyScreenFilters();
        // The defaults end the chain in the scene colour: the pass copies it into the first
        // filter target, blurs over that, and the front end copies the result back.
        using Copy = std::pair<const void*, const void*>;
        // Exactly two copies, in this order: scene colour to the first filter target, then that
        // target back to the scene colour. A missing second copy would leave the blur out of the
        // scene.
        EXPECT_EQ(copies(), (std::vector<Copy>{{set.sceneColor->level0, set.filterPair[0]->level0},
                                               {set.filterPair[0]->level0, set.sceneColor->level0}}));
        std::size_t blurDraws = 0;
        // The comparison adds 1 for an indexed draw and 0 for any other entry.
        for (const probe::Entry& e : probe::journal()) blurDraws += e.op == probe::Op::DrawIndexed;
        EXPECT_EQ(blurDraws, 1u);  // the fill quad; the chain's own passes draw user primitives
        // Applying the filters consumed the request, so a caller has to set the field anew before
        // each frame that should be blurred.
        EXPECT_EQ(blur.enabled, 0);  // asked again for every frame that wants it
        EXPECT_FALSE(screens->HasScreenPass());

        probe::clearJournal();
        // Nobody asked for the blur this time, so neither copy is made and the scene colour stays
        // where the chain left it.
        frontEnd.ApplyScreenFilters();
        EXPECT_TRUE(copies().empty());
        // Comes while the targets and the effects context are still in scope.
        frontEnd.DestroyFilterManager();
    }
    Varn::Kiva::Engine::KivaVfx::RenderInterface::DestroySingletons();
    RI::Finalize();
    probe::reset();
}

TEST(KaxManagerDeathTest, ASecondManagerStops) {
    // The test program runs threads by now (earlier tests' frameworks): the child starts anew.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The application is built inside the statement, so both managers exist in the child process
    // and the parent keeps its state. Initialize creates the first manager, the explicit call is
    // the second, and the text is matched against what the child writes to its error stream.
    EXPECT_DEATH(
        {
            auto app = NewTestApp();
            app->Initialize();
            FwKax::CreateKaxManager();
        },
        "a second effects manager");
}

}  // namespace
}  // namespace fwtest
