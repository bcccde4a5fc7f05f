// The game's top-level mode: start-up, the debug hub, logos, title, loading a save, play in a
// zone, pause, the developers' test modes and the orderly shutdown whose disposal leads back
// to the hub. It also carries the program-wide deny counter (reasons not to pause) and the
// pause counter. Triggers are fired on the main thread; update runs the work the actions
// posted (the load flow among it) and the disposal wait once per frame. The actions reach
// the rest of the game through MainStateServices.
#pragma once
#include <atomic>
#include <cstdint>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/main/MainStateServices.h>
#include <util/lib_gf/GfStateMachine.h>
#include <util/lib_sys/ThreadUtil.h>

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

// The default history name: "vireo_0000002" when the application's option bit 0x100000 is
// set (the patch archive loaded), "vireo_0000001" otherwise.
void makeDefaultHistoryName(FixedName* out);
// Stores the default history name as the party manager's history name.
void applyDefaultHistoryName();
// Where the option flags are read (null: none set). The game installs its own at start-up.
void setOptionFlagsReader(std::uint32_t (*reader)());
// The option flags through the installed reader (0 without one).
std::uint32_t readOptionFlags();
// The field-play flag: the value is stored, except that 1 is stored only while a zone
// exists (the database's current zone > 0).
void setFieldPlayFlag(std::int32_t value);
std::int32_t getFieldPlayFlag();

// The state the running machine entered last; STATE_NA while none runs. Any thread.
MainState currentMainState();
namespace testing {
void setCurrentMainState(MainState state);
}  // namespace testing

class MainStateMachine : public Gf::GfStateMachine<MainState, MainTrigger, kMainStateCount> {
public:
    static constexpr std::uint32_t kAppFlagQuickSaveHeld = 0x10000000;
    static constexpr std::uint32_t kOptionSoundFollowsInterval = 0x20000000;
    static constexpr std::uint32_t kOptionPatched = 0x100000;
    static constexpr std::int32_t kBudgetNone = 0;   // "NAN"
    static constexpr std::int32_t kBudgetField = 1;  // "FLD"

    MainStateMachine();
    ~MainStateMachine() override;

    // Null puts the default services back. The services outlive the machine's use of them.
    void setServices(MainStateServices* services);
    MainStateServices& services() { return *services_; }

    // Main thread. True when a transition was taken or accepted.
    bool fireTrigger(MainTrigger trigger) { return fire(trigger); }
    // Once per frame on the main thread: the work the actions posted, in order (one step of
    // the load flow while it runs), then the disposal wait while the state is
    // STATE_DISPOSE_RESOURCE.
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
    // Set by the zone's actions when they pause the application before ending a game; the
    // pause is released on entering the hub.
    void setZonePauseMark(bool on) { zonePauseMark_ = on; }
    bool getZonePauseMark() const { return zonePauseMark_; }
    // Set by the zone's actions when the player quits to the title: the hub that the disposal
    // leads back to starts the road again (TRIGGER_START) and clears the flag. A system exit
    // leaves it clear, so the hub stays where the shutdown waits for it.
    void setResetFlag(bool on) { resetFlag_ = on; }
    bool getResetFlag() const { return resetFlag_; }
    // Set by the zone's actions when a lost battle ends the game: like the reset flag, the hub
    // that the disposal leads back to starts the road again (to the title) and clears it.
    void setGameOverFlag(bool on) { gameOverFlag_ = on; }
    bool getGameOverFlag() const { return gameOverFlag_; }

    // kind 0: the field's first setting (and the field-play flag 1 while a zone exists);
    // kind 1: max(value - 1, 0) as the second setting.
    void setFieldValue(std::int32_t kind, std::int32_t value);
    std::int32_t getFieldValue(std::int32_t kind) const { return fieldValues_[kind & 1]; }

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
    enum Posted : std::uint8_t {
        kPostPushFrameRate,
        kPostPopFrameRate,
        kPostReleasePause,
        kPostZoneShutdown,
        kPostEnterZone,
        kPostStartRoad,
    };
    static constexpr std::int32_t kPostCapacity = 16;

    void post(Posted work);
    void runPosted(Posted work);
    void runLoadStep();
    void applyHistoryName();
    void initializeGameSystems();
    void disposeGameSystems();

    MainStateServices* services_;
    ThreadUtil::MutexEx pauseLock_;
    std::atomic<std::int32_t> denyCounter_{0};
    std::int32_t shutdownFlag_ = 0;
    std::int32_t pauseCounter_ = 0;
    bool pauseFlag_ = true;
    bool zonePauseMark_ = false;
    bool resetFlag_ = false;
    bool gameOverFlag_ = false;
    std::int32_t disposeStep_ = 0;
    std::int32_t loadStep_ = -1;  // -1: no load flow runs
    std::int32_t loadResult_ = 0;
    std::int32_t fieldValues_[2] = {0, 0};
    std::int32_t fileListStep_ = 0;
    bool fileListAbsenceSaid_ = false;
    Posted posted_[kPostCapacity] = {};
    std::int32_t postedCount_ = 0;
};

namespace testing {
// Game systems up or down (down at program start).
void setGameSystemsUp(bool up);
}  // namespace testing

}  // namespace vireo::main
