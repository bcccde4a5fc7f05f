// ILayoutBlockManager: the blocks of one layout on a 2-D grid (x and z), made and destroyed
// through the object factory. Operations in slot order; LayoutBlockManager implements them.
// Layout update thread only; the guard flag only stops re-entry from factory callbacks.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/DynamicArray.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>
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

// width x height cells of one pointer each; cell (x, z) at x + z x width.
template <class T>
class TGridSpace2D {
public:
    TGridSpace2D() = default;
    ~TGridSpace2D() { Free(); }
    TGridSpace2D(const TGridSpace2D&) = delete;
    TGridSpace2D& operator=(const TGridSpace2D&) = delete;

    // False, with no cells kept, for a zero side or without memory. Cells start null.
    bool Initialize(std::uint16_t width, std::uint16_t height) {
        Free();
        if (width == 0 || height == 0) return false;
        const std::size_t count = std::size_t(width) * height;
        cells_ = static_cast<T**>(AllocateCells(count * sizeof(T*)));
        if (!cells_) return false;
        for (std::size_t i = 0; i < count; ++i) cells_[i] = nullptr;
        width_ = width;
        height_ = height;
        owned_ = true;
        return true;
    }
    bool Contains(std::int32_t x, std::int32_t z) const { return x >= 0 && z >= 0 && x < width_ && z < height_; }
    // Null outside the grid.
    T* Get(std::int32_t x, std::int32_t z) const {
        return Contains(x, z) ? cells_[std::size_t(x) + std::size_t(z) * width_] : nullptr;
    }
    // False, nothing written, outside the grid.
    bool Set(std::int32_t x, std::int32_t z, T* value) {
        if (!Contains(x, z)) return false;
        cells_[std::size_t(x) + std::size_t(z) * width_] = value;
        return true;
    }
    void Clear() {
        for (std::size_t i = 0; i < std::size_t(width_) * height_; ++i) cells_[i] = nullptr;
    }
    std::uint16_t GetWidth() const { return width_; }
    std::uint16_t GetHeight() const { return height_; }

private:
    void Free() {
        if (owned_ && cells_) FreeCells(cells_);
        cells_ = nullptr;
        width_ = height_ = 0;
        owned_ = false;
    }
    static void* AllocateCells(std::size_t bytes);
    static void FreeCells(void* cells);

    T** cells_ = nullptr;
    std::uint16_t width_ = 0;
    std::uint16_t height_ = 0;
    bool owned_ = false;
};

// The grid's storage from the layout memory ("Kiva.Lay").
void* AllocateGridCells(std::size_t bytes);
void FreeGridCells(void* cells);
template <class T>
void* TGridSpace2D<T>::AllocateCells(std::size_t bytes) {
    return AllocateGridCells(bytes);
}
template <class T>
void TGridSpace2D<T>::FreeCells(void* cells) {
    FreeGridCells(cells);
}

class LayoutBlockManager : public LayoutMemoryObject, public ILayoutBlockManager {
public:
    LayoutBlockManager() = default;
    ~LayoutBlockManager() override { ReleaseAllBlocks(); }
    LayoutBlockManager(const LayoutBlockManager&) = delete;
    LayoutBlockManager& operator=(const LayoutBlockManager&) = delete;

    bool InitializeGrid(std::uint16_t width, std::uint16_t height) override;
    bool HasBlock(const LayoutBlockCoordinate& position) override { return GetBlockAt(position) != nullptr; }
    // Also null, with a report, for a position outside the grid.
    ILayoutBlock* CreateBlock(const LayoutBlockCoordinate& position) override;
    bool ReleaseBlock(ILayoutBlock* block) override;
    void ReleaseAllBlocks() override;
    const ILayoutBlock* GetBlock(std::uint32_t index) const override {
        return index < blocks_.GetCount() ? blocks_[index] : nullptr;
    }
    ILayoutBlock* GetBlock(std::uint32_t index) override { return index < blocks_.GetCount() ? blocks_[index] : nullptr; }
    const ILayoutBlock* GetBlockAt(const LayoutBlockCoordinate& position) const override {
        return grid_.Get(position.x, position.z);
    }
    ILayoutBlock* GetBlockAt(const LayoutBlockCoordinate& position) override { return grid_.Get(position.x, position.z); }
    std::uint32_t GetBlockCount() override { return std::uint32_t(blocks_.GetCount()); }
    ILayoutBlock* FindBlockById(std::uint32_t id) override;
    std::uint32_t MergeInstanceBounds(Math::Aabb* box) override;

    const TGridSpace2D<ILayoutBlock>& GetGrid() const { return grid_; }

private:
    static constexpr std::uint8_t kFlagReleasingAll = 0x1;

    Common::TDynamicPointerArray<ILayoutBlock> blocks_;
    TGridSpace2D<ILayoutBlock> grid_;
    std::uint8_t flags_ = 0;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
