/*
 * Drives the game's top-level mode from a fixed transition table, with side effects attached to
 * entering and leaving states. Entry and exit actions call the services, and put work that must
 * wait into a small posted list. Each update drains that list, advances the save-loading flow by
 * one step and then the disposal wait, and any of these may fire the next trigger. The hub is
 * entered from start-up or from disposal, and brings the game systems up; leaving disposal takes
 * them down, so the two must alternate. The current state, option reader, field-play flag and
 * systems flag are shared by the whole process.
 */
#include <app/common/main/MainStateMachine.h>

#include <atomic>
#include <cstring>

#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::main {

namespace {

// Indexed by state value, so the order must follow MainState. An entry left out at the end would
// still compile and give a null name.
constexpr const char* kStateNames[kMainStateCount] = {
    "STATE_NA",           "STATE_INIT",          "STATE_DEBUG_MENU",   "STATE_SHOW_LOGO",  "STATE_TITLE",
    "STATE_ZONE",         "STATE_RESERVED_001",  "STATE_RESERVED_000", "STATE_FIELD_DEBUG", "STATE_BATTLE_DEBUG",
    "STATE_COMMON_DEBUG", "STATE_SYSTEM_END",    "STATE_ZONE_PAUSE",   "STATE_CINEMA_DEBUG", "STATE_COMMUNICATE",
    "STATE_LOAD",         "STATE_LOAD_END",      "STATE_MOTION_TEST",  "STATE_DISPOSE_RESOURCE",
    "STATE_MENU_TEST",    "STATE_LOAD_EMPTY",    "STATE_YARISUGI_DEBUG", "STATE_TUTORIAL",  "STATE_DLC",
};

struct Edge {
    MainState from;
    MainTrigger trigger;
    MainState to;
};
// The same trigger can mean different steps: TRIGGER_ENTER_ZONE leads from STATE_LOAD to
// STATE_LOAD_END, and from there to STATE_ZONE. TRIGGER_PAUSE toggles between STATE_ZONE and
// STATE_ZONE_PAUSE. STATE_SYSTEM_END can be left only through TRIGGER_DISPOSE.
constexpr Edge kTransitions[] = {
    {STATE_INIT, TRIGGER_INIT_END, STATE_DEBUG_MENU},
    {STATE_DEBUG_MENU, TRIGGER_START, STATE_SHOW_LOGO},
    {STATE_DEBUG_MENU, TRIGGER_FIELD_DEBUG, STATE_FIELD_DEBUG},
    {STATE_DEBUG_MENU, TRIGGER_YARISUGI_DEBUG, STATE_YARISUGI_DEBUG},
    {STATE_DEBUG_MENU, TRIGGER_BATTLE_DEBUG, STATE_BATTLE_DEBUG},
    {STATE_DEBUG_MENU, TRIGGER_COMMON_DEBUG, STATE_COMMON_DEBUG},
    {STATE_DEBUG_MENU, TRIGGER_CINEMA_DEBUG, STATE_CINEMA_DEBUG},
    {STATE_DEBUG_MENU, TRIGGER_COMMUNICATE, STATE_COMMUNICATE},
    {STATE_DEBUG_MENU, TRIGGER_MOTION_TEST, STATE_MOTION_TEST},
    {STATE_DEBUG_MENU, TRIGGER_MENU_TEST, STATE_MENU_TEST},
    {STATE_SHOW_LOGO, TRIGGER_LOGO_END, STATE_TITLE},
    {STATE_SHOW_LOGO, TRIGGER_SYSTEM_END, STATE_SYSTEM_END},
    {STATE_TITLE, TRIGGER_NEW_GAME, STATE_ZONE},
    {STATE_TITLE, TRIGGER_LOAD_GAME, STATE_LOAD},
    {STATE_TITLE, TRIGGER_SYSTEM_END, STATE_SYSTEM_END},
    {STATE_TITLE, TRIGGER_TUTORIAL, STATE_TUTORIAL},
    {STATE_TITLE, TRIGGER_DLC, STATE_DLC},
    {STATE_TUTORIAL, TRIGGER_TUTORIAL_END, STATE_TITLE},
    {STATE_DLC, TRIGGER_DLC_END, STATE_TITLE},
    {STATE_LOAD, TRIGGER_LOAD_FAILED, STATE_TITLE},
    {STATE_LOAD, TRIGGER_ENTER_ZONE, STATE_LOAD_END},
    {STATE_LOAD, TRIGGER_LOAD_EMPTY, STATE_LOAD_EMPTY},
    {STATE_LOAD_EMPTY, TRIGGER_ENTER_ZONE, STATE_ZONE},
    {STATE_LOAD, TRIGGER_SYSTEM_END, STATE_SYSTEM_END},
    {STATE_LOAD_END, TRIGGER_ENTER_ZONE, STATE_ZONE},
    {STATE_LOAD_END, TRIGGER_SYSTEM_END, STATE_SYSTEM_END},
    {STATE_ZONE, TRIGGER_SYSTEM_END, STATE_SYSTEM_END},
    {STATE_YARISUGI_DEBUG, TRIGGER_SYSTEM_END, STATE_SYSTEM_END},
    {STATE_ZONE, TRIGGER_PAUSE, STATE_ZONE_PAUSE},
    {STATE_ZONE_PAUSE, TRIGGER_PAUSE, STATE_ZONE},
    {STATE_FIELD_DEBUG, TRIGGER_SYSTEM_END, STATE_SYSTEM_END},
    {STATE_BATTLE_DEBUG, TRIGGER_SYSTEM_END, STATE_SYSTEM_END},
    {STATE_CINEMA_DEBUG, TRIGGER_SYSTEM_END, STATE_SYSTEM_END},
    {STATE_COMMON_DEBUG, TRIGGER_SYSTEM_END, STATE_SYSTEM_END},
    {STATE_COMMUNICATE, TRIGGER_SYSTEM_END, STATE_SYSTEM_END},
    {STATE_MOTION_TEST, TRIGGER_SYSTEM_END, STATE_SYSTEM_END},
    {STATE_MENU_TEST, TRIGGER_SYSTEM_END, STATE_SYSTEM_END},
    {STATE_SYSTEM_END, TRIGGER_DISPOSE, STATE_DISPOSE_RESOURCE},
    {STATE_DISPOSE_RESOURCE, TRIGGER_RESTART, STATE_DEBUG_MENU},
};
// Adding or removing an edge must change this count too, or the build stops.
static_assert(sizeof kTransitions / sizeof kTransitions[0] == 39);

// Once per process the systems come up on entering the hub and go down on leaving the
// disposal state.
std::atomic<bool> gSystemsUp{false};
std::atomic<std::uint32_t (*)()> gOptionFlags{nullptr};
std::atomic<std::int32_t> gFieldPlayFlag{0};

std::uint32_t optionFlags() {
    // The pointer is loaded once, so a reader replaced by null on another thread cannot slip in
    // between the test and the call.
    std::uint32_t (*reader)() = gOptionFlags.load();
    return reader ? reader() : 0;
}

}  // namespace

