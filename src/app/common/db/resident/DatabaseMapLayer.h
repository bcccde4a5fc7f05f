// The map layer table: resident sheet "r_map_layer" copied once into 64 resolved entries,
// keyed by scene and layer, each with its parent layer as a pointer into the table, for the
// world and navigation maps. buildMapLayerTable fills it on the thread that reloads the
// sheets, while no map screen reads it; queries take no lock. Entries live in memory only.
// A sheet of more than 64 rows keeps its first 64 entries (one report); a parent outside
// them, or not a row at all, is null.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo::db {

constexpr std::int32_t kMapLayerCapacity = 64;
constexpr std::int32_t kSheetMapLayer = 122;

struct MapLayerEntry {
    FixedName name;
    std::int32_t scene;
    std::int32_t layer;
    std::int32_t sortId;
    std::int32_t areaAttr;
    std::int32_t dungeonNum;
    std::int32_t dungeonFloor;
    const MapLayerEntry* parent;  // null for a root
    float x, y;
    float centerX, centerY;
    float centerScale;
    float navimapScale;
    float textScale;
    float iconScale;
};

// Clears the table and fills it from resident sheet 122 (empty when it is not loaded).
void buildMapLayerTable();
std::int32_t getMapLayerCount();

// The first entry of scene and layer in table order; null when none. Valid until the next build.
const MapLayerEntry* findMapLayer(std::int32_t scene, std::int32_t layer);
// The queries answer 0, an empty name or a zero vector when no entry matches.
std::int32_t getMapLayerAreaAttr(std::int32_t scene, std::int32_t layer);
std::int32_t getMapLayerDungeonNum(std::int32_t scene, std::int32_t layer);
// The parent's layer; 0 without a parent.
std::int32_t getMapLayerParent(std::int32_t scene, std::int32_t layer);
// 0 for a root, 1 when the parent is a root, 2 deeper.
std::int32_t getMapLayerDepth(std::int32_t scene, std::int32_t layer);
float getMapLayerCenterScale(std::int32_t scene, std::int32_t layer);
float getMapLayerNavimapScale(std::int32_t scene, std::int32_t layer);
// A stored 0 gives the field's default text (icon) scale.
float getMapLayerTextScale(std::int32_t scene, std::int32_t layer);
float getMapLayerIconScale(std::int32_t scene, std::int32_t layer);
FixedName* getMapLayerName(FixedName* out, std::int32_t scene, std::int32_t layer);
// (x, y, 0, 1) and (centre x, centre y, 0, 1).
Varn::Kiva::Engine::Math::Vector* getMapLayerPosition(Varn::Kiva::Engine::Math::Vector* out,
                                                      std::int32_t scene, std::int32_t layer);
Varn::Kiva::Engine::Math::Vector* getMapLayerCenter(Varn::Kiva::Engine::Math::Vector* out, std::int32_t scene,
                                                    std::int32_t layer);

// The layers of the scene's entries whose parent has parentLayer (listChildLayers), or whose
// dungeon number is dungeonNum (listDungeonFloors), at most max of them in walk order, each
// inserted after every earlier one with a sort id (floor) not above its own. The count.
std::int32_t listChildLayers(std::int32_t* out, std::int32_t max, std::int32_t scene,
                             std::int32_t parentLayer);
std::int32_t listDungeonFloors(std::int32_t* out, std::int32_t max, std::int32_t scene,
                               std::int32_t dungeonNum);

}  // namespace vireo::db
