// The game's one application object over the engine framework. It hooks the game services
// into the engine's task table as named frame tasks, starts the game threads
// ("GameInitializer", "GameUpdate", "Trophy"), keeps the application lock that serialises
// those threads against the main thread, and carries suspend, resume, pause, the frame-rate
// mode and the exit requests. Until the resident initialiser has run (the ready word is 1)
// the frame tasks do nothing, except the menu-texture and company-logo draws.
//
// Life: construct (data-folder search; without it the quit byte is set and nothing else is
// made) -> Initialize -> frames -> UnregisterTasks -> delete. Main thread unless a member says
// otherwise.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include <Kiva/Engine/Common/TaskNode.h>
#include <Kiva/Engine/Fw/Framework.h>
#include <util/lib_sys/ThreadUtil.h>
#include <app/common/GameMain/script/ScriptNativeClasses.h>
#include <app/common/main/AppDebugRecord.h>

namespace Gf {
class SaveDataSerializer;
}
namespace Varn::Kiva::Engine::Memory {
class Space;
}
namespace Varn::Kiva::Engine::Dw::RenderInterface::Util::DebugText {
class FontTextureSource;
}
namespace Varn::Kiva::Engine::Fw::Framework::Movie {
class IPlayer;
}
namespace Varn::Kiva::Engine::Fw::Framework::Scheduler {
class SchedulerManager;
}

