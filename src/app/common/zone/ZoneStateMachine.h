// The zone state machine: carries the current zone through start-up, field play, encounter,
// battle, events, pause, skip, main menu, teleport and time stop. Entering a state runs its
// step and mostly queues an action on the runner, which finishes by sending the next trigger.
// Every public operation except the plain readers takes the machine lock; entry and exit
// steps run with it held.
#pragma once
#include <cstdint>
#include <memory>

#include <app/common/gui/GuiZoneInterfaces.h>
#include <app/common/zone/ZoneStateAction.h>
#include <app/common/zone/ZoneStateTypes.h>
#include <util/lib_gf/GfStateMachine.h>
#include <util/lib_sys/ThreadUtil.h>

namespace vireo::zone {

// The neighbours the machine calls. Each default answers as the absent service does: a query
// gives its "no object" value, a request does nothing. The game hands in the real ones.
class ZoneStateServices {
public:
    virtual ~ZoneStateServices() = default;

    // Main state machine: the deny counter (+1 forbids a pause, -1 allows) and the main state.
    virtual void deny(bool /*release*/) {}
    virtual std::int32_t denyCounter() { return 0; }
    virtual void setDenyCounter(std::int32_t /*value*/) {}
    virtual std::int32_t mainState() { return 0; }
    // Application.
    virtual bool isMainThread() { return ThreadUtil::isMainThread(); }
    virtual bool isApplicationPaused() { return false; }
    virtual void pauseApplication(bool /*on*/, std::uint32_t /*flags*/) {}
    virtual void waitForInterval() {}
    virtual void setMemoryBudgetState(std::int32_t /*state*/) {}
    // Database.
    virtual bool hasFieldBattleInfo() { return false; }
    virtual std::int32_t battleSceneForEncounter() { return -1; }
    // The current zone's record flags; false when the zone has no resource slot.
    virtual bool currentZoneFlags(std::uint32_t* /*flags*/) { return false; }
    // Data sheet 22: the succession record of a name, null when none.
    virtual const void* findSuccession(const char* /*name16*/) { return nullptr; }
    // Field.
    virtual void changeOperationCounter(std::int32_t /*delta*/) {}
    virtual std::int32_t operationCounter() { return 0; }
    virtual void changeGuiMaskCounter(std::int32_t /*delta*/) {}
    virtual void changeCinemaCounter(std::int32_t /*delta*/) {}
    virtual void setFieldObjectsPaused(bool /*paused*/) {}
    virtual void setFieldIdleMode(bool /*on*/) {}
    virtual bool eventSkipMode() { return false; }
    // GUI, sound, cinema, script.
    virtual void setHudMaskBit(bool /*on*/, std::int32_t /*bit*/) {}
    virtual void muteSystemBuses(bool /*on*/) {}
    virtual bool cinemaModeBit() { return false; }
    virtual void setCinemaModeBit(bool /*on*/) {}
    virtual void callScript(const char* /*name*/, std::int32_t /*argument*/) {}
    virtual void showNowLoading(std::int32_t /*kind*/, std::uint32_t /*requestBit*/) {}
    // The GUI manager's current input mode (system screens are 15-19); -1 without a GUI.
    virtual std::int32_t guiMode() { return -1; }

    // Input step: what the pad step asks of the neighbours.
    virtual std::uint32_t applicationFlags() { return 0; }
    virtual std::int32_t currentZone() { return 0; }
    virtual bool cinemaRunning() { return false; }
    virtual bool cinemaRunningWithFlag4() { return false; }
    virtual void setSkipHint(bool /*on*/) {}
    // The battle facade's own pause rule (true without a battle).
    virtual bool battleAllowsPause() { return true; }
    virtual bool guiBlocking() { return false; }
    virtual bool safeActionCinemasQueued() { return false; }
    virtual bool specialEffectRunning() { return false; }
    // The field player: whether it can act, and its controller's last-input time (0 unset).
    virtual bool playerCanAct() { return false; }
    virtual std::uint64_t playerLastInput() { return 0; }
    virtual void setPlayerLastInput(std::uint64_t /*microseconds*/) {}
    virtual std::uint32_t fieldStatusWord() { return 0; }
    virtual std::uint32_t stationFlags() { return 0; }
    virtual bool takeGuiPauseRequest() { return false; }
    virtual void closeRestartQuestion() {}
    virtual void playGuiSound(std::int32_t /*sound*/) {}
    virtual bool sceneCameraEnabled() { return false; }
    virtual bool skipConfirmationAllowed() { return false; }
    virtual void openSkipConfirmation() {}
    virtual bool menuFlag(std::int32_t /*flag*/) { return false; }
    virtual bool sceneFlag(std::int32_t /*flag*/) { return false; }
    virtual bool naviMapPresent() { return false; }
    virtual std::int32_t partyCounter() { return -1; }
    virtual void stopTalkPrompts() {}

