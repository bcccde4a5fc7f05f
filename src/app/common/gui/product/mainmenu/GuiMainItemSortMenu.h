// The item sort menu "#ItemSortMenu": the sort orders offered for one item category and, on
// decide, the category's bag sorted in place. Its SortMenuInfo opens it, takes its input and
// tells the owning screen after each sort; it stays open until cancel. While it is open the
// battle HP window shows mode 1 and gets its former mode back at close. The key tables and the
// one sort state of the program live in its source. GUI thread.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiVirtualListBox.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::db {
struct ItemBagEntry;
}

namespace vireo::gui {

class GuiMainItemSortMenuCell : public GuiComponent {
public:
    GuiMainItemSortMenuCell();
    void setRowScale(float s);
    // -1 the top row, +1 a lower row, 0 any other.
    void setScaleOrigin(std::int32_t kind);
    GuiComponent* root = nullptr;
    GuiTextLabel* label = nullptr;
    GuiString text;
};

// The rows: the keys of the shared sort state.
class GuiMainItemSortMenuImpl {
public:
    using Vector = GuiActionObject::Vector;
    static constexpr std::uint32_t kVisibleRows = 6;
    static constexpr std::int32_t kRowHeight = 28;
    static constexpr float kListWidth = 1280.0f;
    GuiComponent* createCell(std::uint32_t) { return new GuiMainItemSortMenuCell(); }
    std::uint32_t getCount() const;
    // A row past the keys hides its cell.
    void refreshCell(GuiComponent* cell, std::uint32_t row);
    Vector getCursorOffset(std::uint32_t) const { return Vector{1040.0f, 12.0f, 0.0f, 0.0f}; }
    static void setRowScale(GuiComponent* cell, float s) { static_cast<GuiMainItemSortMenuCell*>(cell)->setRowScale(s); }
    static void setScaleOrigin(GuiComponent* cell, std::int32_t kind) {
        static_cast<GuiMainItemSortMenuCell*>(cell)->setScaleOrigin(kind);
    }
};

class GuiMainItemSortMenu : public GuiProduct {
public:
    static constexpr std::int32_t kMaxKeys = 6;
    static constexpr std::int32_t kSortSound = 8;

    // The keys offered for a category and sub-kind (every list starts with 2, 1); the count.
    static std::int32_t keysFor(std::int32_t category, std::int32_t subKind, std::uint32_t out[kMaxKeys]);
    // The key's row text ("$f_ite_..."), empty for an unknown key.
    static const char* keyText(std::uint32_t key);
    // Sorts the category's bag by the key as execute does; false for a key that sorts nothing.
    static bool sortBag(std::int32_t category, std::uint32_t key);
    // The comparator of keys 3-16 over the shared state (the category and key being sorted).
    static std::int32_t compareByParameter(const db::ItemBagEntry& a, const db::ItemBagEntry& b);

    GuiMainItemSortMenu(std::int32_t category, std::int32_t subKind);
    ~GuiMainItemSortMenu() override;

    void update(float ms) override;
    void open(bool immediate, bool withInput) override;
    void close(bool immediate) override;
    void activate() override;
    void deactivate() override;
    void getCursorRect(Vector* out) override;
    void updateHelp();
    bool selectPreviousKey();
    bool selectNextKey();
    // Sorts by the cursor row's key; sound 8 and the main menu's decide effect.
    void execute();

    std::int32_t keyCount() const;
    std::uint32_t key(std::int32_t row) const;
    std::int32_t cursor() const { return std::int32_t(list_->cursor); }
    std::int32_t savedHpWindowMode() const { return savedHpWindowMode_; }
    void setListener(HidListener* listener) { sortListener_ = listener; }
    using ListBox = GuiVirtualPopupListBox<GuiMainItemSortMenuImpl>;
    // The cell showing a row (the list does not scroll: six keys at most).
    GuiMainItemSortMenuCell* cell(std::int32_t row) const {
        return row >= 0 && row < kMaxKeys ? static_cast<GuiMainItemSortMenuCell*>(list_->cellAt(std::uint32_t(row))) : nullptr;
    }
    ListBox* listBox() const { return list_; }

private:
    ListBox* list_ = nullptr;
    GuiString helpText_;
    std::int32_t savedHpWindowMode_ = 1;
    HidListener* sortListener_ = nullptr;
    std::uint8_t seenState_ = kConstructed;
};

}  // namespace vireo::gui