const char* mainStateName(std::int32_t state) {
    return state >= 0 && state < kMainStateCount ? kStateNames[state] : "";
}

// The option bit is read on each call, so the name can change once the flags do.
void makeDefaultHistoryName(FixedName* out) {
    *out = FixedName::fromText((optionFlags() & MainStateMachine::kOptionPatched) ? "vireo_0000002" : "vireo_0000001");
}

void applyDefaultHistoryName() {
    FixedName name;
    makeDefaultHistoryName(&name);
    // Without a party manager the name is dropped, not kept for later.
    if (db::DatabasePartyManager* party = db::DatabasePartyManager::instance()) party->setCurrentHistoryName(name);
}

void setOptionFlagsReader(std::uint32_t (*reader)()) { gOptionFlags.store(reader); }
std::uint32_t readOptionFlags() { return optionFlags(); }

void setFieldPlayFlag(std::int32_t value) {
    // A refused 1 leaves the old value standing. With zone id 0 and the flag at 0, a call with 1
    // keeps 0, while a call with 0 or 2 is stored in any zone.
    if (value == 1 && db::getCurrentZoneId() <= 0) return;
    gFieldPlayFlag.store(value);
}

std::int32_t getFieldPlayFlag() { return gFieldPlayFlag.load(); }

MainStateMachine::MainStateMachine() : services_(&defaultMainStateServices()) {
    // Every state is registered before the edges that refer to it.
    for (std::int32_t s = 0; s < kMainStateCount; ++s) addState(MainState(s));
    for (const Edge& e : kTransitions) addTransition(e.from, e.trigger, e.to);
    ThreadUtil::MutexEx::prepare(&pauseLock_);
    ThreadUtil::MutexEx::create(&pauseLock_);
}

