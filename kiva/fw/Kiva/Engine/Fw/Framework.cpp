/*
 * Drives the application from start-up through the frame loop to shutdown. The constructor
 * publishes the task scheduler, the profiler and the configuration, then starts storage.
 * Initialize creates the managers and the world and puts the task nodes into the scheduler's
 * table, so it must come before Frame. Each Frame applies settings, runs the draw rows, computes
 * the time step and hands that step to the update and interval rows, whose handlers forward to the
 * managers. UnregisterTasks takes the nodes out before it tears the managers down, and the
 * destructor then withdraws what the constructor published.
 */
#include <Kiva/Engine/Fw/Framework.h>
#include <Kiva/Engine/Fw/Graphics/RenderTaskSet.h>
#include <Kiva/Engine/Vfx/RenderInterface/ICore.h>

#include <cstdio>
#include <optional>

#include <Kiva/Engine/Common/TaskTable.h>
#include <Kiva/Engine/Cut/CutScenePlayer/CutScenePlayer.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/SceneGraph/ResourceAsyncManager.h>
#include <Kiva/Engine/Dw/SceneGraph/SceneGraphLog.h>
#include <Kiva/Engine/Fw/Assert.h>
#include <Kiva/Engine/Fw/Draw/FrameworkDrawManager.h>
#include <Kiva/Engine/Fw/FwLocal.h>
#include <Kiva/Engine/Fw/Framework/Kax/KaxManager.h>
#include <Kiva/Engine/Fw/Graphics/GraphicsManager.h>
#include <Kiva/Engine/Fw/IWindowHost.h>
#include <Kiva/Engine/Fw/InitialConfiguration.h>
#include <Kiva/Engine/Fw/Memory/CompactionManager.h>
#include <Kiva/Engine/Fw/Menu/MenuCaptions.h>
#include <Kiva/Engine/Fw/Menu/MenuManager.h>
#include <Kiva/Engine/Fw/Menu/MessageBoxManager.h>
#include <Kiva/Engine/Fw/Physics/PhysicsManager.h>
#include <Kiva/Engine/Fw/SceneObject/BaseWorld.h>
#include <Kiva/Engine/Fw/SceneObject/ResourceSceneGraph.h>
#include <Kiva/Engine/Fw/Sound/SoundManager.h>
#include <Kiva/Engine/Fw/Storage/StorageManager.h>
#include <Kiva/Engine/Fw/TaskRows.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutSystem.h>
#include <Kiva/Engine/Lay/Default/External/Dw/LayDefaultDisplayManager.h>
#include <Kiva/Engine/Lay/Default/External/Dw/LayDefaultModelObject.h>
#include <Kiva/Engine/Lay/Default/External/LayExternalManagerConnector.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <plat/os/Process.h>

