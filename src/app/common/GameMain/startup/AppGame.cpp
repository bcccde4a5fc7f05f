#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/debug_terminal/Terminal.h>

#include <Kiva/Engine/Fw/Scheduler/SchedulerManager.h>
#include <app/common/GameMain/scene/GameScene.h>

#include <Kiva/Engine/Common/ISceneObject/IPhysicsSystem.h>
#include <Kiva/Engine/Cut/CutScenePlayer/CutScenePlayer.h>

#include <app/common/GameMain/startup/DataFolderSearch.h>
#include <app/common/GameMain/loader/GameResourceSources.h>
#include <app/common/GameMain/startup/IntervalGate.h>
#include <app/common/GameMain/startup/UserSettingFiles.h>
#include <app/common/GameMain/world/VireoWorld.h>

#include <atomic>
#include <cstdio>
#include <new>

#include <Kiva/Engine/Fw/Framework/Movie/IPlayer.h>
#include <Kiva/Engine/Fw/InitialConfiguration.h>
#include <Kiva/Engine/Fw/Menu/MenuManager.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <Kiva/Engine/Memory/Object.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/online/DatabaseDlc.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/debug/DebugUi.h>
#include <app/common/debug/LoadViewer/ViewerManager.h>
#include <app/common/debug/MemoryLeakChecker.h>
#include <app/common/prototype/PrototypeMenuManager.h>
#include <app/common/io/Hid.h>
#include <app/common/lang/java/vm/JavaVm.h>
#include <app/common/loader/ActionLoader.h>
#include <app/common/loader/AppGameFrame.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/gui/product/title/CompanyLogo.h>
#include <app/common/zone/ZoneInterface.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/loader/CutSceneDataLoader.h>
#include <app/common/loader/LipSyncResourceLoader.h>
#include <app/common/loader/LoaderBase.h>
#include <app/common/loader/TextureStreamReadListener.h>
#include <app/common/io/DownloadContent.h>
#include <app/common/lang/java/JavaDebugProtocol.h>
#include <app/common/main/AppGameMemoryStateChecker.h>
#include <app/common/main/MainStateMachine.h>
#include <app/common/main/GameFlags.h>
#include <app/common/main/RegionSettings.h>
#include <app/common/scene/layout/GameLayoutSetupCallback.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/sound/BgmManager.h>
#include <app/common/sound/cut/CutResourceManager.h>
#include <app/common/sound/layout/LayoutController.h>
#include <app/common/sound/BusManager.h>
#include <app/common/sound/MemoryBank.h>
#include <app/common/sound/PrismaGameState.h>
#include <app/common/sound/PrismaResourceDictionary.h>
#include <app/common/sound/PrismaResourceTranslator.h>
#include <app/common/sound/SoundLoaderHost.h>
#include <app/common/sound/SoundModule.h>
#include <app/common/main/SaveDataCreators.h>
#include <app/common/main/TimerEventGenerator.h>
#include <plat/fs/Folder.h>
#include <plat/os/Clock.h>
#include <plat/os/Instance.h>
#include <plat/os/Process.h>
#include <plat/window/Window.h>
#include <util/lib_gf/TextUtil.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/AppThread.h>
#include <util/lib_sys/DelegateQueue.h>
#include <app/common/cinema/CinemaController.h>
#include <util/lib_sys/GameHeapService.h>
#include <util/lib_sys/LockedHeap.h>

