// ILayoutBlockManager: the blocks of one layout on a 2-D grid (x and z). Operations in slot
// order; the block-manager class joins this header with them. Until then the object
// factory can make one only through a core that provides it. Layout update thread only.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBlock.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

class ILayoutBlockManager {
public:
    virtual ~ILayoutBlockManager() = default;
    // False for a zero width or height or without memory (no cells kept).
    virtual bool InitializeGrid(std::uint16_t width, std::uint16_t height) = 0;
    virtual bool HasBlock(const LayoutBlockCoordinate& position) = 0;
    // Null during release-all (reported), when a block exists there, or when none is made.
    virtual ILayoutBlock* CreateBlock(const LayoutBlockCoordinate& position) = 0;
    virtual bool ReleaseBlock(ILayoutBlock* block) = 0;
    virtual void ReleaseAllBlocks() = 0;
    virtual const ILayoutBlock* GetBlock(std::uint32_t index) const = 0;
    virtual ILayoutBlock* GetBlock(std::uint32_t index) = 0;
    virtual const ILayoutBlock* GetBlockAt(const LayoutBlockCoordinate& position) const = 0;
    virtual ILayoutBlock* GetBlockAt(const LayoutBlockCoordinate& position) = 0;  // null outside the grid
    virtual std::uint32_t GetBlockCount() = 0;
    virtual ILayoutBlock* FindBlockById(std::uint32_t id) = 0;
    virtual std::uint32_t MergeInstanceBounds(Math::Aabb* box) = 0;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
