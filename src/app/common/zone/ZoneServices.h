// The neighbours that zone creation, the zone manager and zone changes call: the file
// controller, the loaders, the field, the scene data sheet, the GUI, the cinema controller,
// the save manager, the script machine, the database and the application. Each default
// answers as the absent service does: a query gives its "no object" value, a request does
// nothing (the game's implementation says so once where it has nobody to ask), and a wait
// on a service that does not exist stays a wait. The game hands in its own.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/FixedName.h>

namespace vireo::loader {
class AsyncLoadJob;
class AsyncLoadListener;
class AsyncLoaderManager;
}  // namespace vireo::loader

namespace vireo::ds {
class Datasheet;
}

namespace vireo::gui {
class IGuiResultInterface;
class IGuiAnnalisCrossInterface;
}  // namespace vireo::gui

namespace vireo::zone {

// Application flags the zone reads.
constexpr std::uint32_t kAppFlagWaitForSheets = 0x8;         // bit 3: a missing attribute sheet is waited for
constexpr std::uint32_t kAppFlagNowLoadingScreens = 0x8000000;  // bit 27
constexpr std::uint32_t kAppFlagQuickSave = 0x10000000;        // bit 28
constexpr std::uint32_t kAppFlagQuickSaveScript = 0x20000000;  // bit 29

class ZoneServices {
public:
    virtual ~ZoneServices() = default;

    // --- Application and main state machine ---
    virtual std::uint32_t applicationFlags() { return 0; }
    virtual bool specialEffectActive() { return false; }
    virtual std::int32_t mainState() { return 0; }
    virtual void sendMainTrigger(std::int32_t /*trigger*/) {}
    // The main state machine's position name (16 bytes) for the zone script's first run.
    virtual FixedName mainPositionName() { return FixedName{}; }
    virtual void postNowLoading(bool /*on*/) {}

    // --- File controller ---
    virtual bool fileControllerBusy() { return false; }
    virtual void setArchiveReads(std::int32_t /*kind*/, bool /*on*/) {}

    // --- Loaders (index 0 and 1) ---
    virtual bool loaderIdle(std::int32_t /*index*/) { return true; }
    virtual void requestDatasheetLoad(const FixedName& /*name*/, const FixedName& /*parent*/) {}
    virtual void requestDatasheetUnload(const FixedName& /*name*/) {}
    virtual void requestJob(loader::AsyncLoadJob* /*job*/) {}
    virtual void requestBattleDataReset(std::int32_t /*zone*/, std::int32_t /*load*/) {}
    virtual void requestLipSync(const FixedName& /*name*/, std::int32_t /*kind*/, std::int32_t /*zone*/,
                                bool /*load*/) {}
    virtual void requestText(const FixedName& /*pack*/, bool /*load*/) {}
    virtual void requestJavaCode(std::int32_t /*zone*/) {}
    virtual void requestSceneDataLoad(std::int32_t /*sheet*/) {}
    virtual void requestSceneDataUnload(std::int32_t /*sheet*/) {}
    virtual void requestCharasetLoad(const FixedName& /*name*/) {}
    virtual void requestUnloadNonResident(std::uint32_t /*flags*/) {}
    // A character load on loader 0 (user type 1, no listener): its task id, 0 when none.
    virtual std::uint32_t requestChrLoad(const FixedName& /*name*/) { return 0; }
    // Whether a loader task id is still pending.
    virtual bool taskPending(std::uint32_t /*id*/) { return false; }