namespace vireo {

namespace {

namespace Mem = Varn::Kiva::Engine::Memory;
using ThreadUtil::MutexEx;

constexpr const char* kWindowTitle = "Hollinfall";
constexpr float kFullRate = 60000.0f / 1001.0f;  // 59.94 Hz
constexpr float kHalfRate = 30000.0f / 1001.0f;  // 29.97 Hz

std::atomic<AppGame*> gAppGame{nullptr};
::Varn::Kiva::Engine::SaidOnce gNoLanguageNoted;
UserSettingFiles* gSettingFiles = nullptr;  // for the menu's plain-function callback
std::uint64_t gMainThreadId = 0;

void writeSettingFiles(Varn::Kiva::Engine::Fw::Framework::Menu::MenuManager*) {
    if (gSettingFiles) gSettingFiles->write();
}

// Local application data first, then the documents folder; false when neither is known.
bool getUserFolder(char* out, std::size_t capacity) {
    return plat::fs::userFolder(plat::fs::UserFolder::ApplicationData, out, capacity) ||
           plat::fs::userFolder(plat::fs::UserFolder::Documents, out, capacity);
}

// A heap inside a block of a space; null (with the block freed) when the space cannot give it.
LockedHeap* makeHeap(Mem::Space* space, std::uint32_t size, const char* label, std::int32_t slot, void** memory) {
    *memory = space ? space->Allocate(size, label) : nullptr;
    if (!*memory) {
        Varn::Kiva::Engine::EngineLog("[appGame] no memory for a game heap: it stays absent\n", 2);
        return nullptr;
    }
    return LockedHeap::create(*memory, size, slot, true);
}

bool isMainThreadOf(std::uint64_t id) { return ThreadUtil::getCurrentThreadId() == id; }

}  // namespace

AppGame* getAppGame() { return gAppGame.load(); }

AppGame::AppGame() : AppGame(nullptr) {}

AppGame::AppGame(const char* startFolder) {
    gMainThreadId = ThreadUtil::getCurrentThreadId();
    constructionTime_ = plat::os::milliseconds();
    constructTasks();
    flags_.store(kFlagGuiScreens | kFlagIgnoreExit | kFlagMainArchiveRequired | kFlagDebugFiles);

    char programFolder[256] = {};
    if (!startFolder && plat::os::programFolder(programFolder, sizeof programFolder)) startFolder = programFolder;
    copyString(startFolder_, startFolder ? startFolder : "", sizeof startFolder_);
    if (!findDataFolder(startFolder_, dataFolder_, sizeof dataFolder_)) {
        // Nothing else is made: program entry deletes the application without a frame.
        startupFailed_ = true;
        quitRequested = true;
        return;
    }

    const Varn::Kiva::Engine::Fw::Framework::InitialConfiguration* start =
        Varn::Kiva::Engine::Fw::Framework::GetInitialConfiguration();
    if (start && start->window)
        plat::window::setWindowText(plat::window::Window(reinterpret_cast<std::intptr_t>(start->window)), kWindowTitle);

    debugHeap_ = makeHeap(Mem::GetDebugSpace(), kDebugHeapSize, "Vireo.Debug", 1, &debugHeapMemory_);
    soundHeap_ = makeHeap(Mem::GetDefaultSpace(), kSoundHeapSize, "Vireo.Sound.MemMan", 2, &soundHeapMemory_);
    // The sound objects and the debug blocks come from these two through the heap service.
    setDebugHeap(debugHeap_);
    setSoundHeap(soundHeap_);
    // What the sound layer's name translation reads of the game.
    sound::PrismaGameState prisma;
    prisma.partyLeaderName = [](FixedName* out) { return db::getPartyLeaderName(out) && !out->isEmpty(); };
    prisma.battleSceneNumber = [] {
        // No encounter recorded: no battle scene (asking the database then stops the program).
        const db::FieldBattleApi* api = db::FieldBattleApi::instance();
        return api && api->isEncounterValid() ? api->getEncounter().sceneId : -1;
    };
    sound::setPrismaGameState(prisma);
    intervalGate_ = new (std::nothrow) IntervalGate();
    createSaveDataCreators();
    copySemaphore_ = ThreadUtil::createSemaphore(1, 1);
    gAppGame.store(this);
    // The loaders' copy service: streamed chunks go into movable blocks one at a time, and
    // their waits for memory last an interval of this application.
    loader::setCopySemaphore(copySemaphore_);
    loader::setIntervalWait([](std::int32_t n) {
        if (AppGame* game = getAppGame()) game->WaitForInterval(n);
    });
    MutexEx::create(&appLock_);
    MutexEx::create(&physicsLock_);
    locksMade_ = true;
    memoryChecker_ = new (std::nothrow) AppGameMemoryStateChecker();
    // What the sound files' loading reaches of the game: the budget, one file read at a time
    // under the loaders' lock, the loaders' streamed read and the lip-sync registry; the
    // loaders make room in and record into the sound memory bank.
    sound::SoundLoaderHost soundHost;
    soundHost.addMainMemory = [](std::int32_t category, std::int32_t bytes) {
        AppGame* game = getAppGame();
        if (game && game->memoryChecker_) game->memoryChecker_->addMainMemory(category, bytes);
    };
    soundHost.lockFileRead = [] {
        AppGame* game = getAppGame();
        if (game && game->asyncLoaders_) MutexEx::lock(game->asyncLoaders_->registrationLock());
    };
    soundHost.unlockFileRead = [] {
        AppGame* game = getAppGame();
        if (game && game->asyncLoaders_) MutexEx::unlock(game->asyncLoaders_->registrationLock());
    };
    soundHost.streamedRead = [](std::uint64_t fileId, loader::ILoadVideoMemoryListener* listener,
                                Varn::Kiva::Engine::Memory::Alternative::IHandle* existing)
        -> Varn::Kiva::Engine::Memory::Alternative::IHandle* {
        AppGame* game = getAppGame();
        loader::AsyncLoaderManager* manager = game ? game->asyncLoaders_ : nullptr;
        if (!manager && !existing) return nullptr;  // a read needs the loaders' lock
        return loader::LoadSoundResource2VideoMemory(manager, fileId, listener, existing);
    };
    soundHost.registerVoiceData = [](const FixedName& name, Varn::Kiva::Engine::Memory::Alternative::IHandle* block) {
        AppGame* game = getAppGame();
        if (game && game->lipSyncLoader_) game->lipSyncLoader_->registerVoiceData(name, block);
    };
    soundHost.unregisterVoiceData = [](const FixedName& name) {
        AppGame* game = getAppGame();
        if (game && game->lipSyncLoader_) game->lipSyncLoader_->unregisterVoiceData(name);
    };
    soundHost.sceneFlagWord = [] {
        scene::Scene* scene = scene::Scene::getInstance();
        return scene ? scene->flagWord() : 0u;
    };
    sound::setSoundLoaderHost(soundHost);
    // The map sets' loads hold placed sounds back on whichever layout controller is installed.
    loader::setSoundLayoutLoadFlag(&sound::layout::LayoutController::loadFlagHook);
    // Each cut's sound plan goes to the cut sound manager installed by the sound root.
    loader::CutSceneServices cutSound = loader::CutSceneDataLoader::services();
    cutSound.loadSoundResources = [](const FixedName& name, const std::uint8_t* info, std::uint32_t size) {
        if (sound::cut::CutResourceManager* manager = sound::cut::getCutResourceManager())
            manager->addCutData(name, info, size, false);
    };
    cutSound.unloadSoundResources = [](const FixedName& name) {
        if (sound::cut::CutResourceManager* manager = sound::cut::getCutResourceManager())
            manager->removeCutData(name);
    };
    // A schedule stays loaded while the cinema controller holds a cinema of its name; the
    // controller's list is the main thread's, so a loader thread asks there.
    cutSound.cutscenePlaying = [](const FixedName& name) {
        auto holds = [](std::uintptr_t n, std::uintptr_t, std::uintptr_t) -> std::uintptr_t {
            const AppGame* game = getAppGame();
            const cinema::CinemaController* cinemas = game ? game->GetCinemaController() : nullptr;
            return cinemas != nullptr && cinemas->findContext(*reinterpret_cast<const FixedName*>(n)) != nullptr;
        };
        const std::uintptr_t n = reinterpret_cast<std::uintptr_t>(&name);
        return (ThreadUtil::isMainThread() ? holds(n, 0, 0) : loader::callOnMainThread(holds, n, 0)) != 0;
    };
    loader::CutSceneDataLoader::setServices(cutSound);
    loader::setSoundMemoryBank(sound::MemoryBank::getInstance());
    leakChecker_ = new (std::nothrow) debug::MemoryLeakChecker();
    cutWorld_ = new (std::nothrow) CutWorld();
}

void AppGame::createSaveDataCreators() {
    saveDataCreator_ = new (std::nothrow) main::SaveDataCreator();
    debugSaveDataCreator_ = new (std::nothrow) main::DebugSaveDataCreator();
    autoSaveDataCreator_ = new (std::nothrow) main::AutoSaveDataCreator();
    if (saveDataCreator_) saveDataCreator_->setAutoCreator(autoSaveDataCreator_);
    // The save screen reads the slot list and makes its requests through the slot creator.
    if (saveDataCreator_) main::setSaveSlotManager(saveDataCreator_);
}

void AppGame::RegisterSerializer(::Gf::SaveDataSerializer* serializer) {
    if (saveDataCreator_) saveDataCreator_->registerSerializer(serializer);
    if (debugSaveDataCreator_) debugSaveDataCreator_->registerSerializer(serializer);
    if (autoSaveDataCreator_) autoSaveDataCreator_->registerSerializer(serializer);
}

void AppGame::UnregisterSerializer(::Gf::SaveDataSerializer* serializer) {
    if (autoSaveDataCreator_) autoSaveDataCreator_->unregisterSerializer(serializer);
    if (debugSaveDataCreator_) debugSaveDataCreator_->unregisterSerializer(serializer);
    if (saveDataCreator_) saveDataCreator_->unregisterSerializer(serializer);
}

Varn::Kiva::Engine::Fw::Framework::IWorld* AppGame::GetWorld() { return world_; }

namespace {
loader::SceneGraphBuild* gResourceGraphBuild = nullptr;
}  // namespace

void AppGame::CreateWorld() {
    if (!resourceManager_) {
        if (!resourceSources_) resourceSources_ = new (std::nothrow) GameResourceSources(this);
        resourceManager_ = new loader::ResourceManager(asyncLoaders_);
        if (resourceManager_) {
            resourceManager_->setSources(resourceSources_);
            packResourceInquiry = resourceManager_->inquiry();
            // The loaders' block and model nodes are built in the world's resource graph.
            gResourceGraphBuild = new (std::nothrow) loader::SceneGraphBuild(resourceManager_);
            loader::setResourceGraphBuild(gResourceGraphBuild);
        }
    }
    if (!world_) {
        world_ = VireoWorld::Create();
        // Every model object steps its own physics rows; 0x200 is the physics' other game bit.
        if (world_) world_->SetPhysicsOptions(Varn::Kiva::Engine::Common::ISceneObject::IPhysicsSystem::kModelsStepOwnPhysics | 0x200u);
    }
}

bool AppGame::SetupLayoutSystem(Varn::Kiva::Engine::Fw::Framework::IInquiryPackResource* inquiry) {
    return StartLayoutSystem(&vireo::scene::layout::GameLayoutSetupCallback,
                             resourceManager_ ? resourceManager_->inquiry() : inquiry);
}

void AppGame::DestroyWorld() {
    if (cutWorld_) cutWorld_->Bind(nullptr);
    releaseScenePhysicsWorld();  // the world's end deletes every body left in it
    VireoWorld::Destroy(world_);
    world_ = nullptr;
    packResourceInquiry = nullptr;
    loader::setResourceGraphBuild(nullptr);
    delete gResourceGraphBuild;
    gResourceGraphBuild = nullptr;
    delete resourceManager_;
    resourceManager_ = nullptr;
    delete resourceSources_;
    resourceSources_ = nullptr;
}

bool AppGame::OnInitializeCutScene(Varn::Kiva::Engine::Fw::Framework::IInquiryPackResource* inquiry) {
    const bool started = Framework::OnInitializeCutScene(inquiry);
    if (cutWorld_) cutWorld_->Bind(world_);
    return started;
}

AppGame::~AppGame() {
    stopThreads();
    delete services_.companyLogo;
    services_.companyLogo = nullptr;
    if (locksMade_) {
        if (mainHoldsLock_) {
            mainHoldsLock_ = false;
            MutexEx::unlock(&appLock_);
        }
        MutexEx::destroy(&physicsLock_);
        MutexEx::destroy(&appLock_);
    }
    if (schedulerManager_) {
        schedulerManager_->Finalize();
        delete schedulerManager_;
        schedulerManager_ = nullptr;
    }
    main::withdrawSaveSlotManager(saveDataCreator_);
    delete autoSaveDataCreator_;
    delete debugSaveDataCreator_;
    delete saveDataCreator_;
    delete cutWorld_;
    delete leakChecker_;
    // The sound memory bank gives its cached blocks back while the budget still counts them.
    sound::BgmManager::setInstance(nullptr);
    sound::BusManager::setInstance(nullptr);
    loader::setSoundMemoryBank(nullptr);
    sound::MemoryBank::setInstance(nullptr);
    sound::setSoundLoaderHost({});
    loader::setSoundLayoutLoadFlag(nullptr);
    delete memoryChecker_;
    delete intervalGate_;
    loader::setIntervalWait(nullptr);
    loader::setCopySemaphore(0);
    ThreadUtil::closeHandle(copySemaphore_);
    // What lives in the pools and heaps goes before them.
    sound::setPrismaGameState({});
    sound::PrismaResourceDictionary::setInstance(nullptr);
    sound::PrismaResourceTranslator::setInstance(nullptr);
    destroyGameHeapService(nullptr);
    setSoundHeap(nullptr);
    setDebugHeap(nullptr);
    if (debugHeapMemory_) Mem::FreeBlock(debugHeapMemory_);
    if (soundHeapMemory_) Mem::FreeBlock(soundHeapMemory_);
    AppGame* self = this;
    gAppGame.compare_exchange_strong(self, nullptr);
}

const char* AppGame::GetWindowTitle() const { return startupFailed_ ? nullptr : kWindowTitle; }

// --- The application lock and the interval gate ---

namespace {
// How deep a game thread (not the main one) holds the application lock.
thread_local std::int32_t tAppLockDepth = 0;
}  // namespace

void AppGame::Lock() {
    if (!isMainThreadOf(gMainThreadId)) {
        lockWaiters_.fetch_add(1);
        MutexEx::lock(&appLock_, 0);
        lockWaiters_.fetch_sub(1);
        lockTurns_.fetch_add(1);
        ++tAppLockDepth;
        return;
    }
    MutexEx::lock(&appLock_, 0);
}

void AppGame::Unlock() {
    if (!isMainThreadOf(gMainThreadId) && tAppLockDepth > 0) --tAppLockDepth;
    MutexEx::unlock(&appLock_);
}

std::uintptr_t AppGame::CallOnMainThread(std::uintptr_t (*fn)(std::uintptr_t, std::uintptr_t, std::uintptr_t),
                                         std::uintptr_t argument) {
    // The main thread runs the call only after giving the lock up in its interval step: a
    // caller that holds it would wait for ever.
    if (tAppLockDepth > 0)
        plat::os::fatal("[appGame] a waited main-thread call while this thread holds the application lock");
    return mainQueue_->call(fn, nullptr, argument);
}

void AppGame::yieldApplicationLock() {
    if (!mainHoldsLock_) return;
    const std::int32_t waiting = lockWaiters_.load();
    const std::uint32_t turnsBefore = lockTurns_.load();
    MutexEx::unlock(&appLock_);
    // A released lock does not pass to a waiter by itself on this host: let the threads that
    // were waiting take their turn before the main thread takes the lock back.
    while (waiting > 0 && lockWaiters_.load() > 0 && std::int32_t(lockTurns_.load() - turnsBefore) < waiting)
        ThreadUtil::sleep(0);
    MutexEx::lock(&appLock_, 0);
}

void AppGame::WaitForInterval(std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) {
        if (!intervalGate_ || (stateFlags_.load() & kStateGateClosed)) return;
        std::int32_t slot;
        for (;;) {
            Lock();
            slot = intervalGate_->take();
            Unlock();
            if (slot >= 0 || intervalGate_->isClosed()) break;
            ThreadUtil::sleep(1);  // all twelve turns are out: try again
        }
        if (slot < 0) return;
        intervalGate_->wait(slot);
    }
}

