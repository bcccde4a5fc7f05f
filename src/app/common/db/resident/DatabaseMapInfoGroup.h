// The map-block groups of "r_mpinf_grp" (resident sheet 112): columns 0-7 name map blocks (an
// empty name ends the list), column 8 the group the list goes on in. Place names and the world
// map's reveal tests name either a block or a group.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::db {

constexpr std::int32_t kSheetMapInfoGroup = 112;
constexpr std::int32_t kMapInfoGroupBlocks = 8;
constexpr std::int32_t kMapInfoGroupNextColumn = 8;
// Groups followed along one chain at most: a chain that comes back on itself ends there.
constexpr std::int32_t kMaxMapInfoGroupChain = 64;

// The group record of a name; null when the sheet lacks it or is not loaded.
const std::uint8_t* findMapInfoGroup(const FixedName& name);
// The name in column 0..8 of a group record; "" for an empty column, another column or no
// record.
const char* mapInfoGroupColumn(const std::uint8_t* record, std::int32_t column);

// Whether test holds for a block the name stands for: a group's blocks along its chain, in
// order (stopping at the first that holds), or the name itself when it is no group. An empty
// name stands for no block.
using MapBlockTest = bool (*)(const char* block, void* user);
bool anyMapBlockOf(const char* name, MapBlockTest test, void* user);

}  // namespace vireo::db
