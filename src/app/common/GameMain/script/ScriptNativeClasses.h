// The native script classes: one class per group of the game's services ("Math", "Field",
// "Window" ...) whose native methods scripts call. Their class files travel in an XKQ
// package built into the program, each entry named by its class; start-up hands them to the
// script machine in a fixed order and keeps the loaded classes for the program's life.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vireo::lang::java {
struct LoadedClass;
namespace natives {
struct WindowMainMenuServices;
}
}

namespace vireo::resident {

constexpr std::int32_t kNativeClassCount = 24;
// The classes in registration order (the order of the application's table).
extern const char* const kNativeClassNames[kNativeClassCount];

// The package built into the program.
const std::uint8_t* nativeClassPackage(std::size_t* size);

// Loads every class of the list from a copy of the package, in list order, into out. Null
// when all loaded; otherwise the name of the first class missing from the package or
// refused by the script machine (the classes loaded so far stay in out), or "the package"
// when it is damaged.
const char* registerScriptNativeClasses(const std::uint8_t* package, std::size_t size,
                                        lang::java::LoadedClass* out[kNativeClassCount]);
// What the blocking main menu asks of the running game: the zone's game pause, the main
// state, the interval turns, the field battle set-up's member record and reload switch,
// loader 0's character-set reload and the zone's now-loading release. Installed with the
// native table.
const lang::java::natives::WindowMainMenuServices& gameMainMenuServices();
// Unloads the loaded classes of the table, last first, and clears it.
void releaseScriptNativeClasses(lang::java::LoadedClass* table[kNativeClassCount]);

}  // namespace vireo::resident