// --- Frame rate ---

void AppGame::applyFrameRate() {
    float rate = kHalfRate;
    if (frameRateMode_ == 0) {
        rate = kFullRate;
    } else if (frameRateMode_ == 1) {
        rate = configuration.halfRate ? kHalfRate : kFullRate;
    }
    configuration.SetFrameRate(rate);
}

void AppGame::PushFrameRateMode(std::int32_t mode) {
    if (frameRateDepth_ >= kFrameRateStackDepth)
        plat::os::fatal("[appGame] frame-rate mode stack overflow (a fifth push of mode %d)", mode);
    frameRateStack_[frameRateDepth_++] = frameRateMode_;
    frameRateMode_ = mode;
    applyFrameRate();
}

void AppGame::PopFrameRateMode() {
    if (frameRateDepth_ == 0) plat::os::fatal("[appGame] frame-rate mode stack underflow (a pop with nothing pushed)");
    frameRateMode_ = frameRateStack_[--frameRateDepth_];
    applyFrameRate();
}

void AppGame::RefreshFrameRateMode() {
    frameRateMode_ = 0;
    applyFrameRate();
}

void AppGame::SetFrameInterval(std::int32_t ticks) {
    // The sound time scale follows the interval only under an option this build never sets.
    frameInterval_ = ticks;
}

