// The one table of the game's cutscene clip classes and its registration into the cutscene
// player's clip registry. Twelve engine names are replaced by game classes of the same name
// (the engine entry is erased first, since registering an existing name keeps the old
// entry); a row whose class is not built yet has no callback and is left out, and an engine
// name whose game class is not built keeps the engine class. Later clip classes join this
// table. Main thread, once, before any schedule is made.
#pragma once
#include <Kiva/Engine/Cut/Registry.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace vireo::cinema::cutclip {

namespace Cut = ::Varn::Kiva::Engine::Cut;
namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

struct GameClipClass {
    const char* name;        // the text schedules name the class by
    Cut::ClipCreate create;  // null while the class is not built
    bool replacesEngine;     // an engine class of this name is erased first
};

// Every game clip name in registration order (65 rows).
std::span<const GameClipClass> gameClipClasses();

// Erases the replaced engine names (those with a game class), then inserts the game classes
// in table order, and gives the scene the hooks by which its clip commands apply these
// classes (the camera clips with the camera listener's hand-over block, freed by the
// listener's allocator). Answers how many game classes were inserted.
std::int32_t registerGameClips(Sched::RegistClassFactory<Sched::IClip>& clips);

// The cinema's property clip ("VireoActionPropClip") derives from the action clips' class,
// which lives above the cinema: its creation comes from there. Until one is given (or after
// null) a schedule's property clip is left out as a class that does not fit.
void setActionPropClipCreate(Cut::ClipCreate create);

// Replaces the engine's "ProxyActor" by the game's proxy actor; true when it is registered.
bool registerProxyActor(Sched::ActorFactory& actors);

}  // namespace vireo::cinema::cutclip
