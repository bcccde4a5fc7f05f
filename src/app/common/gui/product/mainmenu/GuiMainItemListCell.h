// The rows of the item lists. GuiMainItemListCell shows one item in one of six layouts of the
// common resource (icon, name, number or price, count, a "new" tag, an "equipped" glyph); its
// setters leave the labels alone when the value is unchanged. GuiMainItemListImpl<V> says what
// the rows are (a category's bag, a style's weapon and shield, the overflow entries) and fills
// a cell; GuiMainItemList<V> is the popup list box over it (V visible rows over V + 1 cells,
// the eased scroll, the cursor row grown under the big font) with a move marker on the row
// picked up for reordering. GUI thread.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiVirtualListBox.h>
#include <app/common/gui/text/GuiString.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::gui {

class GuiMainItemListCell : public GuiComponent {
public:
    static constexpr std::int32_t kStyleCount = 6;
    // Root, icon, name, number and count label parts per style; -1 none.
    static constexpr std::int32_t kStyleParts[kStyleCount][5] = {
        {1170, -1, 1187, -1, -1},     {1188, 1843, 1204, 1844, 2160}, {1520, 1839, 1527, 1842, -1},
        {2431, 2452, 2451, 2482, -1}, {2457, 2467, 2466, -1, -1},     {2470, 2481, 2480, -1, -1},
    };
    static constexpr float kNameLimit = 220.0f, kNameLimitWithoutCount = 264.0f;

    // The second argument is not read (the item list passes 300).
    GuiMainItemListCell(std::int32_t style, std::int32_t unused);

    void setNumber(std::int32_t n);
    void setPrice(std::int32_t value);
    void setEnabled(bool on);
    void setAbilityMark(bool on);
    void setIcon(std::int32_t index);
    void setName(const char* text);
    void setCount(std::int32_t n);
    void setNewMark(bool on);
    void setEquipped(bool on);
    void setRowScale(float factor);
    // -1 the top row, +1 a lower row, 0 any other.
    void setScaleOrigin(std::int32_t kind);

    GuiComponent* root() const { return root_; }
    GuiTextLabel* iconLabel() const { return iconLabel_; }
    GuiTextLabel* nameLabel() const { return nameLabel_; }
    GuiTextLabel* countLabel() const { return countLabel_; }
    GuiTextLabel* numberLabel() const { return numberLabel_; }
    GuiComponent* newMarkTag() const { return newMarkTag_; }
    GuiLabel* equippedGlyph() const { return equippedGlyph_; }
    std::int32_t number() const { return number_; }
    std::int32_t icon() const { return icon_; }
    std::int32_t count() const { return count_; }
    std::int32_t style() const { return style_; }
    std::int32_t price() const { return price_; }
    std::int16_t enabled() const { return enabled_; }
    std::int16_t abilityMark() const { return abilityMark_; }
    bool wide() const { return wide_; }
    // The name text's width (truncated) as drawn at scale 1.
    std::int32_t nameWidth() const;

private:
    void refreshIcon();
    void fitName();
    float nameLimit() const { return count_ < 0 ? kNameLimitWithoutCount : kNameLimit; }

    GuiComponent* root_ = nullptr;
    GuiTextLabel* iconLabel_ = nullptr;
    GuiTextLabel* nameLabel_ = nullptr;
    GuiTextLabel* countLabel_ = nullptr;
    GuiTextLabel* numberLabel_ = nullptr;
    GuiComponent* newMarkTag_ = nullptr;
    GuiTextLabel* equippedGlyph_ = nullptr;
    char iconText_[16] = {};  // an ability icon text: up to 13 bytes
    char nameText_[64] = {};
    char countText_[16] = {};
    char numberText_[64] = {};
    char glyphText_[8] = {};
    std::int32_t number_ = -1;
    std::int32_t icon_ = -1;
    std::int32_t count_ = -1;
    std::int32_t style_;
    std::int32_t price_ = -1;
    std::int16_t enabled_ = -1;
    std::int16_t abilityMark_ = -1;
    bool wide_ = false;
};

template <int V>
class GuiMainItemListImpl {
public:
    using Vector = GuiActionObject::Vector;
    static constexpr std::uint32_t kVisibleRows = V;
    static constexpr std::int32_t kRowHeight = 28;
    static constexpr float kListWidth = 360.0f;
    // The workshop's rules for weapon and shield rows: grey at the top level (upgrade), grey
    // without an upgrade (downgrade), the next step's price as the value and grey when the
    // upgrade check fails (price), every row grey but the tutorial weapon (tutorial).
    static constexpr std::uint32_t kUpgradeMode = 0x1;
    static constexpr std::uint32_t kDowngradeMode = 0x2;
    static constexpr std::uint32_t kPriceMode = 0x4;
    static constexpr std::uint32_t kTutorialMode = 0x8;
    static constexpr std::uint32_t kStyleMode = 0x10;
    static constexpr std::uint32_t kOverflowMode = 0x20;
    // The one weapon the workshop's tutorial takes.
    static constexpr const char* kTutorialWeapon = "wea_ea08";
    static constexpr std::int32_t kOverflowEntries = 16;

