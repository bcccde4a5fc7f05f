// The zone manager's neighbours as the game has them: the application, the file controller,
// the asynchronous loaders, the database, the sound buses, the effects, the cinemas, the
// scene data sheet, the zone script, the field and the GUI.
#pragma once
#include <app/common/zone/ZoneServices.h>

namespace vireo::lang::java {
struct VmContext;
}

namespace vireo::main {
class AutoSaveDataCreator;
}

namespace vireo {

class AppGame;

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
    // A background set finished loading: the block manager turns its blocks' effects on.
    void showBackgroundSet() override;
    bool specialEffectActive() override;
    void setActionEffectSheet(const ds::Datasheet* sheet) override;
    // Reloaded data sheets: the database looks its resident sheets up again, with the battle
    // constants and the map layer table read from them anew.
    void rereadDatasheets() override;
    // The field: whether its root exists, and the navigation target the zone's teardown puts
    // back (nothing without a root).
    bool fieldHasField() override;
    // The zone's save manager: the automatic creator's load, world-state-only load and
    // read-only load, one step a call; without the creator each answers a failure, said once.
    std::int32_t loadApplicationSave() override;
    std::int32_t saveManagerLoad() override;
    std::int32_t saveManagerManualLoad() override;
    void setSaveManagerLoadFlag() override;
    // The application save was loaded: the party record says so (its loaded flag).
    void postLoadStep() override;
    void resetSaveManager() override;
    // The zone's teardown releases the heroine and her party from the field (their scene
    // objects hold the party's character models, which the teardown unloads after); released
    // once the player controller holds no object.
    void fieldRelease() override;
    bool fieldReleased() override;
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
    // The teardown resets the zone component, so the torn-down zone's readiness and map-set
    // task do not stand for the next zone (nothing without a field root).
    void fieldResetZoneState() override;
    // The field's zone set-up: its managers are set up anew (done at once).
    bool fieldZoneSetUpDone() override;
    void naviMapRestore() override;
    // The teardown's last step: the background loader forgets the zone's requested set, so a
    // save before the next zone's set request does not name the old map. The renderer keeps
    // no zone state of its own to reset.
    void rendererResetZone() override;
    // The GUI's reset for a zone change; the GUI is ready once its load manager is idle.
    void guiReset() override;
    bool guiReady() override;
    // The field runs: the HP window shows in its field layout.
    void guiFieldStart() override;
    // One step of the field start-up each call; true once it has finished (false without a
    // field root).
    bool fieldInitDone() override;
    // The field root's GUI-mask counter (nothing without a root).
    void changeFieldGuiCounter(std::int32_t delta) override;
    // The field population at the zone's teardown: released through the field object manager,
    // and released once no mission NPC is left pending or shown (true without a manager).
    void fieldReleasePopulation() override;
    // The zone's teardown waits for the battle facade to have no battle running and ends one
    // that still runs; a zone's play-log counter goes to the field's play logger.
    bool battleReleased() override;
    void battleRelease() override;
    void addPlayLogCount(std::int32_t counter) override;
    bool fieldPopulationReleased() override;
    // While the zone waits for the field to be ready: the player's control, then the NPC
    // population with all three arguments false.
    void fieldUpdatePlayerAndNpcs() override;
    // The GUI's now-loading requests: the zone's flags are the request bits.
    void showNowLoading(std::int32_t flags) override;
    void hideNowLoading(std::uint32_t requestFlags) override;
    // A pending battle-start fade ends: the GUI's two screen fades (its 3-D view's and the
    // program's) fade back in over the stored milliseconds.
    static constexpr std::int32_t kScreenFadeLayer = 0;
    static constexpr std::int32_t kProgramScreenFadeLayer = 5;
    void endScreenFades(float milliseconds) override;
    // The scene data sheet while a zone is entered: it is pointed at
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
    void updateSoundLayout() override;
    // The zone's teardown: the staged map deletion, one step a call, then the wait for the
    // weather's exit (which the per-frame update runs); true once both are over.
    bool sceneSheetReleaseZoneData() override;
    std::int32_t sceneSheetNumber() const { return sceneSheetNumber_; }
    // The zone script: a context of any pool held from the zone's creation
    // to its teardown and marked as one its script may pause in; "doMain" of "scr255" run in
    // it with the argument, continued call after call while the script pauses (a missing
    // class is reported by the machine and ends the run); and the default script methods.
    bool acquireZoneScriptContext() override;
    void markZoneScriptContext() override;
    bool runZoneScriptMain(std::int32_t argument) override;
    void releaseZoneScriptContext() override;
    void callScriptDefault(const char* method) override;
    // The field script: a context of the pool with the flags, its class's method run in it
    // while the script id sheet has a record of the method's name (a paused run goes on at the
    // next call), finished once a run ends or nothing is there to run; and its release.
    void* acquireScriptContext(std::int32_t pool, std::uint32_t flags) override;
    void callScriptMethod(void* context, const char* className, const char* method) override;
    bool scriptContextFinished(void* context) override;
    void releaseScriptContext(void* context) override;
    // The character set the zone loads: the database's current set (the last one requested,
    // or the one a save restored), "chset_only_pc" while none was.
    FixedName playerCharaSet() override;
    // Puzzle mode: the set the background loader holds now (empty without one); the field
    // object manager's objects given back what their suspension took; the puzzle background,
    // a cinema of that name, quit through the cinema controller; and the place the puzzle
    // began, given back to the party record's zone-change position and names (the position
    // rounded to whole units, the stored rotation kept).
    // The puzzle hides the navigation map's target (kept aside for naviMapRestore).
    void naviMapHide() override;
    FixedName backgroundLoaderSet() override;
    void fieldResumeObjects() override;
    void resetPuzzleBackground(const FixedName& name) override;
    void restorePuzzlePosition(const float (&position)[4], const char* name0, const char* name1) override;
    // An item the party gained waits for the field's received notice.
    void fieldItemGained(const FixedName& name, std::int32_t count) override;
    bool holdsZoneScriptContext() const { return zoneScript_ != nullptr; }

private:
    main::AutoSaveDataCreator* saveManager() const;

    AppGame* game_;
    std::int32_t sceneSheetNumber_ = -1;
    std::int32_t mapDeleteStep_ = 0;
    lang::java::VmContext* zoneScript_ = nullptr;
    // The field script context whose last run paused (null: none is under way).
    void* pausedScript_ = nullptr;
    // The zone's character-set load, queued on its own loader thread: the party leader is
    // made only after it, or her spec would not be loaded yet (0: none outstanding).
    std::uint32_t charasetTask_ = 0;
};

}  // namespace vireo