namespace vireo {
namespace effect {
class EffectInterface;
}
namespace gui {
class GuiInterface;
class GuiManager;
}
namespace lang::java {
struct LoadedClass;
struct VmContext;
}

class AppGameFrame;
class ActorFrameRows;
class GuiFrameSteps;
class AppGameMemoryStateChecker;
class CutWorld;
class VireoWorld;
class AppThread;
class DelegateQueue;
class IntervalGate;
class LockedHeap;
class UserSettingFiles;
class EnvironmentConfig;
class ResidentSceneSweep;
namespace actor {
class ActorInterface;
}
class KeyboardConfig;
class ResidentCheckpoints;
namespace io {
class FileController;
class DownloadContent;
}
namespace loader {
class AsyncLoaderManager;
class DatasheetLoader;
class TextResourceLoader;
class GuiResourceLoader;
class CutSceneDataLoader;
class BattleDataLoader;
class FieldDataLoader;
class EffectLoader;
class BgLoader;
class ChrLoader;
class ActionLoader;
class BgAnimLoader;
class SceneDataLoader;
class LipSyncResourceLoader;
class LoaderResourceNameListSaveManager;
class ResourceManager;
class ResourceSources;
}
namespace bg {
class BgInterface;
}
namespace trophy {
class TrophyCore;
}
namespace zone {
class ZoneInterface;
class DatasheetZoneSheetLoader;
}
class ExtraPackageJob;
class GameZoneServices;
class GameZoneStateServices;
class GameMainStateServices;
class GameBattleServices;
class GameCinemaServices;
class SceneDataSheetService;
namespace cinema {
class CinemaController;
}
namespace battle {
class BattleInterface;
}
namespace main {
class MainStateMachine;
class SaveDataCreator;
class DebugSaveDataCreator;
class AutoSaveDataCreator;
class ISaveDataHost;
}
namespace time {
class TimerEventGenerator;
}
namespace debug {
class MemoryLeakChecker;
}
namespace gui {
class CompanyLogo;
}

// The game services the frame tasks forward to. Each stays null until its subsystem exists
// and the resident initialiser has made it; every task checks its pointer.
struct AppGameServices {
    AppGameFrame* battle = nullptr;
    AppGameFrame* actor = nullptr;
    ActorFrameRows* actorRows = nullptr;
    AppGameFrame* gui = nullptr;
    GuiFrameSteps* guiSteps = nullptr;
    AppGameFrame* bg = nullptr;
    AppGameFrame* effect = nullptr;
    AppGameFrame* field = nullptr;
    AppGameFrame* zone = nullptr;
    AppGameFrame* sound = nullptr;
    AppGameFrame* cinema = nullptr;
    AppGameFrame* dataSheet = nullptr;  // the scene data sheet's frame service
    Varn::Kiva::Engine::Fw::Framework::Movie::IPlayer* moviePlayer = nullptr;
    gui::CompanyLogo* companyLogo = nullptr;
};

class AppGame;
namespace testing {
// Test-only: the exit-request flag and a main state machine the test owns (null to detach).
void clearAppGameFlags(AppGame& game, std::uint32_t flags);
void setAppGameMainStateMachine(AppGame& game, main::MainStateMachine* machine);
// Test-only: a zone interface the test owns (null to detach before the game goes).
void setAppGameZoneInterface(AppGame& game, zone::ZoneInterface* zone);
// Test-only: a slot-save and an automatic-save creator the test owns (null to detach before
// the game goes).
void setAppGameSaveCreators(AppGame& game, main::SaveDataCreator* slots, main::AutoSaveDataCreator* automatic);
// Test-only: loaders the test owns (null to detach before the game goes).
void setAppGameAsyncLoaderManager(AppGame& game, loader::AsyncLoaderManager* loaders);
// Test-only: the resident script context (null to detach) and whether its entry runs.
void setAppGameResidentScript(AppGame& game, lang::java::VmContext* context, bool enabled);
// Test-only: option flags as the resident initialiser sets them; the run mode word.
void setAppGameOptionFlags(AppGame& game, std::uint32_t flags);
void setAppGameRunMode(AppGame& game, std::int32_t mode);
void setAppGameFlags(AppGame& game, std::uint32_t flags);
// Test-only: a cinema controller the test owns (null to detach before the game goes).
void setAppGameCinemaController(AppGame& game, cinema::CinemaController* controller);
// Test-only: a field data loader the test owns (null to detach before the game goes).
void setAppGameFieldDataLoader(AppGame& game, loader::FieldDataLoader* loader);
}  // namespace testing

class AppGame : public Varn::Kiva::Engine::Fw::Framework::Framework {
    friend void testing::clearAppGameFlags(AppGame&, std::uint32_t);
    friend void testing::setAppGameMainStateMachine(AppGame&, main::MainStateMachine*);
    friend void testing::setAppGameZoneInterface(AppGame&, zone::ZoneInterface*);
    friend void testing::setAppGameSaveCreators(AppGame&, main::SaveDataCreator*, main::AutoSaveDataCreator*);
    friend void testing::setAppGameAsyncLoaderManager(AppGame&, loader::AsyncLoaderManager*);
    friend void testing::setAppGameResidentScript(AppGame&, lang::java::VmContext*, bool);
    friend void testing::setAppGameOptionFlags(AppGame&, std::uint32_t);
    friend void testing::setAppGameRunMode(AppGame&, std::int32_t);
    friend void testing::setAppGameFlags(AppGame&, std::uint32_t);
    friend void testing::setAppGameCinemaController(AppGame&, cinema::CinemaController*);
    friend void testing::setAppGameFieldDataLoader(AppGame&, loader::FieldDataLoader*);

public:
    static constexpr std::int32_t kTaskCount = 36;
    static constexpr std::int32_t kLinkedTaskCount = 34;
    static constexpr std::int32_t kFrameRateStackDepth = 4;
    static constexpr std::uint32_t kDebugHeapSize = 0x18000;
    static constexpr std::uint32_t kSoundHeapSize = 0x80000;
    static constexpr std::uint32_t kMainQueueHeapSize = 20480;
    static constexpr std::uint32_t kInitializerQueueHeapSize = 0x6000;
    static constexpr std::uint32_t kUpdateQueueHeapSize = 0x3000;
    static constexpr std::int32_t kInitializerStackSize = 0x8000;
    static constexpr std::int32_t kUpdateStackSize = 0x8000;
    // Microseconds per frame for node builds after the resident start; the short one in zone state 3.
    static constexpr std::uint32_t kModelInitSlice = 20000;
    static constexpr std::uint32_t kModelInitSliceShort = 4000;
    static constexpr std::int32_t kTrophyStackSize = 0x4000;

