// The item a post carries: "#SnsItemMenu" lists the items of one bag that may be attached to a
// post (the no-item entry "$f_sns_26" first), with icon, name and owned count and the cursor
// item's description as help; its sort button opens "#SnsItemSort", two rows that reorder the
// bag by sort number or by name. GUI thread, under the manager's lock.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiVirtualListBox.h>
#include <app/common/gui/core/GuiProduct.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstddef>
#include <cstdint>

namespace vireo::gui {
class GuiFontLabel;
class GuiTextLabel;
class ItemSelectionListener;
}  // namespace vireo::gui

namespace vireo::gui::tarka::common {

class SnsItemMenuHelpListener;

// The sort menu's answer: order 0 by name, 1 by sort number.
class SnsItemSortListener {
public:
    virtual ~SnsItemSortListener() = default;
    virtual void onSort(std::int32_t order) = 0;
    virtual void onSortCancelled() {}
};

// The title of a bag kind's item menu (0-9); the empty text for any other kind.
const char* snsItemMenuTitle(std::int32_t kind);

// One row: icon, name and count labels of the bag kind's layout, the entry number and the
// name's marker. Labels the resource lacks stay null and are skipped.
class SnsItemListCell : public GuiComponent {
public:
    static constexpr float kNameWidth = 264.0f;
    SnsItemListCell();
    // Builds the labels of the bag kind's layout (kind 0 its own, every other kind the plain
    // item row); nothing when the layout is already that kind's.
    void setLayout(std::int32_t kind);
    // Name (resolved and fitted to 264 pixels), icon kind (-1 none) and count (0 shows none).
    void show(const char* name, std::int32_t iconKind, std::int32_t count, std::int32_t number);
    void setRowScale(float scale);
    void setScaleOrigin(std::int32_t kind);

    GuiTextLabel* iconLabel = nullptr;
    GuiTextLabel* nameLabel = nullptr;
    GuiTextLabel* countLabel = nullptr;
    std::int32_t iconShown = -1;
    std::int32_t countShown = -1;
    std::int32_t layout = -1;
    GuiFontLabel* numberLabel = nullptr;
    GuiActionObject* marker = nullptr;

private:
    GuiActionObject* parts_ = nullptr;  // the layout's part, a child
    char name_[65] = {};
    char icon_[16] = {};
    char count_[12] = {};
    char number_[12] = {};
};

// The entries of one bag: entry 0 is "no item", entry e the item at bag position
// positions[e - 1].
class SnsItemListImpl {
public:
    static constexpr std::uint32_t kVisibleRows = 5;
    static constexpr std::int32_t kRowHeight = 28;
    static constexpr float kListWidth = 478.0f;
    static constexpr std::uint32_t kMaxItems = 150;

    // The bag's attachable items (record flag bit 20), at most 150.
    void buildList(std::int32_t kind);
    // The entry's item name; all zero for entry 0, past the count and for an emptied slot.
    FixedName getItemId(std::uint32_t entry) const;
    // The entry's description (at most 128 bytes with the terminator); empty for entry 0 and
    // past the count.
    void getHelpText(std::uint32_t entry, char* out, std::size_t size) const;

    GuiComponent* createCell(std::uint32_t) { return new SnsItemListCell(); }
    std::uint32_t getCount() const { return count; }
    void refreshCell(GuiComponent* cell, std::uint32_t index);
    GuiActionObject::Vector getCursorOffset(std::uint32_t) const { return {-6.0f, 14.0f, 0.0f, 0.0f}; }
    static void setRowScale(GuiComponent* cell, float scale) { static_cast<SnsItemListCell*>(cell)->setRowScale(scale); }
    static void setScaleOrigin(GuiComponent* cell, std::int32_t kind) {
        static_cast<SnsItemListCell*>(cell)->setScaleOrigin(kind);
    }

    std::int32_t kind = 0;
    std::uint32_t count = 1;
    // Bag positions: 16 bits each, so that items past position 255 are listed as themselves.
    std::uint16_t positions[kMaxItems] = {};
};

class SnsItemSortListCell : public GuiComponent {
public:
    SnsItemSortListCell();
    void setRowScale(float scale);
    void setScaleOrigin(std::int32_t kind);
    GuiTextLabel* label = nullptr;
};

// The two sort rows: row 0 by sort number (order 1), row 1 by name (order 0).
class SnsItemSortListImpl {
public:
    static constexpr std::uint32_t kVisibleRows = 2;
    static constexpr std::int32_t kRowHeight = 28;
    static constexpr float kListWidth = 1280.0f;
    static const char* rowText(std::uint32_t row);
    static const char* helpText(std::uint32_t row);
    static std::int32_t order(std::uint32_t row);

