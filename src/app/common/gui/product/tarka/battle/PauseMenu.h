// The battle pause menu "#BtlPauseMenu": the battle items (and, once built, the leader's
// abilities) of a paused battle. Using an item ends the pause, cancel and start resume the
// battle, select asks whether to leave it ("#BackToTitleMsg"). Two one-time tutorials (menu
// flags 9 and 10) hold the player on their tab until their message is read. The battle and
// the scene are reached through the GUI's battle port. GUI thread, under the GUI lock.
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/product/tarka/common/IGuiSnapshotBackupListener.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/component/BaseStatusFrame.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiPrimitiveRectangle.h>
#include <app/common/gui/product/mainmenu/GuiMainAbilityList.h>
#include <app/common/gui/product/tarka/common/BattleItemList.h>

#include <cstdint>

namespace vireo::gui {
class TabPage;
}  // namespace vireo::gui

namespace vireo::gui::tarka::field {
class ClockMenu;
}  // namespace vireo::gui::tarka::field

namespace vireo::gui::tarka::battle {

class PauseMenu : public GuiProduct,
                  public IUseAbilityEvent,
                  public common::BattleItemList::IUseItemEvent,
                  public IGuiSnapshotBackupListener {
public:
    static constexpr std::int32_t kScreenKind = 14;
    static constexpr std::uint32_t kDrawLayer = 6;
    static constexpr std::uint32_t kClockDrawLayer = 5;
    enum State : std::int32_t {
        kItems = 0,
        kAbilities = 1,
        kRestartQuestion = 2,
        kItemsTutorialStart = 3,
        kItemsTutorialWait = 4,
        kGpTutorialStart = 5,
        kGpTutorialWait = 6,
        kGpTutorialTab = 7,
        kGpTutorialTabWait = 8,
        kLeaving = 9,
    };
    static constexpr std::uint32_t kItemsTutorial = 0x1;
    static constexpr std::uint32_t kGpTutorial = 0x2;
    static constexpr std::int32_t kItemsTutorialFlag = 9;
    static constexpr std::int32_t kGpTutorialFlag = 10;
    static constexpr std::int32_t kAbilityTabMenu = 22;
    // The header (provider 19) whose image shows the snapshot behind the post menu.
    static constexpr std::int32_t kHeaderProvider = 19;
    static constexpr std::int32_t kHeaderParts = 2516;
    static constexpr std::int32_t kHeaderImagePart = 2518;
    static constexpr std::int32_t kSnapshotWidth = 1280;
    static constexpr std::int32_t kSnapshotHeight = 720;

    // owner: the main menu it stands on (null: none yet).
    explicit PauseMenu(GuiProduct* owner = nullptr);
    ~PauseMenu() override;
    // Builds and registers itself closed. False without an id.
    bool create();

    void update(float ms) override;
    void open(bool immediate, bool withInput) override;
    void close(bool immediate) override;
    void getCursorRect(Vector* out) override;

    // The buttons.
    void onUp(bool repeat);
    void onDown(bool repeat);
    void onLeft(bool repeat);
    void onRight(bool repeat);
    void onDecide();
    void onCancel();
    void onStart() { onCancel(); }
    void onSquare();
    void onSelect();
    void onL1();
    void onR1();

    // The post menu's snapshot: the header image shows the named texture at the snapshot's
    // size while it is kept, and its own record and flags again once it is released.
    void onBackupReady(const char* textureName) override;
    void onBackupReleased() override;
    GuiPrimitiveRectangle* headerImage() const { return headerImage_; }

    void onItemUsed() override;
    void onAbilityUsed(const FixedName& ability) override;
    void setTab(std::int32_t tab);

    std::int32_t state() const { return state_; }
    std::int32_t tab() const { return tab_; }
    std::uint32_t tutorials() const { return tutorials_; }
    std::int32_t restartQuestionId() const { return restartId_; }
    std::int32_t tutorialMessageId() const { return tutorialId_; }
    std::int32_t highlightId() const { return highlightId_; }
    // The clock the pause shows once the clock is unlocked (-1 none).
    std::int32_t clockId() const { return clockId_; }
    field::ClockMenu* clockMenu() const;
    common::BattleItemList* itemList() const { return items_; }
    GuiMainAbilityListDefault<10>* abilityList() const { return abilities_; }
    GpStatusFrame* gpFrame() const { return gpFrame_; }
    TabPage* tabPage() const { return tabs_; }
    // The restart question's answer as its listener saw it (-1 none yet).
    void onRestartAnswer(std::int32_t choice) { restartAnswer_ = choice; }

private:
    class RestartListener;
    void build();
    void afterUse();
    void clearTutorials();
    void closeRestartQuestion();
    void holdFocusOnWindow();
    void highlight(float x, float y, float width, float height);
    void endHighlight();

    GuiProduct* owner_;
    common::BattleItemList* items_ = nullptr;  // the root's
    GuiMainAbilityListDefault<10>* abilities_ = nullptr;  // the root's
    GpStatusFrame* gpFrame_ = nullptr;                    // the root's
    GuiActionObject* header_ = nullptr;           // the root's
    GuiPrimitiveRectangle* headerImage_ = nullptr;  // the header's
    // The image's own record and draw flag 0x80 while a snapshot is shown, and the copy shown.
    const std::uint8_t* savedImage_ = nullptr;
    bool savedSecondSampling_ = false;
    std::uint8_t snapshotImage_[64] = {};
    GuiTextLabel* title_ = nullptr;
    TabPage* tabs_ = nullptr;  // the root's
    GuiTextLabel* keyLabel_ = nullptr;
    GuiString titleText_, keyText_;
    RestartListener* restartListener_;
    std::uint32_t tutorials_ = 0;
    std::int32_t state_ = kItems;
    std::int32_t savedState_ = kItems;
    std::int32_t tab_ = 0;
    std::int32_t restartId_ = -1;
    std::int32_t restartAnswer_ = -1;
    std::int32_t tutorialId_ = -1;
    std::int32_t highlightId_ = -1;
    std::int32_t clockId_ = -1;
    std::uint8_t seenState_ = kConstructed;
};

}  // namespace vireo::gui::tarka::battle