// --- Focus, suspend and resume ---

void AppGame::OnDeactivate() {
    // A second focus loss before the next frame changes nothing.
    if (flags_.load() & kFlagInactive) return;
    std::uint32_t f = flags_.load() | kFlagInactive;
    const bool suspend = f & kFlagSuspendRequest, resume = f & kFlagResumeRequest;
    if (!suspend && !resume) {
        f |= kFlagSuspendRequest;
    } else if (resume && !suspend) {
        f &= ~kFlagResumeRequest;
    } else {
        plat::os::fatal("[appGame] focus lost with a suspend already pending (flags 0x%x)", f);
    }
    flags_.store(f);
    if (IsReady())
        if (io::Hid* hid = io::getHid()) hid->resetInput();
}

void AppGame::OnActivate() {
    // Only a window that lost the focus can regain it; a focus gain at start-up is no resume.
    if (!(flags_.load() & kFlagInactive)) return;
    std::uint32_t f = flags_.load() & ~kFlagInactive;
    const bool suspend = f & kFlagSuspendRequest, resume = f & kFlagResumeRequest;
    if (!suspend && !resume) {
        f |= kFlagResumeRequest;
    } else if (suspend && !resume) {
        f &= ~kFlagSuspendRequest;
    } else {
        plat::os::fatal("[appGame] focus regained with a resume already pending (flags 0x%x)", f);
    }
    flags_.store(f);
    if (IsReady()) {
        if (io::Hid* hid = io::getHid()) hid->resetInput();
        // The zone state machine hears of it once the zone interface exists.
    }
}

