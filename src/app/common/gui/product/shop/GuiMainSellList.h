// The rows of the shop sell list: the party's items of one bag kind with their sell prices
// (a row is disabled when the item is not sellable, in use, or a stacked download-content
// item), the row cell with its in-use mark, and the quantity frame of a sale. GUI thread.
#pragma once
#include <app/common/gui/product/shop/GuiMainBuyList.h>

#include <cstdint>

namespace vireo::gui {

// Kinds 1, 2, 5, 8 and 9: one bag entry a piece, sold one at a time.
bool isSinglePieceKind(std::int32_t kind);

class GuiMainSellListCell : public GuiMainBuyListCell {
public:
    static constexpr std::uint32_t kDisabledPrice = 0xFF808080;
    static constexpr float kMaxNameWidth = 264.0f;
    GuiMainSellListCell();
    bool hasInUseMark() const { return inUse_ != nullptr; }
    // The row's zoom, the name held to 264 pixels however far the row grows.
    void setRowScale(float scale);

protected:
    void applyColours() override;

private:
    GuiTextLabel* inUse_ = nullptr;
};

// The sell rows and their list box's policy: ten cells 28 apart, nine shown, 543 wide.
class GuiMainShopSellListImpl {
public:
    static constexpr std::uint32_t kVisibleRows = 9;
    static constexpr std::int32_t kRowHeight = 28;
    static constexpr float kListWidth = 543.0f;
    GuiComponent* createCell(std::uint32_t slot);
    std::uint32_t getCount() const { return std::uint32_t(count_); }
    void refreshCell(GuiComponent* cell, std::uint32_t index);
    GuiActionObject::Vector getCursorOffset(std::uint32_t) const { return {kCursorOffsetX, kCursorOffsetY, 0.0f, 0.0f}; }
    static void setRowScale(GuiComponent* cell, float scale);
    static void setScaleOrigin(GuiComponent* cell, std::int32_t kind);

    // Rows: the kind's filled entries (bag 0: its size unless every entry is empty).
    void setKind(std::int32_t kind);
    std::int32_t kind() const { return kind_; }
    std::int32_t count() const { return count_; }
    ShopRowLook rowLook(std::int32_t index) const;
    void getDescription(std::int32_t index, char* out, std::int32_t size) const;
    // The finger cursor's place inside a row.
    static constexpr float kCursorOffsetX = -6.0f, kCursorOffsetY = 14.0f;

private:
    std::int32_t kind_ = 1;
    std::int32_t count_ = 0;
};

class GuiMainShopSellFrame : public GuiMainShopBuyFrame {
public:
    explicit GuiMainShopSellFrame(std::int32_t kind);
};

}  // namespace vireo::gui
