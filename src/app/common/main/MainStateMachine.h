// The game's top-level mode: start-up, the debug hub, logos, title, loading a save, play in a
// zone, pause, the developers' test modes and the orderly shutdown whose disposal leads back
// to the hub. It also carries the program-wide deny counter (reasons not to pause) and the
// pause counter. Triggers are fired on the main thread; update runs the load flow and the
// disposal wait once per frame. Actions on services that do not exist yet do nothing.
#pragma once
#include <atomic>
#include <cstdint>

#include <util/lib_gf/GfStateMachine.h>
#include <util/lib_sys/ThreadUtil.h>

namespace vireo {
class AppGameMemoryStateChecker;
}

namespace vireo::main {

enum MainState : std::int32_t {
    STATE_NA,
    STATE_INIT,
    STATE_DEBUG_MENU,
    STATE_SHOW_LOGO,
    STATE_TITLE,
    STATE_ZONE,
    STATE_RESERVED_001,
    STATE_RESERVED_000,
    STATE_FIELD_DEBUG,
    STATE_BATTLE_DEBUG,
    STATE_COMMON_DEBUG,
    STATE_SYSTEM_END,
    STATE_ZONE_PAUSE,
    STATE_CINEMA_DEBUG,
    STATE_COMMUNICATE,
    STATE_LOAD,
    STATE_LOAD_END,
    STATE_MOTION_TEST,
    STATE_DISPOSE_RESOURCE,
    STATE_MENU_TEST,
    STATE_LOAD_EMPTY,
    STATE_YARISUGI_DEBUG,
    STATE_TUTORIAL,
    STATE_DLC,
    kMainStateCount
};

enum MainTrigger : std::int32_t {
    TRIGGER_INIT_END = 1,
    TRIGGER_START = 2,
    TRIGGER_FIELD_DEBUG = 3,
    TRIGGER_BATTLE_DEBUG = 4,
    TRIGGER_CINEMA_DEBUG = 5,
    TRIGGER_LOGO_END = 6,
    TRIGGER_NEW_GAME = 7,
    TRIGGER_LOAD_GAME = 8,
    TRIGGER_COMMON_DEBUG = 11,
    TRIGGER_SYSTEM_END = 14,
    TRIGGER_DISPOSE = 15,
    TRIGGER_PAUSE = 16,
    TRIGGER_COMMUNICATE = 18,
    TRIGGER_ENTER_ZONE = 19,
    TRIGGER_LOAD_FAILED = 20,
    TRIGGER_MOTION_TEST = 21,
    TRIGGER_RESTART = 22,
    TRIGGER_MENU_TEST = 23,
    TRIGGER_LOAD_EMPTY = 24,
    TRIGGER_YARISUGI_DEBUG = 25,
    TRIGGER_TUTORIAL = 26,
    TRIGGER_TUTORIAL_END = 27,
    TRIGGER_DLC = 28,
    TRIGGER_DLC_END = 29,
};

// "STATE_INIT" ...; "" for a value without a state.
const char* mainStateName(std::int32_t state);

// What the machine asks of the services around it; a null member answers as noted.
struct MainStateHooks {
    // One step of the main creator's load machine: 0 still working, > 0 done, < 0 failed.
    // Null: the load fails with a log line.
    std::int32_t (*loadStep)(void* context) = nullptr;
    // True while the application shuts down (the load then fails).
    bool (*shuttingDown)(void* context) = nullptr;
    // The zone interface's disposal request: set it, and whether it is still pending.
    // Null: there is no zone to dispose of.
    void (*requestDisposal)(void* context) = nullptr;
    bool (*disposalPending)(void* context) = nullptr;
    // A game begins (the systems come up) and ends (they go down).
    void (*gameBegins)(void* context) = nullptr;
    void (*gameEnds)(void* context) = nullptr;
    // The file-list loader: queued as a loader job (it opens zone 160's package), whether its
    // loader is idle again, and the release of the package it added. Null: no loader.
    void (*queueFileList)(void* context) = nullptr;
    bool (*fileListIdle)(void* context) = nullptr;
    void (*removeFileList)(void* context) = nullptr;
    // The title resources' load, queued when the machine leaves the hub for the logo.
    // Null: the title screens build without their parts.
    void (*queueTitleLoad)(void* context) = nullptr;
    void* context = nullptr;
    // The per-state memory budget: "FLD" while the zone or a field or cinema debug state is
    // current, "NAN" after leaving one. Null: no budget to switch.
    AppGameMemoryStateChecker* budget = nullptr;
};

class MainStateMachine : public Gf::GfStateMachine<MainState, MainTrigger, kMainStateCount> {
public:
    MainStateMachine();
    ~MainStateMachine() override;

    void setHooks(const MainStateHooks& hooks) { hooks_ = hooks; }

    // Main thread. True when a transition was taken or accepted.
    bool fireTrigger(MainTrigger trigger) { return fire(trigger); }
    // Once per frame on the main thread: one step of the load flow while it runs, and the
    // disposal wait while the state is STATE_DISPOSE_RESOURCE.
    void update();

    // release false: +1, else -1 (any thread); logs "deny counter %d\n".
    void deny(bool release);
    std::int32_t getDenyCounter() const { return denyCounter_.load(); }
    void setDenyCounter(std::int32_t value) { denyCounter_.store(value); }
    void resetPause();
    void changePause(bool increase);
    std::int32_t getPauseCounter();
    bool getPauseFlag() const { return pauseFlag_; }
    bool isShuttingDown() const { return shutdownFlag_ != 0; }
    bool isLoading() const { return loadStep_ >= 0; }
    std::int32_t getDisposeStep() const { return disposeStep_; }

    // The scripts' three-call poll that adds the extra package: the first call queues the
    // file-list loader, the next calls answer false until its loader is idle, the call after
    // that answers true and starts over.
    bool addFileList();
    void removeFileList();
    std::int32_t fileListStep() const { return fileListStep_; }

protected:
    void onEnter(MainState next, MainState previous) override;
    void onExit(MainState current, MainState next) override;

private:
    void runLoadStep();
    void initializeGameSystems();
    void disposeGameSystems();

    MainStateHooks hooks_;
    ThreadUtil::MutexEx pauseLock_;
    std::atomic<std::int32_t> denyCounter_{0};
    std::int32_t shutdownFlag_ = 0;
    std::int32_t pauseCounter_ = 0;
    bool pauseFlag_ = true;
    std::int32_t disposeStep_ = 0;
    std::int32_t loadStep_ = -1;  // -1: no load flow runs
    std::int32_t loadResult_ = 0;
    std::int32_t fileListStep_ = 0;
    bool fileListAbsenceSaid_ = false;
};

namespace testing {
// Game systems up or down (down at program start).
void setGameSystemsUp(bool up);
}  // namespace testing

}  // namespace vireo::main