    // --- Database ---
    virtual std::int32_t currentZone() { return 0; }
    virtual void setCurrentZone(std::int32_t /*zone*/) {}
    virtual bool gameStarted() { return false; }
    virtual void setGameStarted(bool /*on*/) {}
    virtual void clearQuickSaveMarker() {}
    // The party record's retry flag and retry count.
    virtual bool retryFlag() { return false; }
    virtual void clearRetryCount() {}
    // The party record's two zone BGM names (empty: cleared).
    virtual void setZoneBgmNames(const char* /*name0*/, const char* /*name1*/) {}
    virtual void storeZoneChangePosition(const std::int32_t (&/*position*/)[4], const std::int32_t (&/*rotation*/)[4],
                                         const char* /*name0*/, const char* /*name1*/) {}
    virtual FixedName partyPositionName() { return FixedName{}; }
    virtual void setPartyPositionName(const FixedName& /*name*/) {}
    virtual std::int32_t saveKind() { return 0; }
    virtual void setSaveKind(std::int32_t /*kind*/) {}
    virtual void postLoadStep() {}
    virtual void applyLocation(std::int32_t /*location*/) {}
    virtual void reportSelectSheet(const FixedName& /*name*/) {}
    // The character set to load with the zone: "chset_only_pc" unless the database names one.
    virtual FixedName playerCharaSet() { return FixedName::fromText("chset_only_pc"); }
    virtual void addPlayLogCount(std::int32_t /*counter*/) {}
    // The enemy-information entries an "augur_" item unlocks: the entry of that name and the
    // entries whose pattern occurs in other entries' names.
    virtual void unlockEnemyInformation(const FixedName& /*item*/) {}

    // --- Field ---
    // The zone's first step on the field: world clock synchronised and re-based (zone 110
    // with the retry flag starts day 1 at 06:00), the script modes and the zone component.
    virtual void fieldBeginZone(std::int32_t /*zone*/, bool /*retry*/) {}
    // The zone component waits 15.0 for the field to become ready.
    virtual void fieldStartZoneComponent() {}
    virtual bool fieldQuickSaveBit() { return false; }
    virtual bool fieldZoneReady() { return false; }
    virtual bool fieldInitDone() { return false; }
    virtual bool fieldHasField() { return false; }
    virtual bool fieldReleased() { return true; }
    virtual bool fieldPopulationReleased() { return true; }
    virtual void fieldZoneSetUp(std::int32_t /*zone*/) {}
    virtual bool fieldZoneSetUpDone() { return false; }
    virtual void fieldSetKeyItemName(const char* /*name16*/) {}
    virtual void fieldSetNaviNorth(const char* /*name16*/) {}
    virtual void fieldRegisterRidingCreature(const char* /*name0*/, const char* /*name1*/) {}
    virtual void fieldStartSuccession(const char* /*name*/) {}
    virtual void fieldRestartStep() {}
    virtual void fieldReset() {}
    virtual void fieldSuspend(bool /*on*/) {}
    virtual void fieldRelease() {}
    virtual void fieldReleasePopulation() {}
    virtual void fieldUpdatePlayerAndNpcs() {}
    virtual void fieldPassPositionName(const FixedName& /*name*/) {}
    // An item the party gained, as the field and the GUI hear of it.
    // Teardown: the field's zone state reset, its flag and its world's zone hook cleared.
    virtual void fieldResetZoneState() {}
    virtual void fieldClearZoneHook() {}
    // Teardown: the scene's restart bit, the cinema controller's zone name, the navigation
    // map, and the renderer's zone state with the background loader's set name.
    virtual void sceneClearRestartBit() {}
    virtual void cinemaClearZoneName() {}
    virtual void naviMapRestore() {}
    virtual void rendererResetZone() {}
    virtual void fieldItemGained(const FixedName& /*name*/, std::int32_t /*count*/) {}
    virtual void guiItemGained(const FixedName& /*name*/, std::int32_t /*count*/) {}

    // --- Scene data sheet ---
    virtual bool sceneSheetExists() { return false; }
    virtual void sceneSheetClearPending() {}
    virtual bool sceneSheetSetUpDone() { return false; }
    virtual bool sceneSheetBusy() { return false; }
    virtual bool sceneSheetTookNumber(std::int32_t /*sheet*/) { return false; }
    virtual void sceneSheetReposition() {}
    virtual void sceneSheetAttachLoader(bool /*on*/) {}
    // One step of the release of the map's data a call; true once it is released (at once
    // without a data sheet: nothing is held).
    virtual bool sceneSheetReleaseZoneData() { return true; }
    virtual void postSceneCommand(std::int32_t /*command*/, std::int32_t /*value*/) {}

