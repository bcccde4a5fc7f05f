// The engine's application base class. The game's application object derives from it and is
// the only instance. It owns the application configuration, the task scheduler with its frame
// profiler, the storage manager and the framework's managers, registers fifteen task nodes of
// its own (all on the main thread), runs the frame (Frame) and turns the window messages that
// matter into calls of its virtual operations.
//
// Life: construct (task threads running, nodes not linked) -> Initialize (managers created,
// nodes linked) -> Frame ... -> UnregisterTasks (which ends with OnFinalize) -> delete.
// Every operation is main-thread only.
//
// Services that do not exist in this build yet (renderer, effects engine, scene objects,
// sound driver, physics engine, window system) are held as
// null pointers; the steps that would call them do nothing and
// say so once in the engine log.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/TaskNode.h>
#include <Kiva/Engine/Common/TaskProfiler.h>
#include <Kiva/Engine/Common/TaskScheduler.h>
#include <Kiva/Engine/Cut/Listeners/CutPostEffectListener.h>
#include <Kiva/Engine/Fw/ApplicationConfiguration.h>
#include <Kiva/Engine/Fw/WindowMessage.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Object.h>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IWorld;
class IInquiryPackResource;
}  // namespace Varn::Kiva::Engine::Common::ISceneObject
namespace Varn::Kiva::Engine::KivaVfx::Kax {
class KivaManager;
}
namespace Varn::Kiva::Engine::Fw::SceneObject {
class SceneObjectManager;
}
namespace Varn::Kiva::Engine::Cut::CutScenePlayer {
class CutScenePlayer;
}
namespace Varn::Kiva::Engine::Lay::Calyra::API::Interfaces {
class ILayoutSystem;
}
namespace Varn::Kiva::Engine::Fw::Framework {

class IWindowHost;
namespace Storage {
class StorageManager;
}
namespace Menu {
class MenuManager;
class MessageBoxManager;
}  // namespace Menu
namespace Memory {
class CompactionManager;
}
namespace Graphics {
class GraphicsManager;
}
namespace Sound {
class SoundManager;
}
namespace Physics {
class PhysicsManager;
}
namespace Draw {
class FrameworkDrawManager;
}

using ::Varn::Kiva::Engine::Common::ISceneObject::IInquiryPackResource;
using ::Varn::Kiva::Engine::Common::ISceneObject::IWorld;

class Framework : public ::Varn::Kiva::Engine::Memory::Object {
public:
    static constexpr std::int32_t kTaskNodeCount = 15;

    // Starts the task threads and creates the storage manager; stops the program when either
    // fails (nothing later could run without them).
    Framework();
    // Deletes the storage manager, shuts the task threads down and unpublishes everything.
    ~Framework() override;
    Framework(const Framework&) = delete;
    Framework& operator=(const Framework&) = delete;

