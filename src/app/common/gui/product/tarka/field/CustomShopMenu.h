// The customisation shop "#CustomShopMenu", a page of the main menu: buying and selling
// through the shops' lists, and once the story flag "flg_sys_fined" is set the workshop:
// upgrade spends money and materials to raise a weapon's or shield's values, downgrade takes
// steps back and returns materials. The workshop runs over four pages built when first shown
// and destroyed once hidden and still: the commands, the equipment kinds with the item list,
// the styles, and the planning frame of the chosen piece. A confirmed plan shows a notice
// with the piece before and after. The first visit greets; the first workshop visit runs a
// tutorial that gives what one upgrade of the tutorial weapon costs. The screen owns the
// question's listener and closes its question before it goes. GUI thread, under the GUI
// manager's lock.
#pragma once
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/product/mainmenu/GuiMainItemListCell.h>
#include <app/common/gui/product/tarka/field/FieldButtonInput.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/GuiButtonUtil.h>
#include <app/common/gui/util/ItemStatusInfo.h>
#include <app/common/gui/util/SortMenuInfo.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::gui {
class CustomStatusFrame;
class GuiComponent;
class GuiMainMenu;
class GuiMainMenuList;
class GuiMainMenuFrameList;
class GuiTextLabel;
class WeaponStatusFrame;
}  // namespace vireo::gui

namespace vireo::gui::tarka::field {

class CustomShopMenu : public GuiProduct, public IButtonEvent, public SortMenuInfo::IExecSortEvent {
public:
    static constexpr std::int32_t kScreenKind = 12;
    static constexpr std::int32_t kShopKind = 5;
    static constexpr std::int32_t kPages = 4;
    static constexpr std::int32_t kTutorialBit = 2;
    static constexpr std::int32_t kNoticeUpgrade = 13, kNoticeDowngrade = 14;
    static constexpr std::int32_t kTrophyWeapon = 19, kTrophyShield = 20;
    static constexpr std::int32_t kTrophyThirtyWeapons = 25, kTrophyThirtyShields = 26;
    // Row ids of the command page and of the kind page.
    enum Command : std::int32_t { kBuy = 0, kSell = 1, kUpgrade = 2, kDowngrade = 3, kLeave = 4 };
    enum KindRow : std::int32_t { kWeapons = 0, kShields = 1, kStylePieces = 2 };
    enum State : std::int32_t {
        kGreeting = 0,
        kGreetingWait = 1,
        kCommands = 2,
        kBuying = 3,
        kSelling = 4,
        kKinds = 5,
        kStyles = 6,
        kItems = 7,
        kRows = 8,
        kEditing = 9,
        kResultWait = 10,
        kReturnsWait = 11,
        kResultDone = 13,
        kPageClosing = 14,
        kTutorialTitle = 15,
        kTutorialTitleWait = 16,
        kTutorialQuestion = 17,
        kTutorialAnswer = 18,
        kTutorialIntro = 19,
        kTutorialGift = 20,
        kTutorialCommands = 21,
        kTutorialCommandsWait = 22,
        kTutorialKinds = 23,
        kTutorialKindsWait = 24,
        kTutorialRows = 25,
        kTutorialRowsWait = 26,
        kTutorialEdit = 27,
        kTutorialEditMore = 28,
        kTutorialEditWait = 29,
        kTutorialDecide = 30,
        kTutorialDecideWait = 31,
        kTutorialResult = 32,
        kTutorialEnd = 33,
        kLeft = 34,
    };

    // The confirmation's listener: the screen is the window's user data.
    class UpGradeDoItCommandListener final : public CommandListener {
    public:
        explicit UpGradeDoItCommandListener(CustomShopMenu* shop) : shop_(shop) {}
        std::int32_t onDecide(GuiProduct* window) override;
        std::int32_t onCancel(GuiProduct*) override { return 0; }
        std::int32_t onThirdButton(GuiProduct*) override { return 0; }

    private:
        CustomShopMenu* shop_;
    };

    using ItemList = GuiMainItemList<9>;
    using ItemRules = GuiMainItemListImpl<9>;

    CustomShopMenu(GuiMainMenu* mainMenu, const char* shop);
    ~CustomShopMenu() override;

    void update(float ms) override;
    void open(bool immediate, bool withInput) override;
    void close(bool immediate) override;
    void getCursorRect(Vector* out) override;
    void onActivate() override { refreshHelpText(); }
    void onRefreshKeyGuide() override;

    void onButton1(bool repeated) override { onUp(repeated); }
    void onButton2(bool repeated) override { onDown(repeated); }
    void onButton3(bool repeated) override { onLeft(repeated); }
    void onButton4(bool repeated) override { onRight(repeated); }
    void onButton5() override { onDecide(); }
    void onButton6() override { onCancel(); }
    void onButton8() override { onTriangle(); }
    void onButton9() override { onSelect(); }

    void onUp(bool repeated);
    void onDown(bool repeated);
    void onLeft(bool repeated);
    void onRight(bool repeated);
    void onDecide();
    void onCancel();
    void onTriangle();
    void onSelect();
    void onSortExecuted() override;

