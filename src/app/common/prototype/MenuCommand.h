// The item factory and the item ids: the only place that assigns ids. An id is
// generation << 16 | slot over 1,024 slots held by the manager under its itemTableLock; a
// slot given back comes out again with the next generation.
#pragma once
#include <cstdint>

namespace vireo::PrototypeMenu {

class Item;

constexpr std::int32_t kItemIdCount = 1024;

// A fresh item of that kind (0-13) in debug memory with its id; null without a manager, for
// an unknown kind, or when debug memory is exhausted. All 1,024 ids in use stops the program.
Item* createItemOfKind(std::int32_t kind);
// Frees the id's slot (a slot that is not in use is ignored).
void releaseItemId(std::int32_t id);
// The live item of the id's slot (the generation is not compared); null for -1, a slot
// outside the table, a free slot or without a manager.
Item* getItemById(std::int32_t id);
// Ids in use (0 without a manager).
std::int32_t itemIdsInUse();

}  // namespace vireo::PrototypeMenu