void AppGame::setSuspendInput(bool on) {
    // The input hub is not fed while suspended and starts afresh afterwards.
    if (mainStateMachine_) mainStateMachine_->changePause(on);
    if (io::Hid* hid = io::getHid()) {
        if (on) hid->clearRepeatTimers();
        hid->resetInput();
    }
    if (services_.sound) {
        if (on)
            services_.sound->onPause(kSuspendSoundMask);
        else
            services_.sound->onResume(kSuspendSoundMask);
    }
    if (residentContext_) {
        if (on)
            residentContext_->hostFlags |= lang::java::kHostFlagSuspended;
        else
            residentContext_->hostFlags &= ~lang::java::kHostFlagSuspended;
    }
}

void AppGame::runResidentScript() {
    // The result is of no interest; a missing class is logged by the machine.
    if (IsResidentScriptEnabled() && residentContext_)
        lang::java::runByClassName(residentContext_, "VireoResident", "VireoMain", false);
}

void AppGame::OnIntervalFrameworkSwap() {
    if (IsReady() && services_.moviePlayer) services_.moviePlayer->Update();
    if (IsReady()) residentFrameStep();
    // The frozen picture is copied back once the render interface exists.
    std::uint32_t f = flags_.load();
    if (f & kFlagSuspendRequest) {
        flags_.fetch_and(~kFlagSuspendRequest);
        stateFlags_.fetch_or(kStateSuspended);
        setSuspendInput(true);
        configuration.SetScreenHeld(true);
        PushFrameRateMode(0);
        if (!IsPaused()) {
            if (services_.cinema) services_.cinema->onPause(0);
            if (services_.sound) services_.sound->onPause(0);
            flags_.fetch_or(kFlagSuspendPausedServices);
        }
    }
    f = flags_.load();
    if (f & kFlagResumeRequest) {
        flags_.fetch_and(~kFlagResumeRequest);
        if (flags_.load() & kFlagSuspendPausedServices) {
            flags_.fetch_and(~kFlagSuspendPausedServices);
            if (services_.sound) services_.sound->onResume(0);
            if (services_.cinema) services_.cinema->onResume(0);
        }
        PopFrameRateMode();
        stateFlags_.fetch_and(~std::uint32_t(kStateSuspended));
        setSuspendInput(false);
        configuration.SetScreenHeld((stateFlags_.load() & (kStateSuspended | kStateFrozen)) != 0);
    }
    if (flags_.load() & FLAG_SYSTEM_REQUEST_EXIT) {
        debugPrintf("[appGame] check FLAG_SYSTEM_REQUEST_EXIT\n");
        flags_.fetch_and(~FLAG_SYSTEM_REQUEST_EXIT);
        setSuspendInput(true);
        configuration.SetScreenHeld(false);
        if (mainStateMachine_) mainStateMachine_->fireTrigger(main::TRIGGER_SYSTEM_END);
        // The character and background loaders' stop flags join here once those loaders exist.
        debugPrintf("[appGame] set FLAG_SHUTDOWN\n");
        flags_.fetch_or(FLAG_SHUTDOWN);
    }
    frozenDisplay_ = configuration.IsScreenHeld();
    // With FLAG_SHUTDOWN the asynchronous termination is posted once the main state machine
    // reaches its initial state; without that machine the shutdown path is not taken.
    if ((flags_.load() & FLAG_SHUTDOWN) && mainStateMachine_ && mainStateMachine_->getStateValue() == 2) {
        debugPrintf("[appGame] initial state detected\n");
        if (!(flags_.load() & FLAG_TERMINATE_END) && initializerQueue_ && initializerThread_ &&
            !terminateQueued_) {
            terminateQueued_ = true;
            debugPrintf("[appGame] check terminate request\n");
            initializerQueue_->postQueued(&AppGame::terminateAsyncEntry, initializerThread_,
                                          reinterpret_cast<std::uintptr_t>(this));
            ThreadUtil::releaseSemaphore(initializerThread_->wakeSemaphore, 1);
        }
    }
    ++frameCounter_;
    if (shutdownCounter_ < 0) {
        shutdownCounter_ = 0;
        quitRequested = true;
    }
    if (flags_.load() & FLAG_TERMINATE_END) {
        debugPrintf("[appGame] FLAG_TERMINATE_END\n");
        quitRequested = true;
    }
}

