// The action clip classes in the framework's global clip-class registry (the one the scene
// objects' schedules, the characters' action schedules among them, are built from). Four
// engine names are replaced by game classes when those exist; a row whose class is not built
// yet is left out. Main thread: once at start-up, once at shutdown.
#pragma once
#include <Kiva/Engine/Cut/Registry.h>

#include <cstdint>
#include <span>

namespace vireo::accclip {

namespace Cut = ::Varn::Kiva::Engine::Cut;
namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

struct ActionClipClass {
    const char* name;
    Cut::ClipCreate create;  // null while the class is not built
    bool replacesEngine;     // the engine's entry is erased first
    bool staysAtShutdown;    // unregistration keeps it
};

// The 40 names in registration order.
std::span<const ActionClipClass> actionClipClasses();

// Into `clips`; how many game classes went in.
std::int32_t registerActionClips(Sched::RegistClassFactory<Sched::IClip>& clips);
// Takes out the game classes that do not stay (only entries that are still ours).
void unregisterActionClips(Sched::RegistClassFactory<Sched::IClip>& clips);

// The same over the framework's global registry (none made: nothing).
std::int32_t registerActionClips();
void unregisterActionClips();

}  // namespace vireo::accclip
