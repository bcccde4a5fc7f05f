// The bookshelf page "#BookMenu" of the main menu: the shelved books and, once a place is
// chosen, the owned books that are not on the shelf; deciding on a book exchanges it with the
// place's book when the shelf's capacity allows. Automatic shelving is off while the page is
// open; leaving packs the shelf to the front and turns it back on. Its captions are fixed
// texts. The shelf is the field's, asked through IGuiFieldInterface; the bag is the
// database's. Main thread, under the GUI lock.
#pragma once
#include <app/common/gui/component/GuiVirtualListBox.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/product/tarka/field/TimeTableMenu.h>
#include <app/common/gui/text/GuiString.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::gui {
class GuiMainMenu;
class GuiMainMenuList;
class ShopBgInfo;
class GuiMainScrollBar;
class GuiTextLabel;
class IGuiFieldInterface;
}  // namespace vireo::gui

namespace vireo::gui::tarka::field {

// What the page reads and changes besides its own rows. The default answers come from the
// field (through the GUI frame's field interface) and the database.
class BookSources {
public:
    virtual ~BookSources() = default;
    // Null while no field answers: no shelf.
    virtual IGuiFieldInterface* shelf();
    // The rows of the books sheet, in order.
    virtual std::int32_t bookRowCount();
    virtual FixedName bookRowName(std::int32_t row);
    virtual std::int32_t ownedCount(const FixedName& book);
    // One copy out of or into the bag; false when the bag refuses.
    virtual bool removeOne(const FixedName& book);
    virtual bool addOne(const FixedName& book);
    // The item record's first (display) or second (help) text id; null without a record.
    virtual const char* itemText(const FixedName& book, std::int32_t field);
};

// The data of one list: a name a row (empty for an empty row), its row count and its mode;
// and the popup list box's policy over them.
struct BookListImpl {
    static constexpr std::int32_t kRows = 128;
    static constexpr std::uint32_t kVisibleRows = 13;
    static constexpr std::int32_t kRowHeight = 28;
    static constexpr float kListWidth = 370.0f;
    enum Mode : std::int32_t { kShelf = 0, kItems = 1 };
    BookListImpl() = default;
    BookListImpl(BookSources* sources, std::int32_t mode) : mode(mode), sources(sources) {}
    FixedName names[kRows]{};
    std::int32_t count = 0;
    std::int32_t mode = kShelf;
    BookSources* sources = nullptr;
    void setName(std::int32_t row, const FixedName& name) {
        if (row >= 0 && row < kRows) names[row] = name;
    }
    // Empty for a row outside 0..127.
    FixedName nameAt(std::int32_t row) const { return row >= 0 && row < kRows ? names[row] : FixedName{}; }

    // The cursor reaches 13 rows at least.
    GuiComponent* createCell(std::uint32_t slot);
    std::uint32_t getCount() const { return std::uint32_t(count > std::int32_t(kVisibleRows) ? count : kVisibleRows); }
    // The book's display text; an empty row or one past the count is empty, a book without a
    // record keeps the text the cell had.
    void refreshCell(GuiComponent* cell, std::uint32_t index);
    GuiActionObject::Vector getCursorOffset(std::uint32_t) const { return {6.0f, 6.0f, 0.0f, 0.0f}; }
    // The rows do not grow under the cursor.
    static void setRowScale(GuiComponent*, float) {}
    static void setScaleOrigin(GuiComponent*, std::int32_t) {}

private:
    GuiString cellTexts_[kVisibleRows + 1];
};

using BookList = GuiVirtualPopupListBox<BookListImpl>;

class BookMenu : public GuiProduct, public KindNinePage {
public:
    static constexpr std::int32_t kScreenKind = 9;
    static constexpr std::uint32_t kDrawLayer = 6;
    static constexpr std::int32_t kShelfPlaces = 32;
    static constexpr std::int32_t kPictureSet = 20;
    enum PageState : std::int32_t { kCommands = 0, kChoosePlace = 1, kChooseBook = 2, kClosing = 3 };

    // owner: the main menu (null: the page closes itself); sources null: the field and the database.
    BookMenu(GuiMainMenu* owner, BookSources* sources = nullptr);
    ~BookMenu() override;

    void update(float ms) override;
    void open(bool immediate, bool withInput) override;
    void getCursorRect(Vector* out) override;

    void onUp(bool repeat) override;
    void onDown(bool repeat) override;
    void onDecide() override;
    void onCancel() override;

    // The rows of a list: shelved books + 5 for the shelf list; the owned copies that are not
    // shelved for the item list, cut at 128 books in all (reported).
    std::int32_t countBookRows(std::int32_t mode);

    std::int32_t pageState() const { return state_; }
    std::int32_t selectedSlot() const { return selectedSlot_; }
    const BookListImpl& shelfList() const { return shelf_->impl; }
    const BookListImpl* itemList() const { return items_ ? &items_->impl : nullptr; }
    std::int32_t shelfCursor() const { return std::int32_t(shelf_->cursor); }
    std::int32_t itemCursor() const { return items_ ? std::int32_t(items_->cursor) : 0; }
    const char* capacityText() const { return capacityDigits_; }
    GuiMainScrollBar* shelfScrollBar() const { return shelf_->scrollBar; }
    GuiMainScrollBar* itemScrollBar() const { return items_ ? items_->scrollBar : nullptr; }
    // The help the page last gave.
    const char* helpText() const { return help_.text() ? help_.text() : ""; }
    ShopBgInfo* background() const { return background_; }
    GuiMainMenuList* commandList() const { return commandList_; }

private:
    void build();
    void fillShelf();
    void buildItemList();
    void exchange();
    void updateCapacityText();
    void refreshHelp();
    void refreshCursorMark();
    void moveCursor(bool down, bool repeat);

    GuiProduct* owner_;
    BookSources* sources_;
    bool ownsSources_ = false;
    ShopBgInfo* background_ = nullptr;
    std::int32_t state_ = kCommands;
    std::int32_t selectedSlot_ = -1;
    GuiMainMenuList* commandList_ = nullptr;
    BookList* shelf_ = nullptr;
    BookList* items_ = nullptr;
    std::uint8_t seenState_ = kConstructed;
    char capacityDigits_[16] = {};
    GuiString help_;
    GuiString capacityString_;
    GuiString captions_[5];
    GuiTextLabel* cursorMark_ = nullptr;
    GuiTextLabel* capacity_ = nullptr;
    GuiTextLabel* itemLabel_ = nullptr;
};

}  // namespace vireo::gui::tarka::field
