// Linear quad tree over the horizontal plane (x, z): every cell of every level lives in one
// table in linear order (level l starts at (4^l - 1) / 3, the children of cell k are
// 4k + 1 .. 4k + 4) and a cell's place in its level is the Morton code of its x and z cell
// coordinates. Cells and entries are made on demand; an existing cell always has all its
// ancestors. A block owns its tree; nothing locks.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/DynamicArray.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::Common {

class LinearQuadTreeSpaceCell;

// One registered payload, linked into one cell; destruction unlinks it.
class LinearQuadTreeObject : public LayoutMemoryObject {
public:
    explicit LinearQuadTreeObject(void* payload) : payload(payload) {}
    ~LinearQuadTreeObject() override;
    LinearQuadTreeObject(const LinearQuadTreeObject&) = delete;
    LinearQuadTreeObject& operator=(const LinearQuadTreeObject&) = delete;

    void* payload;
    LinearQuadTreeSpaceCell* cell = nullptr;
    LinearQuadTreeObject* previous = nullptr;
    LinearQuadTreeObject* next = nullptr;
};

class ILinearQuadTreeVisitor {
public:
    virtual ~ILinearQuadTreeVisitor() = default;
    virtual void Visit(void* payload) = 0;
};

// Head of a cell's doubly linked entry list (newest first).
class LinearQuadTreeSpaceCell : public LayoutMemoryObject {
public:
    LinearQuadTreeSpaceCell() = default;
    ~LinearQuadTreeSpaceCell() override { Clear(); }
    LinearQuadTreeSpaceCell(const LinearQuadTreeSpaceCell&) = delete;
    LinearQuadTreeSpaceCell& operator=(const LinearQuadTreeSpaceCell&) = delete;

    bool PushFront(LinearQuadTreeObject* entry);  // false for null or an entry already here
    bool Unlink(LinearQuadTreeObject* entry);     // false for null or an entry of another cell
    bool Remove(void* payload);                   // unlinks and destroys its entry
    LinearQuadTreeObject* FindEntry(void* payload);
    void Clear();  // destroys every entry
    void ForEach(ILinearQuadTreeVisitor* visitor);
    void CollectPayloads(TDynamicPointerArray<void>* out);
    LinearQuadTreeObject* GetHead() { return head_; }

private:
    LinearQuadTreeObject* head_ = nullptr;
};

struct LinearQuadTreeInitRecord {
    std::uint8_t levels = 0;
    float minX = 0.0f;
    float minZ = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// A rectangle on the plane: first corner (x0, z0), second corner (x1, z1).
struct LinearQuadTreeRect {
    float x0 = 0.0f;
    float z0 = 0.0f;
    float x1 = 0.0f;
    float z1 = 0.0f;
};

class LinearQuadTree : public LayoutMemoryObject {
public:
    static constexpr std::uint8_t kMaxLevels = 8;

    LinearQuadTree();
    ~LinearQuadTree() override { DestroyCells(); }
    LinearQuadTree(const LinearQuadTree&) = delete;
    LinearQuadTree& operator=(const LinearQuadTree&) = delete;

    // False, nothing changed, above 8 levels; else every cell and entry is dropped.
    bool Initialize(const LinearQuadTreeInitRecord& record);
    // Only the first corner is tested; the second is checked when its code is taken.
    bool Contains(const LinearQuadTreeRect& rect) const;
    // Clamps a rectangle that overlaps the area into it (both corners); false when it lies beyond.
    bool Clip(LinearQuadTreeRect& rect) const;
    // The point's cell code at the finest level; -1 outside the area or not a number.
    std::int32_t GetPointCode(float x, float z) const;
    // Index of the smallest cell holding the rectangle; -1 when there is none.
    std::int32_t GetCellIndex(const LinearQuadTreeRect& rect) const;
    // Makes the cell and its missing ancestors; false past the table or without memory.
    bool EnsureCell(std::int32_t index);
    // The new entry at the head of the rectangle's cell; null outside or without memory.
    LinearQuadTreeObject* Register(const LinearQuadTreeRect& rect, void* payload);
    // The cell's payloads newest first, then its children 4k + 1 .. 4k + 4, depth first.
    void Visit(std::int32_t index, ILinearQuadTreeVisitor* visitor);
    // False when the rectangle's first corner lies outside.
    bool VisitRect(const LinearQuadTreeRect& rect, ILinearQuadTreeVisitor* visitor);
    bool CollectRect(const LinearQuadTreeRect& rect, TDynamicPointerArray<void>* out);
    void ClearCells();    // empties every cell, keeps the cells
    void DestroyCells();  // destroys the cells with their entries and empties the table

    LinearQuadTreeSpaceCell* GetCell(std::int32_t index) const;
    std::uint32_t GetCellCount() const { return cellCount_; }
    std::uint8_t GetLevels() const { return levels_; }
    float GetWidth() const { return width_; }
    float GetHeight() const { return height_; }
    float GetMinX() const { return minX_; }
    float GetMinZ() const { return minZ_; }
    float GetCellWidth() const { return cellWidth_; }
    float GetCellHeight() const { return cellHeight_; }

    static std::uint32_t MortonCode2D(std::uint32_t x, std::uint32_t z);

private:
    float width_ = 0.0f;
    float height_ = 0.0f;
    float minX_ = 0.0f;
    float minZ_ = 0.0f;
    float cellWidth_ = 0.0f;
    float cellHeight_ = 0.0f;
    std::uint32_t cellCount_ = 0;
    std::uint8_t levels_ = 0;
    TDynamicPointerArray<LinearQuadTreeSpaceCell> cells_;
};

// 4^0 .. 4^9, filled by the first tree constructed.
std::uint32_t PowerOfFour(int exponent);

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Common
