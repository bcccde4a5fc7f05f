// The list side of the shop buy list: the stock of the current shop ("r_shop" slots by their
// availability level, items whose required item the party lacks left out, at most 128), one
// row's look (sold, full, too dear, free first row, new stock), the row cells, the quantity
// frame, and the price and count rules the buy and sell lists share. Prices and totals are
// worked in 64 bits and capped at the money limit: data values times quantities overflow 32
// bits. GUI thread.
#pragma once
#include <app/common/gui/GuiString.h>
#include <app/common/gui/component/GuiComponent.h>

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

// Cursor, top row and paging over a virtual list of rows shown `visible` at a time.
struct GuiShopListCursor {
    std::int32_t count = 0;
    std::int32_t cursor = 0;
    std::int32_t top = 0;
    std::int32_t visible = 8;

    // A press wraps at the ends, a repeat stops there; true when the cursor moved.
    bool up(bool wrap);
    bool down(bool wrap);
    bool pageUp(std::int32_t rows);
    bool pageDown(std::int32_t rows);
    void reset() { cursor = top = 0; }
    // Cursor and top at once, kept inside the rows.
    void set(std::int32_t row, std::int32_t topRow);

private:
    void follow();
};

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
    static constexpr std::uint32_t kEnabledTop = 0xFFFFFFFF, kEnabledIconBottom = 0xFF909090;
    static constexpr std::uint32_t kDisabledIconTop = 0xFF808080, kDisabledIconBottom = 0xFF484848;
    static constexpr std::uint32_t kDisabledText = 0xFF404040;

    // currency: the unit text shown behind a price.
    explicit GuiMainBuyListCell(const char* currency);
    ~GuiMainBuyListCell() override = default;
    void show(const ShopRowLook& look);
    const ShopRowLook& look() const { return look_; }
    GuiTextLabel* nameLabel() const { return name_; }
    GuiTextLabel* priceLabel() const { return price_; }
    GuiTextLabel* heldLabel() const { return held_; }
    GuiTextLabel* newMark() const { return newMark_; }
    void setRowMark(bool on);
    bool hasRowMark() const { return rowMark_ != nullptr; }
    // The texts as shown (the price with its unit, the held count).
    const char* priceText() const { return priceText_; }
    const char* heldText() const { return heldText_; }

protected:
    virtual void applyColours();
    static void setColours(GuiTextLabel* label, std::uint32_t top, std::uint32_t bottom);
    static GuiTextLabel* makeLabel(GuiComponent* parent, float x, float y, std::int32_t width);

    GuiTextLabel* icon_;
    GuiTextLabel* name_;
    GuiTextLabel* price_;
    GuiTextLabel* held_;
    GuiTextLabel* newMark_ = nullptr;
    GuiTextLabel* rowMark_ = nullptr;
    GuiString currency_;
    ShopRowLook look_{};

private:
    bool shown_ = false;
    char priceText_[96] = {};
    char heldText_[16] = {};
};

// The stock and rows of a buy list.
class GuiMainBuyListImpl {
public:
    static constexpr std::int32_t kMaxEntries = 128;
    static constexpr std::int32_t kShopSlots = 32;

    // The stock of the shop of the type; the name is kept for the new-stock test.
    void fillFromShop(const FixedName& shop, std::int32_t shopType);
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
    explicit GuiMainShopBuyFrame(const char* caption = "$f_sho_def_01");
    void setTotal(std::int64_t total);
    void setQuantity(std::int32_t quantity);
    const char* totalText() const { return totalText_; }
    const char* quantityText() const { return quantityText_; }
    // Single pieces show no quantity.
    void hideQuantity();

protected:
    GuiComponent* inner_;
    GuiTextLabel* caption_;
    GuiTextLabel* total_;
    GuiTextLabel* unit_;
    GuiTextLabel* times_;
    GuiTextLabel* quantity_;
    GuiString captionText_, unitText_;
    char totalText_[24] = {};
    char quantityText_[16] = {};
};

}  // namespace vireo::gui
