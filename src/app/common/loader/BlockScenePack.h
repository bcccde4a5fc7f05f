// A map block's scene pack and extension layouts, turned into records of the scene data
// loader's tables on the main thread: "path" blocks ("pab", table 3) whose entries are offered
// to the scene's path search, "a_loc" attributes ("fab") and "b_loc" physics ("phb", table 2),
// and extension layout entries ("bsb", table 4, renamed "%03d_%02d"). Building a scene pack
// switches the block's collision boxes on along its "sc_blockattri" rows; releasing switches
// them off. The path search, the collision boxes and the scene's objects are ports.
//
// Path block data (the data of a "pab" entry), little-endian like every pack entry we write:
//   bytes 0-17   header (not read here)
//   bytes 18-19  s16 entry count
//   bytes 20-    entries of 28 bytes: seven u32 words; word 0 the path-block index (s16),
//                words 1-6 the entry's values (word 2 sizes the entry's three arrays).
#pragma once
#include <cstdint>
#include <vector>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/loader/BgLoader.h>
#include <app/common/loader/LoaderBase.h>
#include <app/common/scene/datasheet/ScenePathBlock.h>

namespace vireo::ds {
class Datasheet;
}

namespace vireo::loader {

class PackedResourceData;
class SceneDataLoader;

constexpr std::uint32_t kPathBlockCountAt = 18;
constexpr std::uint32_t kPathBlockEntriesAt = 20;
constexpr std::uint32_t kPathEntrySize = 28;
constexpr std::uint32_t kFloorVersionAt = 32;

// The path entry record and the path search's interface belong to the scene, which
// implements the search (app/common/scene/datasheet/ScenePathBlock.h).
using scene::AttributeInfoToNodeId;
using scene::IScenePathSearch;

struct BlockScenePackServices {
    IScenePathSearch* (*pathSearch)() = nullptr;  // null: no path search
    // The resident "sc_blockattri" the scene data sheet holds (null: none).
    ds::Datasheet* (*residentBlockAttributes)() = nullptr;
    // Binds (disable false) or unbinds a collision box's physics; 0 when no box has the name.
    std::int32_t (*setCollisionBoxEnabled)(const char* name, bool disable) = nullptr;
    // Posts scene command 262 for each object of the scene's object group 1 (null: no scene).
    void (*postGroupCommand262)() = nullptr;
    // The field item-drop manager's notice of a new layout instance (null: no field object
    // manager).
    void (*notifyItemDrop)(const char* instanceName) = nullptr;
};
void setBlockScenePackServices(const BlockScenePackServices& services);
// Replaces only the path-search service (the scene installs its search at start-up and
// clears it with null when the search goes).
void setBlockScenePathSearch(IScenePathSearch* (*pathSearch)());
// Replaces only the item-drop notice of new layout instances (null: none).
void setBlockSceneItemDropNotice(void (*notice)(const char* instanceName));
// Offers again every entry of the "path%03d" records (1 to 999, the first record of a name)
// of the installed scene loader that is not in the search's list (refused earlier, or
// forgotten by a search that was unloaded), as buildScenePack does. Returns the number of
// entries the search kept. Main thread.
std::int32_t offerLoadedPathBlocks(IScenePathSearch* search);

// What the background loader hands the main-thread calls.
struct BlockPackRecord {
    FixedName pair;
    SceneDataLoader* loader;
    std::uint8_t* data;  // the relocated package
    std::uint32_t size;
    std::int32_t block;
    std::int32_t layout;  // extension layouts only
};

// The scene data loader whose tables the background loader's pack calls fill and the layout
// engine's attribute lookups read; installed at start-up (null: none, the calls do nothing).
void setBlockPackSceneLoader(SceneDataLoader* loader);
SceneDataLoader* blockPackSceneLoader();
// The four calls over that loader, for setBgPackCalls.
BgPackCalls blockPackCalls();
// findBlockAttributeNode over that loader: the layout engine's attribute-table hook.
ResourceNode* findSceneBlockAttributeNode(const char* name);

// The path block's entry count, or -1 (with a report) when it is negative or its entries run
// past size. Shorter data than the header: -1.
std::int32_t pathBlockCount(const std::uint8_t* data, std::uint32_t size);
// The collision version of a floor resource: its word at byte 32, 0 for shorter data.
std::uint32_t floorCollisionVersion(const std::uint8_t* data, std::uint32_t size);
// The path entries of a "pab" record (null pointers for refused entries).
const std::vector<AttributeInfoToNodeId*>* pathEntriesOf(const PackedResourceData* record);

void buildScenePack(const BlockPackRecord& record);
void releaseScenePack(const BlockPackRecord& record);
void buildExtLayout(BlockPackRecord& record);
void releaseExtLayout(const BlockPackRecord& record);
// The layout engine's hooks. The node of the "fab" record of name (its first letter already
// 'a'), table 1 before table 2, under the scene data loader's lock; null when none.
ResourceNode* findBlockAttributeNode(SceneDataLoader* loader, const char* name);
void notifyLayoutInstance(const char* instanceName);
// The block's attribute rows (from "m%03d" along "sNext") of the installed scene loader's
// "sc_blockattri", or the resident one with its report: collision boxes on (disable false) or
// off. Nothing without an installed scene loader.
void switchBlockCollisionBoxes(std::int32_t block, bool disable);
// For each of the six attribute names of a row that is set.
void applyBlockAttributes(ds::Datasheet* sheet, const std::uint8_t* row, bool disable);

}  // namespace vireo::loader