// --- Pause ---

bool AppGame::OnMainThread() { return isMainThreadOf(gMainThreadId); }

std::int32_t AppGame::SetPause(bool on, std::uint32_t mask) {
    if (!isMainThreadOf(gMainThreadId)) plat::os::fatal("[appGame] setPause called off the main thread");
    if (on == IsPaused()) return 0;
    if (io::Hid* hid = io::getHid()) {
        hid->clearRepeatTimers();
        hid->resetInput();
    }
    if (mainStateMachine_) mainStateMachine_->changePause(on);
    // The scene hears of the pause once it exists.
    std::int32_t result = 0;
    if (on) {
        if ((mask & kPauseCinema) && services_.cinema) services_.cinema->onPause(mask);
        if ((mask & kPauseGui) && services_.gui) services_.gui->onPause(mask);
        if (!(mask & kPauseNoEffect) && services_.effect) services_.effect->onPause(mask);
        if (services_.battle) services_.battle->onPause(mask);
        if (!(mask & kPauseNoSound) && services_.sound) services_.sound->onPause(mask);
        if (services_.field) services_.field->onPause(mask);
        pauseWord_ |= 1u;
    } else {
        pauseWord_ &= ~1u;
        if (services_.field) services_.field->onResume(mask);
        if (!(mask & (kPauseNoSound | kPauseKeepSound)) && services_.sound) services_.sound->onResume(mask);
        if (!(mask & kPauseNoEffect) && services_.effect) services_.effect->onResume(mask);
        if ((mask & kPauseGui) && services_.gui) services_.gui->onResume(mask);
        if ((mask & kPauseCinema) && services_.cinema) services_.cinema->onResume(mask);
        if (services_.battle) services_.battle->onResume(mask);
    }
    return result;
}

// --- Per-frame hooks ---

void AppGame::OnGraphicsUpdate() {
    Framework::OnGraphicsUpdate();
    if (!IsReady()) return;
    graphicsTime_ = plat::os::milliseconds();
    if (services_.actorRows) services_.actorRows->prepareDraw();
    if (services_.guiSteps) services_.guiSteps->prepareDraw();
}

void AppGame::OnGraphicsPresent() {
    if (IsReady()) {
        if (services_.battle) services_.battle->onDrawEnd();
        if (services_.gui) services_.gui->onDrawEnd();
    }
    Framework::OnGraphicsPresent();
    // Waits for "one frame later" (a character's readiness among them) count these.
    if (IsReady()) field::FieldInterface::advanceFrameCounter();
}

void AppGame::OnDrawDebugBackBuffer() {
    // The services' debug overlays print before the frame's debug text is drawn.
    if (IsReady() && services_.dataSheet) services_.dataSheet->onDebugDraw();
    // With the debug tools on, every service's overlay: the scene's (which also queues the
    // camera for the export link), the zone's, the loaders' reports and the rest.
    if (IsReady() && !(GetFlags() & kFlagDebugOff))
        for (AppGameFrame* frame : {services_.actor, services_.battle, services_.field, services_.zone, services_.bg,
                                    services_.effect, services_.sound, services_.cinema, services_.gui})
            if (frame) frame->onDebugDraw();
    // The debug UI toolkit's windows, over the overlays and under the frame's printed text.
    if (!(GetFlags() & kFlagDebugOff) || (debugOptionWord(kDebugToolWindowsWord) & kDebugToolWindowsSwitch))
        debug::drawDebugUi();
    // The open viewers' panels and tables, under the frame's printed text.
    if (auto* viewers = debug::LoadViewer::ViewerManager::instance()) viewers->draw();
    // The prototype menus over them, in a developer's run that has them.
    if (PrototypeMenu::getPrototypeMenuManager()) PrototypeMenu::drawMenus();
    // The debug terminal over everything, while it is open.
    if (!(GetFlags() & kFlagDebugOff)) debug::terminal::drawTerminal();
    const bool hub = mainStateMachine_ && mainStateMachine_->getStateValue() == main::STATE_DEBUG_MENU;
    debug::DebugDraw::drawPrintedText(hub ? main::mainStateName(main::STATE_DEBUG_MENU) : nullptr);
}

