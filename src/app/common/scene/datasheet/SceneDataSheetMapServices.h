// What the data sheet's map services (home positions, cube maps, weather, BG animations,
// ground probes) ask of the subsystems above the scene: the zone's home-position sheets, the
// world's cube-map texture table, the field player, the scene flags, the background loader and
// manager, the application's frame time, the asynchronous loader's commands with their task
// ids, the sound driver's stream banks and the layout's collision and physics ray casts.
// Installed once by the game; an absent hook answers "absent" (no row, no texture table, no
// player, flag clear, no task, no hit) and the first use says so in one log line.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::ds {
class Datasheet;
}

namespace vireo::scene {

// One layer of the layout's full-map data: rows of cells, each row's cells in increasing
// column order; cell sizes and origins in world units. Borrowed from the layout.
struct FullMapLayerData {
    struct Row {
        std::int32_t firstIndex = 0;            // the layer's index of the row's first cell
        std::int32_t cellCount = 0;
        const std::int32_t* columns = nullptr;  // cellCount columns, increasing
    };
    std::int32_t layerId = 0;
    std::int32_t rowCount = 0;
    const Row* rows = nullptr;
    std::int32_t cellSize = 0;
    std::int32_t scaleExponent = 0;
    float originX = 0.0f, originZ = 0.0f;
    std::int32_t cellDivisor = 1;  // the full map's global cell divisor
    std::int32_t linkedLayer = -1;  // -1: none
};
struct FullMapData {
    std::int32_t layerCount = 0;
    const FullMapLayerData* layers = nullptr;
};

// One map-info box holding a position: its index, its instance's name and whether the
// position lies inside the instance's own shape.
struct MapInfoBoxHit {
    std::int32_t index = -1;
    FixedName instanceName{};
    bool inside = false;
};

// One layout collision hit of a segment cast: the hit face with its attribute set, the hit
// instance's rigid body and the hit shape (pointers in memory only).
struct LayoutCollisionHit {
    float position[4] = {0, 0, 0, 0};
    std::int32_t faceIndex = 0;
    std::uint32_t flag = 0;  // the hit record's flag bit
    // The face's attribute set: false without one. Attribute values by name: false when the
    // face has no attribute of that name.
    bool hasAttributes = false;
    bool (*attribute)(const void* face, const char* name, std::int32_t* value) = nullptr;
    const void* face = nullptr;
    void* rigidBody = nullptr;
    void* shape = nullptr;
    // The hit shape's id, byte and raw value (the value is read / 1,000).
    std::int32_t shapeId = 0;
    std::uint8_t shapeByte = 0;
    float shapeValue = 0.0f;
};

// One physics ray hit of the BG's world.
struct PhysicsRayHit {
    float position[4] = {0, 0, 0, 0};
    float normal[4] = {0, 0, 0, 0};
    float distance = 0.0f;
    std::int32_t ids[2] = {0, 0};
    void* body = nullptr;
    void* shape = nullptr;
};

// One hit of a masked line cast against the layout collision: the body, shape and layout
// instance are pointers in memory only (the instance is null for bodies no layout placed).
struct LayoutRayHit {
    float position[4] = {0, 0, 0, 1};
    float normal[4] = {0, 1, 0, 0};
    float distance = 0.0f;       // from the start point
    std::int32_t triangle = -1;  // triangle meshes only
    std::int32_t collisionGroup = -1;
    void* rigidBody = nullptr;
    const void* shape = nullptr;
    void* instance = nullptr;
};

struct MapServiceHooks {
    // The zone's home-position sheet 0 (first) or 1 (second): the row of key as four floats
    // {x, y, z, yaw in degrees}; null when the sheet or the row is absent.
    const float* (*homePositionRow)(std::int32_t sheet, const FixedName& key) = nullptr;
    // The world's cube-map texture table: slots 0..7 (null texture clears a slot).
    void (*setCubeMapTexture)(std::int32_t slot, const void* texture) = nullptr;
    // The field player's actor's "sk" node translation; false without player, actor or node.
    bool (*playerSkNode)(float out[4]) = nullptr;
    // Scene flag n (clear when absent).
    bool (*testSceneFlag)(std::int32_t flag) = nullptr;
    // The background loader's current BG number (-1 when absent).
    std::int32_t (*currentBgNumber)() = nullptr;
    // The application's frame time in whole milliseconds (absent: 0).
    std::int32_t (*frameTimeMs)() = nullptr;
    // The BG manager's scene-attribute blend value.
    void (*setBgAttributeBlend)(float value) = nullptr;
    // The data sheet's asynchronous loader: commands 36, 28 and 41 answering task ids (0:
    // not queued), and whether a task id is still valid (absent: no id is).
    std::uint32_t (*loaderCommand36)(std::uint32_t a, std::uint32_t b, std::uint32_t c,
                                     std::uint32_t d) = nullptr;
    std::uint32_t (*loaderCommand28)(std::int32_t a, std::int32_t b) = nullptr;
    std::uint32_t (*loaderCommand41)(const FixedName& name) = nullptr;
    bool (*isValidTaskId)(std::uint32_t id) = nullptr;
    // The sound driver's stream-bank service, operation 4, with the default bank key.
    void (*streamBankOperation4)(const char* bankName) = nullptr;
    // The layout collision: one hit of the segment from..to under the layout manager's
    // filter and the hit options; false when nothing is hit.
    bool (*castLayoutSegment)(const float from[4], const float to[4], std::uint32_t options,
                              LayoutCollisionHit* out) = nullptr;
    // The BG's physics world: a ray from origin along a unit direction over length under the
    // collision mask; false when no body is hit.
    bool (*castPhysicsRay)(const float origin[4], const float direction[4], float length, std::uint32_t mask,
                           PhysicsRayHit* out) = nullptr;

