// The reward shop "#RewardShopMenu", a page of the main menu: the goods of the installed
// downloadable-content packages and two groups of "r_reward" rewards, taken in the shops' buy
// list. Three pages: the commands, the package list and the category list; the buy list is
// created on a command, fed with the package or the goods kind and item category under the
// cursor, and driven with this screen's buttons (it never takes the focus). Rows show a
// blinking new mark until decided; the seen bits are menu-state words 100-107. While the
// shop lives the GUI manager's shop kind is 9 (10 again when it goes). GUI thread, under the
// GUI manager's lock.
#pragma once
#include <app/common/gui/component/GuiVirtualListBox.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/product/tarka/field/FieldButtonInput.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/GuiButtonUtil.h>

#include <cstdint>

namespace vireo::gui {
class GuiComponent;
class GuiMainMenuList;
class GuiMainShopBuyList;
}  // namespace vireo::gui

namespace vireo::gui::tarka::field {

// The installed packages as rows: glyph 54, the "r_dlc" name, the new mark by the package's
// seen bit. Rows past the count are empty.
class PackageListImpl {
public:
    static constexpr std::uint32_t kVisibleRows = 15;
    static constexpr std::int32_t kRowHeight = 28;
    static constexpr float kListWidth = 372.0f;
    static constexpr std::int32_t kCapacity = 64;

    // Empty while the downloaded-content setting is off; else the database's installed
    // packages in its order (at most 64), without 0, 19 and 20.
    void collect();
    std::int32_t packageAt(std::int32_t row) const { return row >= 0 && row < count ? packages[row] : -1; }

    GuiComponent* createCell(std::uint32_t slot);
    std::uint32_t getCount() const { return std::uint32_t(count); }
    void refreshCell(GuiComponent* cell, std::uint32_t index);
    GuiActionObject::Vector getCursorOffset(std::uint32_t index) const;
    static void setRowScale(GuiComponent* cell, float scale);
    static void setScaleOrigin(GuiComponent* cell, std::int32_t kind);

    std::int32_t packages[kCapacity] = {};
    std::int32_t count = 0;
    const float* clock = nullptr;  // the shop's, for the rows' animation time
};

class PackageList : public GuiVirtualPopupListBox<PackageListImpl> {
public:
    explicit PackageList(const float* clock);
    // The cursor moves with their sounds (5 for a row, 29 for a page); false when it stayed.
    bool previousRow(bool noWrap);
    bool nextRow(bool noWrap);
    bool previousPage();
    bool nextPage();
    void refill();
    std::int32_t cursorPackage() const { return impl.packageAt(std::int32_t(cursor)); }
};

// A package's seen bit: bit p of the menu-state words from 100 on. A package outside the 256
// bits the shop has shows no new mark and sets nothing (said once).
bool isPackageSeen(std::int32_t package);
void setPackageSeen(std::int32_t package);

class RewardShopMenu : public GuiProduct, public IButtonEvent {
public:
    static constexpr std::int32_t kScreenKind = 10;
    static constexpr std::int32_t kShopKind = 9;
    static constexpr std::int32_t kCommandSeenWord = 102;
    static constexpr std::int32_t kPackageSeenWord = 100;
    static constexpr std::int32_t kPackageSeenBits = 256;
    enum State : std::int32_t {
        kCommands = 0,
        kPackages = 1,
        kCategories = 2,
        kBrowsing = 3,
        kQuantity = 4,
        kBuyQuestion = 5,
        kLeaving = 6,
    };

    // owner: closed on leaving (null: the shop closes itself); not owned.
    explicit RewardShopMenu(GuiProduct* owner);
    ~RewardShopMenu() override;

    void update(float ms) override;
    void open(bool immediate, bool withInput) override { GuiProduct::open(immediate, withInput); }
    void close(bool immediate) override { GuiProduct::close(immediate); }
    void getCursorRect(Vector* out) override;
    void onActivate() override { updateHelpText(); }
    void onRefreshKeyGuide() override { updateKeyGuide(); }
    void updateHelpText();
    void updateKeyGuide();

    void onButton1(bool repeated) override { onUp(repeated); }
    void onButton2(bool repeated) override { onDown(repeated); }
    void onButton3(bool repeated) override { onLeft(repeated); }
    void onButton4(bool repeated) override { onRight(repeated); }
    void onButton5() override { onDecide(); }
    void onButton6() override { onCancel(); }
    void onButton9() override { onSelect(); }
    void onButton15() override { onR2(); }

    void onUp(bool repeated);
    void onDown(bool repeated);
    void onLeft(bool repeated);
    void onRight(bool repeated);
    void onDecide();
    void onCancel();
    void onSelect();
    void onR2();

    // The goods kind of the command under the cursor: 0 packages, 4 reward groups 1 and 3,
    // 2 reward group 2 (-1 without a row).
    std::int32_t getCommandKind() const;
    // The item category of the category row under the cursor (-1 without one).
    std::int32_t cursorItemCategory() const;

    std::int32_t state() const { return state_; }
    GuiMainMenuList* commandList() const { return commandList_; }
    GuiMainMenuList* categoryList() const { return categoryList_; }
    PackageList* packageList() const { return packageList_; }
    GuiComponent* packagePanel() const { return packagePanel_; }
    GuiComponent* categoryPanel() const { return categoryPanel_; }
    std::int32_t buyListId() const { return buyListId_; }
    // The live buy list, or null once it has gone.
    GuiMainShopBuyList* buyList() const;
    float clock() const { return clock_; }
    const char* helpText() const { return help_; }

private:
    void buildCategoryList();
    void feedBuyList();
    void showBuyList(bool show);
    void closeBuyList();
    bool isCategorySeen(std::int32_t row) const;
    void setCategorySeen(std::int32_t row);

    GuiProduct* owner_;
    std::int32_t state_ = kCommands;
    GuiMainMenuList* commandList_ = nullptr;
    GuiComponent* packagePanel_ = nullptr;
    PackageList* packageList_ = nullptr;
    GuiComponent* categoryPanel_ = nullptr;
    GuiMainMenuList* categoryList_ = nullptr;
    std::int32_t buyListId_ = -1;
    // The command row the category list was built for (1 or 2).
    std::int32_t categoryCommand_ = 1;
    float clock_ = 0.0f;
    GuiString titleText_, captionText_[2];
    char help_[256] = {};
    std::uint8_t lastState_ = kCreatedClosed;
    FieldButtonListener<RewardShopMenu, kScreenKind> listener_;
};

}  // namespace vireo::gui::tarka::field
