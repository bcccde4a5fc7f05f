// What the map deletion asks of the services around the scene: the BG manager's map-info
// tables, the effect system's map resets and screen-environment object, the field's effect
// schedule, the resource manager's error events, the world objects' layout words, the layout
// memory's temporary heap and idle test, and the layout system's deletion of a layout
// manager. Installed once by the game; an absent hook does nothing (idle: true; the deletion
// goes to the layout system, accepted when there is none) and its first use says so in one
// log line.
#pragma once
#include <cstddef>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {
class ILayoutManager;
}

namespace vireo::scene {

struct MapDeleteHooks {
    void (*resetMapInfoTables)() = nullptr;
    void (*clearScreenEnvEffectObject)() = nullptr;
    void (*runEffectMapResets)() = nullptr;
    void (*resetFieldEffectSchedule)() = nullptr;
    void (*dropResourceErrorEvents)() = nullptr;
    void (*clearWorldObjectLayoutWords)() = nullptr;
    // The layout memory's temporary heap (null: none) and whether it is idle.
    void (*setLayoutTemporaryHeap)(void* heap, std::size_t size) = nullptr;
    bool (*isLayoutMemoryIdle)() = nullptr;
    // false: the layout system refused; the deletion asks again at its next step.
    bool (*deleteLayoutManager)(::Varn::Kiva::Engine::Lay::Calyra::Layout::ILayoutManager* manager) = nullptr;
};
void setMapDeleteHooks(const MapDeleteHooks& hooks);
const MapDeleteHooks& mapDeleteHooks();

}  // namespace vireo::scene
