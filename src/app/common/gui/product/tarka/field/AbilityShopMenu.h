// The ability shop "#AbilityShopMenu", a page of the main menu: a synthesis fuses two owned
// copies of one ability at one level (the second is consumed), a level-up raises one ready
// ability a level for a price and a material, and the sell entry opens the shops' sell list.
// Five pages are built when first shown and destroyed once hidden and still: the commands,
// the source (all abilities or a style's), the styles, the first ability list with its tabs
// and the second list of the other copies. A first-visit tutorial walks through a synthesis
// (or, once unlocked, a level-up) with a gift of what it costs. The screen owns its three
// question listeners and closes its open question before it goes. GUI thread, under the GUI
// manager's lock.
#pragma once
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/product/mainmenu/GuiMainAbilityList.h>
#include <app/common/gui/product/tarka/field/FieldButtonInput.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/GuiButtonUtil.h>
#include <app/common/gui/util/SortMenuInfo.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::gui {
class GuiComponent;
class GuiMainMenu;
class GuiMainMenuList;
class GuiMainMenuFrameList;
class GuiTextLabel;
class TabPage;
}  // namespace vireo::gui

namespace vireo::gui::tarka::field {

class AbilityShopMenu : public GuiProduct, public IButtonEvent, public SortMenuInfo::IExecSortEvent {
public:
    static constexpr std::int32_t kScreenKind = 11;
    static constexpr std::int32_t kShopKind = 6;
    static constexpr std::int32_t kPages = 5;
    static constexpr std::int32_t kLevelUpUnlockBit = 24;
    static constexpr std::int32_t kSynthesisTutorialBit = 7, kLevelUpTutorialBit = 8;
    static constexpr std::int32_t kAbilityBagPlaces = 400;
    static constexpr std::int32_t kCompositionCounter = 2;
    static constexpr std::int32_t kTrophyComposed = 21, kTrophyThirtyComposed = 27;
    // Row ids of the command page.
    enum Command : std::int32_t { kSynthesis = 0, kLevelUp = 1, kSell = 2, kLeave = 3 };
    enum Mode : std::int32_t { kModeSynthesis = 0, kModeLevelUp = 1, kModeNone = 4 };
    enum State : std::int32_t {
        kCommands = 0,
        kSource = 1,
        kStyles = 2,
        kFirstList = 3,
        kSecondList = 4,
        kSelling = 5,
        kShowResult = 6,
        kTraitNotice = 7,
        kResultShown = 8,
        kAfterComposition = 9,
        kAfterCancel = 10,
        kTutorialTitle = 11,
        kTutorialTitleWait = 12,
        kTutorialQuestion = 13,
        kTutorialAnswer = 14,
        kTutorialCommands = 15,
        kTutorialGift = 16,
        kTutorialSource = 17,
        kTutorialSourceWait = 18,
        kTutorialFirst = 19,
        kTutorialFirstWait = 20,
        kTutorialSecond = 21,
        kTutorialSecondWait = 22,
        kTutorialResult = 25,
        kTutorialEnd = 26,
        kClosing = 27,
    };

    // The questions' listeners: the screen is the window's user data.
    class AskCompositCommandListener final : public CommandListener {
    public:
        explicit AskCompositCommandListener(AbilityShopMenu* shop) : shop_(shop) {}
        std::int32_t onDecide(GuiProduct* window) override;
        // The current choice decides.
        std::int32_t onCancel(GuiProduct* window) override { return onDecide(window); }
        std::int32_t onThirdButton(GuiProduct*) override { return 0; }

    private:
        AbilityShopMenu* shop_;
    };
    class AskOtherStyleCommandListener final : public CommandListener {
    public:
        explicit AskOtherStyleCommandListener(AbilityShopMenu* shop) : shop_(shop) {}
        std::int32_t onDecide(GuiProduct* window) override;
        std::int32_t onCancel(GuiProduct* window) override { return onDecide(window); }
        std::int32_t onThirdButton(GuiProduct*) override { return 0; }

    private:
        AbilityShopMenu* shop_;
    };
    class CompositDoItCommandListener final : public CommandListener {
    public:
        explicit CompositDoItCommandListener(AbilityShopMenu* shop) : shop_(shop) {}
        std::int32_t onDecide(GuiProduct* window) override;
        std::int32_t onCancel(GuiProduct*) override { return 0; }
        std::int32_t onThirdButton(GuiProduct*) override { return 0; }

    private:
        AbilityShopMenu* shop_;
    };

    using FirstList = GuiMainAbilityListDefault<17>;
    using SecondList = GuiMainAbilityListDefault<15>;

    AbilityShopMenu(GuiMainMenu* mainMenu, const char* shop);
    ~AbilityShopMenu() override;

    void update(float ms) override;
    void open(bool immediate, bool withInput) override;
    void close(bool immediate) override;
    void getCursorRect(Vector* out) override;
    void onActivate() override { refreshHelpText(); }
    void onRefreshKeyGuide() override;