namespace Varn::Kiva::Engine::Fw::Framework {
namespace {

namespace Common = ::Varn::Kiva::Engine::Common;
namespace Mem = ::Varn::Kiva::Engine::Memory;

constexpr const char* kLabel = "Kiva.Fw.Framework";

// Set once by the constructor, which stops the program if it is already set, and reset by the
// destructor of the same object. It is null outside that lifetime, so readers such as
// SetGameLogFunction test it.
Framework* gApplication = nullptr;

// Level 4 ends the program after the text has been printed; a null text is not printed, and at
// level 4 a fixed message stands in for it.
int DefaultGameLog(const char* text, int level) {
    if (text) plat::os::debugOutput(text);
    if (level == 4) plat::os::fatal("%s", text ? text : "engine log: fatal");
    return 0;
}

// Installed in place of a null pointer when logging is off, so the engine can call through its
// callback without a test.
int EmptyLog(const char*, int) { return 0; }

::Varn::Kiva::Engine::EngineLogFunction gGameLog = &DefaultGameLog;

// The scene graph's sink reaches the game's function too. Its level 4 marks missing skinning
// joints, a warning, not the engine log's fatal level: the scene graph's reports never stop.
void SceneGraphGameLog(const char* text, int level) { gGameLog(text, level == 4 ? 2 : level); }
void SceneGraphSilence(const char*, int) {}

// Manager flag 0x10: drawing in progress, set from the interval band's end to its next begin.
constexpr std::uint32_t kVfxDrawingFlag = 0x10;
::Varn::Kiva::Engine::SaidOnce gCutNoted;
::Varn::Kiva::Engine::SaidOnce gLayoutNoted;
::Varn::Kiva::Engine::SaidOnce gPhysicsStepNoted;
::Varn::Kiva::Engine::SaidOnce gDebugDrawNoted;
::Varn::Kiva::Engine::SaidOnce gWindowNoted;

// Allocates a manager from the current space. The frame and the handlers use the managers
// without further checks, so a failed allocation stops the program here with its reason.
template <class T>
T* CreateManager(const char* what) {
    T* manager = new (Mem::MakeTag(kLabel)) T();
    if (!manager) {
        // The current space may be null or have no name; the message then falls back to a general
        // phrase, so the report itself cannot fail on a null string.
        Mem::Space* space = Mem::CurrentSpace();
        plat::os::fatal("[Framework] cannot allocate the %s (%zu bytes) from %s; the program cannot run without it",
                        what, sizeof(T), space && space->GetName() ? space->GetName() : "the current space");
    }
    return manager;
}

// Takes the pointer by reference so that the member itself becomes null. Deleting null does
// nothing, so a manager that was not created, or is already gone, may be passed.
template <class T>
void DeleteManager(T*& manager) {
    delete manager;
    manager = nullptr;
}

}  // namespace

Framework* GetApplication() { return gApplication; }

// Null restores the default function. The engine's callback is replaced at once if an application
// exists with logging on; otherwise the stored function waits for the next SetLogEnabled(true).
// The scene graph's sink reads the stored pointer at each call, so it needs no new installation.
void Framework::SetGameLogFunction(::Varn::Kiva::Engine::EngineLogFunction function) {
    gGameLog = function ? function : &DefaultGameLog;
    Framework* application = gApplication;
    if (application && application->logEnabled) ::Varn::Kiva::Engine::engineLogCallback = gGameLog;
}

// Binds the handlers to their rows without adding them to the table: the managers they use do not
// exist until Initialize. What is set up here is the part that outlives the managers, namely
// scheduler, profiler, configuration and storage, and the destructor takes it down again.
Framework::Framework() {
    ::Varn::Kiva::Engine::Fw::SceneObject::SetWorldConfiguration(&configuration);
    Common::SetTaskScheduler(&taskScheduler);
    Common::SetTaskProfiler(&profiler);

    // Each node pairs a member function with a row number, the main thread's slot and a name. The
    // row decides when it runs, not the index in the array, so the draw, update and interval nodes
    // can share one array.
    taskNodes[0].Set<&Framework::OnGraphicsUpdate>(this, DRAW_FRAMEWORK_BEGIN, Common::kMainThreadSlot, "DRAW_FRAMEWORK_BEGIN");
    taskNodes[1].Set<&Framework::OnDrawDebugMultiSample>(this, DRAW_DEBUG_MULTI_SAMPLE, Common::kMainThreadSlot, "DRAW_DEBUG_MULTI_SAMPLE");
    taskNodes[2].Set<&Framework::OnDrawDebugComposite>(this, DRAW_DEBUG_COMPOSITE, Common::kMainThreadSlot, "DRAW_DEBUG_COMPOSITE");
    taskNodes[3].Set<&Framework::OnDrawDebugBackBuffer>(this, DRAW_DEBUG_BACK_BUFFER, Common::kMainThreadSlot, "DRAW_DEBUG_BACK_BUFFER");
    taskNodes[4].Set<&Framework::OnGraphicsPresent>(this, DRAW_FRAMEWORK_END, Common::kMainThreadSlot, "DRAW_FRAMEWORK_END");
    taskNodes[5].Set<&Framework::OnUpdateFrameworkBegin>(this, UPDATE_FRAMEWORK_BEGIN, Common::kMainThreadSlot, "UPDATE_FRAMEWORK_BEGIN");
    taskNodes[6].Set<&Framework::OnUpdateCutScheduler>(this, UPDATE_CUT_SCHEDULER, Common::kMainThreadSlot, "UPDATE_CUT_SCHEDULER");
    taskNodes[7].Set<&Framework::OnUpdateFramework>(this, UPDATE_FRAMEWORK, Common::kMainThreadSlot, "UPDATE_FRAMEWORK");
    taskNodes[8].Set<&Framework::OnUpdateLay>(this, UPDATE_LAY, Common::kMainThreadSlot, "UPDATE_LAY");
    taskNodes[9].Set<&Framework::OnSoundUpdate>(this, UPDATE_SOUND_MANAGER, Common::kMainThreadSlot, "UPDATE_SOUND_MANAGER");
    taskNodes[10].Set<&Framework::OnUpdateFrameworkEnd>(this, UPDATE_FRAMEWORK_END, Common::kMainThreadSlot, "UPDATE_FRAMEWORK_END");
    taskNodes[11].Set<&Framework::ClearVfxManagerFlag>(this, INTERVAL_FRAMEWORK_BEGIN, Common::kMainThreadSlot, "INTERVAL_FRAMEWORK_BEGIN");
    taskNodes[12].Set<&Framework::OnUpdateResourceAsync>(this, INTERVAL_FRAMEWORK, Common::kMainThreadSlot, "INTERVAL_FRAMEWORK");
    taskNodes[13].Set<&Framework::OnIntervalFrameworkSwap>(this, INTERVAL_FRAMEWORK_SWAP, Common::kMainThreadSlot, "INTERVAL_FRAMEWORK_SWAP");
    taskNodes[14].Set<&Framework::SetVfxManagerFlag>(this, INTERVAL_FRAMEWORK_END, Common::kMainThreadSlot, "INTERVAL_FRAMEWORK_END");

    if (gApplication) plat::os::fatal("[Framework] a second application object was created");
    gApplication = this;

    const InitialConfiguration* start = GetInitialConfiguration();
    const bool debug = start && start->debugMode;
    // Both switches are set before this object creates its first manager. A missing initial
    // configuration counts as debug mode off.
    Mem::SetDefaultSpaceTracking(debug);
    Mem::SetVolatileSpaceTracking(debug);

    // Makes the first Frame skip the draw rows, so an update and an interval pass have run before
    // anything is drawn. Frame clears it at its end.
    skipDrawOnce = true;
    logEnabled = assertFatal = quitRequested = restartRequested = false;
    packResourceInquiry = nullptr;
    // These two calls install the log sinks and the assertion handler as well as setting their
    // flags, so logEnabled and assertFatal leave the constructor true despite the line above that
    // clears them.
    SetLogEnabled(true);
    SetAssertFatal(true);

    if (!taskScheduler.Initialize(TASK_ROW_COUNT, Mem::GetDefaultSpace(), Mem::GetDebugSpace()))
        plat::os::fatal("[Framework] cannot start the task scheduler (table or task threads); the program cannot run");

    // GPU time stamps come from the render interface (0 until it has a device); it resolves
    // them at its next frame, so it hears when a profile buffer goes first.
    profiler.Initialize(Mem::GetDebugSpace(), &::Varn::Kiva::Engine::Dw::RenderInterface::MarkGpuTime, DRAW_BEGIN,
                        DRAW_END);
    profiler.SetGpuTimeDrop(&::Varn::Kiva::Engine::Dw::RenderInterface::DropGpuTimes);

    SetApplicationConfiguration(&configuration);

    storageManager = CreateManager<Storage::StorageManager>("storage manager");
    Storage::SetStorageManager(storageManager);
    if (!storageManager->start()) plat::os::fatal("[Framework] the storage command thread did not start");
}

// Storage is finalised while the scheduler still runs. The published pointers are reset if they
// still refer to this object's members, so a replacement that someone else has published stays in
// place.
Framework::~Framework() {
    ::Varn::Kiva::Engine::Fw::SceneObject::SetWorldConfiguration(nullptr);
    if (storageManager) {
        storageManager->Finalize();
        if (Storage::GetStorageManager() == storageManager) Storage::SetStorageManager(nullptr);
        DeleteManager(storageManager);
    }
    profiler.Reset();
    taskScheduler.Shutdown();
    if (gApplication == this) gApplication = nullptr;
    // The nodes are unlinked here without the table lock that UnlinkTaskNodes takes, because the
    // scheduler has already been shut down. After UnregisterTasks they are out of the table
    // anyway, and this covers an application that was destroyed without it.
    for (Common::TaskNode& node : taskNodes) node.Unlink();
    if (Common::GetTaskProfiler() == &profiler) Common::SetTaskProfiler(nullptr);
    if (Common::GetTaskScheduler() == &taskScheduler) Common::SetTaskScheduler(nullptr);
    if (GetApplicationConfiguration() == &configuration) SetApplicationConfiguration(nullptr);
}

// The managers come first because several handlers, such as OnGraphicsUpdate and OnSoundUpdate,
// use theirs without a null test. Adding a node earlier would let a row run against a null
// pointer.
void Framework::Initialize() {
    OnInitialize();
    Common::TaskTable* table = taskScheduler.GetTable();
    for (Common::TaskNode& node : taskNodes) table->AddTask(&node);
}

// One hold of the lock covers the whole loop, so nobody else who takes it finds half of the nodes
// gone. Without a table the nodes are still unlinked.
void Framework::UnlinkTaskNodes() {
    Common::TaskTable* table = taskScheduler.GetTable();
    if (table) table->Lock();
    for (Common::TaskNode& node : taskNodes) node.Unlink();
    if (table) table->Unlock();
}

// The counterpart of Initialize in reverse order: the nodes leave the table first, so no row can
// call a handler whose manager OnFinalize has deleted.
void Framework::UnregisterTasks() {
    UnlinkTaskNodes();
    // A last time is taken if at least one Frame has completed, which is what a cleared
    // skipDrawOnce shows. It has to precede OnFinalize, which deletes the graphics manager and its
    // pacer.
    if (!skipDrawOnce && graphicsManager) frameTime = graphicsManager->GetFramePacer().Measure();
    OnFinalize();
}

// Works in stages: the managers, the effects and scene-object managers, the world, and then the
// steps that pass GetWorld() on. An attach step moved above CreateWorld would hand over a world
// that has not been made yet. OnFinalize undoes the stages roughly backwards.
void Framework::OnInitialize() {
    // Frame copies these fields into the profiler at its start, so a change made during a frame
    // counts from the next one. With perBand on, a whole band gives one CPU record instead of one
    // timing per task.
    profilerEnabled = false;
    profilerPerBand = true;

    menuManager = CreateManager<Menu::MenuManager>("menu manager");
    messageBoxManager = CreateManager<Menu::MessageBoxManager>("message-box manager");
    compactionManager = CreateManager<Memory::CompactionManager>("compaction manager");
    graphicsManager = CreateManager<Graphics::GraphicsManager>("graphics manager");
    soundManager = CreateManager<Sound::SoundManager>("sound manager");
    physicsManager = CreateManager<Physics::PhysicsManager>("physics manager");
    drawManager = CreateManager<Draw::FrameworkDrawManager>("draw manager");

    // The effects manager publishes itself; the framework reads it back. The cutscene player
    // is looked up, not created here.
    Kax::CreateKaxManager();
    vfxManager = Kax::GetKaxManager();
    // An existing manager is kept. OnFinalize deletes it and sets the pointer to null, so a later
    // Initialize makes a new one.
    if (!sceneObjectManager) sceneObjectManager = ::Varn::Kiva::Engine::Fw::SceneObject::CreateSceneObjectManager();

    CreateWorld();

    const InitialConfiguration* start = GetInitialConfiguration();
    menuManager->SetMenuBar(start ? start->menuBar : nullptr);
    menuManager->Rebuild();
    messageBoxManager->Start();
    compactionManager->Register();
    // The further movable heap (nothing stores one; AddHeap ignores null), then those of
    // "ManagedSpace" and "SoundSpace".
    compactionManager->AddHeap(nullptr);
    compactionManager->AddHeap(::Varn::Kiva::Engine::Memory::GetManagedSpace());
    compactionManager->AddHeap(::Varn::Kiva::Engine::Memory::GetSoundSpace());

    OnAttachWorldGraphics();
    InitializeSound();
    InitializeWorldStep();
    OnAttachWorldDraw();
    OnInitializeAfterWorld();
    OnInitializeLayout(packResourceInquiry);
    OnInitializeCutScene(packResourceInquiry);

    menuManager->LoadTexts(Menu::kMenuCaptionText);
}

// Undoes OnInitialize: first the cutscene and layout steps, which use the world, then the world's
// users, the world itself and finally the managers, in the reverse of their creation order. The
// tests for null let it run over managers that do not exist.
void Framework::OnFinalize() {
    OnFinalizeCutScene();
    OnFinalizeLayout();
    OnFinalizeAfterWorld();
    OnDetachWorldDraw();
    FinalizeWorldStep();
    FinalizeSound();
    OnDetachWorldGraphics();

    if (compactionManager) {
        // The heaps are taken out in the reverse of the order they were added, while the
        // compaction manager is still registered.
        compactionManager->RemoveHeap(::Varn::Kiva::Engine::Memory::GetSoundSpace());
        compactionManager->RemoveHeap(::Varn::Kiva::Engine::Memory::GetManagedSpace());
        compactionManager->RemoveHeap(nullptr);
        compactionManager->Unregister();
    }
    if (messageBoxManager) messageBoxManager->Stop();
    if (menuManager) menuManager->Finalize();

    if (vfxManager) vfxManager->Terminate();
    // The draw and graphics managers must let go of the world before DestroyWorld, or they would
    // keep pointers to a deleted object. The draw manager's Finalize does this by detaching, which
    // also unlinks its own task nodes.
    if (drawManager) drawManager->Finalize();
    if (soundManager) soundManager->Finalize();
    if (graphicsManager) graphicsManager->DetachWorld();
    DestroyWorld();

    delete sceneObjectManager;
    sceneObjectManager = nullptr;
    // Created last, deleted first; its destructor unlinks its task nodes.
    delete Kax::GetKaxManager();
    vfxManager = nullptr;
    DeleteManager(drawManager);
    DeleteManager(physicsManager);
    DeleteManager(soundManager);
    DeleteManager(graphicsManager);
    DeleteManager(compactionManager);
    DeleteManager(messageBoxManager);
    DeleteManager(menuManager);
    // After the managers, as the player's schedules may still have reached them.
    DestroyCutScenePlayer();
}

void Framework::OnAttachWorldGraphics() { graphicsManager->AttachWorld(GetWorld()); }

void Framework::InitializeSound() { soundManager->Initialize(GetInitialConfiguration()); }

void Framework::InitializeWorldStep() {
    gPhysicsStepNoted.Log("[Framework] no physics world in this build: fixed step not set\n", 5);
}

void Framework::OnAttachWorldDraw() { drawManager->AttachWorld(GetWorld()); }

void Framework::OnInitializeAfterWorld() {
    if (vfxManager) vfxManager->InitializeAfterWorld(GetWorld());
    // The render-task set may be absent, in which case no screens are attached.
    // OnFinalizeAfterWorld makes the matching detach call under the same test.
    if (auto* set = Graphics::GetRenderTaskSet()) set->AttachScreens();
}

void Framework::OnInitializeLayout(IInquiryPackResource* inquiry) { SetupLayoutSystem(inquiry); }

namespace LayExt = ::Varn::Kiva::Engine::Lay::Default::External;

// Supplies the default external managers. OnFinalizeLayout terminates with their matching
// function, so a different initializer passed to StartLayoutSystem needs a matching change there.
bool Framework::SetupLayoutSystem(IInquiryPackResource* inquiry) {
    return StartLayoutSystem(&LayExt::SetupDefaultExternalManagers, inquiry);
}

// On failure layoutSystem stays null and the program goes on: OnUpdateLay then notes the missing
// system once and skips its work. The world must exist already, as it is passed to the system's
// Initialize.
bool Framework::StartLayoutSystem(bool (*initializer)(void* user), IInquiryPackResource* inquiry) {
    namespace Lay = ::Varn::Kiva::Engine::Lay::Calyra;
    Lay::InitializeLayoutSystem(initializer, nullptr);
    layoutSystem = Lay::GetLayoutSystem();
    if (!layoutSystem) {
        ::Varn::Kiva::Engine::EngineLog("[Framework] the layout system could not start: layout steps skipped\n",
                                        1);
        return false;
    }
    layoutSystem->Initialize(GetWorld(), inquiry);
    auto* display = new (Lay::LayTag("Kiva.Lay")) LayExt::Dw::LayDefaultDisplayManager();
    Lay::SetLayoutDisplayManager(display);
    // The factory is made and registered if the display manager could be allocated; otherwise null
    // has been set as the display manager and no factory is created.
    if (display)
        display->RegisterDrawableFactory(new (Lay::LayTag("Kiva.Fw.Framework"))
                                             LayExt::Dw::LayDefaultModelObjectFactory());
    return true;
}

void Framework::OnFinalizeLayout() {
    namespace Lay = ::Varn::Kiva::Engine::Lay::Calyra;
    // Cleared before the teardown so that OnUpdateLay no longer reaches the system. The test below
    // asks the library rather than this member, because a failed start leaves the member null
    // while a layout world may exist.
    layoutSystem = nullptr;
    // What a start-up that failed half-way made is terminated too.
    if (!Lay::GetLayoutSystem() && !Lay::GetLayoutWorld()) return;
    Lay::FinalizeLayoutSystem();
    Lay::TerminateLayoutSystem(&LayExt::TerminateDefaultExternalManagers);
}

namespace {

::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResource* MakeCutSceneBundle(
    ::Varn::Kiva::Engine::Common::ISceneObject::IResourceSceneGraph* graph) {
    return new ::Varn::Kiva::Engine::Fw::SceneObject::ReferenceResource(graph);
}

}  // namespace

// Connects the player to this application: the post-effect blocks and the bundle maker are handed
// over before the instance is requested. The result is false without a player, a world or a pack
// inquiry, and otherwise whatever the player's Initialize returns. An uninitialised player stays
// in cutScenePlayer, so shutdown still destroys it.
bool Framework::OnInitializeCutScene(IInquiryPackResource* inquiry) {
    namespace Player = ::Varn::Kiva::Engine::Cut::CutScenePlayer;
    char text[1024];
    std::snprintf(text, sizeof text, "CutLibrary : Version %d.%d.%d.%d/%d", 1, 0, 2, 0, 0);
    std::size_t length = std::char_traits<char>::length(text);
    // Appends a newline if there is room for it and the terminator. The text here has 30
    // characters, so the newline goes to index 30 and the terminator to 31; a text that filled the
    // buffer would be logged without a newline.
    if (length + 1 < sizeof text) {
        text[length] = '\n';
        text[length + 1] = '\0';
    }
    ::Varn::Kiva::Engine::EngineLog(text, 5);
    ::Varn::Kiva::Engine::Cut::Listeners::SetPostEffectBlocks(&postEffectFade, &postEffectTransition);
    Player::CutScenePlayer::SetReferenceResourceMaker(&MakeCutSceneBundle);
    cutScenePlayer = Player::CutScenePlayer::GetInstance();
    if (!cutScenePlayer) {
        ::Varn::Kiva::Engine::EngineLog("[Framework] the cutscene player could not be made: cutscene steps skipped\n", 1);
        return false;
    }
    IWorld* world = GetWorld();
    // The player cannot run without both; an application without a pack inquiry plays no cutscenes.
    if (!world || !inquiry) {
        gCutNoted.Log("[Framework] no world or pack inquiry: the cutscene player is not initialised\n", 2);
        return false;
    }
    return cutScenePlayer->Initialize(world, inquiry);
}

// Ends the player's work but keeps the instance, which DestroyCutScenePlayer removes after the
// managers have been deleted.
void Framework::OnFinalizeCutScene() {
    if (cutScenePlayer) cutScenePlayer->Finalize();
}

void Framework::DestroyCutScenePlayer() {
    if (!cutScenePlayer) return;
    // The member is cleared first, then the instance goes, and last the maker and the post-effect
    // blocks are withdrawn. The blocks are members of this object, so the listeners must not keep
    // their addresses beyond its life.
    cutScenePlayer = nullptr;
    ::Varn::Kiva::Engine::Cut::CutScenePlayer::CutScenePlayer::DestroyInstance();
    ::Varn::Kiva::Engine::Cut::CutScenePlayer::CutScenePlayer::SetReferenceResourceMaker(nullptr);
    ::Varn::Kiva::Engine::Cut::Listeners::SetPostEffectBlocks(nullptr, nullptr);
}

void Framework::OnFinalizeAfterWorld() {
    if (auto* set = Graphics::GetRenderTaskSet()) set->DetachScreens();
}

// Opens the drawing that OnGraphicsPresent closes; the two sit on the first and last framework
// rows of the draw band, and the passes run between them.
void Framework::OnGraphicsUpdate() { graphicsManager->BeginDrawing(); }

void Framework::OnDrawDebugComposite() {
    if (!graphicsManager->drawEnabled || !graphicsManager->compositeEnabled) return;
    gDebugDrawNoted.Log("[Framework] no scene-object debug drawing in this build\n", 5);
}

void Framework::OnGraphicsPresent() { graphicsManager->EndDrawing(); }

void Framework::OnUpdateCutScheduler(std::int32_t* step) {
    if (!cutScenePlayer) return;
    // A frame's ticks are 300000 divided by the rate, with the fraction cut off: 60 gives 5000,
    // and 29.97 gives 10010. Zero, negative and not-a-number rates fail the test below, as do
    // rates above 300000, which would give 0 ticks.
    const float fps = configuration.GetFrameRate();
    // A rate that gives no whole tick count leaves the last one in place.
    if (fps > 0.0f && fps <= 300000.0f)
        ::Varn::Kiva::Engine::Cut::Scheduler::SetTicksPerFrame(static_cast<std::int32_t>(300000.0f / fps));
    // A missing step counts as no time passed; the player is still updated, with a delta of 0.
    const std::uint32_t delta = step ? static_cast<std::uint32_t>(*step) : 0u;
    cutScenePlayer->Update(&delta);
}

void Framework::OnUpdateLay(std::int32_t* step) {
    if (!layoutSystem) {
        gLayoutNoted.Log("[Framework] no layout system: layout steps skipped\n", 5);
        return;
    }
    // The layouts are advanced before they are displayed, so what is shown belongs to this frame's
    // step.
    layoutSystem->Update(step ? std::uint32_t(*step) : 0u);
    layoutSystem->Display();
}

void Framework::OnSoundUpdate(std::int32_t*) { soundManager->Update(); }

// Leaves the manager's other flags alone: 0x13 becomes 0x03 here, and SetVfxManagerFlag turns it
// back into 0x13. The two run on the first and last rows of the interval band, so the flag is
// clear for the work between them.
void Framework::ClearVfxManagerFlag() {
    if (vfxManager) vfxManager->SetFlags(vfxManager->GetFlags() & ~kVfxDrawingFlag);
}

void Framework::SetVfxManagerFlag() {
    if (vfxManager) vfxManager->SetFlags(vfxManager->GetFlags() | kVfxDrawingFlag);
}

void Framework::OnUpdateResourceAsync(std::int32_t*) {
    // The draw manager owns the manager; nothing to step before it exists or after it is gone.
    if (auto* manager = ::Varn::Kiva::Engine::Dw::SceneGraph::GetResourceAsyncManager()) manager->Update();
}

// The menu bar is shown exactly when full screen is off. Both fields are settled before the
// rebuild and the callback, so code called from there sees the new state.
void Framework::ToggleFullScreen() {
    graphicsManager->fullScreen = !graphicsManager->fullScreen;
    graphicsManager->menuBarVisible = !graphicsManager->fullScreen;
    menuManager->Rebuild();
    menuManager->RunChangeCallback();
}

void Framework::OnMouseMove(std::int64_t lParam) {
    if (graphicsManager->fullScreen) {
        // The pointer's vertical position is in bits 16 to 31. In full screen the bar shows on the
        // top pixel row alone: 0x00000010 has row 0 and shows it, 0x00050010 has row 5 and hides
        // it. A row above the window, such as 0xFFFF, hides it too.
        graphicsManager->menuBarVisible = ((std::uint64_t(lParam) >> 16) & 0xFFFF) == 0;
    } else {
        graphicsManager->menuBarVisible = true;
    }
}

// The command is handed to the menu manager, whose ProcessCommands Frame calls before it applies
// the graphics settings.
void Framework::OnMenuCommand(std::uint32_t id) { menuManager->PushCommand(id); }

void Framework::SetMenuOpen(bool open) { graphicsManager->menuOpen = open; }

// Posts a close message to the window and returns without changing any state here; the wish to
// restart travels as the message's first parameter. Without a host, an initial configuration or a
// window handle the request is dropped with a note.
void Framework::RequestExit(bool restart) {
    const InitialConfiguration* start = GetInitialConfiguration();
    if (!windowHost || !start || !start->window) {
        gWindowNoted.Log("[Framework] no window in this build: the window action was skipped\n", 5);
        return;
    }
    windowHost->PostMessage(reinterpret_cast<std::intptr_t>(start->window), WindowMessages::kClose,
                            restart ? kCloseRequestRestart : 0, 0);
}

// Switches the engine's sink and the scene graph's sink together. With logging off, level 4
// messages are swallowed too, so an engine log call that would end the program through the default
// function no longer does.
void Framework::SetLogEnabled(bool on) {
    logEnabled = on;
    // The rendering library's own sink joins here once it exists.
    ::Varn::Kiva::Engine::engineLogCallback = on ? gGameLog : &EmptyLog;
    ::Varn::Kiva::Engine::Dw::SceneGraph::logCallback = on ? &SceneGraphGameLog : &SceneGraphSilence;
}

void Framework::SetAssertFatal(bool on) {
    assertFatal = on;
    SetAssertHandler(on ? &AssertFatalHandler : &AssertReportHandler);
}

// Runs the rows from firstRow to lastRow in one of three ways: untimed, with each task timed by
// the invokers, or with one record around the whole band. The argument pointer goes to the
// handlers unchanged, so what one writes there is seen by those after it.
void Framework::RunBand(std::int32_t firstRow, std::int32_t lastRow, std::int32_t* argument, bool timeBand,
                        bool withGpu) {
    // Both switches are read once, so the choice of invokers and the choice of a band record agree
    // for this call.
    const bool enabled = profiler.IsEnabled();
    const bool perBand = profiler.GetPerBand();
    if (enabled && !perBand) {
        taskScheduler.SetMainInvoker(&Common::TaskProfiler::TimedMainInvoker);
        taskScheduler.SetThreadInvoker(&Common::TaskProfiler::TimedThreadInvoker);
    } else {
        taskScheduler.SetMainInvoker(&Common::TaskScheduler::PlainInvoker);
        taskScheduler.SetThreadInvoker(&Common::TaskScheduler::PlainInvoker);
    }
    // This branch also serves timing per task, where the invokers chosen above do the measuring; a
    // band record on top would count the same time twice.
    if (!(enabled && perBand && timeBand)) {
        taskScheduler.RunRows(firstRow, lastRow, argument);
        return;
    }
    Common::ProfileRecord cpu;
    cpu.name = "CPU";
    cpu.threadSlot = 0;
    {
        // The scope is optional because the update and interval bands ask for no GPU time. It
        // opens before the CPU start is read and closes at the end of this block, before the CPU
        // end is read.
        std::optional<Common::GpuScope> gpu;
        if (withGpu) gpu.emplace();
        cpu.start = Common::TaskProfiler::NowMicroseconds();
        taskScheduler.RunRows(firstRow, lastRow, argument);
    }
    cpu.end = Common::TaskProfiler::NowMicroseconds();
    profiler.AddCpuRecord(cpu);
}

// One turn of the loop: settings, pacing, draw, update, interval. Drawing comes before the update,
// so a frame shows the state that the previous call left behind.
void Framework::Frame() {
    if (!graphicsManager || !menuManager)
        plat::os::fatal("[Framework] Frame called before Initialize (no managers)");

    profiler.BeginFrame();
    profiler.SetEnabled(profilerEnabled);
    profiler.SetViewFlag(profilerFlag);
    profiler.SetPerBand(profilerPerBand);

    // Copied at each frame, so a change in the configuration takes effect at the next call, before
    // any row runs.
    taskScheduler.GetTable()->SetSingleThread(configuration.singleThread);

    Graphics::FramePacer& pacer = graphicsManager->GetFramePacer();
    pacer.SetTargetRate(configuration.frameRate);

    // Menu commands run before ApplySettings, so a graphics setting changed by a command can take
    // effect in the same frame.
    menuManager->ProcessCommands();

    graphicsManager->ApplySettings();
    // The wait comes before the measurement, so frameTime includes the pacing delay and the step
    // computed from it follows the real length of the frame.
    pacer.Sync();
    graphicsManager->UpdateOutputSize();
    frameTime = pacer.Measure();

    // The effects render core's deferred device commands, once the bridge has published it.
    if (auto* core = ::Varn::Kiva::Engine::Vfx::RenderInterface::GetCore()) core->FlushDeferredCommands();

    // A lost device draws nothing until the pacer's Present has recovered it.
    if (!skipDrawOnce && !::Varn::Kiva::Engine::Dw::RenderInterface::IsDeviceLost()) {
        // The draw rows get a step of zero, as time advances in the update band.
        std::int32_t noStep = 0;
        RunBand(DRAW_BEGIN, DRAW_END, &noStep, true, true);
    }

    // The offset counts for one frame: it is cleared once the step has been computed. The local
    // step goes by address to both following bands, so a handler that changes it affects the later
    // rows, while lastStep keeps the value as computed.
    std::int32_t step = ComputeFrameStep(configuration, frameTime);
    configuration.stepOffset = 0;
    lastStep = step;

    RunBand(UPDATE_BEGIN, UPDATE_END, &step, true, false);
    RunBand(INTERVAL_BEGIN, INTERVAL_END, &step, true, false);

    pacer.RunEndOfFrameCallback();
    // Cleared at the end of each frame, so a request to skip drawing lasts for one call.
    skipDrawOnce = false;
}

}  // namespace Varn::Kiva::Engine::Fw::Framework