void AppGame::OnUpdateFramework(std::int32_t* step) {
    // The input hub is made at start-up in this build, so it is read before the game is ready.
    if (!(stateFlags_.load() & kStateSuspended)) updateInput();
    // The boot logo runs before the game is ready: full screen for a normal run in Japan.
    if (gui::CompanyLogo* logo = services_.companyLogo; logo && logo->isRunning()) {
        if (main::isRegionSettingsReady()) logo->start(GetRunMode() == 1 && main::getAreaRaw() == 0);
        logo->update(step ? *step : 0);
    }
    if (!IsReady()) return;
    if (step) accumulatedTicks_ += std::uint64_t(std::uint32_t(*step));
    // The play time runs while a game is on and not paused (the field, battles, their menus);
    // the title, loads and the hub leave it. Nothing else advances it, and a save reads it
    // while the game is paused.
    if (step && !IsPaused() && mainStateMachine_ && mainStateMachine_->getStateValue() == main::STATE_ZONE)
        db::addPlayTimeTicks(std::uint32_t(*step));
    if (timerEvents_) timerEvents_->update();
    db::updateDlcScan();
    if (db::FieldBattleApi* fieldBattle = db::FieldBattleApi::instance()) fieldBattle->updateFieldReload();
    if (saveDataCreator_) {
        saveDataCreator_->updateRequest();  // the slot check the scripts asked for
        saveDataCreator_->updateAutoSaveIcon();
    }
    runResidentScript();
    if (services_.sound) services_.sound->onUpdate(step);
    // After the other services: the cinemas step, then their skips are taken.
    if (cinemaController_) {
        cinemaController_->update();
        cinemaController_->processSkips();
    }
}

void AppGame::OnSoundUpdate(std::int32_t* step) {
    Framework::OnSoundUpdate(step);
    if (!IsReady()) return;
    const std::uint32_t now = plat::os::milliseconds();
    if (now - soundTime_ > 20000) soundTime_ = now;
}

void AppGame::OnUpdateFrameworkEnd(std::int32_t* step) {
    // Once per frame, after everything that may have released a cutscene this frame.
    if (cutScenePlayer) cutScenePlayer->FlushReleasedObjects();
    if (!IsReady()) return;
    AppGameFrame* const hooks[] = {services_.actor, services_.bg, services_.effect, services_.gui, services_.field, services_.zone};
    for (AppGameFrame* service : hooks)
        if (service) service->onUpdateEnd(step);
}

void AppGame::refreshConfirmLayout() {
    const bool opposite = configuration.IsConfirmLayoutOpposite();
    confirmLayoutOppositeFlag = opposite;
    io::confirmButtonMask = opposite ? io::pad::kRightButtonDown : io::pad::kRightButtonRight;
    io::cancelButtonMask = opposite ? io::pad::kRightButtonRight : io::pad::kRightButtonDown;
}

void AppGame::refreshMenuLanguage() {
    const std::int32_t code = LanguageSettingCode();
    if (code == languageCode_) return;
    languageCode_ = code;
    if (const char* name = MenuLanguageName(code))
        if (menuManager) menuManager->SetLanguage(name);
}

void AppGame::OnUpdateResourceAsync(std::int32_t* step) {
    if (intervalGate_) intervalGate_->releaseAll();
    refreshConfirmLayout();
    refreshMenuLanguage();
    applyFrameRate();
    if (IsReady() && services_.actor) services_.actor->onInterval(step);
    if (IsReady() && services_.dataSheet) services_.dataSheet->onInterval(step);
    if (IsReady() && services_.gui) services_.gui->onInterval(step);
    if (services_.companyLogo) services_.companyLogo->updateResources();
    if (mainQueue_) mainQueue_->run();
    if (IsReady()) loader::ActionLoaderBase::runActionRequests();
    if (IsReady() && services_.zone) services_.zone->onInterval(step);
    sound::SoundModule::updateAsync();
    yieldApplicationLock();
    Framework::OnUpdateResourceAsync(step);
}

std::uint64_t AppGame::GetInputTimeMilliseconds() {
    static const std::uint64_t frequency = plat::os::performanceFrequency();
    return frequency ? plat::os::performanceCounter() * 1000 / frequency : 0;
}

// --- Exit ---

void AppGame::OnCloseRequest(std::uint64_t wParam) {
    if (!(flags_.load() & kFlagIgnoreExit) && IsReady()) {
        if (services_.sound) services_.sound->onPause(16);
        if (services_.cinema) services_.cinema->onStop();
        debugPrintf("[appGame] set FLAG_SYSTEM_REQUEST_EXIT\n");
        flags_.fetch_or(FLAG_SYSTEM_REQUEST_EXIT);
        debugPrintf("[appGame] set FLAG_SHUTDOWN_REQUEST\n");
        flags_.fetch_or(FLAG_SHUTDOWN_REQUEST);
    }
    // The process ends right after the loop stops, without destroying the application, so
    // the settings are marked valid here.
    finishSettingFiles();
    quitRequested = true;
    if (wParam == Varn::Kiva::Engine::Fw::Framework::kCloseRequestRestart) restartRequested = true;
}

std::uintptr_t AppGame::terminateAsyncEntry(std::uintptr_t game, std::uintptr_t, std::uintptr_t) {
    reinterpret_cast<AppGame*>(game)->terminateAsync();
    return 0;
}