    void onButton1(bool repeated) override { onUp(repeated); }
    void onButton2(bool repeated) override { onDown(repeated); }
    void onButton3(bool) override { onLeft(); }
    void onButton4(bool) override { onRight(); }
    void onButton5() override { onDecide(); }
    void onButton6() override { onCancel(); }
    void onButton8() override { onTriangle(); }
    void onButton11() override { switchTab(false); }
    void onButton14() override { switchTab(true); }

    void onUp(bool repeated);
    void onDown(bool repeated);
    void onLeft();
    void onRight();
    void onDecide();
    void onCancel();
    // The sort menu over the abilities of the current tab, in state 3 only.
    void onTriangle();
    void onSortExecuted() override;
    SortMenuInfo& sortInfo() { return sortInfo_; }
    // One tab forward or back in state 3 (wrapping), the list rebuilt, sound 29.
    void switchTab(bool forward);

    // The composition steps.
    void decideFirstAbility();
    void decideSecondAbility();
    void beginSecondChoice();
    void askComposition();
    void compose();
    void leaveSecondChoice();
    void restoreFirstList();
    void showResultNotice();
    void endTutorial();

    std::int32_t getShopMode() const;
    std::int32_t getSourceStatusKind() const;
    bool hasTutorial() const { return synthesisTutorial_ || levelUpTutorial_; }
    bool synthesisTutorial() const { return synthesisTutorial_; }
    bool levelUpTutorial() const { return levelUpTutorial_; }
    std::int32_t state() const { return state_; }
    void setStateForTest(std::int32_t state) { state_ = state; }
    const FixedName& shopName() const { return shop_; }
    const char* titleText() const { return titleText_.text() ? titleText_.text() : ""; }
    const char* helpText() const { return help_; }
    std::uint32_t pageMask() const { return pageMask_; }
    GuiComponent* page(std::int32_t i) const { return i >= 0 && i < kPages ? pages_[i] : nullptr; }
    GuiMainMenuList* commandList() const { return commandList_; }
    GuiMainMenuList* sourceList() const { return sourceList_; }
    GuiMainMenuFrameList* styleList() const { return styleList_; }
    TabPage* tabs() const { return tabs_; }
    FirstList* firstList() const { return firstList_; }
    SecondList* secondList() const { return secondList_; }
    std::int32_t sellListId() const { return sellListId_; }
    std::int32_t questionId() const { return questionId_; }
    std::int32_t noticeId() const { return noticeId_; }
    std::int32_t tutorialWindowId() const { return tutorialWindowId_; }
    std::int32_t tabIndex() const { return tabIndex_; }
    std::int32_t tabFilter() const;
    const db::AbilityItem::Stored& beforeRecord() const { return before_; }
    const char* beforeName() const { return beforeName_; }
    const char* resultText() const { return resultText_; }

    void showPage(std::int32_t page, bool show);
    void destroyHiddenPages();

private:
    void createPage(std::int32_t page);
    void destroyPage(std::int32_t page);
    void checkTutorialStart();
    void runStates();
    void runTutorial();
    void applySourceFilter();
    void applyStyleFilter();
    std::int32_t styleRowId() const;
    void rebuildFirstList();
    void refreshHelpText();
    void leaveShop();
    void placeGhostAndDecide();
    void openQuestion(const char* text, CommandListener* listener);
    void closeQuestion();
    void openTutorialMessage(const char* textId, std::int32_t v);
    bool tutorialMessageDone();
    void highlight(float x, float y, float w, float h);
    void endHighlight();
    void requestTrophies();
    std::int32_t firstId() const;
    std::int32_t secondId() const;
    std::int32_t commandRowId() const;
    std::int32_t sourceRowId() const;

    GuiMainMenu* mainMenu_;
    FixedName shop_{};
    std::int32_t state_ = kCommands;
    std::int32_t sellListId_ = -1;
    std::int32_t tutorialWindowId_ = -1;
    std::int32_t questionId_ = -1;
    std::int32_t noticeId_ = -1;
    std::int32_t highlightId_ = -1;
    bool synthesisTutorial_ = false;
    bool levelUpTutorial_ = false;
    GuiComponent* pages_[kPages] = {};
    std::uint32_t pageMask_ = 0;
    GuiTextLabel* shopTitle_ = nullptr;
    GuiString titleText_;
    GuiString captions_[kPages];  // the pages' captions, resolved
    GuiMainMenuList* commandList_ = nullptr;
    GuiMainMenuList* sourceList_ = nullptr;
    GuiMainMenuFrameList* styleList_ = nullptr;
    TabPage* tabs_ = nullptr;
    std::int32_t tabIndex_ = 0;
    FirstList* firstList_ = nullptr;
    SecondList* secondList_ = nullptr;
    // The commanded mode, kept while page 0 is gone.
    std::int32_t mode_ = kModeSynthesis;
    db::AbilityItem::Stored before_{};
    char beforeName_[128] = {};
    char resultText_[256] = {};
    char help_[256] = {};
    std::uint8_t lastState_ = kCreatedClosed;
    AskCompositCommandListener askComposit_{this};
    AskOtherStyleCommandListener askOtherStyle_{this};
    CompositDoItCommandListener doIt_{this};
    SortMenuInfo sortInfo_{this};
    FieldButtonListener<AbilityShopMenu, kScreenKind> listener_;
};

}  // namespace vireo::gui::tarka::field
