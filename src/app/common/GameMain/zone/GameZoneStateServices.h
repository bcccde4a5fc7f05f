// The zone's neighbours as the game has them: the application, the main state machine, the
// file controller and the asynchronous loaders. Everything else keeps the absent answers of
// the zone's own defaults until its subsystem exists.
#pragma once
#include <app/common/loader/DatasheetLoader.h>
#include <app/common/zone/ZoneManager.h>
#include <app/common/main/AppGameMemoryStateChecker.h>
#include <app/common/zone/ZoneServices.h>
#include <app/common/zone/ZoneStateMachine.h>

namespace vireo::lang::java {
struct VmContext;
}

namespace vireo {

class AppGame;

// Whether the GUI's screen capture is ready; ready at once when none can come (no GUI, no
// snapshot manager or no snapshot texture), so no wait hangs on a capture nobody makes.
bool guiSnapshotReady();

// The field's music after a battle: the area music follows the player again (played when
// nothing plays) and the playing layer comes back to full volume over a second; nothing
// without the field object manager.
void restartFieldMusic();

class GameZoneStateServices final : public zone::ZoneStateServices {
public:
    explicit GameZoneStateServices(AppGame* game) : game_(game) {}
    void deny(bool release) override;
    std::int32_t denyCounter() override;
    void setDenyCounter(std::int32_t value) override;
    std::int32_t mainState() override;
    bool isApplicationPaused() override;
    void pauseApplication(bool on, std::uint32_t flags) override;
    void waitForInterval() override;
    std::uint32_t applicationFlags() override;
    void sendMainTrigger(std::int32_t trigger) override;
    bool loaderManagerIdle(std::uint64_t mask) override;
    // The map-load wait: true once no light stream of the field is still loading a set.
    bool fieldStreamingReady() override;
    std::int32_t heavyLoaderCommands() override;
    std::uint32_t requestCharasetReload() override;
    void requestCharasetLoad(const char* name) override;
    bool taskIdValid(std::uint32_t id) override;
    // A scene task id that the data sheet releases when its next map load finishes (the
    // restart waits on it); 0 without a scene or data sheet, so nothing waits on a load
    // that cannot come.
    std::uint32_t newScriptTaskId() override;
    bool cutsceneSchedulesHeld() override;
    // The cinema controller's answers (none before it exists).
    bool cinemaRunning() override;
    bool cinemaKnown(std::int32_t handle) override;
    void createScriptCinema(const char* name, const char* succession, const char* end) override;
    // The controller's flag bit around the zone's script calls, and its resume with flags 1.
    void setCinemaFlag(std::uint32_t bit, bool on) override;
    void resumeCinema() override;
    // Script callbacks: static methods of the default script class by script id.
    void callScript(const char* name, std::int32_t argument) override;
    // The field API's field entry (the field object manager's managers, the root, the player).
    void enterField() override;
    // The GUI has no field screen yet: one line, nothing opened.
    void openFieldScreen() override;
    void createFieldMenu() override;
    void callScriptPlain(const char* name) override;
    std::int32_t callScriptWithText(const char* name, const char* text) override;
    bool replaceMapSetName(const char* name, char* replacement16) override;
    void clearScriptTaskIds() override;
    std::int32_t callScriptResult(const char* name) override;
    bool scriptExists(const char* name) override;
    // The database: the current zone, the field-battle record and request, the script modes,
    // the difficulty and the event flags by name.
    std::int32_t currentZone() override;
    bool hasFieldBattleInfo() override;
    bool fieldBattleRequested() override;
    bool scriptModeB() override;
    bool scriptMode6() override;
    std::int32_t difficulty() override;
    bool eventFlag(const char* name) override;
    void setEventFlag(const char* name, bool on) override;
    // Over the scene: whether it exists, an object by name (-1 none), a checked command post
    // (slot 0 the object, slots 1 and 2 the two floats), scene flag bits, the scene's running
    // scaled time (the process clock without a scene). An object's motion speed belongs to
    // the actor layer and is logged as absent.
    bool sceneReady() override;
    // The field's one player-operation test, and the field's operation counter behind it
    // (nothing and 0 without a field root).
    bool playerCanAct() override;
    void changeOperationCounter(std::int32_t delta) override;
    std::int32_t operationCounter() override;
    // The field root's operation-block bits (nothing without a root); the zone's operation
    // lock is block bit 2, raised by its first increment and lowered by its last decrement.
    void setOperationBlock(std::int32_t bit, bool on) override;
    void lockFieldOperation(bool on, std::int32_t value) override;
    // The player controller's last-input time and stall flag (0 and nothing without one), and
    // its event queue, where the encounter's statuses go (the controller drops a ninth).
    std::uint64_t playerLastInput() override;
    void setPlayerLastInput(std::uint64_t microseconds) override;
    void setPlayerStall(bool on) override;
    void addPlayerStatus(std::int32_t status) override;
    // The return to field's player steps: status 0 queued, the operation counter at 1 and the
    // last-input time now; the camera, party, message, music and GUI steps are said absent
    // once.
    void returnToField(bool restore, std::int32_t interpolationMs, std::int32_t mode) override;
    void changePartyAiCounter(std::int32_t delta) override;
    void tellBattleEnded(bool won) override;
    std::int32_t findObjectByName(const char* name) override;
    void postSceneCommand(std::int32_t command, std::int32_t object, float a, float b) override;
    void setObjectMotionSpeed(const char* name, float speed) override;
    bool sceneFlag(std::int32_t flag) override;
    void setSceneFlagBit(std::int32_t bit, bool on) override;
    // The scene's cameras: the current one, a camera's live bit, the zone's own cameras, and
    // switches posted as immediate camera commands (run on the main thread).
    std::int32_t currentCamera() override;
    bool cameraEnabled(std::int32_t camera) override;
    void setCameraEnabled(std::int32_t camera, bool on) override;
    bool sceneCameraEnabled() override;
    std::int32_t createSceneCamera(const char* name) override;
    void deleteSceneCamera(std::int32_t camera) override;
    void postSetCurrentCamera(std::int32_t camera, std::int32_t value) override;
    void setCameraCurrent(std::int32_t camera) override;
    void resetCurrentCamera() override;
    std::uint32_t sceneTimeMs() override;
    // The encounter's record as the zone reads it: the flag word, the touched object's name
    // (as enemy and object), the battle scene and the encounter kind. The restart point,
    // the event names and the map set are not kept by the database; they stay empty.
    bool readFieldBattleRecord(zone::ZoneFieldBattleRecord* record) override;
    // The record's scene when its bit 0 or 7 says the scene is known; -1 without a record.
    // Otherwise the scene would come from the enemy's name through the scene data sheet and
    // the field's object tables, which this build does not have: -1 with one log line (an
    // empty name is a fault of the caller and stops the program).
    std::int32_t battleSceneForEncounter() override;
    void chooseBattleMusic() override;
    // The description slot of the database's current zone. No data gives a slot flag word, so a
    // found slot answers with no flag set.
    bool currentZoneFlags(std::uint32_t* flags) override;
    // Successions: rows of "r_succession" (resident sheet 22) by their 16-byte name; the event
    // actions read word 0 (the flag word) and word 2 (exit blend and field flags).
    const void* findSuccession(const char* name16) override;
    bool readSuccession(const void* record, zone::ZoneSuccessionWords* words) override;
    // Whether the battle scene table holds the scene's row "btsc%05d".
    bool battleSceneDataExists(std::int32_t scene) override;
    // The text a resident table's row names first; null without the sheet or the row.
    const char* residentRowText(std::int32_t table, const char* row16) override;
    void setMemoryBudgetState(std::int32_t state) override;
    // The world clock in whole seconds (the field keeps it in world-time ticks).
    std::int64_t worldClock() override;
    void setWorldClock(std::int64_t seconds) override;
    // The field root's encounter gauge: reset, or given the value and result word; nothing
    // without a field root.
    void resetEncountGauge() override;
    void setEncountGaugeResult(float value, std::int32_t result) override;
    // The application's frame-rate stack (main thread).
    void pushFrameRateMode(std::int32_t mode) override;
    void popFrameRateMode() override;
    // The battle operations, through the battle facade (GameZoneBattle.cpp).
    std::int32_t setupBattle(std::int32_t scene, std::int32_t flags) override;
    std::int32_t battleResult() override;
    bool battleGameOver() override;
    bool battleFinished() override;
    void finishBattle() override;
    void suspendBattle() override;
    bool battleSuspendDone() override;
    void startBattleResult() override;
    bool battleAllowsPause() override;
    // The two words the zone and the battle share while a battle begins: the zone's start flag
    // (raised before the set-up, lowered once its encounter effect is over, which lets the
    // battle's camera start) and the battle's ready report.
    void setBattleStartFlag(bool on) override;
    bool battleReady() override;
    void setBattleReady(bool on) override;
    // The field root: its objects suspended and restored for the zone's runners (nothing
    // without a root), whether they are suspended (true without a root: nothing to wait
    // for), and the end of the talk shown.
    void suspendField(bool on) override;
    bool fieldSuspended() override;
    // The field root's hub flag, and whether it holds a teleport request (false without a root).
    void setFieldHubFlag(bool on) override;
    bool teleportRequested() override;
    // The field root's frame serial (0 without a root).
    std::uint32_t fieldFrameSerial() override;
    // The field root's status word (encounter bit 0, battle bit 1, ...); 0 without a root.
    std::uint32_t fieldStatusWord() override;
    void setFieldStatusBit(std::int32_t bit, bool on) override;
    void stopTalkAndPrompts() override;
    // The field population through the field object manager (nothing without one): the
    // runner's population counter stops and restarts it, and the encounter releases the NPC
    // set activated for the field (every shown mission NPC deactivated).
    void stopPopulation(bool on) override;
    void releaseNpcSet() override;
    // The GUI: now-loading requests by their bits and the menu sounds.
    void showNowLoading(std::int32_t kind, std::uint32_t requestBit) override;
    void hideNowLoading(std::uint32_t requestBit) override;
    // The GUI's cross-fade and encounter filters (the snapshot queries stay the zone's own).
    void holdCrossFadeFilter() override;
    void fadeCrossFadeFilter(float milliseconds) override;
    void startEncountAnim(bool before, std::int32_t kind) override;
    void clearAllGuiFilters() override;
    // The GUI's pause and result backgrounds (idle until they exist), the pause screens'
    // early close, and whether the GUI's screen fade has finished.
    void startPauseFilter(float milliseconds, std::int32_t kind) override;
    void endPauseFilter(float milliseconds) override;
    bool pauseFilterDone() override;
    void startResultFilter(float milliseconds, std::int32_t kind) override;
    void endResultFilter(float milliseconds) override;
    void closePauseScreen() override;
    bool guiIdle() override;
    bool snapshotReady() override;
    // The GUI's game-over sequence; its answer is taken once (0 after the notice).
    void showGameOver() override;
    // The GUI keeps a navigation map.
    bool naviMapPresent() override;
    // The GUI's fake icon and the field menu.
    bool fakeIconShown() override;
    void showFakeIcon() override;
    void showHideFieldMenu(std::int32_t visible, std::int32_t immediate) override;
    // The GUI's main menu: opened on the mode's page (destroyed once closed), closed, and its
    // screen state (0 without one).
    void openMainMenu(std::int32_t mode) override;
    void closeMainMenu() override;
    std::int32_t mainMenuState() override;
    bool gameOverAnswered() override;
    std::int32_t gameOverChoice() override;
    void playGuiSound(std::int32_t sound) override;
    // The GUI's battle-result sequence: started, and over for the zone once only the zone's
    // own result is awaited.
    void openResultScreen(std::int32_t mode) override;
    bool resultScreenClosing() override;

private:
    AppGame* game_;
};

class GameZoneServices final : public zone::ZoneServices {
public:
    explicit GameZoneServices(AppGame* game) : game_(game) {}
    std::uint32_t applicationFlags() override;
    // The zone opens and closes cinema creation (the controller's zone sync), asks whether
    // cinemas remain and stops them at teardown.
    void cinemaZoneReady(bool ready) override;
    bool cinemaPlaying() override;
    void cinemaStop() override;
    std::int32_t mainState() override;
    void sendMainTrigger(std::int32_t trigger) override;
    bool fileControllerBusy() override;
    void setArchiveReads(std::int32_t kind, bool on) override;
    bool loaderIdle(std::int32_t index) override;
    void requestDatasheetLoad(const FixedName& name, const FixedName& parent) override;
    void requestDatasheetUnload(const FixedName& name) override;
    void requestJob(loader::AsyncLoadJob* job) override;
    void requestBattleDataReset(std::int32_t zone, std::int32_t load) override;
    void requestLipSync(const FixedName& name, std::int32_t kind, std::int32_t zone, bool load) override;
    void requestText(const FixedName& pack, bool load) override;
    void requestJavaCode(std::int32_t zone) override;
    void requestSceneDataLoad(std::int32_t sheet) override;
    void requestSceneDataUnload(std::int32_t sheet) override;
    void requestCharasetLoad(const FixedName& name) override;
    void requestUnloadNonResident(std::uint32_t flags) override;
    std::uint32_t requestChrLoad(const FixedName& name) override;
    bool taskPending(std::uint32_t id) override;
    bool resourceNameListLoaded() override;
    std::int32_t currentZone() override;
    void setCurrentZone(std::int32_t zone) override;
    bool gameStarted() override;
    void setGameStarted(bool on) override;
    void clearQuickSaveMarker() override;
    bool retryFlag() override;
    void clearRetryCount() override;
    void setZoneBgmNames(const char* name0, const char* name1) override;
    // Kept by the GUI interface for the result and Annalis cross screens.
    void publishGuiInterfaces(gui::IGuiResultInterface* result, gui::IGuiAnnalisCrossInterface* cross) override;
    void storeZoneChangePosition(const std::int32_t (&position)[4], const std::int32_t (&rotation)[4],
                                 const char* name0, const char* name1) override;
    FixedName partyPositionName() override;
    void setPartyPositionName(const FixedName& name) override;
    void setBusVolume(std::int32_t layer, std::int32_t bus, float volume, float seconds) override;
    // Buses 3, 5 and 6 of layer 3 up to 1.0 over 1.25 s, or down to 0 over 0.25 s.
    void setBgmVolumes(bool up) override;
    // True once the layout sound controller has no load request left (none: true).
    bool soundLayoutReleased() override;
    // The zone's creation waits for the effect loader's rebuild of the effect world; done at
    // once without an effect loader.
    void setEffectWaitRequest() override;
    bool effectWaitRequestCleared() override;
    // The teardown's end of every simple and field effect (at once on the main thread, else
    // by the effect update). The zone loads no effect packs of its own to keep or drop.
    void releaseZoneEffects(bool keepPacks) override;
    std::int32_t saveKind() override;
    void setSaveKind(std::int32_t kind) override;
    loader::AsyncLoaderManager* loaderManager() override;
    std::uint32_t requestBgSet(const FixedName& name, loader::AsyncLoadListener* listener) override;
    void debugText(const char* text) override;
    bool specialEffectActive() override;
    void setActionEffectSheet(const ds::Datasheet* sheet) override;
    // The field: whether its root exists, and the navigation target the zone's teardown puts
    // back (nothing without a root).
    bool fieldHasField() override;
    // The zone's teardown hides the field's objects first and shows them again last.
    void fieldSuspend(bool on) override;
    // The zone's first step on the field: the world clock takes the database's record, and zone
    // 110 made on a retry starts day 1 at 06:00; the field's zone component is begun for the
    // zone (nothing without a field root).
    void fieldBeginZone(std::int32_t zone, bool retry) override;
    // The zone's key-item name goes to the field root and its north texture name to the
    // root's navigation map (16-byte fields, cut at 15 characters; nothing without a root).
    void fieldSetKeyItemName(const char* name16) override;
    void fieldSetNaviNorth(const char* name16) override;
    // The zone component's wait of 15.0 with its ready state cleared, and its ready state;
    // nothing makes it ready yet, so the zone's creation waits at that step (said once).
    void fieldStartZoneComponent() override;
    bool fieldZoneReady() override;
    // The field's zone set-up: its managers are set up anew (done at once).
    bool fieldZoneSetUpDone() override;
    void naviMapRestore() override;
    // The GUI's reset for a zone change; the GUI is ready once its load manager is idle.
    void guiReset() override;
    bool guiReady() override;
    // One step of the field start-up each call; true once it has finished (false without a
    // field root).
    bool fieldInitDone() override;
    // The field root's GUI-mask counter (nothing without a root).
    void changeFieldGuiCounter(std::int32_t delta) override;
    // The field population at the zone's teardown: released through the field object manager,
    // and released once no mission NPC is left pending or shown (true without a manager).
    void fieldReleasePopulation() override;
    bool fieldPopulationReleased() override;
    // While the zone waits for the field to be ready: the player's control, then the NPC
    // population with all three arguments false.
    void fieldUpdatePlayerAndNpcs() override;
    // The GUI's now-loading requests: the zone's flags are the request bits.
    void showNowLoading(std::int32_t flags) override;
    void hideNowLoading(std::uint32_t requestFlags) override;
    // The scene data sheet while a zone is entered (GameZoneEntry.cpp): it is pointed at
    // the first asynchronous loader and back, takes the zone's sheet number, has its
    // first-entry flag cleared, and its set-up is the staged map load of that number, one
    // step a call. Without a data sheet there is nothing to set up: the wait stays (said once).
    bool sceneSheetExists() override;
    void sceneSheetAttachLoader(bool on) override;
    bool sceneSheetTookNumber(std::int32_t sheet) override;
    void sceneSheetClearPending() override;
    bool sceneSheetSetUpDone() override;
    // The zone's scene commands (17 around the load): posted to the scene's first list,
    // checked; nothing without a scene.
    void postSceneCommand(std::int32_t command, std::int32_t value) override;
    // The zone's per-frame update: the weather's step, then its exit step.
    void sceneSheetUpdateZone() override;
    // The zone's teardown: the staged map deletion, one step a call, then the wait for the
    // weather's exit (which the per-frame update runs); true once both are over.
    bool sceneSheetReleaseZoneData() override;
    std::int32_t sceneSheetNumber() const { return sceneSheetNumber_; }
    // The zone script (GameZoneEntry.cpp): a context of any pool held from the zone's creation
    // to its teardown and marked as one its script may pause in; "doMain" of "scr255" run in
    // it with the argument, continued call after call while the script pauses (a missing
    // class is reported by the machine and ends the run); and the default script methods.
    bool acquireZoneScriptContext() override;
    void markZoneScriptContext() override;
    bool runZoneScriptMain(std::int32_t argument) override;
    void releaseZoneScriptContext() override;
    void callScriptDefault(const char* method) override;
    bool holdsZoneScriptContext() const { return zoneScript_ != nullptr; }

private:
    AppGame* game_;
    std::int32_t sceneSheetNumber_ = -1;
    std::int32_t mapDeleteStep_ = 0;
    lang::java::VmContext* zoneScript_ = nullptr;
    // The zone's character-set load, queued on its own loader thread: the party leader is
    // made only after it, or her spec would not be loaded yet (0: none outstanding).
    std::uint32_t charasetTask_ = 0;
};

// The zone's script classes: the script machine loads each class file of the zone's group,
// and the live zone manager keeps the class until its teardown gives it back.
class ZoneScriptClasses final : public loader::IScriptClassSink, public zone::IZoneResourceOwner {
public:
    void* prepareClassImage(const std::uint8_t* data, std::uint32_t size) override;
    // False while no zone manager lives.
    bool registerClassImage(std::int32_t number, void* image) override;
    void releaseClassImage(void* image) override;
    void releaseZoneResource(void* handle) override { releaseClassImage(handle); }

    // The one the data-sheet loader is given.
    static ZoneScriptClasses* instance();
};

// What the memory budget checker asks of the running game: zone 100, whether the zone
// interface holds a zone, and the background loader's current map set (null: none).
AppGameMemoryStateChecker::Probes gameMemoryProbes();

}  // namespace vireo