    // Map-load wait: the GUI's pause filter, the scene camera and the streaming state.
    virtual void startPauseFilter(float /*milliseconds*/, std::int32_t /*kind*/) {}
    virtual void endPauseFilter(float /*milliseconds*/) {}
    virtual bool pauseFilterDone() { return true; }
    // The scene's current camera (-1 none), whether it is enabled, and enabling it.
    virtual std::int32_t currentCamera() { return -1; }
    virtual bool cameraEnabled(std::int32_t /*camera*/) { return false; }
    virtual void setCameraEnabled(std::int32_t /*camera*/, bool /*on*/) {}
    virtual bool fieldStreamingReady() { return false; }
    virtual std::int32_t heavyLoaderCommands() { return 0; }
    virtual bool playerTargetBlockLoaded() { return false; }
    virtual void clearPlayerTargetBlock() {}
    virtual void setPlayerStall(bool /*on*/) {}
    // The background loader's deadline in milliseconds (0: none).
    virtual std::uint32_t backgroundDeadline() { return 0; }

    // The zone's actions: the field reset question, the game-over screen and the main state.
    virtual void sendMainTrigger(std::int32_t /*trigger*/) {}
    virtual void setMainResetFlag() {}
    virtual void setMainGameOverFlag() {}
    virtual void openAbortDialog() {}
    // True once the dialog is answered, with the answer (0 reset, otherwise stay).
    virtual bool abortDialogAnswered(std::int32_t* /*answer*/) { return false; }
    virtual void closeAbortDialog() {}
    virtual void beginScreenFade() {}
    virtual void endScreenFade() {}
    virtual bool guiIdle() { return true; }
    virtual void resetCurrentCamera() {}
    virtual void setCinemaPaused(bool /*paused*/) {}
    virtual void notifyFieldGameOver() {}
    virtual void showGameOver() {}
    virtual bool gameOverAnswered() { return false; }