    // --- GUI, cinema, camera, battle, sound, effects ---
    virtual void showNowLoading(std::int32_t /*kind*/) {}
    virtual void hideNowLoading(std::uint32_t /*requestFlags*/) {}
    virtual bool guiReady() { return false; }
    virtual void guiReset() {}
    virtual void guiFieldStart() {}
    virtual void cinemaZoneReady(bool /*ready*/) {}
    virtual bool cinemaPlaying() { return false; }
    virtual void cinemaStop() {}
    virtual bool battleReleased() { return true; }
    virtual void battleRelease() {}
    virtual bool cameraIdle() { return true; }
    virtual void cameraReset() {}
    virtual void setBgmVolumes(bool /*up*/) {}
    virtual bool soundLayoutReleased() { return true; }
    virtual void setEffectWaitRequest() {}
    virtual bool effectWaitRequestCleared() { return false; }
    virtual void releaseZoneEffects(bool /*keepPacks*/) {}
    virtual void startEncounterCheck() {}

    // --- Save manager ---
    // Positive when loaded, negative on failure, 0 while working; -1 without a save manager.
    virtual std::int32_t loadApplicationSave() { return -1; }
    virtual std::int32_t saveManagerLoad() { return -1; }
    virtual std::int32_t saveManagerManualLoad() { return -1; }
    virtual void setSaveManagerLoadFlag() {}
    virtual void resetSaveManager() {}
    virtual bool resourceNameListLoaded() { return true; }

    // --- Sound, screen fades, cinema state ---
    virtual void setBusVolume(std::int32_t /*layer*/, std::int32_t /*bus*/, float /*volume*/, float /*seconds*/) {}
    // The field's value that turns bus 6 of sound layer 6 down (0 without a field).
    virtual float fieldSoundValue() { return 0.0f; }
    virtual void endScreenFades(float /*value*/) {}
    virtual void clearSoundRestoreFlags() {}
    virtual void markSceneSheet() {}
    virtual void guiNowLoadingFollowUp() {}
    // The field's GUI-mask counter (kept under the field's spin lock, capped at 1024).
    virtual void changeFieldGuiCounter(std::int32_t /*delta*/) {}
    virtual std::uint32_t cinemaState() { return 0; }
    virtual void setCinemaState(std::uint32_t /*state*/) {}

    // --- Script machine ---
    // A context of the pool with the flags (null without a script machine), the call of a
    // class's method in it, whether it has finished, and its release.
    virtual void* acquireScriptContext(std::int32_t /*pool*/, std::uint32_t /*flags*/) { return nullptr; }
    virtual void callScriptMethod(void* /*context*/, const char* /*className*/, const char* /*method*/) {}
    virtual bool scriptContextFinished(void* /*context*/) { return true; }
    virtual void releaseScriptContext(void* /*context*/) {}
    // Acquires a context for the zone script; false without a script machine.
    virtual bool acquireZoneScriptContext() { return false; }
    virtual void releaseZoneScriptContext() {}
    virtual void markZoneScriptContext() {}
    // Runs "doMain" of "scr255" with the argument; true when the context has finished.
    virtual bool runZoneScriptMain(std::int32_t /*argument*/) { return true; }
    virtual void callScriptDefault(const char* /*method*/) {}

