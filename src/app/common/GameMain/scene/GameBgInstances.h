// The block manager's view of the scene's background models: a map block's instances are the
// scene data sheet's background models (category 5) whose parameter kind is the block, and
// the layout engine creates, shows and releases them.
#pragma once
#include <cstdint>
#include <vector>

#include <app/common/loader/BgInterface.h>

namespace vireo {

// The block's instances as the manager reads them (empty without a data sheet or models).
std::vector<bg::BgInstanceBox> sceneBlockInstances(std::int32_t location, std::int32_t block);
// The operations over those instances, by index in the list above.
bg::BgInstanceOps sceneBlockInstanceOps();
// Both, given to the block manager with its map-area boxes (installed at start, cleared at
// the end).
void installBgInstanceServices();
void releaseBgInstanceServices();
// Once the map's layout exists the block records are built again from it: the loaded blocks
// then make their models, and the next frame shows them along the current map set.
void rebuildBgBlocksFromLayout();

}  // namespace vireo