    // Application flags.
    enum Flags : std::uint32_t {
        FLAG_TERMINATE_END = 0x1,
        kFlagDebugFont = 0x2,
        kFlagMainArchiveRequired = 0x4,
        kFlagDebugFiles = 0x8,
        kFlagMainServices = 0x10,
        kFlagKeepEffectMode = 0x80,
        kFlagDebugOff = 0x200,
        FLAG_SHUTDOWN_REQUEST = 0x400,
        FLAG_SHUTDOWN = 0x800,
        kFlagInactive = 0x2000,
        kFlagSuspendRequest = 0x4000,
        kFlagResumeRequest = 0x8000,
        kFlagSuspendPausedServices = 0x10000,
        FLAG_SYSTEM_REQUEST_EXIT = 0x20000,
        kFlagTerminating = 0x40000,
        kFlagIgnoreExit = 0x80000,
        kFlagArchiveOnly = 0x200000,
        kFlagGuiScreens = 0x8000000,
        kFlagQuickSaveHeld = 0x10000000,
    };
    // State flags.
    enum StateFlags : std::uint32_t {
        kStateSuspended = 0x2,
        kStateFrozen = 0x4,
        kStateGateClosed = 0x1000,
    };
    // setPause masks.
    enum PauseMask : std::uint32_t {
        kPauseGui = 0x1,
        kPauseCinema = 0x2,
        kPauseKeepSound = 0x4,  // resume only: leave the sound paused
        kPauseNoSound = 0x80,
        kPauseNoEffect = 0x100,
    };
    // The sound layer's pause mask while input is suspended.
    static constexpr std::uint32_t kSuspendSoundMask = 48;

    // Looks for the data folder from the program's folder upward (or from startFolder).
    AppGame();
    explicit AppGame(const char* startFolder);
    // Stops the game threads and frees what the constructor made.
    ~AppGame() override;

    bool StartupFailed() const { return startupFailed_; }
    // The folder that holds "tarka_data", and the folder the search started from.
    const char* GetDataFolder() const { return dataFolder_; }
    const char* GetStartFolder() const { return startFolder_; }

    // Framework's OnInitialize and its nodes, then the application's 34 nodes.
    void Initialize() override;
    void UnregisterTasks() override;

    Varn::Kiva::Engine::Fw::Framework::IWorld* GetWorld() override;
    // The game's resource manager, then the game world; without memory for the world it
    // stays null.
    void CreateWorld() override;
    void DestroyWorld() override;
    // The framework's step, then the cutscene view is bound to the game world.
    bool OnInitializeCutScene(Varn::Kiva::Engine::Fw::Framework::IInquiryPackResource* inquiry) override;
    // The framework's set-up with the game's own initialiser and the resource manager's
    // inquiry as the layout system's resource manager.
    bool SetupLayoutSystem(Varn::Kiva::Engine::Fw::Framework::IInquiryPackResource* inquiry) override;
    VireoWorld* GetGameWorld() const { return world_; }
    CutWorld* GetCutWorld() const { return cutWorld_; }
    void OnInitialize() override;
    void OnFinalize() override;
    // The framework's step, then the effects manager's resource interval is switched off.
    void OnInitializeAfterWorld() override;
    // Hands the sound driver the game's default configuration text, then starts sound as the
    // framework does.
    void InitializeSound() override;

    // Framework task handlers.
    void OnGraphicsUpdate() override;
    void OnGraphicsPresent() override;
    // The debug back-buffer row: the debug text printed this frame, under the hub's name while
    // the main state is the debug hub.
    void OnDrawDebugBackBuffer() override;
    void OnUpdateFramework(std::int32_t* step) override;
    void OnSoundUpdate(std::int32_t* step) override;
    void OnUpdateFrameworkEnd(std::int32_t* step) override;
    void OnUpdateResourceAsync(std::int32_t* step) override;
    void OnIntervalFrameworkSwap() override;  // the application's once-a-frame step
    void OnDeviceChange() override;

    // The window's close request: quit (and restart for kCloseRequestRestart). Exit requests
    // are ignored by the application's flags, so only the quit byte is set.
    void OnCloseRequest(std::uint64_t wParam) override;
    // Window focus; the requests take effect in the next frame.
    void OnDeactivate() override;
    void OnActivate() override;

