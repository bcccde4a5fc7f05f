/*
 * Keeps a layout's blocks in two places, a list that serves lookup by index and by id, and a grid
 * that finds a block by x and z. CreateBlock enters a block in both, and the release calls take it
 * out of both before the factory destroys it. InitializeGrid has to succeed first, as an empty
 * grid contains no position and CreateBlock then refuses them.
 */
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBlockManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutObjectFactory.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstdio>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

void* AllocateGridCells(std::size_t bytes) {
    return LayMemorySpace::Allocate(bytes, LayTag("Kiva.Lay"));
}

void FreeGridCells(void* cells) {
    LayMemorySpace::Free(cells);
}

bool LayoutBlockManager::InitializeGrid(std::uint16_t width, std::uint16_t height) {
    return grid_.Initialize(width, height);
}

ILayoutBlock* LayoutBlockManager::CreateBlock(const LayoutBlockCoordinate& position) {
    if (flags_ & kFlagReleasingAll) {
        EngineLog("[Lay] BlockMgrでBlock全解放中にBlock生成しようとしましたがスキップ\n", 2);
        return nullptr;
    }
    // Tested before the occupancy check, because GetBlockAt answers null both for a free cell and
    // for a position outside.
    if (!grid_.Contains(position.x, position.z)) {
        char line[160];
        std::snprintf(line, sizeof line, "[Lay] BlockMgr: block (%d, %d, %d) lies outside the %u x %u grid\n",
                      position.x, position.y, position.z, unsigned(grid_.GetWidth()), unsigned(grid_.GetHeight()));
        EngineLog(line, 2);
        return nullptr;
    }
    // Height plays no part: with a block at (2, 0, 3), a request for (2, 5, 3) finds the same cell
    // taken and returns null.
    if (GetBlockAt(position)) return nullptr;
    ILayoutObjectFactory* factory = GetLayoutObjectFactory();
    ILayoutBlock* block = factory ? factory->CreateBlock() : nullptr;
    if (!block) return nullptr;
    // The list comes before the grid, so a failed push leaves no cell pointing at the destroyed
    // block.
    if (!blocks_.PushBack(block)) {
        factory->DestroyBlock(block);
        return nullptr;
    }
    block->SetPosition(position);
    grid_.Set(position.x, position.z, block);
    return block;
}

bool LayoutBlockManager::ReleaseBlock(ILayoutBlock* block) {
    if (flags_ & kFlagReleasingAll) return false;
    // The pointer is only compared here; it is not followed until the list proves it is a held
    // block.
    const std::ptrdiff_t at = blocks_.Find(block);
    if (at < 0) return false;
    blocks_.RemoveSwap(std::size_t(at));
    const LayoutBlockCoordinate* position = block->GetPosition();
    if (grid_.Get(position->x, position->z) == block) grid_.Set(position->x, position->z, nullptr);
    if (ILayoutObjectFactory* factory = GetLayoutObjectFactory()) factory->DestroyBlock(block);
    return true;
}

void LayoutBlockManager::ReleaseAllBlocks() {
    if (flags_ & kFlagReleasingAll) return;
    flags_ |= kFlagReleasingAll;
    Common::TDynamicPointerArray<ILayoutBlock> copy;
    for (ILayoutBlock* block : blocks_) copy.PushBack(block);
    // List and grid are emptied before the first destroy, so a factory callback that looks up a
    // block finds none.
    blocks_.Reset();
    grid_.Clear();
    ILayoutObjectFactory* factory = GetLayoutObjectFactory();
    for (ILayoutBlock* block : copy)
        if (factory) factory->DestroyBlock(block);
    copy.Reset();
    flags_ &= std::uint8_t(~kFlagReleasingAll);
}

ILayoutBlock* LayoutBlockManager::FindBlockById(std::uint32_t id) {
    for (ILayoutBlock* block : blocks_)
        if (block->GetId() == id) return block;
    return nullptr;
}

std::uint32_t LayoutBlockManager::MergeInstanceBounds(Math::Aabb* box) {
    std::uint32_t n = 0;
    for (ILayoutBlock* block : blocks_) n += block->MergeInstanceBounds(box);
    return n;
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