    // 2 upgrade, 3 downgrade on the workshop pages (the command cursor); 5 without the list.
    std::int32_t getMode() const;
    bool upgradeMode() const { return getMode() == kUpgrade; }
    // 1 for the weapons row, 9 for the shields row, the cursor item's kind for the style row;
    // -1 without the kind list.
    std::int32_t getItemKind() const;
    // The tutorial's menu-state bit is clear and "flg_sys_fined" is set.
    static bool canStartTutorial();
    void commit();
    void endTutorial();

    std::int32_t state() const { return state_; }
    void setStateForTest(std::int32_t state) { state_ = state; }
    bool tutorial() const { return tutorial_; }
    const FixedName& shopName() const { return shop_; }
    const char* titleText() const { return titleText_.text() ? titleText_.text() : ""; }
    const char* helpText() const { return help_; }
    const char* guideText() const { return guide_; }
    std::uint32_t pageMask() const { return pageMask_; }
    GuiComponent* page(std::int32_t i) const { return i >= 0 && i < kPages ? pages_[i] : nullptr; }
    GuiMainMenuList* commandList() const { return commandList_; }
    GuiMainMenuList* kindList() const { return kindList_; }
    GuiMainMenuFrameList* styleList() const { return styleList_; }
    ItemList* itemList() const { return itemList_; }
    CustomStatusFrame* customFrame() const { return customFrame_; }
    std::int32_t messageId() const { return messageId_; }
    std::int32_t tradeListId() const { return tradeListId_; }
    std::int32_t noticeId() const { return noticeId_; }
    const char* noticeText() const { return noticeText_; }
    WeaponStatusFrame* beforeFrame() const { return beforeFrame_; }
    WeaponStatusFrame* afterFrame() const { return afterFrame_; }
    // The piece's values as they were before the commit.
    const db::EquipmentUpgrade& beforeRecord() const { return before_; }
    const ItemStatusInfo& statusInfo() const { return statusInfo_; }
    SortMenuInfo& sortInfo() { return sortInfo_; }
    float clock() const { return clock_; }

    void showPage(std::int32_t page, bool show);
    void destroyHiddenPages();

private:
    void createPage(std::int32_t page);
    void destroyPage(std::int32_t page);
    void runStates();
    void runTutorial();
    void refreshHelpText();
    void leaveShop();
    void decided();
    void changeKind(bool forward);
    void changeStyle();
    void applyKind();
    void enterItemList();
    void showCursorItem();
    void chooseItem();
    void openCustomPage(std::int32_t kind);
    void closeCustomPage();
    void confirm();
    void closeQuestion();
    void openTutorialMessage(const char* textId, std::int32_t x, std::int32_t y);
    bool tutorialMessageDone();
    void highlight(float x, float y, float w, float h);
    void highlightFrameRow(std::int32_t row, float height);
    void endHighlight();
    void giveTutorialCost();
    void requestTrophies();
    FixedName cursorItem() const;
    db::EquipmentUpgrade* cursorInstance() const;
    std::int32_t commandRowId() const;
    std::int32_t kindRowId() const;
    std::int32_t styleRowId() const;

    GuiMainMenu* mainMenu_;
    FixedName shop_{};
    std::int32_t state_ = kCommands;
    std::int32_t messageId_ = -1;
    std::int32_t tradeListId_ = -1;
    std::int32_t noticeId_ = -1;
    std::int32_t highlightId_ = -1;
    float clock_ = 0.0f;
    bool tutorial_ = false;
    GuiComponent* pages_[kPages] = {};
    std::uint32_t pageMask_ = 0;
    GuiString titleText_;
    GuiString captions_[4];
    GuiMainMenuList* commandList_ = nullptr;
    GuiTextLabel* headerLabel_ = nullptr;
    GuiTextLabel* windowTitle_ = nullptr;
    ItemList* itemList_ = nullptr;
    GuiComponent* kindPanel_ = nullptr;
    GuiMainMenuList* kindList_ = nullptr;
    GuiComponent* stylePanel_ = nullptr;
    GuiMainMenuFrameList* styleList_ = nullptr;
    CustomStatusFrame* customFrame_ = nullptr;
    // The piece the workshop works on (its equipment id's name) and the mode it was opened in.
    FixedName piece_{};
    bool pieceUpgrade_ = true;
    std::int32_t pieceKind_ = 1;
    db::EquipmentUpgrade before_{};
    WeaponStatusFrame* beforeFrame_ = nullptr;
    WeaponStatusFrame* afterFrame_ = nullptr;
    char noticeText_[256] = {};
    char help_[256] = {};
    char guide_[256] = {};
    std::uint8_t lastState_ = kCreatedClosed;
    ItemStatusInfo statusInfo_;
    SortMenuInfo sortInfo_{this};
    UpGradeDoItCommandListener upgradeListener_{this};
    FieldButtonListener<CustomShopMenu, kScreenKind> listener_;
};

}  // namespace vireo::gui::tarka::field