    // The resident initialiser's last step, on "GameInitializer": waits (at most 4,000 ms)
    // for the trophy core, loads the eleven resident class groups and the battle resident
    // classes, waits for the ready word and then enables the resident script entry. A pack
    // that does not load ends the step at once, before the main state machine's first
    // trigger: its file id is the answer (start-up stops on it); 0 when all loaded.
    std::uint64_t InitializeApplicationEnvironment();
    // Its step once the ready word is set: raises the content list's refresh flag when
    // content is in use (option flag 0x100000) and makes the field data loader's two resident
    // quest-pack requests, 9999 then 3000.
    void RunResidentRequests();
    // The battle resident classes into their table of 270: 0, or -1 when the file does not
    // load. Release hands them back (on the main thread) and empties the table.
    std::int32_t LoadBattleResidentClassFiles();
    void ReleaseBattleResidentClassFiles();
    std::int32_t GetBattleResidentCount() const { return battleResidentCount_; }
    // Set by the resident initialiser once the trophy core is set up (any thread).
    void MarkTrophyCoreReady() { trophyCoreReady_.store(1); }
    bool IsResidentScriptEnabled() const { return residentScriptEnabled_.load() != 0; }
    // The script context the resident script entry runs in, taken at start-up and kept
    // (null until then). While input is suspended its suspend bit is set.
    lang::java::VmContext* GetResidentScriptContext() const { return residentContext_; }
    static constexpr std::int32_t kClassGroupCount = 11;
    static constexpr std::int32_t kBattleResidentCapacity = 270;
    static constexpr std::int32_t kBattleResidentReportAt = 260;
    static constexpr std::uint32_t kTrophyWaitLimitMs = 4000;

    // The ready word: 0 until the resident initialiser has made the services.
    bool IsReady() const { return ready_.load() != 0; }
    // The resident initialiser's last step (any thread).
    void MarkReady() { ready_.store(1); }
    // The camera export link flag: while set, the "GameUpdate" thread sends one queued camera
    // each pass of its loop (nothing is queued while the link has no socket). Off in the
    // product; any thread.
    void SetCameraExportLinkFlag(bool on) { cameraExportLinkFlag_.store(on); }
    bool GetCameraExportLinkFlag() const { return cameraExportLinkFlag_.load(); }

    std::uint32_t GetFlags() const { return flags_.load(); }
    // The product's mode: no viewer manager, no debug-page switcher.
    bool isReleaseMode() const { return (GetFlags() & kFlagDebugOff) != 0; }
    // Sets or clears the flags of the mask (any thread; scripts write bit 28).
    void SetFlags(std::uint32_t mask, bool on) {
        if (on)
            flags_.fetch_or(mask);
        else
            flags_.fetch_and(~mask);
    }
    std::uint32_t GetStateFlags() const { return stateFlags_.load(); }
    std::uint32_t GetOptionFlags() const { return optionFlags_; }
    // The keyboard settings the resident initialiser loaded, or null.
    KeyboardConfig* GetKeyboardConfig() const { return keyboardConfig_; }
    // Main thread: sets or clears the option flags of the mask.
    void SetOptionFlags(std::uint32_t mask, bool on) { optionFlags_ = on ? optionFlags_ | mask : optionFlags_ & ~mask; }
    // The application run mode word: 0 at construction, 1 once initialised.
    std::int32_t GetRunMode() const { return runMode_.load(); }
    bool IsMainArchiveRequired() const { return (GetFlags() & kFlagMainArchiveRequired) != 0; }
    bool IsArchiveOnly() const { return (GetFlags() & kFlagArchiveOnly) != 0; }

    // Whether the caller runs on the thread that made the game (the one its frames run on).
    static bool OnMainThread();
    // Pause: main thread only (any other thread stops the program); nothing when unchanged.
    // The field's answer when pausing, else 0.
    std::int32_t SetPause(bool on, std::uint32_t mask);
    bool IsPaused() const { return (pauseWord_ & 1u) != 0; }

    // Frame-rate mode: 0 fixed 59.94 Hz, 1 from the configuration, other 29.97 Hz. A fifth
    // push, or a pop of an empty stack, stops the program.
    void PushFrameRateMode(std::int32_t mode);
    void PopFrameRateMode();
    // The mode reset to 0 and applied again, as a push of it and its pop would; the stack is
    // untouched. Main thread.
    void RefreshFrameRateMode();
    std::int32_t GetFrameRateMode() const { return frameRateMode_; }
    std::int32_t GetFrameRateDepth() const { return frameRateDepth_; }
    void SetFrameInterval(std::int32_t ticks);

    // The application lock. The main thread holds it for the whole frame except one yield in
    // the interval step; other game threads take it before touching game state.
    void Lock();
    void Unlock();
    // A call run on the main thread, waited for. Stops the program when the calling game
    // thread holds the application lock (the call could never run).
    std::uintptr_t CallOnMainThread(std::uintptr_t (*fn)(std::uintptr_t, std::uintptr_t, std::uintptr_t),
                                    std::uintptr_t argument);
    // Any thread but the main one: n times, waits for the main thread's next interval step.
    // Returns at once once the gate is closed.
    void WaitForInterval(std::int32_t n);