    // ---- Map blocks, search items, full map (appended) ----
    // The field player's current map block index (-1 when absent) and whether the player may act.
    std::int32_t (*playerBlockIndex)() = nullptr;
    bool (*playerMayAct)() = nullptr;
    // The zone's own map-block sheet (null: the resident "r_mapblock").
    const ds::Datasheet* (*zoneMapBlockSheet)() = nullptr;
    // The database's script-set party mode 6 and the second script-set mode word.
    bool (*isScriptMode6)() = nullptr;
    bool (*isSecondScriptSetMode)() = nullptr;
    // The BG loader's asynchronous BG-set request with no listener: the task id, 0 when absent.
    std::uint32_t (*requestBgSet)(const FixedName& name) = nullptr;
    // The database's search-item take counter of (name, slot 0..7), 0..255 (absent: 0).
    std::int32_t (*searchItemCounter)(const FixedName& name, std::int32_t slot) = nullptr;
    void (*setSearchItemCounter)(const FixedName& name, std::int32_t slot, std::int32_t value) = nullptr;
    // The party's saved map records: find (map, layer) and find-or-create answer the record
    // (-1 when none); masks are 128 bytes.
    std::int32_t (*findMapRecord)(std::int32_t map, std::int32_t layer) = nullptr;
    std::int32_t (*findOrCreateMapRecord)(std::int32_t map, std::int32_t layer) = nullptr;
    void (*writeMapMask)(std::int32_t record, const std::uint8_t mask[128]) = nullptr;
    bool (*readMapMask)(std::int32_t record, std::uint8_t out[128]) = nullptr;
    // The loaded layout's full-map data; null when it has none.
    const FullMapData* (*fullMapData)() = nullptr;
    // The map-info boxes whose bounds hold the position: at most max, the count.
    std::int32_t (*collectMapInfoBoxes)(const float position[4], MapInfoBoxHit* out, std::int32_t max) = nullptr;
    // The map-info boxes of the kind-24 instances of the box instance's shared folder
    // (index -1 for an instance without a box): at most max, the count.
    std::int32_t (*linkedMapInfoBoxes)(std::int32_t box, MapInfoBoxHit* out, std::int32_t max) = nullptr;
    // The GUI's map-screen refresh.
    void (*refreshMapScreen)() = nullptr;

    // ---- Layout system (appended) ----
    // Sets the layout system's manager flag (main thread).
    void (*setLayoutSystemFlag)(bool on) = nullptr;
    // The layout manager's probe object: vector 0 and vector 1.
    void (*setLayoutProbeVectors)(const float vector0[4], const float vector1[4]) = nullptr;

    // ---- Line casts (appended) ----
    // The layout collision: the first body of the collision groups in mask on the segment
    // from..to; false when nothing is hit.
    bool (*castLayoutRay)(const float from[4], const float to[4], std::uint32_t mask, LayoutRayHit* out) = nullptr;
};
void setMapServiceHooks(const MapServiceHooks& hooks);
const MapServiceHooks& mapServiceHooks();

}  // namespace vireo::scene
