// The script class Window: natives that pop their arguments, call the GUI facade and push
// its answer. The application joins these rows into the one native table it installs.
#pragma once
#include <cstddef>
#include <cstdint>

#include <app/common/lang/java/vm/JavaVm.h>

namespace vireo::lang::java::natives {

// The screen-control rows of Window (generic lifecycle, state queries, names, parts, fade
// layers and the rows with a fixed result).
const NativeRow* windowScreenRows();
std::size_t windowScreenRowCount();
// The message and dialog rows of Window (system windows, notices, confirmations and the
// prototype debug-menu kit's dialogs).
const NativeRow* windowMessageRows();
std::size_t windowMessageRowCount();
// The title-menu rows of Window and the GUI's counters.
const NativeRow* windowTitleRows();
std::size_t windowTitleRowCount();
// What the blocking main menu asks of the game, which sits above the scripts and hands it
// in: the game pause with its deny counter (request and release with flags 2), the main
// state (11 ends every wait), one turn of the thread handover, the party's equipment record,
// the appearance reload switch, loader 0's command 8 (its task id), and the zone's
// now-loading release, and whether the calling thread may wait for the game at all (not on
// the thread whose frames close the menu). Without them, or when it may not wait, the menu
// opens and the call returns at once (said once).
struct WindowMainMenuServices {
    void (*requestGamePause)(std::uint32_t flags);
    void (*releaseGamePause)(std::int32_t request, std::uint32_t flags);
    std::int32_t (*mainState)();
    void (*yieldTurns)(std::int32_t turns);
    void (*recordPartyEquipment)();
    bool (*appearanceReloadEnabled)();
    std::uint32_t (*requestLoaderCommand8)(std::int32_t value);
    void (*hideNowLoading)(std::uint32_t requestBit);
    bool (*mayWait)();
};
void setWindowMainMenuServices(const WindowMainMenuServices* services);

// The head-up display rows of Window.
const NativeRow* windowHudRows();
std::size_t windowHudRowCount();
// The running battle's actors as damage numbers ask for them; null while no battle runs.
struct WindowBattleActors {
    // The battle's actor list, in order.
    std::int32_t (*count)();
    // The n-th actor's name (null for none).
    const char* (*name)(std::int32_t index);
    // The scene object handle of the n-th actor's scene actor when that scene actor is of
    // kind 1; -1 for an actor without one or of another kind.
    std::int32_t (*damageTarget)(std::int32_t index);
};
void setWindowBattleActors(const WindowBattleActors* actors);
// The zone's now-loading requests that scripts make, by request bit; null while no zone
// exists (the rows then do nothing, said once).
struct WindowZoneNowLoading {
    void (*show)(std::int32_t requestBit);
    void (*hide)(std::int32_t requestBit);
};
void setWindowZoneNowLoading(const WindowZoneNowLoading* zone);
// Where scripts write the zone's start-menus word (null while no zone exists: the row then
// does nothing, said once).
void setWindowZoneStartMenus(void (*store)(std::int32_t value));
// Where the HUD rows read the application's flag word (null: 0, every flag clear).
void setWindowApplicationFlags(std::uint32_t (*source)());

}  // namespace vireo::lang::java::natives
