// The zone state machine's neighbours as the game has them: the application and its main
// state machine, the loaders, the script machine, the database, the scene, the field, the
// battle facade, the cinemas and the GUI. Everything else keeps the absent answers of the
// zone's own defaults until its subsystem exists.
#pragma once
#include <app/common/zone/EncountCameraController.h>
#include <app/common/zone/ZoneStateMachine.h>

#include <atomic>
#include <memory>

namespace vireo {

class AppGame;
namespace zone {
class ZoneInterface;
}

// Whether the GUI's screen capture is ready; ready at once when none can come (no GUI, no
// snapshot manager or no snapshot texture), so no wait hangs on a capture nobody makes.
bool guiSnapshotReady();

// The zone's per-frame input step on the first pad's button word (pause, main menu, skip and
// abort requests); nothing without a zone, an input hub or a first pad.
void runZoneInputStep(zone::ZoneInterface* zones, std::uint32_t frameTicks);
// The fade back into the field the zone asked for (setReturnFade), once its delay has run:
// true when it started the GUI's screen fade-in now. Run by the input step every frame.
bool runPendingReturnFade();

// The field's music after a battle: the area music follows the player again (played when
// nothing plays) and the playing layer comes back to full volume over a second; nothing
// without the field object manager.
void restartFieldMusic();

// The zone's side of the battle's start: whether the zone's start flag is still raised, and
// the battle's report that it is ready.
bool zoneBattleStartRaised();
void reportBattleReadyToZone();
void clearBattleReadyOfZone();

// The battle of the database's encounter record, decided once: the record's scene when it
// names one, else the one the scene data sheet chooses for the enemy's name, which the record
// then keeps. -1 without a record or a choice.
std::int32_t decideEncounterBattleScene();
// Whether that battle has its data (its scene row, placed enemies, their battle specs and
// characters, a map set the background knows). A battle without is refused before the zone
// starts it: one report names what is missing, and the field goes on.
bool encounterBattleDataReady();
// The map's enemy symbols, until the field's own enemy population places them: each battle
// scene table ("r_btstab") whose name a position marker of the map carries gets a symbol of
// that name there, of the character of its first scene's first enemy. Touched, its name
// chooses the battle through that table. The number placed; a table whose first scene has no
// enemy or character, or one of whose weighted slots cannot start a battle
// (encounterTableRowFights), is named in one report and placed nowhere.
std::int32_t placeEncounterSymbols();
// Each slot of a weight above 0 of the battle-scene table row (132 bytes) names a battle
// scene that places enemies with battle records; false, with one report naming the table, the
// slot and what is wrong, for a short row or a slot that does not.
bool encounterTableRowFights(const FixedName& table, const std::uint8_t* row, std::uint32_t size);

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
    // The quit confirmation of the pause: the GUI manager's restart dialog; the answer is 0
    // to quit, 2 to stay.
    void openAbortDialog() override;
    bool abortDialogAnswered(std::int32_t* answer) override;
    void closeAbortDialog() override;
    void setMainResetFlag() override;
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
    void closeFieldScreen() override;
    void destroyFieldMenu() override;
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
    // The database's menu flag table (bits 4, 5 and 11 hold the menu and the skip question).
    bool menuFlag(std::int32_t flag) override;
    // A bit of the database field battle's flag word, as the battle's end reads it.
    bool fieldBattleFlag(std::int32_t flag) override;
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
    // The field root's GUI-mask counter around a cinema (nothing without a root), and the
    // effect manager's special effect, during which no pause is taken.
    void changeGuiMaskCounter(std::int32_t delta) override;
    bool specialEffectRunning() override;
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
    // The battle operations, through the battle facade.
    std::int32_t setupBattle(std::int32_t scene, std::int32_t flags) override;
    std::int32_t battleResult() override;
    bool battleGameOver() override;
    bool battleFinished() override;
    void finishBattle() override;
    void suspendBattle() override;
    bool battleSuspendDone() override;
    void startBattleResult() override;
    bool battleAllowsPause() override;
    bool safeActionCinemasQueued() override;
    void queueSafeActionScript(const char* name) override;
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
    // The field root's status word (its first 32 bits); 0 without a root.
    std::uint32_t fieldStatusWord() override;
    // The encounter and battle bits of that word, at the numbers the field root gives them;
    // nothing without a root.
    void setFieldEncountStatus(bool on) override;
    void setFieldBattleStatus(bool on) override;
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
    // The pause choice's "back to the game", read and cleared: the input step ends the pause.
    bool takeGuiPauseRequest() override;
    // The GUI's battle-result sequence: started, and over for the zone once only the zone's
    // own result is awaited.
    void openResultScreen(std::int32_t mode) override;
    bool resultScreenClosing() override;
    // The database's on-load flag, which the main state machine's load flow sets.
    bool takeOnLoadFlag() override;

