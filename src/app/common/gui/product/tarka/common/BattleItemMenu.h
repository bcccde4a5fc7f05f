// The battle item menu "#BattleItemMenu": the battle bag's list as a screen of its own, where
// items are used, thrown away and sorted, and where, in its capacity form (type 3), a bag over
// its capacity must lose an item before the menu may be left. The main menu's page factory
// and the quest reward flow make it; it starts closed. GUI thread, under the GUI lock.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/product/tarka/common/BattleItemList.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/SortMenuInfo.h>

#include <cstdint>

namespace vireo::gui::tarka::common {

class BattleItemMenu : public GuiProduct,
                       public BattleItemList::IUseItemEvent,
                       public BattleItemList::IRemoveItemEvent,
                       public SortMenuInfo::IExecSortEvent {
public:
    static constexpr std::int32_t kScreenKind = 15;
    static constexpr std::uint32_t kDrawLayer = 6;
    // Types: 1 the pause menu's kind (no sort), 3 the capacity check.
    static constexpr std::int32_t kCapacityType = 3;

    // owner: the main menu it stands on (null: none yet).
    BattleItemMenu(GuiProduct* owner, std::int32_t type);
    ~BattleItemMenu() override;
    // Builds and registers itself closed. False without an id.
    bool create();
    void getCursorRect(Vector* out) override;
    void update(float ms) override;

    void onUp(bool repeat);
    void onDown(bool repeat);
    void onLeft(bool repeat);
    void onRight(bool repeat);
    void onDecide();
    void onCancel();
    void onSquare();
    void onTriangle();

    void onItemUsed() override;
    void onItemRemoved() override;
    // The sort menu sorted the bag: the list reads it again from the top.
    void onSortExecuted() override;

    std::int32_t type() const { return type_; }
    BattleItemList* list() const { return list_; }
    // Sort requests: each opens the item sort menu over bag 0.
    std::int32_t sortRequests() const { return sortRequests_; }
    SortMenuInfo& sortMenuInfo() { return sortMenuInfo_; }

private:
    void leave();

    GuiProduct* owner_;
    std::int32_t type_;
    BattleItemList* list_ = nullptr;  // the holder's
    GuiFrame* holder_ = nullptr;      // the root's
    GuiTextLabel* title_ = nullptr;
    GuiTextLabel* capacity_ = nullptr;
    GuiString titleText_, capacityText_;
    std::int32_t sortRequests_ = 0;
    SortMenuInfo sortMenuInfo_{this};
    std::uint8_t seenState_ = kConstructed;
};

}  // namespace vireo::gui::tarka::common