    // --- Puzzle mode ---
    // The puzzle flag, and the application's flag the puzzle raises when the game is to
    // return to the place the puzzle began.
    virtual void clearPuzzleFlag() {}
    virtual bool puzzleReturnFlag() { return false; }
    virtual void fieldSetPuzzleBit(bool /*on*/) {}
    virtual void naviMapHide() {}
    // The two world-clock values the puzzle holds at 1 while it runs.
    virtual float worldClockValue(std::int32_t /*index*/) { return 0.0f; }
    virtual void setWorldClockValue(std::int32_t /*index*/, float /*value*/) {}
    // The field's notice screen.
    virtual bool fieldNoticeShown() { return false; }
    virtual void fieldSetNoticeShown(bool /*on*/) {}
    // The set the background loader holds now (empty without one).
    virtual FixedName backgroundLoaderSet() { return FixedName{}; }
    // The scene data sheet's puzzle instances: up to max names into out, the count (0
    // without a sheet); their preparation and the release of its puzzle data.
    virtual std::int32_t sceneSheetPuzzleInstances(char (* /*out*/)[16], std::int32_t /*max*/) { return 0; }
    virtual void sceneSheetPreparePuzzle() {}
    virtual void sceneSheetReleasePuzzle() {}
    // The instances activated for the puzzle, their readiness and their release.
    virtual void activatePuzzleInstances(const char (* /*names*/)[16], std::int32_t /*count*/) {}
    virtual bool puzzleInstancesReady() { return false; }
    virtual void releasePuzzleInstances() {}
    virtual bool puzzleInstancesReleased() { return true; }
    // The character set a puzzle names (field 6 of its "r_puzzle" row; empty when none).
    virtual FixedName puzzleCharaSet(const FixedName& /*puzzle*/) { return FixedName{}; }
    // The field's objects have finished loading.
    virtual bool fieldObjectsReady() { return false; }
    virtual void fieldResumeObjects() {}
    virtual void fieldStartFade(std::int32_t /*kind*/, std::int32_t /*frames*/, std::int32_t /*flags*/) {}
    virtual void fieldClearFlags() {}
    // The field camera's three state records (left untouched without a camera).
    virtual void fieldCameraStates(float (* /*out*/)[4], std::int32_t /*count*/) {}
    virtual void setUpPuzzleCamera(const FixedName& /*camera*/) {}
    virtual void setUpPuzzleInstance(std::int32_t /*index*/, const char* /*name16*/) {}
    virtual void resetPlayClock(std::int32_t /*value*/) {}
    virtual void resetPuzzleBackground(const FixedName& /*name*/) {}
    virtual void setNowLoadingTimeout() {}
    // The place the puzzle began, given back when the puzzle returns there.
    virtual void restorePuzzlePosition(const float (& /*position*/)[4], const char* /*name0*/,
                                       const char* /*name1*/) {}

    // --- Frame, data sheets, background, debug ---
    // The zone's effect, updated each frame while it is active.
    virtual bool zoneEffectActive() { return false; }
    virtual void updateZoneEffect() {}
    // The scene data sheet's two per-frame zone updates.
    virtual void sceneSheetUpdateZone() {}
    // The sound layout's frame: the placed sounds near the listener load and start, those
    // gone out of range stop and go.
    virtual void updateSoundLayout() {}
    // The data sheets were reloaded: the database (two tables), the field, the scene, the GUI
    // and the battle read their sheet pointers again.
    virtual void rereadDatasheets() {}
    // The effect subsystem's copy of "r_acteff" (null when the sheet is missing).
    virtual void setActionEffectSheet(const ds::Datasheet* /*sheet*/) {}
    // The GUI's interface table entries for the result and Annalis cross screens.
    virtual void publishGuiInterfaces(gui::IGuiResultInterface* /*result*/,
                                      gui::IGuiAnnalisCrossInterface* /*cross*/) {}
    // The listener heap of the loaders (null without loaders).
    virtual loader::AsyncLoaderManager* loaderManager() { return nullptr; }
    // A background set load: its task id, 0 without a loader.
    virtual std::uint32_t requestBgSet(const FixedName& /*name*/, loader::AsyncLoadListener* /*listener*/) {
        return 0;
    }
    // The background interface shows the set that was loaded last.
    virtual void showBackgroundSet() {}
    // The main state machine's script counter and the debug overlay's text.
    virtual std::int32_t mainScriptCounter() { return 0; }
    virtual void debugText(const char* /*text*/) {}
};

}  // namespace vireo::zone
