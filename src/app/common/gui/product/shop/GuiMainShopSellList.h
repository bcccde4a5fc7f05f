// The shop's sell screen "#ShopSellList": a column of item categories (weapons, shields,
// abilities, materials, other items, battle items), the party's items of the chosen kind
// with their sell prices, a quantity frame for stacked items and a yes/no confirmation. A
// sale pays the money, removes the items (a piece through its own database operation),
// counts the sale and repairs the list so that it never shows a gap. States: 0 categories,
// 1 items, 2 quantity. GUI thread.
#pragma once
#include <app/common/gui/component/GuiVirtualListBox.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/product/shop/GuiMainSellList.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/ItemStatusInfo.h>
#include <app/common/gui/util/SortMenuInfo.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::gui {

class GuiMainMenuList;
class GuiMainShopMenu;
class GuiLabel;
class GuiTextLabel;
namespace tarka::common {
class BattleItemList;
}

class GuiMainShopSellList : public GuiProduct, public SortMenuInfo::IExecSortEvent {
public:
    static constexpr std::int32_t kCategories = 6;
    using ListBox = GuiVirtualPopupListBox<GuiMainShopSellListImpl>;
    static constexpr std::int32_t kCells = ListBox::C;
    static constexpr std::int32_t kVisibleRows = ListBox::V;
    static constexpr float kRowPitch = 28.0f;
    static constexpr float kListX = 640.0f, kListY = 128.0f;
    static constexpr std::uint32_t kCategoryColour = 0xFFFFFFFF, kEmptyCategoryColour = 0xFF404040;

    // The kind of category row 0..5 (1 for any other row).
    static std::int32_t categoryKind(std::int32_t row);

    GuiMainShopSellList(GuiMainShopMenu* owner, const FixedName& shop, float* clock);
    ~GuiMainShopSellList() override;

    void decide();
    void cancel();
    void moveUp(bool repeating);
    void moveDown(bool repeating);
    void moveLeft();
    void moveRight();
    std::int32_t getDirectionMask() const;
    // Button 0x10 in the item list: the item sort menu for the current kind.
    void openSortMenu();
    // After the sort menu reordered the bag: every row read again.
    void onSortExecuted() override;

    std::int32_t state() const { return state_; }
    std::int32_t categoryRow() const { return category_; }
    std::int32_t currentKind() const { return categoryKind(category_); }
    std::int32_t currentIndex() const;
    std::int32_t quantity() const { return quantity_; }
    std::int32_t maxQuantity() const { return maxQuantity_; }
    std::int32_t unitPrice() const { return unitPrice_; }
    std::int32_t confirmId() const { return confirmId_; }
    const char* confirmText() const { return confirmText_; }
    GuiMainShopSellFrame* quantityFrame() const { return frame_; }
    std::uint32_t categoryColour(std::int32_t row) const;
    bool isCategoryNew(std::int32_t row) const { return row >= 0 && row < kCategories && newCategories_[row]; }
    GuiMainShopSellListImpl& list() { return box_->impl; }
    ListBox* listBox() const { return box_; }
    std::int32_t cursorRow() const { return std::int32_t(box_->cursor); }
    std::int32_t topRow() const { return std::int32_t(box_->top); }
    // Cursor and top row at once, without a scroll.
    void placeCursor(std::int32_t row, std::int32_t top);
    GuiMainSellListCell* cell(std::int32_t i) const {
        return i >= 0 && i < kCells ? static_cast<GuiMainSellListCell*>(box_->cellAt(std::uint32_t(i))) : nullptr;
    }
    // The popup highlight of both lists: the cursor row zooms only while it is on.
    void setListFocus(bool on);
    void refreshStatus();
    void toggleStatusPage();
    void previewItem();
    const ItemStatusInfo& itemStatus() const { return status_; }
    GuiMainMenuList* categoryList() const { return categories_; }
    tarka::common::BattleItemList* consumables() const { return consumables_; }
    const char* helpText() const { return help_; }

    void update(float ms) override;
    void close(bool immediate) override;
    void activate() override;
    void deactivate() override;
    void getCursorRect(Vector* out) override;
    void onRefreshKeyGuide() override;
    void updateHelpText();
    void refreshRows();

private:
    void selectCategory();
    void paintCategories();
    // Which categories hold a new item, asked once at construction.
    void markNewCategories();
    void changeQuantity(std::int32_t delta);
    void openConfirmation();
    void closeQuantityFrame();
    void sell();
    void dimRows(bool on);

    GuiMainShopMenu* owner_;
    FixedName shop_{};
    float* clock_;
    ListBox* box_ = nullptr;
    ItemStatusInfo status_;
    GuiMainMenuList* categories_ = nullptr;
    std::uint32_t categoryColours_[kCategories] = {};
    bool newCategories_[kCategories] = {};
    GuiLabel* title_ = nullptr;
    GuiString titleText_;
    // The held column's window: its title follows the category.
    GuiActionObject* heldWindow_ = nullptr;
    tarka::common::BattleItemList* consumables_ = nullptr;
    GuiMainShopSellFrame* frame_ = nullptr;
    std::int32_t confirmId_ = -1;
    std::int32_t state_ = 0;
    std::int32_t category_ = 0;
    std::int32_t maxQuantity_ = 0, quantity_ = 0, unitPrice_ = 0;
    std::uint32_t visited_ = 0;
    char help_[256] = {};
    char confirmText_[512] = {};
    SortMenuInfo sort_{this};
    std::uint8_t seenState_ = kConstructed;
};

}  // namespace vireo::gui
