// The list side of the shop buy list: the stock of the current shop ("r_shop" slots by their
// availability level, items whose required item the party lacks left out, at most 128), one
// row's look (sold, full, too dear, free first row, new stock), the row cells, the quantity
// frame, and the price and count rules the buy and sell lists share. Prices and totals are
// worked in 64 bits and capped at the money limit: data values times quantities overflow 32
// bits. GUI thread.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiMainScrollBar.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/GuiItemUtil.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstddef>
#include <cstdint>

namespace vireo::db {
class ItemRef;
}

namespace vireo::gui {

class GuiTextLabel;

// Most of one item a shop lets the party hold: 1 for kinds 4 and 6, else 99.
std::int32_t getShopItemMaxCount(std::int32_t kind);
// The cost scale of GP shops (the database's GP unit); a scale of 0 or less is reported once.
std::int32_t getShopCostScale();
// The current shop's price of one: the record's price (-1 without a record); in shop type 4
// the GP cost over the cost scale, -1 while the scale is not positive (no GP row is buyable).
std::int32_t getShopUnitPrice(const db::ItemRef& item);
// What the party can pay with: GP over the cost scale in shop type 4 (0 without a scale),
// else its money.
std::int32_t getShopMoney();
// Shop type 9 only: an item of kind 1, 2, 6, 8 or 9 the party never obtained.
bool isUnknownShopItem(const FixedName& item, const db::ItemRef& ref, std::int32_t kind);
// quantity x price (x the cost scale when asked) in 64 bits, capped at the money limit.
std::int64_t shopTotal(std::int64_t quantity, std::int64_t price, std::int64_t scale = 1);
// A plain system message over the shop screens (layer 4, opened at once); its id or -1.
std::int32_t openShopMessage(const char* text);
// The message text and the choices joined by '|' into out (size bytes, at least 1): the
// message is cut first, then the choices, and the text always ends inside out.
void joinMessageAndChoices(char* out, std::size_t size, const char* message, const char* choices);

// Every cell of a shop list box again from its row (a scroll in progress keeps its place),
// and the scroll bar's count.
template <class Box>
void refreshShopListRows(Box& box) {
    for (std::uint32_t i = 0; i < Box::C; ++i) box.impl.refreshCell(box.cellAt(i), box.top + i);
    if (box.scrollBar) {
        const std::uint32_t n = box.count() > 0 ? box.count() : 1;
        box.scrollBar->setHidden(n <= Box::V);
        box.scrollBar->setItemCount(std::int32_t(n));
    }
}

// Cursor and top row of a shop list box set at once, kept inside the rows, without a scroll
// (a list rebuilt in place); the cells are refreshed.
template <class Box>
void placeShopListCursor(Box& box, std::uint32_t row, std::uint32_t top) {
    box.finishScroll();
    const std::uint32_t count = box.count();
    if (count == 0) {
        box.resetToTop();
        return;
    }
    row = row < count ? row : count - 1;
    const std::uint32_t maxTop = count > Box::V ? count - Box::V : 0;
    top = top < maxTop ? top : maxTop;
    if (row < top) top = row;
    if (row >= top + Box::V) top = row - Box::V + 1;
    box.setScrollPosition(float(std::int64_t(top) * Box::H), top);
    box.cursor = row;
    box.cursorRow = row - top;
    box.pageJump = box.wrapJump = false;
    refreshShopListRows(box);
}

// Rows other than the cursor row at a quarter alpha while a quantity frame is open.
template <class Box>
void dimShopListRows(Box& box, bool on) {
    const std::int64_t cursorCell = std::int64_t(box.cursor) - std::int64_t(box.top);
    for (std::uint32_t i = 0; i < Box::C; ++i)
        if (GuiComponent* cell = box.cellAt(i)) cell->setColor(255, 255, 255, on && i != cursorCell ? 64 : 255);
}

// What one row shows.
struct ShopRowLook {
    std::int32_t iconKind = -1;
    char name[64] = {};
    std::int32_t held = -1;
    std::int32_t price = -1;
    bool newMark = false;
    bool ability = false;
    bool sold = false;
    bool enabled = true;
    bool inUse = false;  // sell rows: worn or in a style
};

class GuiMainBuyListCell : public GuiComponent {
public:
    // The common row part and its labels (icon, name, price, held count).
    static constexpr std::int32_t kRowPart = 1188, kIconPart = 1843, kNamePart = 1204, kPricePart = 1844,
                                  kHeldPart = 2160;
    static constexpr std::uint32_t kEnabledTop = 0xFFFFFFFF, kEnabledIconBottom = 0xFF909090;
    static constexpr std::uint32_t kDisabledIconTop = 0xFF808080, kDisabledIconBottom = 0xFF484848;
    // A row the player cannot take: its texts grey, still readable on the row's dark band.
    static constexpr std::uint32_t kDisabledText = 0xFF909090;
    // A row spans the lists' column titles: from the list's start to the held title's end.
    // The held count's place inside its title's window: under the title's text, clear of the
    // list's scroll bar, which ends 13 into it.
    static constexpr float kHeldInset = 20.0f;
    static constexpr float kRowWidth = util::kShopHeldTitleX + util::kShopColumnTitleWidth - util::kShopListX;

