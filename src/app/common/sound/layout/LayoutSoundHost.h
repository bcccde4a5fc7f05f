// What the placed sounds reach of the layers above the sound layer, installed by the game:
// the field schedule manager that governs timed placed sounds (bells, timed ambiences), the
// field state flags and the main menu. A hook not installed answers absent: no schedule
// manager (no name governed, every area allowed), flags clear, no menu open.
#pragma once
#include <app/common/sound/layout/ILayoutProxy.h>

namespace vireo::sound::layout {

struct LayoutSoundHost {
    // The schedule manager governs this placed sound in the instance's area.
    bool (*scheduleGoverns)(const FixedName& name, PlacedInstance* instance) = nullptr;
    // The governed sound is loaded (the schedule starts it) / must stop.
    void (*scheduleReady)(const FixedName& name, PlacedInstance* instance) = nullptr;
    void (*scheduleStop)(const FixedName& name, PlacedInstance* instance) = nullptr;
    // The schedule manager lets a placed sound of this area start.
    bool (*scheduleAllowsStart)(PlacedInstance* instance) = nullptr;
    // The schedule manager knows the sound / registers it / forgets it.
    bool (*scheduleKnows)(const FixedName& name, PlacedInstance* instance) = nullptr;
    void (*scheduleRegister)(const FixedName& name, PlacedInstance* instance) = nullptr;
    void (*scheduleUnregister)(const FixedName& name) = nullptr;
    // A field state flag (8 holds new placed sounds back).
    bool (*fieldStateFlag)(std::int32_t flag) = nullptr;
    bool (*mainMenuOpen)() = nullptr;
};

// Replaces every hook at once (a default-made host removes them all).
void setLayoutSoundHost(const LayoutSoundHost& host);
const LayoutSoundHost& layoutSoundHost();

bool scheduleGoverns(const FixedName& name, PlacedInstance* instance);
void scheduleReady(const FixedName& name, PlacedInstance* instance);
void scheduleStop(const FixedName& name, PlacedInstance* instance);
bool scheduleAllowsStart(PlacedInstance* instance);
bool scheduleKnows(const FixedName& name, PlacedInstance* instance);
void scheduleRegister(const FixedName& name, PlacedInstance* instance);
void scheduleUnregister(const FixedName& name);
bool fieldStateFlag(std::int32_t flag);
bool mainMenuOpen();

}  // namespace vireo::sound::layout