    std::int32_t GetFrameCounter() const { return frameCounter_; }
    std::uint64_t GetElapsedMilliseconds() const { return accumulatedTicks_ * 1000 / 300000; }
    // Performance counter time in milliseconds.
    std::uint64_t GetInputTimeMilliseconds();

    AppGameServices& Services() { return services_; }
    DelegateQueue* GetMainQueue() const { return mainQueue_; }
    DelegateQueue* GetInitializerQueue() const { return initializerQueue_; }
    DelegateQueue* GetUpdateQueue() const { return updateQueue_; }
    AppThread* GetInitializerThread() const { return initializerThread_; }
    AppThread* GetUpdateThread() const { return updateThread_; }
    AppThread* GetTrophyThread() const { return trophyThread_; }
    io::FileController* GetFileController() const { return fileController_; }
    LockedHeap* GetDebugHeap() const { return debugHeap_; }
    LockedHeap* GetSoundHeap() const { return soundHeap_; }
    // The GUI object heap "Vireo.Space.GUI", or null when DefaultSpace could not give it.
    Varn::Kiva::Engine::Memory::Space* GetGuiSpace() const { return guiSpace_; }
    IntervalGate* GetIntervalGate() const { return intervalGate_; }
    AppGameMemoryStateChecker* GetMemoryStateChecker() const { return memoryChecker_; }
    // Called by the main state machine at the start and end of a game.
    debug::MemoryLeakChecker* GetMemoryLeakChecker() const { return leakChecker_; }
    time::TimerEventGenerator* GetTimerEvents() const { return timerEvents_; }
    // The three save-data creators (null when memory for one was lacking).
    main::SaveDataCreator* GetSaveDataCreator() const { return saveDataCreator_; }
    main::DebugSaveDataCreator* GetDebugSaveDataCreator() const { return debugSaveDataCreator_; }
    main::AutoSaveDataCreator* GetAutoSaveDataCreator() const { return autoSaveDataCreator_; }
    // A save section joins the slot, debug and automatic creators in that order and leaves
    // them in the reverse order.
    void RegisterSerializer(::Gf::SaveDataSerializer* serializer);
    void UnregisterSerializer(::Gf::SaveDataSerializer* serializer);
    const char* GetWindowTitle() const;

    // The 36 nodes, in construction order (the blank node is the last).
    const Varn::Kiva::Engine::Common::TaskNode& GetGameTask(std::int32_t index) const { return gameTasks_[index]; }

    // Frame-task bodies (the nodes call them; argument: the frame's ticks).
    void DrawMenuTexture(std::int32_t* ticks);
    void DrawMovieTexture(std::int32_t* ticks);
    void DrawMovieScreen(std::int32_t* ticks);
    void DrawCompanyLogo(std::int32_t* ticks);
    void DrawBackBuffer(std::int32_t* ticks);
    void UpdateBattle(std::int32_t* ticks);
    void UpdateActor(std::int32_t* ticks);
    void UpdateActorCle(std::int32_t* ticks);
    void UpdateActor2(std::int32_t* ticks);
    void UpdateActorOth(std::int32_t* ticks);
    void UpdateActor3(std::int32_t* ticks);
    void UpdateActorHi(std::int32_t* ticks);
    void UpdateActorLow(std::int32_t* ticks);
    void UpdateActor4(std::int32_t* ticks);
    void UpdateActorFix(std::int32_t* ticks);
    void UpdateActor5(std::int32_t* ticks);
    void UpdateGui(std::int32_t* ticks);
    void UpdateBg(std::int32_t* ticks);
    void UpdateEffect(std::int32_t* ticks);
    void UpdatePreTransform(std::int32_t* ticks);
    void UpdateActorWait(std::int32_t* ticks);
    void UpdatePhysicsLock(std::int32_t* ticks);
    void UpdatePhysicsUnlock(std::int32_t* ticks);
    void UpdateScene(std::int32_t* ticks);
    void UpdateSceneChr(std::int32_t* ticks);
    void UpdateScene2(std::int32_t* ticks);
    void UpdateSceneCle(std::int32_t* ticks);
    void UpdateScene3(std::int32_t* ticks);
    void UpdateScenePath(std::int32_t* ticks);
    void UpdateScenePathPart0(std::int32_t* ticks);
    void UpdateScenePathPart1(std::int32_t* ticks);
    void UpdateScenePathPart2(std::int32_t* ticks);
    void UpdateVfxSniffCamera(std::int32_t* ticks);
    void UpdateModelMotion2nd(std::int32_t* ticks);
    void IntervalDebugMenu(std::int32_t* ticks);

