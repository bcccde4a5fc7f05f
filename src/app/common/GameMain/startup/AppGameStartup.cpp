// How the application comes up and goes down: Initialize, OnInitialize with the main queue,
// the file controller and the three game threads, the hand-over to the resident initialiser
// on "GameInitializer", and the orderly stop that tests and the fallback path use (the
// normal quit ends the process without it).
#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/GameMain/startup/DebugFontTextureDDS.h>
#include <app/common/debug/DebugUi.h>
#include <app/common/debug/LoadViewer/ViewerManager.h>
#include <app/common/debug/MemorySnapper.h>
#include <app/common/debug/menu/DebugMenuWindows.h>
#include <app/common/GameMain/startup/DlcPackages.h>
#include <app/common/GameMain/debug/DevelopmentMenu.h>
#include <app/common/GameMain/debug/DevelopmentRun.h>
#include <app/common/GameMain/battle/FieldBattleHooks.h>
#include <app/common/GameMain/gui/GameSnsGuiServices.h>

#include <app/common/GameMain/startup/GameSaveHost.h>
#include <app/common/GameMain/startup/IntervalGate.h>
#include <app/common/GameMain/startup/ResidentStartup.h>
#include <app/common/GameMain/sound/SoundConfigurationText.h>

#include <atomic>
#include <cstring>
#include <new>

#include <Kiva/Engine/Common/TaskTable.h>
#include <Kiva/Engine/Fw/Framework/Kax/KaxManager.h>
#include <Kiva/Engine/Fw/Graphics/GraphicsManager.h>
#include <Kiva/Engine/Fw/InitialConfiguration.h>
#include <Kiva/Engine/Kinet/Context.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <app/common/db/chara/DatabaseCharaHandle.h>
#include <app/common/effect/KaxControl/Controls/ControlTable.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/online/DatabaseDlc.h>
#include <app/common/db/menu/DatabaseSave.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/core/GuiMemoryAllocator.h>
#include <app/common/gui/product/title/CompanyLogo.h>
#include <app/common/gui/product/title/GuiTitleMenu.h>
#include <app/common/db/menu/DatabaseRewards.h>
#include <app/common/io/ExeConfig.h>
#include <app/common/debug/DebugOptionReader.h>
#include <app/common/io/FileController.h>
#include <app/common/io/FileIdServices.h>
#include <app/common/lang/java/vm/ClassPack.h>
#include <app/common/loader/ChrLoader.h>
#include <app/common/loader/JavaResourceAllocator.h>
#include <app/common/loader/LoaderBase.h>
#include <app/common/main/AppDebugRecord.h>
#include <app/common/main/GameFlags.h>
#include <app/common/main/RegionSettings.h>
#include <app/common/main/SaveDataCreators.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/main/TimerEventGenerator.h>
#include <app/osdep/win/config/PcConfig.h>
#include <app/osdep/win/trophy/TrophyCore.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <plat/os/Thread.h>
#include <util/lib_gf/FileIdProbe.h>
#include <app/common/debug_draw/CameraExportLink.h>
#include <util/lib_sys/AppThread.h>
#include <util/lib_sys/DebugLog.h>
#include <app/common/prototype/PrototypeMenuManager.h>
#include <app/common/prototype/PrototypeMenuTour.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_sys/DelegateQueue.h>

