// The shop's buy screen "#ShopBuyList": the stock as rows with prices, and in shop types 0
// and 4 the battle-item slots a bought item goes into. A purchase: a row, then a slot (types
// 0, 4) or a quantity (kinds 3 and 7), a yes/no confirmation, and the payment, which takes
// the money (GP in type 4), puts the item into the bag and counts it. Every refusal is a
// message and "menu_beep", the mode unchanged. Two first-visit tutorials run inside it while
// its shop menu says they are pending. GUI thread.
#pragma once
#include <app/common/gui/component/GuiVirtualListBox.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/product/shop/GuiMainBuyList.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/ItemStatusInfo.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::gui {

class GuiLabel;
class GuiMainMenuList;
class GuiTextLabel;
namespace tarka::common {
class BattleItemList;
}

// What the shop menu tells the buy list it makes: the shop's kind and which first-visit
// tutorial runs inside it. The list marks a tutorial done in the menu record itself.
struct ShopBuyListSetup {
    bool ys05 = false;
    bool itemTutorial = false;
    bool type3Tutorial = false;
};

class GuiMainShopBuyList : public GuiProduct {
public:
    using ListBox = GuiVirtualPopupListBox<GuiMainBuyListImpl>;
    static constexpr std::int32_t kCells = ListBox::C;
    static constexpr std::int32_t kVisibleRows = ListBox::V;
    static constexpr float kRowPitch = 28.0f;
    static constexpr float kListX = 640.0f, kListY = 128.0f;

    // owner: the shop menu (tutorials, "ys05"), or null; timer: the owner's running clock.
    GuiMainShopBuyList(const ShopBuyListSetup& setup, const FixedName& shop, float* timer);
    ~GuiMainShopBuyList() override;

    void onDecide();
    void onCancel();
    void onUp(bool noWrap);
    void onDown(bool noWrap);
    void onLeft();
    void onRight();
    void toggleStatusDetail();
    void previewItem();
    void updateItemStatus();
    void fillFromShop();
    // The reward shop's stock: the available rewards of the kind whose item is of itemKind,
    // under that kind's reward title and subtitle.
    void fillFromRewards(std::int32_t rewardKind, std::int32_t itemKind);
    void fillFromDlcList(std::int32_t index);
    // The stock and its item preview shown or hidden (a reward shop keeps them hidden while
    // the player picks a package or a category).
    void showList(bool on);
    bool isListShown() const { return listShown_; }
    // The list box's active flag: the cursor row zooms only while it is set.
    void setListActive(bool on);
    // Directions the listener honours in the current mode (-1 none).
    std::int32_t getRepeatMask() const;

    std::int32_t mode() const { return mode_; }
    std::int32_t quantity() const { return quantity_; }
    std::int32_t maxQuantity() const { return maxQuantity_; }
    std::int32_t unitPrice() const { return unitPrice_; }
    std::int32_t confirmId() const { return confirmId_; }
    GuiMainShopBuyFrame* quantityFrame() const { return frame_; }
    tarka::common::BattleItemList* slotList() const { return slots_; }
    GuiMainBuyListImpl& list() { return box_->impl; }
    ListBox* listBox() const { return box_; }
    std::int32_t cursorRow() const { return std::int32_t(box_->cursor); }
    std::int32_t topRow() const { return std::int32_t(box_->top); }
    // Cursor and top row at once, without a scroll.
    void placeCursor(std::int32_t row, std::int32_t top);
    GuiMainBuyListCell* cell(std::int32_t i) const {
        return i >= 0 && i < kCells ? static_cast<GuiMainBuyListCell*>(box_->cellAt(std::uint32_t(i))) : nullptr;
    }
    const ItemStatusInfo& itemStatus() const { return status_; }
    GuiMainMenuList* headingList() const { return heading_; }
    // The text ids of the list title and of the reward subtitle ("" for none).
    const char* titleId() const { return titleId_; }
    const char* subtitleId() const { return subtitleId_; }
    const char* helpText() const { return help_; }
    std::int32_t tutorialMessageId() const { return tutorialMessageId_; }
    // The confirmation's text as it was opened.
    const char* confirmText() const { return confirmText_; }

    void update(float ms) override;
    void close(bool immediate) override;
    void activate() override;
    void deactivate() override;
    void getCursorRect(Vector* out) override;
    void onRefreshKeyGuide() override;
    void updateHelpText();
    void refreshRows();

private:
    bool isItemTutorial() const;
    bool isType3Tutorial() const;
    void guideRefresh();
    void beginQuantityOrConfirm();
    void openBuyConfirm(std::int32_t number);
    void closeQuantityFrame();
    void changeQuantity(std::int32_t step);
    void purchase();
    void setRowMark(std::int32_t row);
    void dimRows(bool on);
    void runTutorial();
    void showListTutorialFrame();
    bool refuse(const char* text);

    bool itemTutorial_ = false;
    bool type3Tutorial_ = false;
    FixedName shop_{};
    float* timer_;
    void buildDecoration(GuiComponent* root);
    void resetList();
    void setTitle(const char* text);

    GuiMainMenuList* heading_ = nullptr;
    ListBox* box_ = nullptr;
    ItemStatusInfo status_;
    GuiLabel* title_ = nullptr;
    // The stock's headed bar window, whose title a reward list turns to its subtitle.
    GuiActionObject* headingWindow_ = nullptr;
    GuiActionObject* goodsCaption_ = nullptr;  // "$f_sho_def_10" over the stock
    GuiString titleText_;
    const char* titleId_ = "";
    const char* subtitleId_ = "";
    GuiMainShopBuyFrame* frame_ = nullptr;
    tarka::common::BattleItemList* slots_ = nullptr;
    std::int32_t confirmId_ = -1;
    std::int32_t mode_ = 1;
    std::int32_t maxQuantity_ = 0, kind_ = 0, quantity_ = 0, unitPrice_ = 0;
    std::int32_t waitFlag_ = 0;
    std::uint32_t visited_ = 0;
    std::int32_t tutorialMessageId_ = -1;
    // The last refusal's notice: it goes with the list when the shop is closed under it.
    std::int32_t refusalId_ = -1;
    std::int32_t tutorialFrameId_ = -1;
    bool ys05_ = false;
    bool listShown_ = true;
    char help_[256] = {};
    char confirmText_[512] = {};
    std::uint8_t seenState_ = kConstructed;
};

}  // namespace vireo::gui
