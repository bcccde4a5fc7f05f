// "#MonsterList": the monsters of one subtype (or all, filter -1) the player knows anything
// of, by book number, at most 512: a popup list box of 17 rows (18 cells) of 28 pixels
// clipped to (-40, 0, 1360, 476), with a scroll bar, beside the subtype list that opened it.
// A row shows the monster's name ("$augur_20" while it is unidentified), a complete mark
// once every tested parameter it has is known, and blinks with the subtype list's clock
// until the monster is viewed. A monster whose second record ("sAliasSpec") is known is left
// out: that record stands for it. Decide opens the enemy information in its book form and the
// list hides itself until that closes (decide or cancel; up and down page its part rows).
// GUI thread.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiVirtualListBox.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/product/mainmenu/IGuiMainMonsterListHost.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>

namespace vireo::gui {

class GuiMainScrollBar;
class GuiTextLabel;

// One row: the row part (common part 878, a plain component without it) holding the name,
// the complete mark and a third label (never set); its child 898 gives the labels its
// actions and goes.
class GuiMainMonsterListCell : public GuiComponent {
public:
    static constexpr std::int32_t kRowPart = 878, kRowLabelPart = 898;
    GuiMainMonsterListCell();
    void setName(const char* text);
    // Icon glyph 36 or the empty text.
    void setComplete(bool complete);
    // The row part (1, scale) and the labels (scale, 1).
    void setPopScale(float scale);
    // The pivot height of the row part and the name and complete labels.
    void setPopPivot(float y);

    GuiComponent* rowPart = nullptr;
    GuiTextLabel* nameLabel = nullptr;
    GuiTextLabel* completeLabel = nullptr;
    GuiTextLabel* thirdLabel = nullptr;
    std::int32_t bookNumber = 0;
    bool complete = false;
    bool blinking = false;

private:
    GuiString name_, mark_;
};

// The list-box policy: the keys of the shown monsters in display order.
struct GuiMainMonsterListImpl {
    static constexpr std::uint32_t kVisibleRows = 17;
    static constexpr std::int32_t kRowHeight = 28;
    static constexpr float kListWidth = 1280.0f;
    static constexpr std::int32_t kCapacity = 512;

    char entries[kCapacity][16] = {};
    std::int32_t count = 0;
    const float* markerTime = nullptr;  // the subtype list's clock

    // Known monsters of the subtype (-1 all), sorted by book number with the database's
    // quicksort.
    void buildEntries(std::int32_t filter);
    GuiComponent* createCell(std::uint32_t slot);
    std::uint32_t getCount() const { return std::uint32_t(count); }
    void refreshCell(GuiComponent* cell, std::uint32_t index);
    // The finger point at the row's left edge, halfway down.
    GuiActionObject::Vector getCursorOffset(std::uint32_t) const { return {8.0f, 14.0f, 0.0f, 0.0f}; }
    static void setRowScale(GuiComponent* cell, float scale);
    static void setScaleOrigin(GuiComponent* cell, std::int32_t kind);
    // The key of an entry as text (16 characters at most), "" outside the entries.
    const char* key(std::int32_t index, char out[17]) const;
};

class GuiMainMonsterList : public GuiProduct {
public:
    using ListBox = GuiVirtualPopupListBox<GuiMainMonsterListImpl>;
    static constexpr float kRowPitch = float(GuiMainMonsterListImpl::kRowHeight);

    GuiMainMonsterList(const char* title, std::int32_t filter, IGuiMainMonsterListHost* parent);

    void update(float ms) override;
    void activate() override;
    void deactivate() override;
    void getCursorRect(Vector* out) override;
    void handleInput(std::uint32_t pressed, std::uint32_t moves);
    void updateHelpText();
    // The enemy information of the monster under the cursor (nothing without "gr_augur"); a
    // beep on an empty row.
    void openAugur();

    std::int32_t filter() const { return filter_; }
    ListBox* listBox() const { return list_; }
    GuiMainScrollBar* scrollBar() const { return scrollBar_; }
    std::int32_t count() const { return list_->impl.count; }
    std::int32_t cursor() const { return std::int32_t(list_->cursor); }
    std::int32_t top() const { return std::int32_t(list_->top); }
    GuiMainMonsterListCell* cell(std::int32_t slot) const {
        return slot >= 0 ? static_cast<GuiMainMonsterListCell*>(list_->cellAt(std::uint32_t(slot))) : nullptr;
    }

private:
    float shownRow() const;

    IGuiMainMonsterListHost* parent_;
    std::int32_t filter_;
    ListBox* list_ = nullptr;
    GuiMainScrollBar* scrollBar_ = nullptr;
    std::uint8_t seenState_ = kConstructed;
};

}  // namespace vireo::gui