namespace vireo {

namespace resident {
bool snsNicknameOption(char* out, std::size_t size) {
    if (!out || size == 0) return false;
    std::uintptr_t value = 0;
    if (io::getExeConfig().getIntList("sns_nickname", &value, 1) != 1 || value == 0) {
        // An empty value is a name too: the empty one.
        if (!io::getExeConfig().hasKey("sns_nickname")) return false;
        out[0] = 0;
        return true;
    }
    // Byte for byte, never past the option's own terminator.
    const char* text = reinterpret_cast<const char*>(value);
    const std::size_t length = strnlen(text, size - 1);
    std::memcpy(out, text, length);
    out[length] = 0;
    return true;
}
}  // namespace resident

namespace {

namespace Mem = Varn::Kiva::Engine::Memory;

std::atomic<AppGame::ResidentInitializer> gResidentInitializer{nullptr};
std::atomic<bool> gScriptTaskIdsMade{false};
std::atomic<bool> gSoundLookupLockMade{false};

AppGame* fromArgument(std::uint32_t low, std::uint32_t high) {
    return reinterpret_cast<AppGame*>(std::uintptr_t(low) | std::uintptr_t(high) << 32);
}

void wakeTrophyThread() {
    if (AppGame* game = getAppGame())
        if (AppThread* thread = game->GetTrophyThread()) ThreadUtil::releaseSemaphore(thread->wakeSemaphore, 1);
}

trophy::TrophyHost gTrophyHost;

}  // namespace

void AppGame::SetResidentInitializer(ResidentInitializer initializer) { gResidentInitializer.store(initializer); }

Varn::Kiva::Engine::Dw::RenderInterface::Util::DebugText::FontTextureSource* AppGame::MakeDebugFont() {
    AppGame* game = getAppGame();
    return new Varn::Kiva::Engine::Dw::RenderInterface::Util::DebugText::DebugFontTextureDDS(
        game ? game->GetFlags() : 0u, game ? game->GetStateFlags() : 0u);
}

void AppGame::Initialize() {
    Framework::Initialize();
    linkTasks();
}

void AppGame::UnregisterTasks() {
    // The game threads end first (no more interval turns), then the services they and the
    // frame tasks use go, input last; the tasks are unlinked after that and the framework's
    // own step, which finalizes, comes at the end.
    stopThreads();
    releaseResidentServices();
    stopInput();
    Varn::Kiva::Engine::Common::TaskTable* table = GetTaskScheduler().GetTable();
    if (table) table->Lock();
    for (Varn::Kiva::Engine::Common::TaskNode& node : gameTasks_) node.Unlink();
    if (table) table->Unlock();
    Framework::UnregisterTasks();
}

void AppGame::InitializeSound() {
    if (auto* configuration = Varn::Kiva::Engine::Fw::Framework::GetInitialConfiguration())
        configuration->soundConfigurationText = kDefaultSoundConfigurationText;
    Framework::InitializeSound();
}

void AppGame::OnInitializeAfterWorld() {
    Framework::OnInitializeAfterWorld();
    if (auto* manager = Varn::Kiva::Engine::Fw::Framework::Kax::GetKaxManager()) {
        manager->DisableExResource();
        // The game's control modules go in once, after the engine's that they name as bases.
        if (auto* context = manager->GetDefaultContext()) effect::KaxControl::Controls::installGameControlModules(*context);
    }
}

void AppGame::OnInitialize() {
    // The debug option words before any thread tests a bit. The run harness's log switch, set
    // by main from the environment, outlives the start values (its own word is not read here).
    {
        const std::uint32_t harnessLog = debugOptionWord(kDebugLogWord) & kDebugLogSwitch;
        debug::readDebugOptions();
        if (harnessLog) setDebugOptionBits(kDebugLogWord, harnessLog, true);
        // This build is a release product (its option flags below): with no configuration
        // asking for them, the development lines over the screen stay off, as "no_deubg_draw"
        // sets them.
        // A development run keeps them: its debug drawing and viewer pages are what it is for.
        if (!io::getExeConfig().hasSection() && !isDevelopmentRun())
            setDebugOptionBits(0, (1u << 10) | (1u << 21), false);
    }
    main::setAppDebugRecord(&debugRecord_);
    // The id server is seeded from the clock; once per process.
    if (!gScriptTaskIdsMade.exchange(true)) main::initScriptTaskIds(std::int32_t(plat::os::unixTimeSeconds()));
    ThreadUtil::initialize();
    timerEvents_ = new (std::nothrow) time::TimerEventGenerator();
    // The GUI objects' own space inside DefaultSpace, destroyed again by OnFinalize.
    if (!guiSpace_) guiSpace_ = gui::GuiMemoryAllocator::createHeap();
    debug::LoadViewer::setInformerSpace(1, guiSpace_);  // the memory viewers' "GuiSpace"
    if (!guiSpace_) Varn::Kiva::Engine::EngineLog("[appGame] no memory for the GUI object space\n", 2);

    mainQueue_ = new DelegateQueue(nullptr, kMainQueueHeapSize);
    mainQueue_->setAlive(true);
    main::setScriptTaskWaitQueue(mainQueue_);
    // The loaders build and release engine nodes and movable blocks only through this queue.
    loader::setLoaderMainQueue(mainQueue_);
    // Script class packs load and unload on the main thread.
    lang::java::setClassPackQueue(mainQueue_);
    lang::java::setClassPackAllocator(loader::JavaResourceAllocator::instance());
    db::setCharaResourceQuery(&loader::ChrLoader::hasLoadedResource);
    // Trophy rewards ask the store whether their trophy is unlocked.
    db::setTrophyQuery(&trophy::isUnlocked);
    db::setTrophyProgressSink(&trophy::requestUnlock);
    // The play records' trophy times count the trophies the store lists.
    db::setTrophyInfoQuery(&trophy::info);
    // The menu record reads the region and the application's flags when it is built and on a
    // new game; before the region is stored they answer 0.
    db::MenuEnvironment menuEnvironment;
    menuEnvironment.languageIndex = [] { return main::isRegionSettingsReady() ? main::getLanguageIndex() : 0; };
    menuEnvironment.areaCode = [] { return main::isRegionSettingsReady() ? main::getArea() : 0; };
    menuEnvironment.applicationFlags = [] {
        AppGame* game = getAppGame();
        return game != nullptr ? game->GetFlags() : 0u;
    };
    menuEnvironment.optionFlags = [] {
        AppGame* game = getAppGame();
        return game != nullptr ? game->GetOptionFlags() : 0u;
    };
    // The platform user name of a new game is the start-up option "sns_nickname".
    menuEnvironment.snsNickname = &resident::snsNicknameOption;
    db::setMenuEnvironment(menuEnvironment);
    // The configuration reads the application's flags when it is built; the database's
    // sections join the application's save data.
    db::ConfigEnvironment configEnvironment;
    configEnvironment.applicationFlags = menuEnvironment.applicationFlags;
    configEnvironment.runMode = [] {
        AppGame* game = getAppGame();
        return game != nullptr ? game->GetRunMode() : 0;
    };
    // The input layout switch: the confirm-button layout the application set up.
    configEnvironment.layoutSwitch = [] { return confirmLayoutOppositeFlag.load(); };
    db::setConfigEnvironment(configEnvironment);
    db::setSectionRegisterer([](Gf::SaveDataSerializer* serializer) {
        if (AppGame* game = getAppGame()) game->RegisterSerializer(serializer);
    });
    installDlcScanServices();
    installFieldBattleServices();
    // The social feed's wait notice "#dbsns" and its texts come from the GUI facade.
    installSnsGuiServices();
    db::requestDlcScan();

    // The file memory region: a first third for raw reads, two thirds for decoded output.
    auto* region = static_cast<unsigned char*>(Mem::GetFileBuffer());
    const std::uint32_t regionSize = std::uint32_t(Mem::GetFileBufferSize());
    if (!region || regionSize < 3 * 4096)
        plat::os::fatal("[appGame] cannot create the file controller: no file memory region (%u bytes)", regionSize);
    const std::uint32_t third = regionSize / 3;
    fileController_ = new io::FileController(region, third, region + third, regionSize - third);
    fileController_->setDataFolders(dataFolder_, 1);
    // A damaged archive entry is named to the player, not only in the debug log.
    fileController_->setDamageNotices(true);
    io::installFileIdProbe(fileController_);
    if (!gSoundLookupLockMade.exchange(true)) FileIdProbe::initSoundLookupLock();

    startThreads();
    // A development run's camera export, sent by "GameUpdate".
    startCameraExport();
    saveHost_ = new (std::nothrow) GameSaveHost(this);
    main::setSaveDataHost(saveHost_);

    // Option and application flags of this build: debug components off, unless this is a
    // development run.
    optionFlags_ |= 0x4 | 0x100 | 0x200 | 0x4000 | 0x1000;
    flags_.fetch_or(0x800000 | kFlagDebugFont | 0x20 | kFlagKeepEffectMode | 0x80000000u |
                    (isDevelopmentRun() ? 0u : std::uint32_t(kFlagDebugOff)));
    // The graphics manager's debug text manager builds its font through this.
    Varn::Kiva::Engine::Dw::RenderInterface::Util::DebugText::SetFontTextureMaker(&AppGame::MakeDebugFont);

    // Physics memory goes to the main space from here on (the physics manager is made next).
    auto& physicsAllocator = Varn::Kiva::Engine::Kinet::Base::Memory::GetKivaMemoryAllocator();
    physicsAllocator.SetPrimarySpace(Mem::GetDefaultSpace());
    physicsAllocator.SetSecondarySpace(nullptr);
    Varn::Kiva::Engine::Kinet::SetMemoryAllocator(&physicsAllocator);

    debugPrintf("Framework::OnInitialize\n");
    Framework::OnInitialize();
    debugPrintf("Framework::OnInitialize done\n");
    // The debug UI toolkit, once the main window and the render interface's debug drawing
    // exist (the toolkit draws through them).
    // A developer's run with the debug tool windows starts it too, and draws through the debug
    // drawing, which is switched on with it.
    // So does a development run, whose debug menu opens the tool windows.
    if ((debugOptionWord(kDebugToolWindowsWord) & kDebugToolWindowsSwitch) || isDevelopmentRun()) {
        setDebugOptionBits(kDebugChervilWord, kDebugChervilSwitch, true);
        setDebugOptionBits(kDebugDrawWord, kDebugDrawSwitch, true);
    }
    if (DebugOptionFlags[kDebugChervilWord] & kDebugChervilSwitch) debug::initDebugUi();
    // The prototype debug menus, for a developer's run only: they draw through the debug
    // drawing, which is switched on with them; their feedback is the GUI's decide, cancel and
    // cursor sounds.
    if (debugOptionWord(kDebugPrototypeMenusWord) & kDebugPrototypeMenusSwitch) {
        const FixedName sounds[4] = {FixedName{}, FixedName::fromText("menu_kettei2"),
                                     FixedName::fromText("menu_cancel2"), FixedName::fromText("menu_cusor2")};
        if (PrototypeMenu::createPrototypeMenuManager(sounds)) {
            setDebugOptionBits(kDebugDrawWord, kDebugDrawSwitch, true);
            // The grid of the kit's own pop-ups and lists, opened on pad 0 once the windows
            // opened before it (the demo's dialog) let go of it.
            PrototypeMenu::startPrototypeMenuTour();
            // The field and layout debug pages' windows, opened (and built) from the grid.
            DebugMenu::addDebugMenuLinks();
            debugPrintf("prototype menus on\n");
        }
    }
    // A development run's debug menu is a window of the same kit.
    if (isDevelopmentRun()) {
        const FixedName sounds[4] = {FixedName{}, FixedName::fromText("menu_kettei2"),
                                     FixedName::fromText("menu_cancel2"), FixedName::fromText("menu_cusor2")};
        if (PrototypeMenu::getPrototypeMenuManager() || PrototypeMenu::createPrototypeMenuManager(sounds))
            startDevelopmentMenu();
    }
    // The 2-D passes (the screens' menu layers) and the back-buffer copy run from the start.
    if (Varn::Kiva::Engine::Fw::Framework::Graphics::GraphicsManager* graphics = GetGraphicsManager())
        graphics->compositeEnabled = true;

    fileController_->createFileCache();
    startSettingFiles();
    startInput();

    // The boot logo, before the GUI exists: it runs until the start-up has finished. Made
    // before the initialiser starts, which waits on it.
    if (!services_.companyLogo) services_.companyLogo = new (Mem::MakeTag("Vireo.GUI.CompanyLogo")) gui::CompanyLogo();
    if (!services_.companyLogo) Varn::Kiva::Engine::EngineLog("[appGame] no memory for the company logo\n", 2);

    // The resident initialiser runs on "GameInitializer"; the frames go on without waiting.
    initializerQueue_->postQueued(&AppGame::runResidentInitializer, initializerThread_, std::uintptr_t(this));
    ThreadUtil::releaseSemaphore(initializerThread_->wakeSemaphore, 1);

    runMode_.store(1);
    // From here on the main thread holds the application lock except for the interval yield.
    Lock();
    mainHoldsLock_ = true;

    // The title menu asks the store and the save scan through these.
    gui::GuiTitleMenu::Queries titleQueries;
    titleQueries.storeStartingUp = &trophy::TrophyCoreImpl::isStartingUp;
    titleQueries.saveFileCount = [] {
        AppGame* game = getAppGame();
        main::SaveDataCreator* creator = game ? game->GetSaveDataCreator() : nullptr;
        return creator ? creator->getCheckResult() : 0;
    };
    gui::GuiTitleMenu::setQueries(titleQueries);
}

std::uintptr_t AppGame::runResidentInitializer(std::uintptr_t game, std::uintptr_t, std::uintptr_t) {
    auto* self = reinterpret_cast<AppGame*>(game);
    if (ResidentInitializer initializer = gResidentInitializer.load()) {
        initializer(self);
    } else {
        Varn::Kiva::Engine::EngineLog(
            "[appGame] no resident initialiser in this build: the game rests before its first state\n", 5);
    }
    return 0;
}

void AppGame::initializerThreadEntry(std::uint32_t low, std::uint32_t high) {
    AppGame* game = fromArgument(low, high);
    AppThread* thread = AppThread::current();
    for (;;) {
        ThreadUtil::waitHandle(thread->wakeSemaphore);
        if (thread->isExitRequested()) return;
        game->initializerQueue_->run();
    }
}

void AppGame::updateThreadEntry(std::uint32_t low, std::uint32_t high) {
    AppGame* game = fromArgument(low, high);
    AppThread* thread = AppThread::current();
    while (!thread->isExitRequested()) {
        if (game->GetCameraExportLinkFlag()) debug::CameraExportLink::instance().sendNext();
        if (game->IsReady()) game->updateQueue_->run();
        game->WaitForInterval(1);
    }
}

void AppGame::trophyThreadEntry(std::uint32_t, std::uint32_t) {
    AppThread* thread = AppThread::current();
    for (;;) {
        ThreadUtil::waitHandle(thread->wakeSemaphore);
        if (thread->isExitRequested()) return;
        trophy::trophyStep();
    }
}

void AppGame::startThreads() {
    const std::uint64_t self = reinterpret_cast<std::uintptr_t>(this);

    initializerThread_ = new AppThread;
    initializerQueue_ = new DelegateQueue(initializerThread_, kInitializerQueueHeapSize);
    initializerQueue_->setAlive(true);
    initializerThread_->start(&AppGame::initializerThreadEntry, kInitializerStackSize, self, nullptr, "GameInitializer",
                              false, plat::os::kPriorityNormal);

    trophyThread_ = new AppThread;
    trophyThread_->start(&AppGame::trophyThreadEntry, kTrophyStackSize, self, nullptr, "Trophy", false,
                         plat::os::kPriorityNormal);

    updateThread_ = new AppThread;
    updateQueue_ = new DelegateQueue(updateThread_, kUpdateQueueHeapSize);
    updateQueue_->setAlive(true);
    updateThread_->start(&AppGame::updateThreadEntry, kUpdateStackSize, self, nullptr, "GameUpdate", false,
                         plat::os::kPriorityNormal);

    gTrophyHost = trophy::TrophyHost{};
    gTrophyHost.updateQueue = updateQueue_;
    gTrophyHost.updateThread = updateThread_;
    gTrophyHost.wakeTrophyThread = &wakeTrophyThread;
    trophy::setHost(&gTrophyHost);
}

void AppGame::stopThreads() {
    if (!initializerThread_ && !updateThread_ && !trophyThread_) return;
    trophy::setHost(nullptr);
    // No more interval turns: "GameUpdate" must not block in the gate while it is told to end.
    stateFlags_.fetch_or(kStateGateClosed);
    if (intervalGate_) intervalGate_->close();
    // Threads waiting for the application lock get it.
    if (mainHoldsLock_) {
        mainHoldsLock_ = false;
        ThreadUtil::MutexEx::unlock(&appLock_);
    }
    // "GameUpdate" ends last: until then the main queue is served, so its last interval wait
    // and any main-thread call it makes complete.
    AppThread** threads[] = {&trophyThread_, &initializerThread_, &updateThread_};
    for (AppThread** slot : threads) {
        AppThread* thread = *slot;
        if (!thread) continue;
        thread->requestExit(false);
        ThreadUtil::releaseSemaphore(thread->wakeSemaphore, 1);
        // A thread stopped inside a waited main-thread call (the start-up's step 8, say) ends
        // only once the main thread has run it: keep serving the main queue until it is done.
        while (!thread->isFinished()) {
            if (mainQueue_) mainQueue_->run();
            ThreadUtil::sleep(1);
        }
        thread->release();
        delete thread;
        *slot = nullptr;
    }
    DelegateQueue** queues[] = {&updateQueue_, &initializerQueue_};
    for (DelegateQueue** slot : queues) {
        if (!*slot) continue;
        (*slot)->setAlive(false);
        delete *slot;
        *slot = nullptr;
    }
}

void AppGame::OnFinalize() {
    // Modal dialogs waiting on script threads give up; the menus go before the input and the
    // debug drawing they use.
    PrototypeMenu::stopPrototypeMenuTour();
    DebugMenu::destroyDebugMenuWindows();
    stopDevelopmentMenu();
    PrototypeMenu::destroyPrototypeMenuManager();
    main::setAppDebugRecord(nullptr);
    // Its text printer and batch hold device objects.
    debug::LoadViewer::destroyViewerManager();
    stopDevelopmentTerminal();
    debug::shutdownDebugUi();
    finishSettingFiles();
    stopInput();
    // The link's sender waits end before "GameUpdate" is told to.
    stopCameraExport();
    stopThreads();
    releaseResidentServices();
    // Its pictures and programs go before the device does.
    delete services_.companyLogo;
    services_.companyLogo = nullptr;
    gui::GuiTitleMenu::setQueries(gui::GuiTitleMenu::Queries{});
    if (saveHost_) {
        if (main::getSaveDataHost() == saveHost_) main::setSaveDataHost(nullptr);
        delete saveHost_;
        saveHost_ = nullptr;
    }
    Framework::OnFinalize();
    Varn::Kiva::Engine::Dw::RenderInterface::Util::DebugText::SetFontTextureMaker(nullptr);
    debug::LoadViewer::setInformerSpace(1, nullptr);
    gui::GuiMemoryAllocator::destroyHeap();
    guiSpace_ = nullptr;
    // The physics manager and its blocks are gone: physics memory no longer names a space
    // that the spaces' teardown may release.
    if (Varn::Kiva::Engine::Kinet::GetMemoryAllocator() == &Varn::Kiva::Engine::Kinet::Base::Memory::GetKivaMemoryAllocator()) {
        Varn::Kiva::Engine::Kinet::SetMemoryAllocator(nullptr);
        Varn::Kiva::Engine::Kinet::Base::Memory::GetKivaMemoryAllocator().SetPrimarySpace(nullptr);
    }
    if (fileController_) {
        delete fileController_;
        fileController_ = nullptr;
    }
    if (mainQueue_) {
        main::setScriptTaskWaitQueue(nullptr);
        loader::setLoaderMainQueue(nullptr);
        lang::java::setClassPackQueue(nullptr);
        lang::java::setClassPackAllocator(nullptr);
        db::setCharaResourceQuery(nullptr);
        db::setTrophyQuery(nullptr);
        db::setTrophyProgressSink(nullptr);
        db::setTrophyInfoQuery(nullptr);
        clearSnsGuiServices();
        mainQueue_->setAlive(false);
        delete mainQueue_;
        mainQueue_ = nullptr;
    }
    delete timerEvents_;
    timerEvents_ = nullptr;
}

}  // namespace vireo
