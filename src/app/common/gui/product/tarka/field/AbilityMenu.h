// The field ability menu "#AbilityMenu": the party leader's abilities that have a menu use,
// beside the GP frame, opened from the main menu's top page over it. Decide on a teleport
// ability opens the teleport list (field use) while the picked row slides to the top; other
// abilities go through the list's use question. A time-stop ability, once used, closes the
// menu, stops the world clock and hands back to the top page once closed. The teleport list
// is kept by id, not by pointer: it destroys itself when it closes. GUI thread, under the lock.
#pragma once
#include <app/common/gui/component/BaseStatusFrame.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/product/mainmenu/GuiMainAbilityList.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>

namespace vireo::gui::tarka::field {

class AbilityMenu : public GuiProduct, public IUseAbilityEvent {
public:
    static constexpr std::int32_t kScreenKind = 6;
    static constexpr std::uint32_t kDrawLayer = 6, kPickedDrawLayer = 5;
    static constexpr std::uint32_t kFlagInputBlocked = 0x400;
    enum State : std::int32_t {
        kListActive = 0,
        kTeleportOpen = 1,
        kLeaving = 2,
        kSlidingBack = 3,
        kHandedBack = 4,
    };
    using List = GuiMainAbilityListDefault<11>;

    // owner: the screen to hand back to (the main menu's top page; null: none). value 1: the
    // menu closes after any use.
    AbilityMenu(GuiProduct* owner, std::int32_t value);
    ~AbilityMenu() override;

    void update(float ms) override;
    void getCursorRect(Vector* out) override;
    void activate() override;

    // The buttons; each acts only while the list is active.
    void onUp(bool repeat);
    void onDown(bool repeat);
    void onLeft(bool repeat);
    void onRight(bool repeat);
    void onDecide();
    void onCancel();

    void onAbilityUsed(const FixedName& ability) override;

    std::int32_t state() const { return state_; }
    std::int32_t value() const { return value_; }
    List* list() const { return list_; }
    GpStatusFrame* gpFrame() const { return gpFrame_; }
    std::int32_t gpRefreshes() const { return gpRefreshes_; }
    // The open teleport list's id (-1 none).
    std::int32_t teleportMenuId() const { return telepoId_; }
    const char* helpText() const { return help_; }
    std::int32_t handBacks() const { return handBacks_; }

private:
    void build();
    void refreshGp();
    void refreshHelp();
    void holdFocusOnWindow();
    void setLayers(std::uint32_t layer);
    void handBack();

    GuiProduct* owner_;
    std::int32_t value_;
    List* list_ = nullptr;             // the root's
    GpStatusFrame* gpFrame_ = nullptr;  // the root's
    GuiString titleText_, gpWindowText_, listWindowText_;
    std::int32_t state_ = kListActive;
    std::int32_t telepoId_ = -1;
    std::int32_t gpRefreshes_ = 0;
    std::int32_t handBacks_ = 0;
    std::uint8_t seenState_ = kConstructed;
    char help_[256] = {};
};

}  // namespace vireo::gui::tarka::field
