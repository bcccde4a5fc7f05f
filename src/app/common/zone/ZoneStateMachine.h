// The zone state machine: carries the current zone through start-up, field play, encounter,
// battle, events, pause, skip, main menu, teleport and time stop. Entering a state runs its
// step and mostly queues an action on the runner, which finishes by sending the next trigger.
// Every public operation except the plain readers takes the machine lock; entry and exit
// steps run with it held.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include <app/common/gui/ports/GuiZoneInterfaces.h>
#include <app/common/main/TimerEventGenerator.h>
#include <app/common/zone/ZoneStateAction.h>
#include <app/common/zone/ZoneStateTypes.h>
#include <plat/os/Clock.h>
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
    // The cinema controller's pending cinema list and its succession name are cleared.
    virtual void clearPendingCinemas() {}
    virtual void setFieldObjectsPaused(bool /*paused*/) {}
    virtual void setFieldIdleMode(bool /*on*/) {}
    virtual bool eventSkipMode() { return false; }
    // GUI, sound, cinema, script.
    virtual void setHudMaskBit(bool /*on*/, std::int32_t /*bit*/) {}
    virtual void muteSystemBuses(bool /*on*/) {}
    virtual bool cinemaModeBit() { return false; }
    virtual void setCinemaModeBit(bool /*on*/) {}
    virtual void callScript(const char* /*name*/, std::int32_t /*argument*/) {}
    // The field start: the field's managers hear that the field starts (the area music, the
    // schedules, the player's input rows), before the screens and the script callback.
    virtual void enterField() {}
    // The field start's screens: the field screen and the field menu with its HP and gauge window.
    virtual void openFieldScreen() {}
    virtual void createFieldMenu() {}
    // Leaving the field's end state takes both down again.
    virtual void closeFieldScreen() {}
    virtual void destroyFieldMenu() {}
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

    // ---- The action runner's neighbours. ----
    // Script calls by name on the default class; the runner sets the cinema controller's flag
    // bit 0x400 around each (setCinemaFlag). callScript above is the form with a number.
    virtual void callScriptPlain(const char* /*name*/) {}
    virtual void setCinemaFlag(std::uint32_t /*bit*/, bool /*on*/) {}
    // The game-over scripts run over frames in a context of their own: begin answers false when
    // no context can be taken; step answers true once the script has finished.
    virtual bool beginScriptInContext(const char* /*name*/) { return false; }
    virtual bool stepScriptInContext() { return true; }
    virtual void releaseScriptContext() {}
    // Scene time in milliseconds (the event jump's time-out); without a scene the process
    // clock, so the time-out still ends a wait for a jump nobody reports.
    virtual std::uint32_t sceneTimeMs() { return plat::os::milliseconds(); }
    // Records the action reads: the field-battle record of the current encounter and the
    // words of a succession record. False when there is none.
    virtual bool readFieldBattleRecord(ZoneFieldBattleRecord* /*record*/) { return false; }
    virtual bool readSuccession(const void* /*record*/, ZoneSuccessionWords* /*words*/) { return false; }
    virtual bool fieldBattleFlag(std::int32_t /*flag*/) { return false; }
    virtual void clearFieldBattleRecord() {}

    // GUI.
    virtual void closePauseScreen() {}
    virtual void setGuiFilter(std::int32_t /*filter*/, bool /*on*/, float /*milliseconds*/) {}
    virtual bool fakeIconShown() { return false; }
    virtual void showFakeIcon() {}
    virtual void hideNowLoading(std::uint32_t /*requestBit*/) {}
    // The pause menu's question: -1 while unanswered.
    virtual std::int32_t questionAnswer() { return -1; }
    virtual void openMainMenu(std::int32_t /*mode*/) {}
    virtual void closeMainMenu() {}
    // The main menu's own state (2 and 3 while it closes); 0 without a menu.
    virtual std::int32_t mainMenuState() { return 0; }
    virtual bool snapshotReady() { return true; }
    virtual void takeSnapshot() {}
    virtual void startResultFilter(float /*milliseconds*/, std::int32_t /*kind*/) {}
    virtual void endResultFilter(float /*milliseconds*/) {}
    virtual void openResultScreen(std::int32_t /*mode*/) {}
    virtual bool resultScreenClosing() { return true; }
    virtual void holdCrossFadeFilter() {}
    virtual void fadeCrossFadeFilter(float /*milliseconds*/) {}
    virtual void startEncountAnim(bool /*before*/, std::int32_t /*kind*/) {}
    virtual void hideFieldGuides() {}
    virtual void closeNoticeScreen() {}
    virtual void showHideFieldMenu(std::int32_t /*a*/, std::int32_t /*b*/) {}
    virtual void setHudMode(std::int32_t /*mode*/) {}
    // The HUD mode the wait counter chooses.
    virtual void setHudModeByWaitCounter() {}
    virtual void clearAllGuiFilters() {}
    // The game-over screen's choice: -1 while it shows, then 1 continue, 2 retry, else title.
    virtual std::int32_t gameOverChoice() { return -1; }

    // Sound.
    virtual void clearBusGroupHold() {}
    virtual void soundPauseOff(std::uint32_t /*flags*/) {}
    virtual void setSoundBattleFlag(bool /*on*/) {}
    virtual void playFieldEncountSound(bool /*play*/) {}
    virtual void releaseBattleSoundBanks() {}
    virtual void markSoundBattleEnd() {}
    virtual void reloadResidentSounds() {}
    virtual void startBusFade() {}
    virtual void endBusFade() {}
    virtual void fadeSoundLayerIn(std::int32_t /*layer*/, float /*milliseconds*/) {}

    // Cinema controller and scene.
    virtual void resumeCinema() {}
    virtual void setScreenEnvSwitch(std::int32_t /*a*/, std::int32_t /*b*/, std::int32_t /*c*/) {}
    virtual bool cinemaPaused() { return false; }
    virtual void suspendCinema() {}
    virtual void createScriptCinema(const char* /*name*/, const char* /*succession*/, const char* /*end*/) {}
    virtual void setCameraCurrent(std::int32_t /*camera*/) {}
    virtual void postSceneCommand(std::int32_t /*command*/, std::int32_t /*object*/, float /*a*/, float /*b*/) {}
    virtual bool sceneReady() { return false; }
    // -1 when the scene has no object of that name.
    virtual std::int32_t findObjectByName(const char* /*name*/) { return -1; }
    virtual void setObjectMotionSpeed(const char* /*name*/, float /*speed*/) {}
    virtual bool cinemaKnown(std::int32_t /*handle*/) { return false; }
    virtual void setSceneFlagBit(std::int32_t /*bit*/, bool /*on*/) {}
    virtual void setFolderFlag(std::uint32_t /*flag*/, bool /*on*/) {}

    // Battle facade: -1 from setupBattle means not yet accepted.
    virtual std::int32_t setupBattle(std::int32_t /*scene*/, std::int32_t /*lookup*/) { return -1; }
    virtual std::int32_t battleResult() { return 1; }
    virtual bool battleGameOver() { return false; }
    virtual bool battleFinished() { return true; }
    virtual void finishBattle() {}
    virtual void suspendBattle() {}
    virtual bool battleSuspendDone() { return true; }
    virtual void startBattleResult() {}
    virtual bool battleSceneDataExists(std::int32_t /*scene*/) { return false; }
    virtual void setBattleStartFlag(bool /*on*/) {}
    virtual bool battleReady() { return false; }
    virtual void setBattleReady(bool /*on*/) {}

    // Field, its player, party and objects.
    // The field's encounter and battle status (bits of its status word the field numbers).
    virtual void setFieldEncountStatus(bool /*on*/) {}
    virtual void setFieldBattleStatus(bool /*on*/) {}
    virtual void setOperationBlock(std::int32_t /*bit*/, bool /*on*/) {}
    virtual void setOperationLockBit(bool /*on*/) {}
    virtual void changePartyAiCounter(std::int32_t /*delta*/) {}
    virtual void stopPartyAi() {}
    virtual bool partyJumpDone() { return false; }
    virtual void stopPartyJump() {}
    virtual void setEventCamera(bool /*on*/) {}
    virtual void setPlayerEventBit(bool /*on*/) {}
    virtual void stopTouchedObject() {}
    virtual void showNaviMarker() {}
    virtual void setStartUpFlag(bool /*on*/) {}
    virtual void changeEventCounter(std::int32_t /*delta*/) {}
    virtual std::int32_t createFieldEffectAtPlayer(float /*scale*/) { return -1; }
    virtual void releaseFieldEffect(std::int32_t /*effect*/) {}
    virtual bool fieldSuspended() { return true; }
    virtual void eventCameraHook() {}
    virtual void resumeParty() {}
    // The field objects' frame serial (advances once per field frame).
    virtual std::uint32_t fieldFrameSerial() { return 0; }
    virtual bool cutsceneLoaderReady() { return true; }
    virtual bool loaderManagerIdle(std::uint64_t /*mask*/) { return true; }
    virtual bool fieldBattleRequested() { return false; }
    // A character-set reload on the first loader: its task id, 0 when none was queued.
    virtual std::uint32_t requestCharasetReload() { return 0; }
    virtual bool taskIdValid(std::uint32_t /*id*/) { return false; }
    virtual bool teleportRequested() { return false; }
    // Takes the station's pending time stop (clearing its bit): true when there was one.
    virtual bool takeStationTimeStop() { return false; }
    virtual void applyFieldMenuRequest() {}
    virtual bool playerSpecialPause() { return false; }
    virtual bool releaseZone() { return true; }
    virtual void clearScriptTaskIds() {}
    virtual void resetEncountGauge() {}
    // The field object manager's encounter-gauge value and result word.
    virtual void setEncountGaugeResult(float /*value*/, std::int32_t /*result*/) {}
    // The zone interface's fade back into the field after a battle, starting after delayMs.
    virtual void setReturnFade(std::int32_t /*delayMs*/) {}
    // The zone interface's check of the now-loading time-out once a battle has fully ended.
    virtual void checkLoadTimeout() {}
    // The touched enemy's layout instance (-1: none) and that instance's move-speed factor.
    virtual std::int32_t enemyLayoutInstance(std::int32_t /*object*/) { return -1; }
    virtual float enemyMoveSpeedFactor(std::int32_t /*instance*/) { return 1.0f; }
    virtual void setEnemyMoveSpeedFactor(std::int32_t /*instance*/, float /*factor*/) {}

    // The encounter's neighbour work that has no choice in it.
    virtual void chooseBattleMusic() {}
    virtual void prepareEncountScene(std::int32_t /*scene*/) {}
    virtual void releaseNpcSet() {}
    virtual void addPlayerStatus(std::int32_t /*status*/) {}
    // Stops the touched enemy: its object number, -1 when the player touched none.
    virtual std::int32_t stopTouchedEnemy() { return -1; }
    virtual void playAggressiveAction() {}
    virtual void stopTalkAndPrompts() {}
    virtual std::uint32_t requestBattlePreload() { return 0; }
    // The encounter camera controller: -1 when it cannot be made.
    virtual std::int32_t createEncountCamera(std::int32_t /*camera*/, std::int32_t /*kind*/) { return -1; }
    virtual bool encountCameraArrived(std::int32_t /*controller*/) { return true; }
    // Battle map set: the background loader's current map-set name, the script's replacement
    // ("sys_rep_mapset", false without one), whether the zone takes a name as a map set, the
    // battle map position of a scene (database first, then the scene sheet's battle area or its
    // default; false when none) and handing the position to the background manager.
    virtual void currentMapSetName(char* name16) { name16[0] = '\0'; }
    virtual bool replaceMapSetName(const char* /*name*/, char* /*replacement16*/) { return false; }
    virtual bool acceptMapSet(const char* /*name*/) { return false; }
    virtual bool battleMapPosition(std::int32_t /*scene*/, std::int32_t* /*position*/) { return false; }
    virtual void setBattleMapPosition(std::int32_t /*position*/) {}
    virtual void setBattleBlockSet(bool /*on*/) {}
    virtual bool fieldBattleCheck() { return true; }
    // Gets the player off the mount; answers whether the mount still moves.
    virtual bool dismount() { return false; }
    virtual void setBackgroundBattleFlag(bool /*on*/) {}
    virtual bool backgroundBusy() { return false; }
    virtual bool namedEffectPlaying(const char* /*name*/) { return false; }
    // Starts the field object manager's named effect; answers whether it started (false
    // without named effects, so nothing waits for it to play).
    virtual bool startNamedEffect(const char* /*name*/) { return false; }
    virtual void fieldReturnFromBattle() {}

    // Encounter back.
    virtual void placePartyAfterBattle() {}
    virtual std::int32_t restartPlacements() { return 0; }
    virtual bool scriptModeB() { return false; }
    virtual bool scriptMode6() { return false; }
    virtual std::int32_t difficulty() { return 0; }
    // The station's world clock in seconds since its day 0.
    virtual std::int64_t worldClock() { return 0; }
    virtual void setWorldClock(std::int64_t /*seconds*/) {}
    virtual bool eventFlag(const char* /*name*/) { return false; }
    virtual void setEventFlag(const char* /*name*/, bool /*on*/) {}
    virtual void queueSafeActionScript(const char* /*name*/) {}
    virtual void startSceneEvent(const char* /*name*/, const char* /*second*/) {}
    virtual void requestCharasetLoad(const char* /*name*/) {}
    // The scene data sheet's restart point of a name: its index (-1 none) and whether the sheet
    // names a restart script for it; placing the party there answers false on failure (and
    // without a sheet: nothing was placed).
    virtual std::int32_t findRestartPoint(const char* /*name*/, bool* /*hasScript*/) { return -1; }
    virtual bool placeAtRestartPoint(std::int32_t /*index*/) { return false; }
    virtual void placePartyAtPlacements(bool /*finish*/) {}
    // Cutscene schedules still held by the scheduler or the cutscene data loader.
    virtual bool cutsceneSchedulesHeld() { return false; }
    virtual std::uint32_t newScriptTaskId() { return 0; }
    virtual void releaseBattleSceneEntry(std::int32_t /*scene*/) {}
    virtual bool stationBusy() { return false; }
    virtual std::int32_t startPostBattleEvent() { return -1; }
    virtual bool namedEffectsReady() { return true; }
    virtual void tellBattleEnded(bool /*won*/) {}
    // Return to the field: the camera, player, party, messages, music and GUI resets.
    virtual void returnToField(bool /*restore*/, std::int32_t /*interpolationMs*/, std::int32_t /*mode*/) {}
    // Takes the zone's on-load flag (clearing it): true when it was set.
    virtual bool takeOnLoadFlag() { return false; }
    // The runner's reference counters reach the field on their first increment and last
    // decrement: suspending its objects and GUI, locking the player's operation (block bit 2
    // and the lock's value), stopping the population.
    virtual void suspendField(bool /*on*/) {}
    virtual void lockFieldOperation(bool /*on*/, std::int32_t /*value*/) {}
    virtual void stopPopulation(bool /*on*/) {}
    // The zone interface's result-busy flag (set by battle end, cleared by the battle-ready steps).
    virtual void setResultBusy(bool /*on*/) {}
    virtual bool resultBusy() { return false; }

    // ---- The GUI's result and Annalis cross screens. ----
    // A script function by name answering a number (-1 without scripts); one with a text argument.
    virtual std::int32_t callScriptResult(const char* /*name*/) { return -1; }
    virtual std::int32_t callScriptWithText(const char* /*name*/, const char* /*text*/) { return -1; }
    virtual bool scriptExists(const char* /*name*/) { return false; }
    // The text of a resident table's row's first field; null when there is none.
    virtual const char* residentRowText(std::int32_t /*table*/, const char* /*row16*/) { return nullptr; }
    virtual std::int32_t refreshNoticeCount() { return 0; }
    virtual bool sceneHoldFlag() { return false; }
    virtual void setSceneHoldFlag(bool /*on*/) {}
    virtual void clearAutoCameraTasks() {}
    virtual void closeOverlayScreen() {}
    virtual void setNowLoadingPair(bool /*on*/) {}
    virtual void setBgmVolumesUp() {}
    virtual void restoreFrameRate() {}
    virtual void setFieldHubFlag(bool /*on*/) {}
    virtual void clearPendingCamera() {}
    virtual void pushFrameRateMode(std::int32_t /*mode*/) {}
    virtual void popFrameRateMode() {}
    // The party record name (empty without one).
    virtual const char* partyRecordName() { return ""; }
    // The zone number of a table-29 row; false when the row is missing.
    virtual bool destinationZone(const char* /*name*/, std::int32_t* /*zone*/) { return false; }
    virtual bool zoneSlotExists(std::int32_t /*zone*/) { return false; }
    virtual void activateDestination(std::int32_t /*zone*/) {}
    // Save before a jump: the hub record, the creators and the party flags.
    virtual void copyStyleWords() {}
    virtual void storeHubRecord(std::int32_t /*value*/, const char* /*name16*/) {}
    virtual void showAutoSaveIcon(bool /*on*/) {}
    virtual void setSlotSaveBusy(bool /*on*/) {}
    virtual bool partyCheck(const char* /*name*/, std::int32_t /*check*/) { return false; }
    virtual void setPartyFlag(const char* /*name*/, std::int32_t /*flag*/) {}
    virtual void clearPartySelection() {}
    // Whether the table-29 history of a name can be saved (its flag bit 30).
    virtual bool historySavable(const char* /*name*/) { return true; }
    virtual void setKeepWorldState(bool /*on*/) {}
    virtual void startSaveNotice() {}
    // One save step of a creator: 0 running, positive done, negative a failure. Without a
    // creator nothing is written, so the step fails rather than pass for a save.
    virtual std::int32_t autoSaveStep() { return -1; }
    virtual std::int32_t slotSaveStep() { return -1; }
    virtual bool saveConfirmationUp() { return false; }
    virtual void closeSaveConfirmation() {}
    // The notice that a save the player asked for cannot be made (no game's save data is
    // held); false when none shows. Then whether it still stands.
    virtual bool showSaveRefusal() { return false; }
    virtual bool saveRefusalUp() { return false; }
    virtual std::int32_t systemRecordInt(const char* /*name*/, std::int32_t fallback) { return fallback; }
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

    // The main-menu and teleport screens close.
    bool requestMainMenuUninit() { return sendTrigger(TRG_MAIN_MENU_UNINIT_REQ); }
    // Whether a succession record's state field (bits 18-26 of its first word) names a
    // field-event state.
    static bool isFieldEventSuccession(const void* record);
    // The zone goes: the dead character's icon and the cinema controller's pending cinemas.
    void releaseForTeardown();

    // The live cinema's timer events fire only while the zone rests in field idle.
    class LiveCinemaContext final : public time::ITimerEventContextOwner {
    public:
        explicit LiveCinemaContext(ZoneStateMachine* machine) : machine_(machine) {}
        bool canFire() override { return machine_->getStateValue() == STATE_FIELD_IDLE; }
        bool isSame(const ITimerEventContextOwner* context) override { return context == this; }

    private:
        ZoneStateMachine* machine_;
    };
    LiveCinemaContext& liveCinemaContext() { return liveCinema_; }

    // Looks both slots' names up again (the data sheets were reloaded).
    void refreshSuccessionRecords();

    // The load task the encounter left pending (0 none); the zone asks whether it is done.
    void setPendingLoadTask(std::uint32_t task) { pendingLoadTask_.store(task); }
    std::uint32_t pendingLoadTask() const { return pendingLoadTask_.load(); }
    // Whether a background set loaded now stays hidden instead of being shown.
    void setBackgroundKeptHidden(bool on) { backgroundKeptHidden_.store(on); }
    bool backgroundKeptHidden() const { return backgroundKeptHidden_.load(); }

    std::int32_t battleSceneNumber() const { return battleScene_; }
    void setMainMenuMode(std::int32_t mode) { mainMenuMode_ = mode; }
    std::int32_t mainMenuMode() const { return mainMenuMode_; }
    bool mapLoadRequested() const { return mapLoadRequest_ != 0; }
    void requestMapLoad() { mapLoadRequest_ = 1; }
    void setInputSuspend(bool on) { inputSuspend_ = on ? 1 : 0; }

    ZoneStateAction& runner() { return *runner_; }
    ZoneStateServices& stateServices() { return *services_; }

    // Hook slots the field fills: one when a field is asked for, one each frame before the
    // field script. Empty by default.
    void setFieldInitHook(std::function<void()> hook) { fieldInitHook_ = std::move(hook); }
    void setFieldFrameHook(std::function<void()> hook) { fieldFrameHook_ = std::move(hook); }
    void runFieldInitHook() {
        if (fieldInitHook_) fieldInitHook_();
    }
    void runFieldFrameHook() {
        if (fieldFrameHook_) fieldFrameHook_();
    }

    // The battle result screen.
    bool isResultClosable() override;
    std::int32_t resultReserved() override { return 0; }
    void getRankTitle(std::int32_t rank, char* name16) override;
    // The Annalis cross screen.
    std::int32_t getDestinationKind(const char* name) override;
    std::int32_t getMessageCount() override;
    void openCross() override;
    void closeCross() override;
    void setInputSuspended(bool on) override { setInputSuspend(on); }
    void showDestination(const char* name) override;
    bool saveBeforeJump(const char* selected, std::int32_t value, const char* name16, std::int32_t pendingRequest,
                        std::int32_t argument) override;
    void crossUnused() override;
    std::int32_t crossReserved() override { return 0; }
    void formatProgress(char* buffer, std::int32_t size) override;
    // The last failed save step's answer before a jump (0 when the last sequence saved).
    std::int32_t lastSaveFailure() const { return saveFailure_; }
    std::int32_t saveStep() const { return saveStep_; }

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
    void callback(const char* name);
    void enterIdleGroup(ZoneState previous);
    std::uint32_t pauseFlagsForState(std::int32_t state);
    void enterStartUp();
    void enterFieldStart();
    void enterFieldIdle();
    void stepMapLoadWait();
    void menuRule(std::uint32_t buttons, bool ready);

    ZoneStateServices defaultServices_;
    ZoneStateServices* services_;
    std::function<void()> fieldInitHook_;
    std::function<void()> fieldFrameHook_;
    std::unique_ptr<ZoneStateAction> runner_;
    ThreadUtil::MutexEx lock_;
    SuccessionSlot slots_[2];
    std::intptr_t pendingArgument_ = 0;
    char pendingName_[kNameSize] = {};
    std::int32_t battleScene_ = 0;
    std::atomic<std::uint32_t> pendingLoadTask_{0};
    LiveCinemaContext liveCinema_{this};
    std::atomic<bool> backgroundKeptHidden_{false};
    std::int32_t mainMenuMode_ = 0;
    std::atomic<std::int32_t> mapLoadRequest_{0};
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
    bool crossHeldScene_ = false;
    std::int32_t saveStep_ = 0;
    std::int32_t saveFailure_ = 0;
    std::int32_t pendingGuiRequest_ = 0;
    std::int32_t pendingGuiArgument_ = 0;
};

}  // namespace vireo::zone