    // The encounter road (GameZoneStateServicesEncounter.cpp): the record's touched symbol
    // stopped (its number, -1 without one) and its layout instance, its aggressive action
    // toward the player, the background manager's battle flag and battle block set (the
    // record's map set, or none), the field's return from the battle, the battle's end for
    // the field (a won battle's symbol goes), and the result screen's busy word.
    std::int32_t stopTouchedEnemy() override;
    std::int32_t enemyLayoutInstance(std::int32_t object) override;
    void playAggressiveAction() override;
    void setBackgroundBattleFlag(bool on) override;
    void setBattleBlockSet(bool on) override;
    void fieldReturnFromBattle() override;
    void placePartyAfterBattle() override;
    void setResultBusy(bool on) override;
    bool resultBusy() override;
    // The encounter camera: the zone's controller as a control of the camera (its slot, -1
    // without a scene or that camera), and its arrival (true for a control not made here).
    std::int32_t createEncountCamera(std::int32_t camera, std::int32_t kind) override;
    bool encountCameraArrived(std::int32_t controller) override;

    // Back from a battle and into a defeat (GameZoneStateServicesDefeat.cpp): the system buses
    // (layer 4) muted, the sound-bus fade down and up, a sound layer faded in, the screen fade
    // to and from black, a screen capture, the screen environment's switches.
    void muteSystemBuses(bool on) override;
    void startBusFade() override;
    void endBusFade() override;
    void fadeSoundLayerIn(std::int32_t layer, float milliseconds) override;
    void beginScreenFade() override;
    void endScreenFade() override;
    void setReturnFade(std::int32_t delayMs) override;
    void takeSnapshot() override;
    void setScreenEnvSwitch(std::int32_t a, std::int32_t b, std::int32_t c) override;
    // The hub's raise of the ambient buses the zone's creation lowered: the zone interface's,
    // nothing without one.
    void setBgmVolumesUp() override;
    // The defeat's owners that keep nothing for it yet, each said once: the party holder's
    // restart placement (0: the party stays where the battle left it), the scene data sheet's
    // restart points (-1; none to place at, false) and the field's game-over notice. The
    // game-over flag marks the main state machine.
    std::int32_t restartPlacements() override;
    std::int32_t findRestartPoint(const char* name, bool* hasScript) override;
    bool placeAtRestartPoint(std::int32_t index) override;
    void setMainGameOverFlag() override;
    void notifyFieldGameOver() override;
    // The field object manager keeps no named effects yet: none starts (said once).
    bool startNamedEffect(const char* name) override;

    // The save before a jump over the application's creators (GameZoneStateServicesSave.cpp):
    // the automatic and the slot creator's save steps (-1 with a report without the creator),
    // the slot creator's busy flag, the auto-save icon request, the quick-save family's
    // keep-world-state flag, the party's history name and its "r_annalis" row (table 29:
    // word 2 holds the zone in its low 13 bits and the savable flag in bit 30), and the
    // zone slots of the zone interface.
    std::int32_t autoSaveStep() override;
    std::int32_t slotSaveStep() override;
    bool showSaveRefusal() override;
    bool saveRefusalUp() override;
    void setSlotSaveBusy(bool on) override;
    void showAutoSaveIcon(bool on) override;
    void setKeepWorldState(bool on) override;
    const char* partyRecordName() override;
    bool historySavable(const char* name) override;
    bool destinationZone(const char* name, std::int32_t* zone) override;
    bool zoneSlotExists(std::int32_t zone) override;
    // The save from the pause: the GUI's key guide closed for it, and opened again after it
    // while the GUI is paused.
    void startSaveNotice() override;
    bool saveConfirmationUp() override;
    void closeSaveConfirmation() override;

private:
    AppGame* game_;
    char partyName_[17] = {};
    std::atomic<bool> resultBusy_{false};
    std::unique_ptr<zone::EncountCameraBlock> encountCamera_;
    std::int32_t encountControl_ = -1;
};

}  // namespace vireo
