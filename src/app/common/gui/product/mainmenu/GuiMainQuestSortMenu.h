// The quest list's sort menu ("#QuestSortMenu"): two sort orders for the list's category, the
// list re-sorted in place on decide; it stays open until cancelled. The two rows are a popup
// list box of two rows. GUI thread, under the lock.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiVirtualListBox.h>
#include <app/common/gui/core/GuiProduct.h>

#include <cstdint>

namespace vireo::gui {

class GuiMainQuestList;
class GuiQuestTextLabel;

// One row: its background and the sort's name.
class GuiMainQuestSortMenuCell : public GuiComponent {
public:
    GuiMainQuestSortMenuCell();
    void setRowScale(float scale);
    void setScaleOrigin(std::int32_t kind);
    GuiComponent* background = nullptr;
    GuiQuestTextLabel* sortLabel = nullptr;
};

// The rows: texts, help texts and the list's sort kinds; the policy of the menu's list box.
class GuiMainQuestSortMenuImpl {
public:
    static constexpr std::int32_t kCount = 2;
    static constexpr std::uint32_t kVisibleRows = 2;
    static constexpr std::int32_t kRowHeight = 28;
    static constexpr float kListWidth = 1280.0f;
    const char* rowText(std::int32_t row) const;
    const char* helpText(std::int32_t row) const;
    std::int32_t sortKind(std::int32_t row) const;

    GuiComponent* createCell(std::uint32_t) { return new GuiMainQuestSortMenuCell(); }
    std::uint32_t getCount() const { return kCount; }
    void refreshCell(GuiComponent* cell, std::uint32_t index);
    GuiActionObject::Vector getCursorOffset(std::uint32_t) const { return {106.0f, 12.0f, 0.0f, 0.0f}; }
    static void setRowScale(GuiComponent* cell, float scale);
    static void setScaleOrigin(GuiComponent* cell, std::int32_t kind);

    bool mainCategory = false;
};

class GuiMainQuestSortMenu : public GuiProduct {
public:
    using ListBox = GuiVirtualPopupListBox<GuiMainQuestSortMenuImpl>;
    explicit GuiMainQuestSortMenu(GuiMainQuestList* list);
    void update(float ms) override;
    void activate() override;
    void deactivate() override;
    void getCursorRect(Vector* out) override;
    void onActivate() override;  // help text

    void handleButtons(std::uint32_t pressed, std::uint32_t repeated);
    void moveCursor(std::int32_t step);
    void decide();

    std::int32_t cursor() const { return std::int32_t(list_->cursor); }
    const GuiMainQuestSortMenuImpl& rows() const { return list_->impl; }
    ListBox* listBox() const { return list_; }
    GuiQuestTextLabel* rowLabel(std::int32_t row) const {
        auto* cell = row >= 0 ? static_cast<GuiMainQuestSortMenuCell*>(list_->cellAt(std::uint32_t(row))) : nullptr;
        return cell ? cell->sortLabel : nullptr;
    }

private:
    class Listener : public HidListener {
    public:
        void onInput(std::uint32_t hidId, GuiProduct* product) override;
    };
    Listener listener_;
    GuiMainQuestList* questList_;
    ListBox* list_ = nullptr;
    std::uint8_t lastState_ = kConstructed;
};

}  // namespace vireo::gui
