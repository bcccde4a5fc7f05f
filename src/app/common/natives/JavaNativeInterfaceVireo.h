// The script class Game: the engine-wide natives that belong to no one subsystem (script
// control, strings, texts, debug output), those over the game's persistent state, and those
// scripts call to start and steer cinemas, battles and field requests. The application joins
// these rows into the one native table it installs; the zone and loader services come through
// the zone natives' sources.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstddef>
#include <cstdint>

#include <app/common/lang/java/vm/JavaVm.h>

namespace vireo::lang::java::natives {

// Script control, strings, GUI texts and debug output.
const NativeRow* gameScriptRows();
std::size_t gameScriptRowCount();
// Game state: configuration, quests, party names, application and zone flags.
const NativeRow* gameStateRows();
std::size_t gameStateRowCount();

// What the Game rows reach of the application, which sits above them. A null entry (or no
// table at all) is a service not in this build: its rows answer their absent value and log.
struct GameApplication {
    // The scene's accumulated scaled frame time in milliseconds; false while no scene exists.
    bool (*sceneClockMs)(std::uint32_t* ms);
    // The main state machine's state.
    std::int32_t (*mainState)();
    // Sets or clears one bit of the application's flag word.
    void (*setApplicationFlag)(std::uint32_t bit, bool on);
    // The application's flag word as it is now (null: the word the database was handed).
    std::uint32_t (*applicationFlags)();
    // Fires a trigger of the main state machine (with the script's parameter and name).
    void (*sendMainTrigger)(std::int32_t trigger, std::int32_t parameter, const FixedName& name);
    // The main state machine's extra-package poll and the release of that package.
    std::int32_t (*pollMainReload)();
    void (*releaseMainLoadedFile)();
    // The application's running time in milliseconds (the ticks its frame steps count).
    std::uint32_t (*runningTimeMs)();
    // The application's second flag word.
    std::uint32_t (*applicationSecondFlags)();
    // The zone state machine's state; false while no zone interface exists.
    bool (*zoneState)(std::int32_t* state);
    // The main save creator's slot check: asks for it (dropped when it cannot start), and
    // whether none is pending.
    void (*startSlotCheck)();
    bool (*slotCheckIdle)();
    // The main save creator's load status (the last decoding failure, or 1 after a load of a
    // later history); false without a creator.
    bool (*saveLoadStatus)(std::int32_t* status);
    // One step of the main save creator's save machine: 0 while it saves, 1 once saved, a
    // negative error once failed; false without a creator.
    bool (*saveStep)(std::int32_t* answer);
    // The main save creator's last slot check: the slot files it counted; false without a
    // creator.
    bool (*slotCheckResult)(std::int32_t* count);
};
void setGameApplication(const GameApplication* application);
// The cinema, battle, field, timer and loader rows of Game.
const NativeRow* gameRequestRows();
std::size_t gameRequestRowCount();

}  // namespace vireo::lang::java::natives