    // Zone camera: a scene camera (-1 when it cannot be made), its deletion, making it current.
    virtual std::int32_t createSceneCamera(const char* /*name*/) { return -1; }
    virtual void deleteSceneCamera(std::int32_t /*camera*/) {}
    virtual void postSetCurrentCamera(std::int32_t /*camera*/, std::int32_t /*value*/) {}
};

class ZoneStateMachine : public Gf::GfStateMachine<ZoneState, ZoneTrigger, kZoneStateCount>,
                         public gui::IGuiResultInterface,
                         public gui::IGuiAnnalisCrossInterface {
public:
    static constexpr std::int32_t kNameSize = 16;

    // services null: every neighbour answers as absent; runner null: the machine makes its own.
    explicit ZoneStateMachine(ZoneStateServices* services = nullptr,
                              std::unique_ptr<ZoneStateAction> runner = nullptr);
    ~ZoneStateMachine() override;

    std::int32_t getStateLocked();
    const char* getStateName() const { return zoneStateName(getStateValue()); }
    bool isBlocked() const { return blocked_; }

    bool isFieldIdle() const { return getStateValue() == STATE_FIELD_IDLE; }
    bool isEventOnFieldIdle() const { return getStateValue() == STATE_EVENT_ON_FIELD_IDLE; }
    bool isLiveEventOnFieldIdle() const { return getStateValue() == STATE_LIVE_EVENT_ON_FIELD_IDLE; }
    bool isTelepoIdle() const { return getStateValue() == STATE_TELEPO_IDLE; }
    bool isBattleState() const { return isBattleZoneState(getStateValue()); }
    bool isInputSuspended() const { return inputSuspend_ != 0 || isInputSuspendedZoneState(getStateValue()); }
    bool isSkipState();
    // False on the GUI's system screens; otherwise whether the state is a pause state (in
    // event-skip mode) or an event pause state.
    bool isPauseRequestAllowed();
    bool isFieldEventState();

    // Triggers from the actions: under the lock, the answer ignored by callers.
    bool sendTrigger(ZoneTrigger trigger);
    bool sendTriggerNoLock(ZoneTrigger trigger);
    // The zone interface's general request (scripts, cinema successions, field, battle):
    // refused while blocked, and refused when it would lead into a blocked state.
    bool sendTriggerGuarded(ZoneTrigger trigger, std::intptr_t argument, const char* succession);
    // The encounter request: refused while blocked or without a field-battle record.
    bool sendTriggerAtEncount(ZoneTrigger trigger, std::intptr_t argument, const char* succession);
    // Lock held by the caller. A transition into a reserved state is refused with a report.
    bool fireTrigger(ZoneTrigger trigger, std::intptr_t argument, const char* succession);

    // Pauses the game for a caller's own screen. Off the main thread it first waits, one
    // application interval at a time and without the lock, until the machine is no longer
    // blocked; it gives up (counting the deny but not pausing) when the game is shutting down.
    void requestPause(std::uint32_t flags);
    // Only in field idle with no reason not to pause: pauses and answers true.
    bool tryPauseInFieldIdle(std::uint32_t flags);
    // Resumes; with allow also gives back the deny count the pause took.
    void resumeApplication(bool allow, std::uint32_t flags);

    // A cinema starts and ends: the field's GUI mask, operation and cinema counters and the
    // deny counter change for its time; what begin changed is recorded in the cinema's flag
    // word (bits 4 and 5; bit 8 asks for the cinema counter) and end undoes exactly that.
    void onCinemaBegin(std::uint32_t* cinemaFlags);
    void onCinemaEnd(std::uint32_t* cinemaFlags);

    // Changes straight to the state unless it is current (the first call always enters).
    void setState(ZoneState state);

    // Once per frame: runs the action runner under the lock, so pushes from triggers on other
    // threads never meet a half-advanced ring.
    void update(std::uint32_t frameTicks);
    // Refreshes the blocked bit from the current state (the last step of the input step).
    void refreshBlocked();

    // The per-frame input step for a pad button word: below 100000 ticks since the last
    // accepted request every press is ignored; a 0x8000 press asks for a pause when allowed.
    void updateInput(std::uint32_t frameTicks, std::uint32_t buttons);
    void resetInputDelay();
    std::int32_t inputDelay() const { return inputDelay_; }
    // The development aid that presses pause every period + 3 frames (10 while paused).
    void setAutoPause(bool on, std::int32_t period) {
        autoPause_ = on;
        autoPausePeriod_ = period;
        autoPauseFrames_ = 0;
    }

    // Zone camera "zsys-camera" under the camera lock.
    void createZoneCamera();
    void destroyZoneCamera();
    void releaseZoneCamera();
    std::int32_t zoneCamera() const { return zoneCamera_; }

    // The map-load wait's step (0 idle).
    std::int32_t mapLoadStep() const { return mapLoad_.step; }

    // Loading-screen timers: A fires after 5.0 s of frame ticks, B after 1.0 s, each once
    // until started again. kindFlag chooses the screen kind (2 set, 0 clear).
    enum LoadingTimer { kTimerA = 0, kTimerB = 1 };
    void startLoadingTimer(LoadingTimer timer, bool kindFlag);
    void stopLoadingTimer(LoadingTimer timer);
    // 0 idle, 1 running, 2 fired.
    std::int32_t loadingTimerState(LoadingTimer timer) const { return timers_[timer].state; }

    // Succession slots: slot 1 for the field-event states, slot 0 otherwise.
    void setSuccessionRecord(std::int32_t state, const void* record, const char* name16);
    const void* getSuccessionRecord(std::int32_t state) const;
    const char* getSuccessionName(std::int32_t state) const;
    void clearSuccessionRecord(std::int32_t state);

    std::int32_t battleSceneNumber() const { return battleScene_; }
    void setMainMenuMode(std::int32_t mode) { mainMenuMode_ = mode; }
    std::int32_t mainMenuMode() const { return mainMenuMode_; }
    bool mapLoadRequested() const { return mapLoadRequest_ != 0; }
    void requestMapLoad() { mapLoadRequest_ = 1; }
    void setInputSuspend(bool on) { inputSuspend_ = on ? 1 : 0; }

    ZoneStateAction& runner() { return *runner_; }

protected:
    void onEnter(ZoneState next, ZoneState previous) override;
    void onExit(ZoneState current, ZoneState next) override;

private:
    enum class Offer { Refused, Taken, Forbidden };
    struct SuccessionSlot {
        char name[kNameSize] = {};
        const void* record = nullptr;
    };

    // fireTrigger's work; with refuseBlocked a change into a blocked state is forbidden too.
    Offer offer(ZoneTrigger trigger, std::intptr_t argument, const char* succession, bool refuseBlocked);
    void lock() { ThreadUtil::MutexEx::lock(&lock_); }
    void unlock() { ThreadUtil::MutexEx::unlock(&lock_); }
    void requireMainThread(ZoneState state);
    void enterPauseWait(ZoneState state);
    void enterIdleGroup(ZoneState previous);
    std::uint32_t pauseFlagsForState(std::int32_t state);
    void enterStartUp();
    void enterFieldIdle();
    void stepMapLoadWait();
    void menuRule(std::uint32_t buttons, bool ready);

    ZoneStateServices defaultServices_;
    ZoneStateServices* services_;
    std::unique_ptr<ZoneStateAction> runner_;
    ThreadUtil::MutexEx lock_;
    SuccessionSlot slots_[2];
    std::intptr_t pendingArgument_ = 0;
    char pendingName_[kNameSize] = {};
    std::int32_t battleScene_ = 0;
    std::int32_t mainMenuMode_ = 0;
    std::int32_t mapLoadRequest_ = 0;
    std::int32_t inputSuspend_ = 0;
    std::int32_t storedCinemaBit_ = 0;
    bool blocked_ = false;
    std::int32_t inputDelay_ = 0;
    bool autoPause_ = false;
    std::int32_t autoPausePeriod_ = 0;
    std::int32_t autoPauseFrames_ = 0;
    ThreadUtil::MutexEx cameraLock_;
    std::int32_t zoneCamera_ = -1;
    struct MapLoadWait {
        std::int32_t step = 0;
        std::uint32_t deadline = 0;
        std::int32_t camera = -1;
        std::uint32_t stamp = 0;
        bool cameraWasEnabled = false;
    } mapLoad_;
    struct Timer {
        float seconds = 0.0f;
        std::int32_t state = 0;
    };
    Timer timers_[2];
    std::int32_t loadingKindFlag_ = 1;
};

}  // namespace vireo::zone
