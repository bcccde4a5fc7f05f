// What the main state machine's actions, its load flow and the game-system lists ask of the
// services around it. The database sits below the main module: its defaults do the work
// here. Every other default answers as the absent service does (a query gives its
// "no object" value, a request does nothing) and says so once; the game hands in its own,
// which forwards to the services that exist. Calls come on the main thread.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/FixedName.h>

namespace vireo::main {

class MainStateServices {
public:
    virtual ~MainStateServices() = default;

    // ---- Sound ----
    // The buses exist once the game's sound module has started.
    virtual void setBusVolume(std::int32_t /*layer*/, std::int32_t /*bus*/, float /*volume*/, float /*fadeSeconds*/) {
        absent("the sound buses");
    }

    // ---- Database ----
    virtual void initGame(std::int32_t mode);
    virtual void exitGame();
    virtual void setOnLoadFlag(std::int32_t value);
    virtual bool isDlcAvailable(std::int32_t content);
    virtual void requestFieldBattle(std::int32_t value);
    // The party manager's history name.
    virtual void setHistoryName(const FixedName& name);
    virtual FixedName historyName();
    virtual void clearLastSelectedHistory();
    virtual void setSaveSlots(std::int32_t current, std::int32_t last);
    virtual std::int32_t currentZoneId();
    // The database's start flags, and its preparation step over the party characters before
    // a load.
    virtual std::uint32_t startFlags() { return absent("the database's start flags"), 0; }
    virtual void prepareLoadCharacters() { absent("the database's load preparation over the party characters"); }
    // The two database resets of the game-system initialisation.
    virtual void runDatabaseResets() { absent("the database's game-start resets"); }
    // A database mode cleared on leaving the hub.
    virtual void clearHubDatabaseMode() { absent("the database's hub mode"); }

    // ---- Application ----
    virtual std::uint32_t optionFlags() { return 0; }
    virtual void setApplicationFlags(std::uint32_t /*mask*/, bool /*on*/) { absent("the application's flags"); }
    virtual void setOptionFlags(std::uint32_t /*mask*/, bool /*on*/) { absent("the application's option flags"); }
    virtual bool shuttingDown() { return false; }
    virtual void releaseApplicationPause() { absent("the application's pause"); }
    virtual void pushFrameRateMode(std::int32_t /*mode*/) { absent("the frame-rate modes"); }
    virtual void popFrameRateMode() { absent("the frame-rate modes"); }
    virtual void restartFrameTiming() { absent("the frame timing"); }
    virtual void resetInput() { absent("the input layer"); }
    virtual void resetFileControllerMode() { absent("the file controller's mode"); }
    // A game begins (the systems come up) and ends (they go down): the debug console hears.
    virtual void gameBegins() {}
    virtual void gameEnds() {}

    // ---- Save creators ----
    virtual void clearLoadStatus() { absent("the main save creator"); }
    virtual void setLoadStatus(std::int32_t /*status*/) { absent("the main save creator"); }
    virtual void setSkipWorldStateOnLoad() { absent("the main save creator"); }
    // One step of the main creator's load machine: 0 still working, > 0 done, < 0 failed.
    virtual std::int32_t loadStep() { return absent("the save load machine"), -1; }

    // ---- Zone ----
    // The zone interface's pending zone-change, release and character preload requests.
    virtual void clearZonePending() { absent("the zone interface's reset of its pending requests"); }
    virtual void setZoneActive() { absent("the zone interface's active-zone mark"); }
    virtual void markZoneContinued() { absent("the zone interface's continuation mark"); }
    // True when a quit request of the zone was set (and is cleared now).
    virtual bool takeZoneQuitRequest() { return false; }
    // The zone interface's shutdown step, run from the main thread's deferred work: once the
    // zone has stopped its work it fires TRIGGER_DISPOSE, which releases the zone.
    virtual void runZoneShutdownStep() { absent("the zone interface's shutdown step"); }
    // The zone interface's disposal request: set it, and whether it is still pending.
    virtual void requestZoneDisposal() {}
    virtual bool zoneDisposalPending() { return false; }
    virtual void releaseZone() { absent("the zone interface's release of its zone"); }

    // ---- Field ----
    virtual void resetFieldRoot() { absent("the field root's reset"); }
    virtual void dropFieldRootReferences() { absent("the field root's release of its references"); }
    virtual void resetFieldObjects() { absent("the field object manager's reset"); }
    virtual void resetShutters() { absent("the field's shutter manager"); }
    virtual void setFieldDebug(bool /*on*/) { absent("the field's debug mode"); }
    virtual void enableFieldDebugObjects() { absent("the field's debug objects and camera"); }
    virtual std::int32_t fieldRootStoredValue() { return 0; }
    virtual void runYarisugiSetUp() { absent("the developers' set-up steps"); }

    // ---- Scene ----
    virtual void resetScene() { absent("the scene's reset"); }
    virtual void resetSceneAndField() { absent("the scene and field layers"); }
    virtual void setSceneDebugMode(bool /*on*/) { absent("the scene's debug mode"); }
    virtual void resetSceneForBattleTest() { absent("the scene's battle test"); }
    virtual void requestBattleTest() { absent("the battle test"); }
    virtual void releaseSceneDeferredState() { absent("the scene's deferred state"); }

    // ---- Cinema ----
    virtual void setCinemaEnabled(bool /*on*/) { absent("the cinema controller"); }
    virtual void setCinemaDebug(bool /*on*/) { absent("the cinema controller"); }
    virtual void releaseCinemaActors() { absent("the cinema actors"); }

    // ---- GUI ----
    virtual void clearGuiFilters() { absent("the GUI's filters"); }
    virtual void clearGuiState() { absent("the GUI's state reset"); }
    virtual void closeGuiScreens() { absent("the GUI's close of its screens"); }
    virtual void resetGuiLayeredScreens() { absent("the GUI's layered screens"); }
    // Every open prototype debug menu finishes as cancelled (the full reset).
    virtual void cancelDebugMenus() { absent("the prototype debug menus"); }
    virtual void setGuiMenuTestMode() { absent("the GUI's menu test"); }
    virtual void releaseGuiScreens() { absent("the GUI's screens"); }
    // The title group's load (the title packs and the title effect pack), queued when the
    // machine leaves the hub for the logo.
    virtual void queueTitleLoad() { absent("the title group's load"); }

    // ---- Loaders, video and the pending lists ----
    virtual void requestDlcSoundBanks() { absent("the asynchronous loader"); }
    virtual void releaseLoaderPools() { absent("the loader pools"); }
    virtual void createVideoWork() { absent("the video player's work objects"); }
    virtual void releaseVideoWork() { absent("the video player's work objects"); }
    virtual void releasePendingLists() { absent("the pending work lists"); }
    // Two empty round trips through the main deferred queue.
    virtual void drainMainQueue() { absent("the main deferred queue"); }

    // ---- The file-list loader ----
    // Queued as a loader job (it opens zone 160's package), whether its loader is idle again,
    // and the release of the package it added. hasFileListLoader false: there is none.
    virtual bool hasFileListLoader() { return false; }
    virtual void queueFileList() {}
    virtual bool fileListIdle() { return true; }
    virtual void removeFileList() {}

    // ---- Per-state memory budget ----
    virtual void setMemoryBudgetState(std::int32_t /*state*/) {}

protected:
    // "[MainState] <what>: not built yet", once per text.
    static void absent(const char* what);
};

// The services every machine without its own uses.
MainStateServices& defaultMainStateServices();

}  // namespace vireo::main