    // What "GameInitializer" runs first: the resident initialiser, which makes the services
    // and ends with MarkReady. Until it exists nothing is installed and the game rests before
    // its first state. Set before Initialize.
    using ResidentInitializer = void (*)(AppGame* game);
    static void SetResidentInitializer(ResidentInitializer initializer);
    // The debug text manager's font maker, installed from start-up to finalisation: the font
    // texture built from the current game's flags (stops unless the game allows it).
    static ::Varn::Kiva::Engine::Dw::RenderInterface::Util::DebugText::FontTextureSource* MakeDebugFont();
    // The resident initialiser itself (on "GameInitializer"): area, language, archives,
    // loaders, resident data, the ready word, then InitializeApplicationEnvironment. A stop
    // writes its reason to standard error and ends the process.
    void ResidentInitialize();
    // The resident initialiser's main-thread step (main thread).
    void MarkMainThreadServices();
    // The resident initialiser's scene data sheet, once the resident sheets are loaded and
    // under the application lock: made once (a sheet it needs that is not loaded stops the
    // program), with its frame service; it goes with the other services.
    void CreateSceneDataSheet();
    SceneDataSheetService* GetSceneDataSheetService() const { return sceneDataSheet_; }
    loader::AsyncLoaderManager* GetAsyncLoaderManager() const { return asyncLoaders_; }
    loader::CutSceneDataLoader* GetCutSceneDataLoader() const { return cutsceneLoader_; }
    loader::FieldDataLoader* GetFieldDataLoader() const { return fieldLoader_; }
    loader::EffectLoader* GetEffectLoader() const { return effectLoader_; }
    loader::BgLoader* GetBgLoader() const { return bgLoader_; }
    loader::ChrLoader* GetChrLoader() const { return chrLoader_; }
    loader::ActionLoader* GetActionLoader() const { return actionLoader_; }
    loader::BgAnimLoader* GetBgAnimLoader() const { return bgAnimLoader_; }
    loader::SceneDataLoader* GetSceneDataLoader() const { return sceneDataLoader_; }
    bg::BgInterface* GetBgInterface() const { return bgInterface_; }
    loader::ResourceManager* GetResourceManager() const { return resourceManager_; }
    // Made on the main thread by the resident initialiser; null before.
    main::MainStateMachine* GetMainStateMachine() const { return mainStateMachine_; }
    cinema::CinemaController* GetCinemaController() const { return cinemaController_; }
    // The extra package (zone 160's) the scripts add: queued on its loader, whether that
    // loader is idle again, and its release.
    void QueueExtraPackage();
    bool ExtraPackageIdle();
    void ReleaseExtraPackage();
    Varn::Kiva::Engine::Fw::Framework::Scheduler::SchedulerManager* GetSchedulerManager() const {
        return schedulerManager_;
    }
    // The orderly shutdown's last step, on "GameInitializer": terminates the services, then
    // sets FLAG_TERMINATE_END (after which the next frame quits). Runs its work at most once.
    void terminateAsync();
    static std::uintptr_t terminateAsyncEntry(std::uintptr_t game, std::uintptr_t, std::uintptr_t);
    loader::DatasheetLoader* GetDatasheetLoader() const { return datasheetLoader_; }
    // Made by the resident initialiser; null before.
    zone::ZoneInterface* GetZoneInterface() const { return zoneInterface_; }

protected:
    // The language setting's code (0-10), -1 until the region settings are ready.
    virtual std::int32_t LanguageSettingCode();

private:
    void constructTasks();
    void openArchives();
    void closeArchives();
    // What the resident initialiser made; after the game threads have ended.
    void releaseResidentServices();
    void releaseSceneDataSheet();
    // Once per frame after the ready word: the main state machine, the keyboard watchers and
    // the trophy requests.
    void residentFrameStep();
    // Where the constructor makes the save-data creators.
    void createSaveDataCreators();
    void linkTasks();
    void startThreads();
    void stopThreads();
    void startSettingFiles();
    void finishSettingFiles();
    void startInput();
    void updateInput();
    void stopInput();
    void loadDirectInputSettings();
    void applyFrameRate();
    void refreshConfirmLayout();
    void refreshMenuLanguage();
    void yieldApplicationLock();
    void setSuspendInput(bool on);
    void runResidentScript();
    static void initializerThreadEntry(std::uint32_t argLow, std::uint32_t argHigh);
    static void updateThreadEntry(std::uint32_t argLow, std::uint32_t argHigh);
    static void trophyThreadEntry(std::uint32_t argLow, std::uint32_t argHigh);
    static std::uintptr_t runResidentInitializer(std::uintptr_t game, std::uintptr_t, std::uintptr_t);

