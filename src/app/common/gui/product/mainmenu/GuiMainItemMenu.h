// The main menu's item screen "#MainItemMenu": a category list of the party's item bags on the
// left and the chosen category's items on the right. In its normal mode the player enters a
// category, reorders entries (pick one up, drop it on another), discards weapons, abilities and
// shields, sorts the category and reads an item's detail; pick mode (2) lists only categories 3
// and 0 and closes on a choice; organise mode (3), opened by the main menu after bags
// overflowed, keeps the player in each overflowing category until it fits, then moves to the
// next and closes after the last. GUI thread, under the GUI manager's lock.
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/product/mainmenu/GuiMainItemListCell.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/ItemStatusInfo.h>
#include <app/common/gui/util/SortMenuInfo.h>

#include <cstdint>

namespace vireo::gui {

class GuiFontLabel;
class GuiMainMenuList;
class GuiMessageWindow;

class GuiMainItemMenu : public GuiProduct, public SortMenuInfo::IExecSortEvent {
public:
    static constexpr std::int32_t kPickMode = 2, kOrganiseMode = 3;
    static constexpr std::int32_t kSoundCancel = 3, kSoundDecide = 4, kSoundCursor = 5, kSoundPage = 29,
                                  kSoundRefused = 54, kSoundExchange = 97, kSoundDiscard = 155;
    static constexpr std::int32_t kCategoryOrder[10] = {8, 1, 9, 2, 6, 5, 3, 7, 4, 0};

    class HidListener : public GuiProduct::HidListener {
    public:
        void onInput(std::uint32_t hidId, GuiProduct* product) override;
    };
    class RemoveItemCommandListener : public GuiProduct::CommandListener {
    public:
        std::int32_t onDecide(GuiProduct* screen) override;
        std::int32_t onCancel(GuiProduct* screen) override;
        std::int32_t onThirdButton(GuiProduct*) override { return 0; }
    };

    // The row, help, title and column texts of a category 0..9 (empty outside).
    static const char* categoryText(std::int32_t category);
    static const char* categoryHelp(std::int32_t category);
    static const char* categoryTitle(std::int32_t category);
    static const char* categoryColumn(std::int32_t category);

    // parent: the main menu it organises for (closed with it), or null.
    GuiMainItemMenu(GuiProduct* parent, std::int32_t mode, std::int32_t category);
    ~GuiMainItemMenu() override;

    // One input event as the pad gives it (pressed buttons, held, repeating).
    void onButtons(std::uint32_t pressed, std::uint32_t held, std::uint32_t repeat);

    void update(float ms) override;
    void open(bool immediate, bool withInput) override;
    void close(bool immediate) override;
    void activate() override;
    void deactivate() override;
    void getCursorRect(Vector* out) override;
    void onSortExecuted() override;

    void updateHelp();
    void updateHeader();
    void onDecide();
    void onCancel();
    void discardAtCursor();
    void onRemoveAnswer(GuiMessageWindow* window);
    // 3 (up, down) in the category list, 15 in the item list.
    std::uint32_t getAcceptedDirections() const { return inList_ ? 15u : 3u; }

    std::int32_t mode() const { return mode_; }
    bool inList() const { return inList_ != 0; }
    // The category of the category list's cursor row (0 without one).
    std::int32_t currentCategory() const;
    std::int32_t organiseCategory() const { return organiseCategory_; }
    GuiMainMenuList* categoryList() const { return categoryList_; }
    GuiMainItemList<14>* itemList() const { return itemList_; }
    SortMenuInfo& sortMenuInfo() { return sortMenuInfo_; }
    // The category title's text as last written (the label 1263 of its plate shows it).
    const char* titleText() const { return titleBuffer_; }
    GuiComponent* screenHeader() const { return screenHeader_; }
    GuiActionObject* categoryTitlePlate() const { return categoryTitle_; }
    GuiComponent* columnHeader() const { return columnHeader_; }
    GuiFontLabel* columnLabel() const { return columnLabel_; }
    GuiActionObject* organiseTitle() const { return organiseTitle_; }
    const char* organiseTitleText() const { return organiseBuffer_; }
    GuiComponent* backdrop() const { return backdrop_; }
    std::int32_t questionId() const { return questionId_; }
    std::int32_t noticeId() const { return noticeId_; }
    const ItemStatusInfo& statusInfo() const { return statusInfo_; }

private:
    void showCategory();
    void updateTitle(std::int32_t category);
    void enterList();
    void leaveList();
    void updateStatus();
    void moveUp(bool noWrap);
    void moveDown(bool noWrap);
    void page(bool right);
    void startOrganising();
    void closeSelfOrParent();
    void playDecideEffect();

    GuiProduct* parent_;
    std::int32_t mode_;
    std::int32_t organiseCategory_;
    std::int32_t inList_ = 0;
    GuiMainMenuList* categoryList_ = nullptr;
    GuiMainItemList<14>* itemList_ = nullptr;
    GuiComponent* panel_ = nullptr;
    GuiComponent* backdrop_ = nullptr;
    GuiComponent* screenHeader_ = nullptr;
    GuiActionObject* categoryTitle_ = nullptr;  // null without the common resource
    GuiComponent* columnHeader_ = nullptr;
    GuiFontLabel* columnLabel_ = nullptr;
    GuiActionObject* organiseTitle_ = nullptr;  // organise mode with the common resource only
    GuiString titleString_, organiseString_;
    char titleBuffer_[64] = {};
    char organiseBuffer_[32] = {};
    HidListener hidListener_;
    RemoveItemCommandListener removeItemListener_;
    SortMenuInfo sortMenuInfo_;
    std::int32_t questionId_ = -1;
    std::int32_t noticeId_ = -1;
    bool firstUpdateDone_ = false;
    std::uint8_t seenState_ = kConstructed;
    ItemStatusInfo statusInfo_;  // its frames hang under the root: destroyed before it
};

}  // namespace vireo::gui