namespace {
// One value for the process, not one per machine, so a second machine would overwrite what the
// first reported.
std::atomic<std::int32_t> gCurrentState{STATE_NA};
}  // namespace

MainState currentMainState() {
    return MainState(gCurrentState.load(std::memory_order_relaxed));
}

void testing::setCurrentMainState(MainState state) {
    gCurrentState.store(state, std::memory_order_relaxed);
}

MainStateMachine::~MainStateMachine() {
    gCurrentState.store(STATE_NA, std::memory_order_relaxed);
    ThreadUtil::MutexEx::destroy(&pauseLock_);
}

void MainStateMachine::setServices(MainStateServices* services) {
    services_ = services ? services : &defaultMainStateServices();
}

void MainStateMachine::deny(bool release) {
    // The atomic calls return the count before the change, so the step is applied again to log
    // this call's own result: releasing at 2 gets 2 back and logs 1. Nothing stops the count at
    // zero.
    const std::int32_t value = release ? denyCounter_.fetch_sub(1) - 1 : denyCounter_.fetch_add(1) + 1;
    debugPrintf("deny counter %d\n", value);
}

void MainStateMachine::resetPause() {
    ThreadUtil::MutexEx::lock(&pauseLock_);
    pauseCounter_ = 0;
    pauseFlag_ = true;
    ThreadUtil::MutexEx::unlock(&pauseLock_);
}

void MainStateMachine::changePause(bool increase) {
    ThreadUtil::MutexEx::lock(&pauseLock_);
    // The count is not clamped: one decrease from 0 gives -1. The flag is raised for either
    // direction and by a reset, so it does not tell whether the count is above zero.
    pauseCounter_ += increase ? 1 : -1;
    pauseFlag_ = true;
    ThreadUtil::MutexEx::unlock(&pauseLock_);
}

std::int32_t MainStateMachine::getPauseCounter() {
    ThreadUtil::MutexEx::lock(&pauseLock_);
    const std::int32_t value = pauseCounter_;
    ThreadUtil::MutexEx::unlock(&pauseLock_);
    return value;
}

namespace {
// Lists the states whose entry selects the field memory budget. onExit puts kBudgetNone back for
// each of them, so a state added here needs a case there.
bool isFieldBudgetState(MainState state) {
    return state == STATE_ZONE || state == STATE_FIELD_DEBUG || state == STATE_YARISUGI_DEBUG ||
           state == STATE_CINEMA_DEBUG;
}
}  // namespace

void MainStateMachine::setFieldValue(std::int32_t kind, std::int32_t value) {
    if (kind == 0) {
        fieldValues_[0] = value;
        // Two checks apply: the services' zone id here, then the database's inside
        // setFieldPlayFlag. Both must be above 0 for the flag to become 1.
        if (services_->currentZoneId() > 0) setFieldPlayFlag(1);
    } else if (kind == 1) {
        // A value of 3 is kept as 2; 1 and 0 both give 0. Kinds other than 0 and 1 change nothing.
        fieldValues_[1] = value - 1 > 0 ? value - 1 : 0;
    }
}

// Goes through the services, unlike applyDefaultHistoryName, which writes to the party manager
// directly.
void MainStateMachine::applyHistoryName() {
    FixedName name;
    makeDefaultHistoryName(&name);
    services_->setHistoryName(name);
}