    // OnInitialize, then the fifteen nodes into the task table. A derived Initialize calls
    // this first and then adds its own nodes.
    virtual void Initialize();
    // Takes the fifteen nodes out of the table, reads the pacer once more unless nothing was
    // drawn yet, then OnFinalize.
    virtual void UnregisterTasks();
    // Sets message->result to 1 for the messages it takes (the default procedure then does
    // not run).
    virtual void OnWindowMessage(WindowMessage* message);
    virtual ApplicationConfiguration* GetConfiguration() { return &configuration; }
    virtual IWorld* GetWorld() = 0;
    // Creates the managers (stopping the program when one cannot be allocated) and starts the
    // libraries.
    virtual void OnInitialize();
    virtual void OnFinalize();
    virtual void CreateWorld() = 0;
    virtual void DestroyWorld() = 0;
    virtual void OnAttachWorldGraphics();
    virtual void InitializeSound();
    virtual void InitializeWorldStep();
    virtual void OnAttachWorldDraw();
    virtual void OnInitializeAfterWorld();
    // Runs SetupLayoutSystem.
    virtual void OnInitializeLayout(IInquiryPackResource* inquiry);
    // Starts the layout system with the default bridges, the world as its scene and the
    // inquiry as its resource manager, and installs the default display manager with the
    // default drawable factory. False when the layout system could not start.
    virtual bool SetupLayoutSystem(IInquiryPackResource* inquiry);
    // The same with the application's own initialiser of the layout system.
    bool StartLayoutSystem(bool (*initializer)(void* user), IInquiryPackResource* inquiry);
    // Makes the cutscene player and initialises it with the world and the inquiry; hands the
    // post-effect blocks and the reference-resource maker to the cutscene engine. False when
    // the player could not be made or there is no world or inquiry to initialise it with.
    virtual bool OnInitializeCutScene(IInquiryPackResource* inquiry);
    // Finalisation hooks, called by OnFinalize in reverse order (OnFinalizeCutScene first).
    virtual void OnDetachWorldGraphics() {}
    virtual void FinalizeSound() {}
    virtual void FinalizeWorldStep() {}
    virtual void OnDetachWorldDraw() {}
    virtual void OnFinalizeAfterWorld();
    // Destroys every layout and terminates the layout system with its bridges.
    virtual void OnFinalizeLayout();
    // Releases every cutscene while the managers live; the player itself goes at the end of
    // OnFinalize.
    virtual void OnFinalizeCutScene();
    void DestroyCutScenePlayer();
    // Task handlers (the nodes call them through the virtual table, so overriding one
    // changes what its node runs). step points to the frame's time step in ticks.
    virtual void OnGraphicsUpdate();
    virtual void OnDrawDebugMultiSample() {}
    virtual void OnDrawDebugComposite();
    virtual void OnDrawDebugBackBuffer() {}
    virtual void OnGraphicsPresent();
    virtual void OnUpdateFrameworkBegin(std::int32_t* step) {}
    virtual void OnUpdateCutScheduler(std::int32_t* step);
    virtual void OnUpdateFramework(std::int32_t* step) {}
    virtual void OnUpdateLay(std::int32_t* step);
    virtual void OnSoundUpdate(std::int32_t* step);
    virtual void OnUpdateFrameworkEnd(std::int32_t* step) {}
    virtual void ClearVfxManagerFlag();
    virtual void OnUpdateResourceAsync(std::int32_t* step);
    virtual void OnIntervalFrameworkSwap() {}
    virtual void SetVfxManagerFlag();
    // WM_CLOSE; wParam kCloseRequestRestart asks for a restart. The framework does nothing;
    // the application sets the quit (and restart) request.
    virtual void OnCloseRequest(std::uint64_t wParam) {}
    // WM_ACTIVATE: the window lost (OnDeactivate) or regained (OnActivate) the focus.
    virtual void OnDeactivate() {}
    virtual void OnActivate() {}
    // Hooks for the derived application; the framework never calls them.
    virtual void ApplicationHook0() {}
    virtual void ApplicationHook1() {}
    virtual void ApplicationHook2() {}
    virtual void ApplicationHook3() {}
    virtual void ApplicationHook4() {}
    virtual void ApplicationHook5() {}
    virtual void ApplicationHook6() {}
    virtual void ApplicationHook7() {}
    // The set of devices changed.
    virtual void OnDeviceChange() {}
    virtual void ToggleFullScreen();
    virtual void OnMouseMove(std::int64_t lParam);
    virtual void OnMenuCommand(std::uint32_t id);
    virtual void SetMenuOpen(bool open);
    virtual void ApplicationHook8(std::uintptr_t argument) {}

    // Runs one frame. Its drawing rows are skipped in the first frame and while the render
    // interface's device is lost.
    void Frame();
    // Posts WM_CLOSE to the window (wParam -1 to restart, else 0).
    void RequestExit(bool restart);

    bool GetProfilerEnabled() const { return profilerEnabled; }
    // The task-profiling switch, copied into the profiler at the next frame's start.
    void SetProfilerEnabled(bool on) { profilerEnabled = on; }
    bool GetProfilerFlag() const { return profilerFlag; }
    void SetProfilerFlag(bool on) { profilerFlag = on; }
    bool GetProfilerPerBand() const { return profilerPerBand; }
    void SetProfilerPerBand(bool on) { profilerPerBand = on; }

    // Points the engine log sink at the game's log function (true) or at an empty one.
    void SetLogEnabled(bool on);
    // Installs the fatal (true) or the reporting (false) assertion handler.
    void SetAssertFatal(bool on);
    bool IsLogEnabled() const { return logEnabled; }
    bool IsAssertFatal() const { return assertFatal; }

    bool IsQuitRequested() const { return quitRequested; }
    bool IsRestartRequested() const { return restartRequested; }
    std::int32_t GetFrameTime() const { return frameTime; }
    // The step handed to the update and interval bands of the last frame.
    std::int32_t GetLastStep() const { return lastStep; }