    // currency: the unit text shown behind a price.
    explicit GuiMainBuyListCell(const char* currency);
    ~GuiMainBuyListCell() override = default;
    void show(const ShopRowLook& look);
    const ShopRowLook& look() const { return look_; }
    GuiTextLabel* nameLabel() const { return name_; }
    GuiTextLabel* priceLabel() const { return price_; }
    GuiTextLabel* heldLabel() const { return held_; }
    GuiComponent* newMark() const { return newMark_; }
    void setRowMark(bool on);
    bool hasRowMark() const { return rowMark_ != nullptr; }
    // The popup zoom: the whole row scaled about (0, pivotY).
    void setRowScale(float scale);
    void setRowPivot(float pivotY);
    float rowScale() const { return scaleY; }
    // The texts as shown (the price with its unit, the held count).
    const char* priceText() const { return priceText_; }
    const char* heldText() const { return heldText_; }

protected:
    virtual void applyColours();
    void showNewMark();
    static void setColours(GuiTextLabel* label, std::uint32_t top, std::uint32_t bottom);
    static GuiTextLabel* makeLabel(GuiComponent* parent, float x, float y, std::int32_t width);

    GuiTextLabel* icon_;
    GuiTextLabel* name_;
    GuiTextLabel* price_;
    GuiTextLabel* held_;
    GuiComponent* newMark_ = nullptr;
    GuiComponent* rowMark_ = nullptr;
    GuiString currency_;
    ShopRowLook look_{};

private:
    bool shown_ = false;
    char priceText_[96] = {};
    char heldText_[16] = {};
    char iconText_[16] = {};
};

// The stock and rows of a buy list, and its list box's policy: nine cells 28 apart, eight
// shown, the list 543 wide (to x 1171 from the list's 640, and the scroll bar).
class GuiMainBuyListImpl {
public:
    static constexpr std::int32_t kMaxEntries = 128;
    static constexpr std::int32_t kShopSlots = 32;
    static constexpr std::uint32_t kVisibleRows = 8;
    static constexpr std::int32_t kRowHeight = 28;
    static constexpr float kListWidth = 543.0f;

    GuiComponent* createCell(std::uint32_t slot);
    std::uint32_t getCount() const { return std::uint32_t(count_); }
    void refreshCell(GuiComponent* cell, std::uint32_t index);
    GuiActionObject::Vector getCursorOffset(std::uint32_t) const { return {-6.0f, 14.0f, 0.0f, 0.0f}; }
    static void setRowScale(GuiComponent* cell, float scale);
    static void setScaleOrigin(GuiComponent* cell, std::int32_t kind);
    // The rows' loop action runs at this clock (the shop menu's), or none.
    const float* timer = nullptr;

    // The stock of the shop of the type; the name is kept for the new-stock test.
    void fillFromShop(const FixedName& shop, std::int32_t shopType);
    // The available rewards of the kind (4: kinds 1 then 3) whose item is of the item kind;
    // each marked new until it is received from a shop.
    void fillFromRewards(std::int32_t rewardKind, std::int32_t itemKind);
    // The items of one download-content record: an index outside 0..18 gives an empty list
    // with one report.
    void fillFromDlcRecord(std::int32_t index);
    std::int32_t count() const { return count_; }
    // All zero past the end.
    FixedName getEntry(std::int32_t index) const;
    bool isNew(std::int32_t index) const { return index >= 0 && index < count_ && newFlags_[index] != 0; }
    void getDescription(std::int32_t index, char* out, std::int32_t size) const;
    ShopRowLook rowLook(std::int32_t index) const;
    // The row mark's row, -1 for none.
    std::int32_t markedRow = -1;
    bool firstRowFree = false;
    bool ys05 = false;

private:
    void append(const FixedName& item, bool isNew);

    FixedName entries_[kMaxEntries]{};
    std::uint32_t newFlags_[kMaxEntries] = {};
    std::int32_t count_ = 0;
    FixedName shop_{};
    bool hasShop_ = false;
};

// The quantity line under the chosen row: caption, total with its currency, "x" quantity.
class GuiMainShopBuyFrame : public GuiComponent {
public:
    static constexpr std::uint32_t kActionIn = 1, kActionOut = 3;
    static constexpr std::int32_t kFramePart = 1419, kFrameWidth = 826;
    explicit GuiMainShopBuyFrame(const char* caption = "$f_sho_def_01");
    void setTotal(std::int64_t total);
    void setQuantity(std::int32_t quantity);
    const char* totalText() const { return totalText_; }
    const char* quantityText() const { return quantityText_; }
    // Single pieces show no quantity.
    void hideQuantity();
    // The common frame part, null without the resource.
    GuiActionObject* framePart() const { return frame_; }

protected:
    static void setSegmentWidths(GuiActionObject* object, std::int32_t width);

    GuiActionObject* frame_ = nullptr;
    GuiComponent* inner_;
    GuiTextLabel* caption_;
    GuiTextLabel* total_;
    GuiTextLabel* unit_;
    GuiTextLabel* times_;
    GuiTextLabel* quantity_;
    GuiTextLabel* closing_;
    GuiString captionText_, unitText_;
    char timesText_[8] = {};
    char closingText_[8] = {};
    char totalText_[24] = {};
    char quantityText_[16] = {};
};

}  // namespace vireo::gui
