// What the scene data sheet's staged map load asks of the subsystems above the scene (the
// background loader, the zone, the application, the layout's layers, the world clock):
// installed once by the game; an absent hook answers "absent" (no map set, no layout data,
// no zone slot, no layers, no flags) and the step that needs it says so in one log line.
// The records the load passes between its main-thread steps live here too.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}
namespace Varn::Kiva::Engine::Lay::Calyra::Layout {
class ILayoutInstanceObject;
}
namespace Varn::Kiva::Engine::Common::ISceneObject {
class IReferenceResource;
}
namespace vireo::scene::Layout {
class VireoLayoutInstanceObject;
}

namespace vireo::scene {

// The zone slot's map numbers: each lookup may give -1 (keep the map number).
struct MapLoadZoneSlot {
    std::int32_t mapId = -1;
    std::int32_t mapSubId = -1;
    std::int32_t sceneNo = 0;       // 17-bit area field
    std::int16_t mapBlockCode = 0;  // 11-bit signed block field
};

struct MapLoadHooks {
    // The background loader's current map number; -1 when it has none.
    std::int32_t (*currentMapNumber)() = nullptr;
    // The background loader's current map set: true with its layout name, false without one.
    bool (*currentMapSet)(FixedName* layoutName) = nullptr;
    // The current zone's slot; false when the zone interface has none.
    bool (*zoneSlot)(MapLoadZoneSlot* out) = nullptr;
    // The zone's layout data: the map's loaded layout resource node (kept by its loader for
    // the map's life), null when the map has no layout.
    ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* (*layoutData)() = nullptr;
    // A new binder over the resources the layout's objects name (the map's loaded block: its
    // collision models); the layout takes it. Absent or null: the layout finds only what its
    // own node holds.
    ::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResource* (*layoutBinder)() = nullptr;
    // The game's instance over each placed engine instance of the map's layout (owned by the
    // data sheet from then on; null: the instance is not placed). Absent: a plain instance.
    Layout::VireoLayoutInstanceObject* (*makeLayoutInstance)(
        ::Varn::Kiva::Engine::Lay::Calyra::Layout::ILayoutInstanceObject* instance) = nullptr;
    // The application's flag word (bits 2 and 21: a map without a map set is expected).
    std::uint32_t (*applicationFlags)() = nullptr;
    // The layout's layers: their count and the id of the layer of that name (false: none).
    std::int32_t (*layerCount)() = nullptr;
    bool (*findLayer)(const char* name, std::int32_t* id) = nullptr;
    // The resource manager's ready bit.
    void (*setResourcesReady)(bool ready) = nullptr;
    // The field's world clock in ticks of 12,500 a second (absent: 0, midnight of day 0).
    std::uint64_t (*worldTime)() = nullptr;
    // Whether the world clock runs (absent: it does not) and the main state (absent: -1).
    bool (*worldClockRuns)() = nullptr;
    std::int32_t (*mainState)() = nullptr;
    // At the load's end: the resource manager tells the data sheet's resource-error events
    // from here on, until the map deletion drops them.
    void (*registerResourceErrorEvents)() = nullptr;
    // The zone's path block (the map's mesh-to-node file) with its length: writable bytes that
    // stay until the next map's load asks again (slot 0 converts them in place); null when the
    // zone has none.
    std::uint8_t* (*zonePathBlock)(std::uint32_t* size) = nullptr;
};
void setMapLoadHooks(const MapLoadHooks& hooks);
const MapLoadHooks& mapLoadHooks();

// Handed between the load's main-thread calls: the layout creation's sub-step, and the
// classification's step counter with the jump-box work.
struct MapLoadProgress {
    std::int32_t word = 0;  // layout creation sub-step (0..3), then the classification step (0..5)
    std::int32_t phase = 0;
    std::int32_t resume = 0;
    std::int32_t wallCount = 0;
};

}  // namespace vireo::scene

namespace vireo::scene {
// The process-wide minimum height of gate trigger boxes: 7.0 until a map loads; every map load
// sets it from its load time scale. setMinimumTriggerHeight (h) stores h + 0.1.
float getMinimumTriggerHeight();
void setMinimumTriggerHeight(float height);
}  // namespace vireo::scene

namespace vireo::scene {
namespace Layout {
class VireoLayoutInstanceObject;
}

// The field AI's side of the placed characters, installed by the field's owner. An absent
// hook registers nothing (one log line).
struct FieldNpcHooks {
    // The mission NPC manager prepares the map.
    void (*prepareMap)(std::int32_t map) = nullptr;
    // kind 0 mission, 1 mob, 2 object NPCs: the current count, and the registration at a number.
    std::int32_t (*npcCount)(std::int32_t kind) = nullptr;
    void (*addNpc)(std::int32_t kind, Layout::VireoLayoutInstanceObject* instance, std::int32_t number) = nullptr;
    // Marker lists A..E (0..4) take instance ids; a full list ignores more.
    void (*addMarker)(std::int32_t list, const FixedName& id) = nullptr;
    // The safe-action object of the data sheet.
    void (*setSafeAction)(Layout::VireoLayoutInstanceObject* instance) = nullptr;
};
void setFieldNpcHooks(const FieldNpcHooks& hooks);
const FieldNpcHooks& fieldNpcHooks();
}  // namespace vireo::scene
