// The item sort menu "#ItemSortMenu": the sort orders offered for one item category and, on
// decide, the category's bag sorted in place. Its SortMenuInfo opens it, takes its input and
// tells the owning screen after each sort; it stays open until cancel. While it is open the
// battle HP window shows mode 1 and gets its former mode back at close. The key tables and the
// one sort state of the program live in its source. GUI thread.
#pragma once
#include <app/common/gui/GuiProduct.h>
#include <app/common/gui/GuiString.h>
#include <app/common/gui/component/GuiComponent.h>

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
    std::int32_t cursor() const { return cursor_; }
    std::int32_t savedHpWindowMode() const { return savedHpWindowMode_; }
    void setListener(HidListener* listener) { sortListener_ = listener; }
    GuiMainItemSortMenuCell* cell(std::int32_t row) const { return row >= 0 && row < kMaxKeys ? cells_[row] : nullptr; }
    bool highlight = false;

private:
    void refreshCells();

    GuiMainItemSortMenuCell* cells_[kMaxKeys] = {};
    GuiComponent* list_ = nullptr;
    GuiTextLabel* title_ = nullptr;
    GuiString titleText_;
    GuiString helpText_;
    std::int32_t cursor_ = 0;
    std::int32_t savedHpWindowMode_ = 1;
    HidListener* sortListener_ = nullptr;
    std::uint8_t seenState_ = kConstructed;
};

}  // namespace vireo::gui