    ::Varn::Kiva::Engine::Common::TaskScheduler& GetTaskScheduler() { return taskScheduler; }
    ::Varn::Kiva::Engine::Common::TaskProfiler& GetProfiler() { return profiler; }
    Storage::StorageManager* GetStorageManager() const { return storageManager; }
    Menu::MenuManager* GetMenuManager() const { return menuManager; }
    Menu::MessageBoxManager* GetMessageBoxManager() const { return messageBoxManager; }
    Memory::CompactionManager* GetCompactionManager() const { return compactionManager; }
    Graphics::GraphicsManager* GetGraphicsManager() const { return graphicsManager; }
    // The effects manager the framework created (null before OnInitialize and after OnFinalize).
    ::Varn::Kiva::Engine::KivaVfx::Kax::KivaManager* GetVfxManager() const { return vfxManager; }
    Sound::SoundManager* GetSoundManager() const { return soundManager; }
    Physics::PhysicsManager* GetPhysicsManager() const { return physicsManager; }
    Draw::FrameworkDrawManager* GetDrawManager() const { return drawManager; }
    const ::Varn::Kiva::Engine::Common::TaskNode& GetTaskNode(std::int32_t index) const { return taskNodes[index]; }

    // The window actions the message handling needs; null (the default) skips them.
    void SetWindowHost(IWindowHost* host) { windowHost = host; }
    IWindowHost* GetWindowHost() const { return windowHost; }

    // The game's log function, which SetLogEnabled(true) installs. Until the game gives one,
    // a function that writes every level to the debugger output and stops on level 4.
    static void SetGameLogFunction(::Varn::Kiva::Engine::EngineLogFunction function);

protected:
    ApplicationConfiguration configuration;
    bool logEnabled = false;
    bool assertFatal = false;
    bool quitRequested = false;
    bool restartRequested = false;
    bool skipDrawOnce = true;  // the first frame after construction draws nothing
    std::int32_t frameTime = 0;  // ticks, from the frame pacer
    bool profilerEnabled = false;
    bool profilerFlag = false;
    bool profilerPerBand = false;
    Storage::StorageManager* storageManager = nullptr;
    Menu::MenuManager* menuManager = nullptr;
    Menu::MessageBoxManager* messageBoxManager = nullptr;
    Memory::CompactionManager* compactionManager = nullptr;
    Graphics::GraphicsManager* graphicsManager = nullptr;
    Sound::SoundManager* soundManager = nullptr;
    Physics::PhysicsManager* physicsManager = nullptr;
    Draw::FrameworkDrawManager* drawManager = nullptr;
    // Not in this build yet: stay null.
    ::Varn::Kiva::Engine::KivaVfx::Kax::KivaManager* vfxManager = nullptr;
    ::Varn::Kiva::Engine::Fw::SceneObject::SceneObjectManager* sceneObjectManager = nullptr;
    ::Varn::Kiva::Engine::Cut::CutScenePlayer::CutScenePlayer* cutScenePlayer = nullptr;
    // What the default post-effect listener writes and the drawing side applies.
    ::Varn::Kiva::Engine::Cut::Listeners::FadeColorBlock postEffectFade;
    ::Varn::Kiva::Engine::Cut::Listeners::TimedTransitionBlock postEffectTransition;
    // Between SetupLayoutSystem and OnFinalizeLayout; owned by the layout library.
    ::Varn::Kiva::Engine::Lay::Calyra::API::Interfaces::ILayoutSystem* layoutSystem = nullptr;
    IInquiryPackResource* packResourceInquiry = nullptr;  // set by the derived application
    ::Varn::Kiva::Engine::Common::TaskScheduler taskScheduler;
    ::Varn::Kiva::Engine::Common::TaskProfiler profiler;
    ::Varn::Kiva::Engine::Common::TaskNode taskNodes[kTaskNodeCount];

private:
    void RunBand(std::int32_t firstRow, std::int32_t lastRow, std::int32_t* argument, bool timeBand, bool withGpu);
    void UnlinkTaskNodes();

    std::int32_t lastStep = 0;
    IWindowHost* windowHost = nullptr;
    // Window-message state.
    std::uint32_t pressedHitCode = 0;  // 0, 8 (minimise) or 20 (close)
    bool moving = false;
    bool rectCaptured = false;
    std::int16_t pressX = 0, pressY = 0;
    WindowRect savedRect = {0, 0, 0, 0};
};

// The process-wide application object, null outside its constructor..destructor.
Framework* GetApplication();

}  // namespace Varn::Kiva::Engine::Fw::Framework