void MainStateMachine::onEnter(MainState next, MainState previous) {
    debugPrintf("main state change [%s] -> [%s]\n", mainStateName(previous), mainStateName(next));
    // Published before the entry actions run, so another thread can see the new state while its
    // set-up is still under way.
    gCurrentState.store(next, std::memory_order_relaxed);
    MainStateServices& s = *services_;
    // The title screens' resources load on the way from the hub to the logo.
    if (next == STATE_SHOW_LOGO && previous == STATE_DEBUG_MENU) s.queueTitleLoad();
    switch (next) {
    case STATE_DEBUG_MENU:
        // The full reset of a game in progress.
        s.setBusVolume(8, 0, 1.0f, 0.25f);
        s.clearLoadStatus();
        s.clearZonePending();
        shutdownFlag_ = 0;
        applyHistoryName();
        s.setOptionFlags(kOptionSoundFollowsInterval, false);
        s.setApplicationFlags(kAppFlagQuickSaveHeld, false);
        setFieldPlayFlag(0);
        resetPause();
        s.clearLastSelectedHistory();
        s.dropFieldRootReferences();
        s.resetSceneAndField();
        if (zonePauseMark_) {
            // Posted, so the application pause is released by the next update, after the whole
            // reset below has finished.
            post(kPostReleasePause);
            zonePauseMark_ = false;
        }
        s.clearGuiFilters();
        s.cancelDebugMenus();
        denyCounter_.store(0);
        s.resetFileControllerMode();
        // Stops the program if the systems are still up. Coming from disposal, they were taken
        // down by that state's exit action.
        initializeGameSystems();
        // Either flag restarts the road once. Both are cleared before TRIGGER_START is posted, so
        // a later return to the hub stays there unless a flag is set again.
        if (resetFlag_ || gameOverFlag_) {
            resetFlag_ = false;
            gameOverFlag_ = false;
            post(kPostStartRoad);
        }
        break;
    case STATE_TITLE:
        applyHistoryName();
        s.setSaveSlots(-1, -1);
        s.setApplicationFlags(kAppFlagQuickSaveHeld, true);
        s.resetFieldRoot();
        s.setCinemaEnabled(true);
        denyCounter_.store(0);
        break;
    case STATE_ZONE:
        s.setZoneActive();
        // Takes effect only if the database already has a zone above 0; otherwise the flag keeps
        // its value. This case also runs when play resumes from STATE_ZONE_PAUSE.
        setFieldPlayFlag(1);
        break;
    case STATE_YARISUGI_DEBUG:
        s.runYarisugiSetUp();
        // The field debug set-up below applies to this state as well, after its own.
        [[fallthrough]];
    case STATE_FIELD_DEBUG:
        s.setFieldDebug(true);
        s.enableFieldDebugObjects();
        break;
    case STATE_BATTLE_DEBUG:
        s.resetSceneForBattleTest();
        s.requestBattleTest();
        s.setCinemaEnabled(true);
        break;
    case STATE_COMMON_DEBUG:
        s.setCinemaEnabled(true);
        break;
    case STATE_CINEMA_DEBUG:
        s.setMemoryBudgetState(kBudgetField);
        s.setCinemaDebug(true);
        s.setCinemaEnabled(true);
        s.setSceneDebugMode(true);
        break;
    case STATE_MENU_TEST:
        s.resetScene();
        s.setCinemaEnabled(true);
        s.setGuiMenuTestMode();
        break;
    case STATE_COMMUNICATE:
        // This mode has no work of its own here and goes straight on to the shutdown.
        fire(TRIGGER_SYSTEM_END);
        break;
    case STATE_SYSTEM_END:
        // A quit the zone asked for closes its own screens.
        if (!s.takeZoneQuitRequest()) s.closeGuiScreens();
        // Stays set through the shutdown and disposal until the hub clears it, and isShuttingDown
        // reports it meanwhile.
        shutdownFlag_ = 1;
        s.setBusVolume(8, 0, 0.0f, 0.25f);
        s.setSceneDebugMode(false);
        post(kPostZoneShutdown);
        break;
    case STATE_LOAD:
        s.clearLoadStatus();
        // Moving the step from -1 to 0 starts the load flow, which update then carries on.
        loadStep_ = 0;
        loadResult_ = 0;
        break;
    case STATE_LOAD_END:
        s.resetFieldRoot();
        s.initGame(1);
        // The second TRIGGER_ENTER_ZONE, the one that reaches STATE_ZONE, comes from the next
        // update, once initGame has returned. STATE_LOAD_EMPTY posts nothing and waits for that
        // trigger to be fired.
        post(kPostEnterZone);
        break;
    case STATE_LOAD_EMPTY:
        s.resetFieldRoot();
        s.initGame(1);
        break;
    default:
        break;
    }
    // The cinema debug state switched its budget first, above.
    if (isFieldBudgetState(next) && next != STATE_CINEMA_DEBUG) s.setMemoryBudgetState(kBudgetField);
}

