// The quest list's sort menu ("#QuestSortMenu"): two sort orders for the list's category, the
// list re-sorted in place on decide; it stays open until cancelled. The two rows are labels
// under the menu's own cursor (the popup list box of the widget set is not in the program
// yet). GUI thread, under the lock.
#pragma once
#include <app/common/gui/GuiProduct.h>
#include <app/common/gui/component/GuiComponent.h>

#include <cstdint>

namespace vireo::gui {

class GuiMainQuestList;
class GuiQuestTextLabel;

// The rows: texts, help texts and the list's sort kinds.
class GuiMainQuestSortMenuImpl {
public:
    static constexpr std::int32_t kCount = 2;
    const char* rowText(std::int32_t row) const;
    const char* helpText(std::int32_t row) const;
    std::int32_t sortKind(std::int32_t row) const;
    bool mainCategory = false;
};

class GuiMainQuestSortMenu : public GuiProduct {
public:
    explicit GuiMainQuestSortMenu(GuiMainQuestList* list);
    void update(float ms) override;
    void activate() override;
    void deactivate() override;
    void getCursorRect(Vector* out) override;
    void onActivate() override;  // help text

    void handleButtons(std::uint32_t pressed, std::uint32_t repeated);
    void moveCursor(std::int32_t step);
    void decide();

    std::int32_t cursor() const { return cursor_; }
    const GuiMainQuestSortMenuImpl& rows() const { return impl_; }
    GuiQuestTextLabel* rowLabel(std::int32_t row) const { return row >= 0 && row < 2 ? labels_[row] : nullptr; }

private:
    class Listener : public HidListener {
    public:
        void onInput(std::uint32_t hidId, GuiProduct* product) override;
    };
    void refreshCells();

    Listener listener_;
    GuiMainQuestList* list_;
    GuiMainQuestSortMenuImpl impl_;
    GuiQuestTextLabel* labels_[2] = {};
    std::int32_t cursor_ = 0;
    bool highlight_ = false;
    std::uint8_t lastState_ = kConstructed;
};

}  // namespace vireo::gui