    std::atomic<std::uint32_t> flags_{0};
    std::uint32_t optionFlags_ = 0;
    std::atomic<std::int32_t> runMode_{0};
    std::atomic<std::uint32_t> stateFlags_{0};
    std::atomic<std::int32_t> ready_{0};
    std::atomic<bool> cameraExportLinkFlag_{false};
    std::atomic<std::int32_t> trophyCoreReady_{0};
    std::atomic<std::int32_t> residentScriptEnabled_{0};
    lang::java::VmContext* residentContext_ = nullptr;
    void* battleResidentHandles_[kBattleResidentCapacity] = {};
    std::int32_t battleResidentCount_ = 0;
    std::uint32_t pauseWord_ = 0;
    std::int32_t frameRateMode_ = 0;
    std::int32_t frameInterval_ = 0;
    std::int32_t frameRateStack_[kFrameRateStackDepth] = {};
    std::uint16_t frameRateDepth_ = 0;
    std::int32_t frameCounter_ = 0;
    std::uint64_t accumulatedTicks_ = 0;
    std::uint32_t constructionTime_ = 0;
    std::uint32_t graphicsTime_ = 0;
    std::uint32_t soundTime_ = 0;
    std::uint32_t guiEffectDeadline_ = 0;
    std::int32_t shutdownCounter_ = 0;
    bool frozenDisplay_ = false;
    bool terminateQueued_ = false;

    Varn::Kiva::Engine::Common::TaskNode gameTasks_[kTaskCount];
    AppGameServices services_;
    VireoWorld* world_ = nullptr;
    CutWorld* cutWorld_ = nullptr;
    loader::ResourceManager* resourceManager_ = nullptr;
    loader::ResourceSources* resourceSources_ = nullptr;