void AppGame::terminateAsync() {
    if (flags_.load() & FLAG_TERMINATE_END) return;
    debugPrintf("*** Terminate Async Called\n");
    flags_.fetch_or(kFlagTerminating);
    // The script debugger first: a script it holds lets go before the zone ends.
    ::vireo::JavaVm::debugprotocol::stopProtocolThread(::vireo::JavaVm::debugprotocol::protocolManager());
    ::vireo::JavaVm::debugprotocol::destroyProtocolManager();
    if (services_.cinema) services_.cinema->onTerminate();
    if (services_.battle) services_.battle->onTerminate();
    if (services_.field) services_.field->onTerminate();
    // The zone ends in steps on the main thread, one a frame, as a zone change ends it.
    if (zone::ZoneInterface* zone = zoneInterface_) {
        auto step = [](std::uintptr_t z, std::uintptr_t, std::uintptr_t) -> std::uintptr_t {
            return std::uintptr_t(reinterpret_cast<zone::ZoneInterface*>(z)->destroyZone(false));
        };
        while (CallOnMainThread(step, reinterpret_cast<std::uintptr_t>(zone)) == 0) WaitForInterval(1);
    }
    Lock();
    if (services_.gui) services_.gui->onTerminate();
    Unlock();
    Lock();
    if (services_.effect) services_.effect->onTerminate();
    Unlock();
    delete downloadContent_;
    downloadContent_ = nullptr;
    flags_.fetch_or(FLAG_TERMINATE_END);
}

namespace testing {
void clearAppGameFlags(AppGame& game, std::uint32_t flags) { game.flags_.fetch_and(~flags); }
void setAppGameMainStateMachine(AppGame& game, main::MainStateMachine* machine) { game.mainStateMachine_ = machine; }
void setAppGameZoneInterface(AppGame& game, zone::ZoneInterface* zone) { game.zoneInterface_ = zone; }
void setAppGameCinemaController(AppGame& game, cinema::CinemaController* controller) {
    game.cinemaController_ = controller;
}
void setAppGameSaveCreators(AppGame& game, main::SaveDataCreator* slots, main::AutoSaveDataCreator* automatic) {
    game.saveDataCreator_ = slots;
    game.autoSaveDataCreator_ = automatic;
}
void setAppGameAsyncLoaderManager(AppGame& game, loader::AsyncLoaderManager* loaders) { game.asyncLoaders_ = loaders; }
void setAppGameOptionFlags(AppGame& game, std::uint32_t flags) { game.optionFlags_ |= flags; }
void setAppGameFieldDataLoader(AppGame& game, loader::FieldDataLoader* loader) { game.fieldLoader_ = loader; }
void setAppGameRunMode(AppGame& game, std::int32_t mode) { game.runMode_.store(mode); }
void setAppGameFlags(AppGame& game, std::uint32_t flags) { game.flags_.fetch_or(flags); }
void setAppGameResidentScript(AppGame& game, lang::java::VmContext* context, bool enabled) {
    game.residentContext_ = context;
    game.residentScriptEnabled_.store(enabled ? 1 : 0);
}
}  // namespace testing

// --- Settings files and the menu language ---

void AppGame::startSettingFiles() {
    auto* storage = GetStorageManager();
    char folder[256];
    if (!storage || !getUserFolder(folder, sizeof folder)) {
        Varn::Kiva::Engine::EngineLog("[appGame] no user folder: the setting files are not used\n", 5);
        return;
    }
    settingFiles_ = new (std::nothrow) UserSettingFiles(storage, folder);
    if (!settingFiles_) return;
    gSettingFiles = settingFiles_;
    if (menuManager) menuManager->SetChangeCallback(&writeSettingFiles);
    settingFiles_->read();
}

void AppGame::finishSettingFiles() {
    if (!settingFiles_) return;
    if (menuManager) menuManager->SetChangeCallback(nullptr);
    settingFiles_->finish();
    gSettingFiles = nullptr;
    delete settingFiles_;
    settingFiles_ = nullptr;
}

const char* MenuLanguageName(std::int32_t code) {
    switch (code) {
        case 0: return "Japanese";
        case 1: return "English";
        case 3: return "Italian";
        case 4: return "German";
        case 5: return "French";
        case 6: return "Spanish";
        case 8: return "Korean";
        case 10: return "TraditionalChinese";
        default: return nullptr;
    }
}

std::int32_t AppGame::LanguageSettingCode() {
    if (main::isRegionSettingsReady()) return main::getLanguageIndex();
    if (gNoLanguageNoted.First())
        Varn::Kiva::Engine::EngineLog("[appGame] language settings not decided yet: the menu keeps its captions \"*\"\n", 5);
    return -1;
}

Varn::Kiva::Engine::Fw::Framework::Framework* createAppGame(std::string* failure) {
    initDebugLog();
    AppGame* game = new (Mem::MakeTag("Vireo.GameMain")) AppGame();
    if (game && game->StartupFailed()) {
        // The quit byte alone would end the program with 0 and no word.
        if (failure)
            *failure = std::string("no \"") + kDataFolderName + "\" folder in " +
                       (game->GetStartFolder()[0] ? game->GetStartFolder() : "(program folder unknown)") +
                       " or any folder above it";
        delete game;
        return nullptr;
    }
    return game;
}

int vireoEngineLog(const char* text, int level) {
    if (level == 4) plat::os::fatal("%s", text ? text : "engine log: fatal");
    return 0;
}

}  // namespace vireo
