#include <app/common/main/MainStateMachine.h>

#include <app/common/main/AppGameMemoryStateChecker.h>

#include <atomic>

#include <app/common/db/resident/DatabaseStart.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::main {

namespace {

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
static_assert(sizeof kTransitions / sizeof kTransitions[0] == 39);

// Once per process the systems come up on entering the hub and go down on leaving the
// disposal state.
std::atomic<bool> gSystemsUp{false};

}  // namespace

const char* mainStateName(std::int32_t state) {
    return state >= 0 && state < kMainStateCount ? kStateNames[state] : "";
}

MainStateMachine::MainStateMachine() {
    for (std::int32_t s = 0; s < kMainStateCount; ++s) addState(MainState(s));
    for (const Edge& e : kTransitions) addTransition(e.from, e.trigger, e.to);
    ThreadUtil::MutexEx::prepare(&pauseLock_);
    ThreadUtil::MutexEx::create(&pauseLock_);
}

MainStateMachine::~MainStateMachine() { ThreadUtil::MutexEx::destroy(&pauseLock_); }

void MainStateMachine::deny(bool release) {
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
constexpr std::int32_t kBudgetNone = 0;   // "NAN"
constexpr std::int32_t kBudgetField = 1;  // "FLD"
bool isFieldBudgetState(MainState state) {
    return state == STATE_ZONE || state == STATE_FIELD_DEBUG || state == STATE_YARISUGI_DEBUG ||
           state == STATE_CINEMA_DEBUG;
}
}  // namespace

void MainStateMachine::onEnter(MainState next, MainState previous) {
    debugPrintf("main state change [%s] -> [%s]\n", mainStateName(previous), mainStateName(next));
    if (next == STATE_SHOW_LOGO && previous == STATE_DEBUG_MENU && hooks_.queueTitleLoad)
        hooks_.queueTitleLoad(hooks_.context);
    switch (next) {
    case STATE_DEBUG_MENU:
        // The full reset of a game in progress, over the services that exist.
        shutdownFlag_ = 0;
        resetPause();
        denyCounter_.store(0);
        initializeGameSystems();
        break;
    case STATE_TITLE:
        denyCounter_.store(0);
        break;
    case STATE_COMMUNICATE:
        fire(TRIGGER_SYSTEM_END);
        break;
    case STATE_SYSTEM_END:
        shutdownFlag_ = 1;
        break;
    case STATE_LOAD:
        loadStep_ = 0;
        loadResult_ = 0;
        break;
    case STATE_LOAD_END:
    case STATE_LOAD_EMPTY:
        // The loaded game continues.
        db::initGame(1);
        break;
    default:
        break;
    }
    if (hooks_.budget && isFieldBudgetState(next)) hooks_.budget->setState(kBudgetField);
}

void MainStateMachine::onExit(MainState current, MainState) {
    if (current == STATE_DISPOSE_RESOURCE) disposeGameSystems();
    if (hooks_.budget && isFieldBudgetState(current)) hooks_.budget->setState(kBudgetNone);
}

void MainStateMachine::update() {
    if (loadStep_ >= 0) runLoadStep();
    if (getStateValue() != STATE_DISPOSE_RESOURCE) {
        disposeStep_ = 0;
        return;
    }
    switch (disposeStep_) {
    case 0:
        if (hooks_.requestDisposal) hooks_.requestDisposal(hooks_.context);
        disposeStep_ = 1;
        break;
    case 1:
        if (!hooks_.disposalPending || !hooks_.disposalPending(hooks_.context)) disposeStep_ = 2;
        break;
    default:
        disposeStep_ = 0;
        fire(TRIGGER_RESTART);
        break;
    }
}

void MainStateMachine::runLoadStep() {
    switch (loadStep_) {
    case 0:
        loadResult_ = 0;
        loadStep_ = 1;
        break;
    case 1: {
        // A load still reading (0) stays in this step: only an answer, or the application
        // shutting down, ends it.
        if (hooks_.shuttingDown && hooks_.shuttingDown(hooks_.context)) {
            loadResult_ = -1;
        } else if (!hooks_.loadStep) {
            debugPrintf("main state machine: no save load machine, the load fails\n");
            loadResult_ = -1;
        } else {
            loadResult_ = hooks_.loadStep(hooks_.context);
        }
        if (loadResult_ != 0) loadStep_ = 2;
        break;
    }
    default:
        loadStep_ = -1;
        fire(loadResult_ < 0 ? TRIGGER_LOAD_FAILED : TRIGGER_LOAD_EMPTY);
        break;
    }
}

void MainStateMachine::initializeGameSystems() {
    if (gSystemsUp.exchange(true)) plat::os::fatal("main state machine: the game systems are initialised twice");
    if (hooks_.gameBegins) hooks_.gameBegins(hooks_.context);
    // A new game's data; the GUI, video work objects and field resets join here with their
    // subsystems.
    db::initGame(0);
}

void MainStateMachine::disposeGameSystems() {
    if (!gSystemsUp.exchange(false)) plat::os::fatal("main state machine: the game systems are disposed while down");
    db::exitGame();
    if (hooks_.gameEnds) hooks_.gameEnds(hooks_.context);
}

namespace testing {
void setGameSystemsUp(bool up) { gSystemsUp.store(up); }
}  // namespace testing

bool MainStateMachine::addFileList() {
    if (!hooks_.queueFileList || !hooks_.fileListIdle) {
        if (!fileListAbsenceSaid_) debugPrintf("[MainState] addFileList: no file-list loader\n");
        fileListAbsenceSaid_ = true;
        return true;
    }
    switch (fileListStep_) {
    case 0:
        hooks_.queueFileList(hooks_.context);
        fileListStep_ = 1;
        return false;
    case 1:
        if (hooks_.fileListIdle(hooks_.context)) fileListStep_ = 2;
        return false;
    default:
        fileListStep_ = 0;
        return true;
    }
}

void MainStateMachine::removeFileList() {
    if (hooks_.removeFileList) hooks_.removeFileList(hooks_.context);
}

}  // namespace vireo::main