    DelegateQueue* mainQueue_ = nullptr;
    DelegateQueue* initializerQueue_ = nullptr;
    DelegateQueue* updateQueue_ = nullptr;
    AppThread* initializerThread_ = nullptr;
    AppThread* updateThread_ = nullptr;
    AppThread* trophyThread_ = nullptr;
    io::FileController* fileController_ = nullptr;
    time::TimerEventGenerator* timerEvents_ = nullptr;
    main::SaveDataCreator* saveDataCreator_ = nullptr;
    main::DebugSaveDataCreator* debugSaveDataCreator_ = nullptr;
    // The debug record the development pages write, installed from OnInitialize to OnFinalize.
    main::AppDebugRecord debugRecord_;
    main::AutoSaveDataCreator* autoSaveDataCreator_ = nullptr;
    main::ISaveDataHost* saveHost_ = nullptr;  // the creators' way to the save worker
    AppGameMemoryStateChecker* memoryChecker_ = nullptr;
    debug::MemoryLeakChecker* leakChecker_ = nullptr;
    IntervalGate* intervalGate_ = nullptr;
    Varn::Kiva::Engine::Memory::Space* guiSpace_ = nullptr;
    void* debugHeapMemory_ = nullptr;
    void* soundHeapMemory_ = nullptr;
    LockedHeap* debugHeap_ = nullptr;
    LockedHeap* soundHeap_ = nullptr;
    std::uint64_t copySemaphore_ = 0;
    ThreadUtil::MutexEx appLock_;
    ThreadUtil::MutexEx physicsLock_;
    bool locksMade_ = false;
    bool mainHoldsLock_ = false;
    std::uint64_t physicsOwnerThread_ = 0;
    // Threads waiting for the application lock and how many took it: the interval step's
    // yield waits until those that waited at its start have had their turn.
    std::atomic<std::int32_t> lockWaiters_{0};
    std::atomic<std::uint32_t> lockTurns_{0};
    std::int32_t languageCode_ = -1;
    UserSettingFiles* settingFiles_ = nullptr;
    bool startupFailed_ = false;
    // The resident initialiser's objects and the file lists it registered.
    ResidentCheckpoints* checkpoints_ = nullptr;
    EnvironmentConfig* environment_ = nullptr;
    KeyboardConfig* keyboardConfig_ = nullptr;
    io::DownloadContent* downloadContent_ = nullptr;
    loader::AsyncLoaderManager* asyncLoaders_ = nullptr;
    loader::DatasheetLoader* datasheetLoader_ = nullptr;
    loader::TextResourceLoader* textLoader_ = nullptr;
    loader::GuiResourceLoader* guiLoader_ = nullptr;
    loader::CutSceneDataLoader* cutsceneLoader_ = nullptr;
    loader::BattleDataLoader* battleLoader_ = nullptr;
    loader::FieldDataLoader* fieldLoader_ = nullptr;
    loader::EffectLoader* effectLoader_ = nullptr;
    loader::BgLoader* bgLoader_ = nullptr;
    loader::ChrLoader* chrLoader_ = nullptr;
    loader::LipSyncResourceLoader* lipSyncLoader_ = nullptr;
    loader::ActionLoader* actionLoader_ = nullptr;
    loader::BgAnimLoader* bgAnimLoader_ = nullptr;
    loader::SceneDataLoader* sceneDataLoader_ = nullptr;
    ResidentSceneSweep* sceneSweep_ = nullptr;
    actor::ActorInterface* actorInterface_ = nullptr;
    bg::BgInterface* bgInterface_ = nullptr;
    loader::LoaderResourceNameListSaveManager* loaderNames_ = nullptr;
    gui::GuiInterface* guiInterface_ = nullptr;
    effect::EffectInterface* effectInterface_ = nullptr;  // made by the resident start, ours to delete
    // The native script classes in registration order, one slot a class of the table.
    lang::java::LoadedClass* nativeClasses_[resident::kNativeClassCount] = {};
    zone::DatasheetZoneSheetLoader* zoneSheets_ = nullptr;
    zone::ZoneInterface* zoneInterface_ = nullptr;
    ExtraPackageJob* extraPackageJob_ = nullptr;
    GameMainStateServices* mainStateServices_ = nullptr;
    GameZoneServices* zoneServices_ = nullptr;
    GameZoneStateServices* zoneStateServices_ = nullptr;
    GameBattleServices* battleServices_ = nullptr;
    GameCinemaServices* cinemaServices_ = nullptr;
    SceneDataSheetService* sceneDataSheet_ = nullptr;
    cinema::CinemaController* cinemaController_ = nullptr;
    battle::BattleInterface* battleInterface_ = nullptr;
    main::MainStateMachine* mainStateMachine_ = nullptr;
    // The cutscene classes' registries, the cutscene player's and the scene objects' schedules'.
    Varn::Kiva::Engine::Fw::Framework::Scheduler::SchedulerManager* schedulerManager_ = nullptr;
    trophy::TrophyCore* trophyCore_ = nullptr;
    void* patchLists_[2] = {};
    void* movieLists_[3] = {};
    void* mainList_ = nullptr;
    void* secondList_ = nullptr;
    void* scriptList_ = nullptr;
    void* voiceLists_[2] = {};
    void* infoList_ = nullptr;
    std::int32_t infoListSize_ = 0;
    char dataFolder_[256] = {};
    char startFolder_[256] = {};
};

// The window menu's language (its caption section) for a language setting code; null for the
// codes without captions (2, 7, 9 and -1), which leave the menu's language as it is.
const char* MenuLanguageName(std::int32_t code);

// Sets up the debug log, then allocates the application object from the current space under
// "Vireo.GameMain"; null when the allocation fails or no data folder was found, with the
// reason in *failure for the data folder (left alone otherwise). Called once by program entry.
Varn::Kiva::Engine::Fw::Framework::Framework* createAppGame(std::string* failure);

// The game's engine log function: silent in this build (the debug print is off), except
// that level 4 stops the program with the text on standard error.
int vireoEngineLog(const char* text, int level);

// The application while it lives (constructor to destructor), else null.
AppGame* getAppGame();

}  // namespace vireo