    void setCategory(std::int32_t category);
    void loadOverflowEntries(std::int32_t category);
    // The row's 16-byte item name (empty past the count).
    FixedName getEntry(std::int32_t row) const;
    std::int32_t getCount() const { return count; }
    // Fills the cell for the row.
    void refreshCell(GuiMainItemListCell* cell, std::int32_t row) const;
    // The list box's side: its cells are item cells of style 1.
    GuiComponent* createCell(std::uint32_t) { return new GuiMainItemListCell(1, 300); }
    void refreshCell(GuiComponent* cell, std::uint32_t row) const {
        refreshCell(static_cast<GuiMainItemListCell*>(cell), std::int32_t(row));
    }
    Vector getCursorOffset(std::uint32_t) const { return Vector{-6.0f, 14.0f, 0.0f, 0.0f}; }
    static void setRowScale(GuiComponent* cell, float s) { static_cast<GuiMainItemListCell*>(cell)->setRowScale(s); }
    static void setScaleOrigin(GuiComponent* cell, std::int32_t kind) {
        static_cast<GuiMainItemListCell*>(cell)->setScaleOrigin(kind);
    }
    // Whether the row is usable under the workshop's rules (true for rows they do not touch).
    bool isRowUsable(std::int32_t row) const;
    // The cursor row's item description (empty for an empty row).
    void getHelpText(std::int32_t row, char* out, std::int32_t size) const;
    bool isOverflowEntry(const FixedName& name) const;

    FixedName styleEntries[2] = {};
    FixedName overflowEntries[kOverflowEntries] = {};
    std::int32_t category = 0;
    std::int32_t count = 0;
    float clock = 0.0f;
    std::uint8_t style = 255;
    std::uint32_t flags = 0;
};

template <int V>
class GuiMainItemList : public GuiVirtualPopupListBox<GuiMainItemListImpl<V>> {
    using Base = GuiVirtualPopupListBox<GuiMainItemListImpl<V>>;

public:
    using Vector = GuiActionObject::Vector;
    static constexpr std::int32_t kVisible = V;
    static constexpr std::int32_t kCells = V + 1;
    static constexpr float kRowPitch = 28.0f;

    GuiMainItemList();
    ~GuiMainItemList() override;

    GuiMainItemListImpl<V>& impl() { return Base::impl; }
    const GuiMainItemListImpl<V>& impl() const { return Base::impl; }
    GuiMainItemListCell* cell(std::int32_t i) const {
        return i >= 0 && i < kCells ? static_cast<GuiMainItemListCell*>(this->cells[i]) : nullptr;
    }

    // Every cell refilled for its row, the marker placed again.
    void refreshCells();
    void refreshRow(std::int32_t row);
    // The scroll bar stands 12 px left of this column (the list's width unless set).
    void setScrollBarColumn(std::int32_t column);
    void refreshRowScale(std::int32_t row);
    void clearMoveSource();
    void setMoveSource(std::int32_t row) {
        moveSource_ = row;
        positionMoveMarker();
    }
    void positionMoveMarker();
    // Shows the rows from top with the cursor on a row at once (no scroll).
    void setTopAndCursor(std::int32_t cursor, std::int32_t top);
    void resetToTop() { setTopAndCursor(0, 0); }
    // The cursor row's point in the list's parent space, zero without rows.
    Vector getCursorPosition() const;
    void getHelpText(char* out, std::int32_t size) const { Base::impl.getHelpText(cursor(), out, size); }
    void onUpdate(float dt) override;

    std::int32_t top() const { return std::int32_t(Base::top); }
    std::int32_t cursor() const { return std::int32_t(Base::cursor); }
    std::int32_t moveSource() const { return moveSource_; }
    GuiComponent* moveMarker() const { return moveMarker_; }

private:
    GuiComponent* moveMarker_ = nullptr;
    std::int32_t moveSource_ = -1;
};

extern template class GuiMainItemListImpl<9>;
extern template class GuiMainItemList<9>;
extern template class GuiMainItemListImpl<14>;
extern template class GuiMainItemList<14>;

}  // namespace vireo::gui
