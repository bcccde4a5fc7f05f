// The top page of a shop "#MainShopMenu": the shop's title and its entries (buy, sell, leave;
// a GP shop buys with GP and has no sell entry, the "shop_itm_ys05" shop sells nothing). It
// makes the shop current, opens the buy or sell list as its child, announces new stock once
// and runs the first-visit tutorials of the item shop (type 0) and of shop type 3, which go on
// inside the buy list. The main menu creates it for modes 3 and 8 and owns its closing. A
// coin-exchange frame is carried that no entry opens. GUI thread.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/product/shop/GuiMainShopBuyList.h>
#include <app/common/gui/text/GuiString.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::gui {

class GuiTextLabel;
class GuiMainMenuList;

// A count chosen digit by digit: up and down add and take 10 to the selected digit's power,
// clamped to 0..maximum; the cost line is the unit cost times the count.
class CoinExchangeFrame : public GuiComponent {
public:
    CoinExchangeFrame(std::int32_t digits, std::int32_t maximum, std::int32_t unitCost);
    // Left selects the next higher digit, right the next lower; true when it changed.
    bool selectHigherDigit();
    bool selectLowerDigit();
    // true (and "menu_cusor2") when the count changed.
    bool up();
    bool down();
    std::int32_t count() const { return count_; }
    std::int32_t digit() const { return digit_; }
    std::int64_t cost() const { return std::int64_t(count_) * unitCost_; }
    const char* countText() const { return countText_; }
    const char* costText() const { return costText_; }

private:
    bool change(std::int64_t delta);
    void refresh();
    std::int32_t digits_, maximum_, unitCost_;
    std::int32_t count_ = 0;
    std::int32_t digit_ = 0;
    GuiTextLabel* countLabel_;
    GuiTextLabel* costLabel_;
    char countText_[24] = {};
    char costText_[24] = {};
};

class GuiMainShopMenu : public GuiProduct {
public:
    static constexpr std::int32_t kMaxEntries = 4;
    static constexpr std::uint32_t kEnabledColour = 0xFFFFFFFF, kTutorialGrey = 0xFF808080;

    // owner: the screen closed when the player leaves (the main menu), or null.
    GuiMainShopMenu(GuiProduct* owner, const char* shop);
    ~GuiMainShopMenu() override;

    void onDecide();
    void onCancel();
    void onUp();
    void onDown();

    bool isShopYs05() const;
    bool isItemTutorialPending() const;
    bool isType3TutorialPending() const;
    // What the buy list it makes is told (the list marks its tutorial done itself).
    ShopBuyListSetup buyListSetup() const;

    std::int32_t entryCount() const { return count_; }
    std::int32_t entryId(std::int32_t row) const { return row >= 0 && row < count_ ? ids_[row] : 0; }
    std::uint32_t entryColour(std::int32_t row) const { return row >= 0 && row < count_ ? colours_[row] : 0; }
    GuiMainMenuList* entryList() const { return list_; }
    std::int32_t cursorRow() const { return cursor_; }
    std::int32_t childId() const { return childId_; }
    std::int32_t sequence() const { return sequence_; }
    std::int32_t chipRate() const { return chipRate_; }
    const FixedName& shopName() const { return shop_; }
    float* timer() { return &timer_; }

    // The coin exchange, reached from no entry.
    void openCoinWindow(std::int32_t digits, std::int32_t maximum);
    CoinExchangeFrame* coinFrame() const { return coin_; }
    void confirmCoinExchange();
    void closeCoinWindow();
    std::int32_t coinConfirmId() const { return coinConfirmId_; }

    void update(float ms) override;
    void close(bool immediate) override;
    void activate() override;
    void getCursorRect(Vector* out) override;
    void updateHelpText();
    // The help text id last shown.
    const char* helpText() const { return help_; }

private:
    void addEntry(std::int32_t id, const char* text);
    // The entries collapse to the chosen one while a list is open, and come back after.
    void setDecided(bool on);
    void paintEntries(bool tutorialLook);
    // Bit 0 the item shop's tutorial, 1 the type-3 shop's.
    void finishTutorial(std::int32_t bit);
    void runSequence();
    std::int32_t selectedId() const { return count_ > 0 ? ids_[cursor_] : 0; }

    GuiProduct* owner_;
    FixedName shop_{};
    std::int32_t childId_ = -1;
    float timer_ = 0.0f;
    std::int32_t messageId_ = -1;
    std::int32_t frameId_ = -1;
    std::int32_t sequence_ = 0;
    std::int32_t chipRate_ = 1;
    GuiTextLabel* title_ = nullptr;
    GuiString titleText_;
    GuiMainMenuList* list_ = nullptr;
    std::int32_t ids_[kMaxEntries] = {};
    std::uint32_t colours_[kMaxEntries] = {};
    std::int32_t count_ = 0;
    std::int32_t cursor_ = 0;
    bool decided_ = false;
    bool tutorialLook_ = false;  // a first-visit tutorial greyed the entries
    CoinExchangeFrame* coin_ = nullptr;
    std::int32_t coinConfirmId_ = -1;
    char help_[32] = {};
    std::uint8_t seenState_ = kConstructed;
};

}  // namespace vireo::gui