    GuiComponent* createCell(std::uint32_t) { return new SnsItemSortListCell(); }
    std::uint32_t getCount() const { return 2; }
    void refreshCell(GuiComponent* cell, std::uint32_t index);
    GuiActionObject::Vector getCursorOffset(std::uint32_t) const { return {933.0f, 12.0f, 0.0f, 0.0f}; }
    static void setRowScale(GuiComponent* cell, float scale) {
        static_cast<SnsItemSortListCell*>(cell)->setRowScale(scale);
    }
    static void setScaleOrigin(GuiComponent* cell, std::int32_t kind) {
        static_cast<SnsItemSortListCell*>(cell)->setScaleOrigin(kind);
    }
};

class SnsItemSortMenu : public GuiProduct {
public:
    using ListBox = GuiVirtualPopupListBox<SnsItemSortListImpl>;
    SnsItemSortMenu();
    ~SnsItemSortMenu() override;

    void update(float ms) override;
    void activate() override;
    void deactivate() override;
    void getCursorRect(Vector* out) override;
    void onActivate() override;

    void setSortListener(SnsItemSortListener* listener) { sortListener_ = listener; }
    void setHelpListener(SnsItemMenuHelpListener* listener) { helpListener_ = listener; }
    void handleButtons(std::uint32_t pressed, std::uint32_t moves, std::uint32_t held);
    ListBox* listBox() const { return list_; }

private:
    class HidListener : public GuiProduct::HidListener {
    public:
        void onInput(std::uint32_t hidId, GuiProduct* product) override;
    };
    HidListener hid_;
    ListBox* list_ = nullptr;
    SnsItemSortListener* sortListener_ = nullptr;
    SnsItemMenuHelpListener* helpListener_ = nullptr;
    std::uint8_t lastState_ = kConstructed;
};

class SnsItemMenu : public GuiProduct {
public:
    using ListBox = GuiVirtualPopupListBox<SnsItemListImpl>;
    static constexpr std::int32_t kSoundBeep = 54, kSoundDecide = 4, kSoundCancel = 3, kSoundSort = 74,
                                  kSoundCursor = 5;

    SnsItemMenu();
    ~SnsItemMenu() override;

    // Shows the bag of that kind from its first entry.
    void selectBag(std::int32_t kind);
    void setItemSelectionListener(ItemSelectionListener* listener) { selection_ = listener; }
    void setHelpListener(SnsItemMenuHelpListener* listener) { helpListener_ = listener; }

    void update(float ms) override;
    void activate() override;
    void deactivate() override;
    void getCursorRect(Vector* out) override;
    void onActivate() override;       // the help text of the cursor entry
    void onRefreshKeyGuide() override;  // the key help

    void handleButtons(std::uint32_t pressed, std::uint32_t moves, std::uint32_t held);
    ListBox* listBox() const { return list_; }
    GuiTextLabel* noteLabel() const { return note_; }
    GuiTextLabel* titleLabel() const { return title_; }
    SnsItemSortMenu* sortMenu() const;
    std::uint32_t cursor() const { return list_->cursor; }

private:
    class HidListener : public GuiProduct::HidListener {
    public:
        void onInput(std::uint32_t hidId, GuiProduct* product) override;
    };
    class SortListener : public SnsItemSortListener {
    public:
        explicit SortListener(SnsItemMenu* menu) : menu_(menu) {}
        void onSort(std::int32_t order) override;

    private:
        SnsItemMenu* menu_;
    };
    void moved();
    void setGuide(const char* text);

    ListBox* list_ = nullptr;  // owned through the tree
    GuiTextLabel* note_ = nullptr;
    HidListener hid_;
    ItemSelectionListener* selection_ = nullptr;
    GuiTextLabel* title_ = nullptr;
    SortListener sort_{this};
    SnsItemMenuHelpListener* helpListener_ = nullptr;
    std::int32_t sortMenuId_ = -1;
    std::uint8_t lastState_ = kConstructed;
};

}  // namespace vireo::gui::tarka::common