void MainStateMachine::onExit(MainState current, MainState) {
    MainStateServices& s = *services_;
    switch (current) {
    case STATE_DEBUG_MENU:
        s.clearHubDatabaseMode();
        break;
    case STATE_TITLE:
    case STATE_BATTLE_DEBUG:
    case STATE_COMMON_DEBUG:
        s.setCinemaEnabled(false);
        break;
    case STATE_FIELD_DEBUG:
        s.setFieldDebug(false);
        s.setMemoryBudgetState(kBudgetNone);
        break;
    case STATE_ZONE:
    case STATE_YARISUGI_DEBUG:
        // Pausing leaves STATE_ZONE too, so the budget drops to none during a pause and returns to
        // field on resuming.
        s.setMemoryBudgetState(kBudgetNone);
        break;
    case STATE_CINEMA_DEBUG:
        s.setMemoryBudgetState(kBudgetNone);
        s.setCinemaDebug(false);
        s.resetGuiLayeredScreens();
        break;
    case STATE_DISPOSE_RESOURCE:
        s.setCinemaEnabled(false);
        s.resetScene();
        // Must come before the hub's entry action, which stops the program if it finds the systems
        // up.
        disposeGameSystems();
        break;
    default:
        break;
    }
}

void MainStateMachine::post(Posted work) {
    // The list is emptied once per update, so the limit is on what gathers between two drains: the
    // 17th item stops the program.
    if (postedCount_ >= kPostCapacity) plat::os::fatal("main state machine: more than %d posted steps", kPostCapacity);
    posted_[postedCount_++] = work;
}

void MainStateMachine::runPosted(Posted work) {
    MainStateServices& s = *services_;
    switch (work) {
    case kPostPushFrameRate:
        s.pushFrameRateMode(0);
        break;
    case kPostPopFrameRate:
        s.popFrameRateMode();
        break;
    case kPostReleasePause:
        s.releaseApplicationPause();
        break;
    case kPostZoneShutdown:
        s.runZoneShutdownStep();
        break;
    case kPostEnterZone:
        // The frame timing restarts before the trigger, so the zone's entry actions run after it.
        s.restartFrameTiming();
        fire(TRIGGER_ENTER_ZONE);
        break;
    case kPostStartRoad:
        fire(TRIGGER_START);
        break;
    }
}

void MainStateMachine::update() {
    // What the actions posted runs in order; work posted meanwhile waits for the next frame,
    // as a deferred queue would have it.
    const std::int32_t count = postedCount_;
    // Running an item may post another into the same array. Copying first and zeroing the count
    // keeps new items apart from the batch being run: with two items queued, one posted by the
    // first lands in slot 0 for the next frame.
    Posted work[kPostCapacity];
    std::memcpy(work, posted_, sizeof(Posted) * std::size_t(count));
    postedCount_ = 0;
    for (std::int32_t i = 0; i < count; ++i) runPosted(work[i]);
    // The load flow depends on loadStep_, not on the state, so it runs to its end even if
    // STATE_LOAD has been left.
    if (loadStep_ >= 0) runLoadStep();
    if (getStateValue() != STATE_DISPOSE_RESOURCE) {
        // Outside the disposal state the step is held at 0, so each disposal begins with a fresh
        // request.
        disposeStep_ = 0;
        return;
    }
    // Takes at least three updates: one asks for the zone's disposal, one finds nothing pending,
    // and one fires TRIGGER_RESTART. While disposal is pending, the middle step repeats each
    // frame.
    switch (disposeStep_) {
    case 0:
        services_->requestZoneDisposal();
        disposeStep_ = 1;
        break;
    case 1:
        if (!services_->zoneDisposalPending()) disposeStep_ = 2;
        break;
    default:
        // Reset before firing, since the trigger can run the hub's entry actions.
        disposeStep_ = 0;
        fire(TRIGGER_RESTART);
        break;
    }
}

void MainStateMachine::runLoadStep() {
    MainStateServices& s = *services_;
    switch (loadStep_) {
    case 0:
        loadResult_ = 0;
        s.startFlags();
        s.prepareLoadCharacters();
        // Paired with the pop posted in the last step, which is reached on success and failure
        // alike, so the frame rate mode is restored either way.
        post(kPostPushFrameRate);
        s.resetInput();
        s.setSkipWorldStateOnLoad();
        loadStep_ = 1;
        break;
    case 1:
        // A load still reading (0) stays in this step: only an answer, or the application
        // shutting down, ends it.
        loadResult_ = s.shuttingDown() ? -1 : s.loadStep();
        if (loadResult_ != 0) loadStep_ = 2;
        break;
    default: {
        // Ended before any trigger fires, so isLoading is already false in the actions that
        // follow.
        loadStep_ = -1;
        post(kPostPopFrameRate);
        s.setOnLoadFlag(0);
        if (loadResult_ < 0) {
            // Returns to the title from STATE_LOAD. If the state has already moved to
            // STATE_SYSTEM_END, no edge takes this trigger and the shutdown goes on.
            fire(TRIGGER_LOAD_FAILED);
        } else {
            s.setOnLoadFlag(1);
            s.markZoneContinued();
            FixedName fallback;
            makeDefaultHistoryName(&fallback);
            // The loaded name must be read and compared before applyHistoryName replaces it with
            // the default. A name that compares above the default sets load status 1.
            const FixedName loaded = s.historyName();
            if (FixedName::compare(loaded, fallback) > 0) s.setLoadStatus(1);
            applyHistoryName();
            // Stored as it is, without the minus one that setFieldValue applies to kind 1.
            fieldValues_[1] = s.fieldRootStoredValue();
            fire(TRIGGER_LOAD_EMPTY);
            if (s.isDlcAvailable(19) || s.isDlcAvailable(20)) s.requestDlcSoundBanks();
        }
        s.requestFieldBattle(0);
        break;
    }
    }
}

void MainStateMachine::initializeGameSystems() {
    // The exchange tests and sets the flag in one step, so of two callers only one could pass.
    if (gSystemsUp.exchange(true)) plat::os::fatal("main state machine: the game systems are initialised twice");
    MainStateServices& s = *services_;
    s.clearGuiFilters();
    s.gameBegins();
    s.createVideoWork();
    s.initGame(0);
    s.resetFieldRoot();
    s.resetFieldObjects();
    s.clearGuiState();
    s.resetShutters();
    s.runDatabaseResets();
}

void MainStateMachine::disposeGameSystems() {
    if (!gSystemsUp.exchange(false)) plat::os::fatal("main state machine: the game systems are disposed while down");
    MainStateServices& s = *services_;
    s.exitGame();
    // Queued main-thread work is run down before the zone, screens and video work it might use are
    // released. gameEnds closes the sequence that gameBegins opened.
    s.drainMainQueue();
    s.releaseCinemaActors();
    s.releaseLoaderPools();
    s.releaseZone();
    s.releaseGuiScreens();
    s.releaseSceneDeferredState();
    s.releaseVideoWork();
    s.releasePendingLists();
    s.gameEnds();
}

namespace testing {
// Sets the flag alone and runs no set-up or release. A test needs it because the flag outlives a
// machine, and the next one to enter the hub would stop the program.
void setGameSystemsUp(bool up) { gSystemsUp.store(up); }
}  // namespace testing

bool MainStateMachine::addFileList() {
    if (!services_->hasFileListLoader()) {
        if (!fileListAbsenceSaid_) debugPrintf("[MainState] addFileList: no file-list loader\n");
        fileListAbsenceSaid_ = true;
        // Answers true at once so a polling script does not wait forever. The message is logged
        // only the first time.
        return true;
    }
    switch (fileListStep_) {
    case 0:
        services_->queueFileList();
        fileListStep_ = 1;
        return false;
    case 1:
        // Finding the loader idle still answers false; the next call answers true. With a loader
        // idle from the start, the answers are false, false, true.
        if (services_->fileListIdle()) fileListStep_ = 2;
        return false;
    default:
        fileListStep_ = 0;
        return true;
    }
}

// Leaves the poll's step alone, so a poll under way carries on from where it was.
void MainStateMachine::removeFileList() { services_->removeFileList(); }

}  // namespace vireo::main
