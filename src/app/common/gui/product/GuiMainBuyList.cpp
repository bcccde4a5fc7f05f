/*
 * Lists what a shop sells, judges the rows against the party's money, bags and past finds, and
 * shows the result in row cells and a quantity frame. The stock is copied once by a fill call;
 * rowLook then works out one entry's look afresh from the database, and a cell redraws only when
 * that look differs from the last one. The shop kind is read from the GUI manager at the time of
 * the call, so prices, money and the unknown-item rule follow it without a refill. The cursor
 * knows nothing of the stock: its owner must set count before moving it.
 */
#include <app/common/gui/product/GuiMainBuyList.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/menu/DatabaseMenuApi.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/GuiManager.h>
#include <app/common/gui/product/GuiMessageWindow.h>
#include <app/common/gui/util/GuiItemUtil.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vireo::gui {
namespace {

constexpr std::int32_t kGpShop = 4;
constexpr std::int32_t kUnknownItemShop = 9;
bool gScaleSaid = false;

// Without a manager the answer is 10, which matches neither special type, so the price and money
// rules fall back to an ordinary money shop.
std::int32_t shopType() {
    GuiManager* manager = getGuiManager();
    return manager ? manager->getShopKind() : 10;
}

// For these kinds rowLook judges room by free bag slots alone and "sold" by whether the item was
// ever obtained; other kinds go by the held count.
bool isPieceBagKind(std::int32_t kind) { return kind == 1 || kind == 2 || kind == 9; }

// Hands over the pointer itself, so callers here pass literals or buffers that are members of the
// label's owner. The buffers are rewritten in place under the same address, which is why the label
// is marked dirty on each call.
void setText(GuiTextLabel* label, const char* text) {
    label->textId = text;
    label->flags |= kObjectDirty;
}

// Data texts name ids the tables may not hold: an unresolved id shows as itself.
void resolve(char* out, std::size_t size, const char* id) {
    // The GuiString ends with this call, so its text is copied to out and no pointer into it is
    // handed on.
    GuiString text;
    text.set(id);
    const char* s = text.isResolved() && text.text() ? text.text() : id;
    std::snprintf(out, size, "%s", s ? s : "");
}

}  // namespace

std::int32_t getShopItemMaxCount(std::int32_t kind) { return kind == 4 || kind == 6 ? 1 : 99; }

// The raw scale is returned even when it is 0 or negative; callers must test it before dividing.
// The report flag is shared by the whole program, so a later bad scale stays silent.
std::int32_t getShopCostScale() {
    const std::int32_t scale = db::getGpUnit();
    if (scale <= 0 && !gScaleSaid) {
        gScaleSaid = true;
        debugPrintf("[GUI] shop: the GP cost scale is %d; GP rows cannot be bought\n", int(scale));
    }
    return scale;
}

std::int32_t getShopUnitPrice(const db::ItemRef& item) {
    if (shopType() != kGpShop) return item.getPurchasePrice();
    if (item.itemRecord() == nullptr) return -1;
    const std::int32_t scale = getShopCostScale();
    // Integer division drops the remainder: a cost of 250 at scale 100 is a price of 2.
    // getShopMoney divides in the same way, so price and money compare in the same unit, and
    // shopTotal's scale factor turns a total back into GP (3 x 2 x 100 = 600).
    return scale > 0 ? item.getGpCost() / scale : -1;
}

std::int32_t getShopMoney() {
    if (shopType() != kGpShop) return db::getDovin();
    const std::int32_t scale = getShopCostScale();
    return scale > 0 ? db::getGp() / scale : 0;
}

bool isUnknownShopItem(const FixedName& item, const db::ItemRef& ref, std::int32_t kind) {
    (void)ref;
    if (shopType() != kUnknownItemShop) return false;
    if (kind != 1 && kind != 2 && kind != 6 && kind != 8 && kind != 9) return false;
    return !db::wasEverObtained(&item);
}

std::int64_t shopTotal(std::int64_t quantity, std::int64_t price, std::int64_t scale) {
    // A unit price of -1 means no price, so it must give a total of 0 and not a negative one.
    if (quantity <= 0 || price <= 0 || scale <= 0) return 0;
    const std::int64_t cap = db::kMoneyMax;
    // Each factor is below 2^31: two products stay inside 64 bits once the first is capped.
    const std::int64_t first = std::min(quantity * price, cap);
    return std::min(first * scale, cap);
}

std::int32_t openShopMessage(const char* text) {
    GuiManager* manager = getGuiManager();
    if (manager == nullptr) return -1;
    const std::int32_t id = manager->createSystemMessage(0, 0, 0, 0, text, true, 0.0f, 0, 0, 0, 0, false, 0);
    // The id is looked up again because creation returns only a number. When it does not lead to a
    // message window the caller gets -1, the same as without a manager.
    auto* window = dynamic_cast<GuiMessageWindow*>(manager->findProduct(id, false));
    if (window == nullptr) return -1;
    window->setFlags(GuiProduct::kFlagKeepsRunning | GuiProduct::kFlagAutoDestroy, true);
    window->setPlacement(1, 1);
    window->open(true, true);
    window->setDrawLayer(4);
    return id;
}

void joinMessageAndChoices(char* out, std::size_t size, const char* message, const char* choices) {
    if (out == nullptr || size == 0) return;
    const std::size_t m = message ? std::strlen(message) : 0;
    const std::size_t c = choices ? std::strlen(choices) : 0;
    // The choices keep their room first ("|" and the text); what is left goes to the message.
    const std::size_t room = size - 1;
    const std::size_t choiceRoom = std::min(c + 1, room);
    const std::size_t messageRoom = std::min(m, room - choiceRoom);
    std::memcpy(out, message, messageRoom);
    std::size_t at = messageRoom;
    if (choiceRoom > 0) {
        out[at++] = '|';
        std::memcpy(out + at, choices, choiceRoom - 1);
        at += choiceRoom - 1;
    }
    out[at] = 0;
}

// ---- cursor ----

void GuiShopListCursor::follow() {
    // Run after each move to restore the rules: cursor inside 0..count-1, cursor visible, and no
    // blank rows below the last one while the list is longer than the window. With 20 rows, 8
    // visible, top 0 and cursor 12, top becomes 5 and rows 5..12 show; top can never pass 12.
    if (count <= 0) {
        cursor = top = 0;
        return;
    }
    cursor = std::clamp(cursor, 0, count - 1);
    if (cursor < top) top = cursor;
    if (cursor >= top + visible) top = cursor - visible + 1;
    top = std::clamp(top, 0, std::max(0, count - visible));
}

// A single row does not wrap, so the caller gets false and can tell that nothing moved. Wrapping
// from row 0 of 20 sets cursor 19, and follow pulls top to 12.
bool GuiShopListCursor::up(bool wrap) {
    if (count <= 0) return false;
    if (cursor > 0)
        --cursor;
    else if (wrap && count > 1)
        cursor = count - 1;
    else
        return false;
    follow();
    return true;
}

bool GuiShopListCursor::down(bool wrap) {
    if (count <= 0) return false;
    if (cursor < count - 1)
        ++cursor;
    else if (wrap && count > 1)
        cursor = 0;
    else
        return false;
    follow();
    return true;
}

bool GuiShopListCursor::pageUp(std::int32_t rows) {
    if (count < 2 || cursor == 0) return false;
    // Cursor and top move by the same amount, so the cursor keeps its place on screen until one of
    // them stops at 0: cursor 10, top 6 and 8 rows give cursor 2, top 0.
    cursor = std::max(0, cursor - rows);
    top = std::max(0, top - rows);
    follow();
    return true;
}

bool GuiShopListCursor::pageDown(std::int32_t rows) {
    if (count < 2 || cursor >= count - 1) return false;
    // With less than two pages left from top, a full step would run past the end, so the cursor
    // jumps to the last row. For 20 rows in pages of 8, top 0 steps to 8; from there 12 rows
    // remain, fewer than 16, so cursor becomes 19 and top 12.
    if (count - top < 2 * rows) {
        cursor = count - 1;
        top = std::max(0, count - rows);
    } else {
        cursor += rows;
        top += rows;
    }
    follow();
    return true;
}

// Clamps against the present count, so count must be set first: with count still 0 both values are
// lost and become 0.
void GuiShopListCursor::set(std::int32_t row, std::int32_t topRow) {
    cursor = row;
    top = topRow;
    follow();
}

// ---- cell ----

void GuiMainBuyListCell::setColours(GuiTextLabel* label, std::uint32_t top, std::uint32_t bottom) {
    if (label == nullptr) return;
    argbToRgba(top, label->colors[0]);
    argbToRgba(bottom, label->colors[1]);
    label->flags |= kObjectDirty;
}

GuiTextLabel* GuiMainBuyListCell::makeLabel(GuiComponent* parent, float x, float y, std::int32_t width) {
    auto* label = new GuiTextLabel();
    label->fontSlot = 1;
    label->position = GuiActionObject::Vector(x, y, 0.0f, 1.0f);
    label->boxWidth = width;
    label->boxHeight = 28;
    setColours(label, 0xFFFFFFFF, 0xFFFFFFFF);
    parent->appendChild(label);
    return label;
}

// Virtual, but the constructor's show call reaches this version even in a derived cell. An
// override first runs at a later show whose look differs from the default one.
void GuiMainBuyListCell::applyColours() {
    if (look_.enabled) {
        setColours(icon_, kEnabledTop, kEnabledIconBottom);
        if (look_.ability)
            setColours(name_, 0xFFDCFFFF, 0xFF60DCDC);
        else
            setColours(name_, kEnabledTop, kEnabledTop);
        setColours(price_, kEnabledTop, kEnabledTop);
        setColours(held_, kEnabledTop, kEnabledTop);
    } else {
        setColours(icon_, kDisabledIconTop, kDisabledIconBottom);
        setColours(name_, kDisabledText, kDisabledText);
        setColours(price_, kDisabledText, kDisabledText);
        setColours(held_, kDisabledText, kDisabledText);
    }
}

GuiMainBuyListCell::GuiMainBuyListCell(const char* currency) {
    currency_.set(currency);
    icon_ = makeLabel(this, 0.0f, 0.0f, 32);
    name_ = makeLabel(this, 36.0f, 0.0f, 300);
    price_ = makeLabel(this, 340.0f, 0.0f, 140);
    price_->alignmentKind = 4;
    held_ = makeLabel(this, 488.0f, 0.0f, 40);
    held_->alignmentKind = 4;
    show(ShopRowLook{});
}

void GuiMainBuyListCell::show(const ShopRowLook& look) {
    // Compares raw bytes, padding and the name's tail included; a difference there costs only a
    // needless redraw. The shown_ test lets the constructor's first call through, since its
    // default look equals the stored one.
    if (shown_ && std::memcmp(&look, &look_, sizeof look) == 0) return;
    look_ = look;
    shown_ = true;
    // The label gets the cell's own copy of the name, so look_ must be assigned before this and
    // the caller's look may go away afterwards.
    setText(name_, look_.name);
    priceText_[0] = 0;
    // A negative price leaves the column blank, even for a sold row; a price of 0 is printed as a
    // number with its unit.
    if (look_.price >= 0) {
        if (look_.sold) {
            resolve(priceText_, sizeof priceText_, "$f_sho_def_09");
        } else {
            char digits[24];
            util::formatGroupedNumber(digits, std::uint32_t(look_.price));
            std::snprintf(priceText_, sizeof priceText_, "%s %s", digits,
                          currency_.text() ? currency_.text() : "");
        }
    }
    setText(price_, priceText_);
    heldText_[0] = 0;
    // A held count of 0 or the default -1 shows nothing; 5 shows as "05".
    if (look_.held > 0) std::snprintf(heldText_, sizeof heldText_, "%02d", int(look_.held));
    setText(held_, heldText_);
    icon_->textId = nullptr;
    applyColours();
    // The mark label exists only while it is needed, so the pointer doubles as the state and is
    // cleared after deletion for the next call to test.
    if (look_.newMark && newMark_ == nullptr) {
        newMark_ = makeLabel(this, -24.0f, 0.0f, 18);
        setText(newMark_, "*");
        setColours(newMark_, 0xFFFFE080, 0xFFFFE080);
    } else if (!look_.newMark && newMark_ != nullptr) {
        newMark_->detach();
        delete newMark_;
        newMark_ = nullptr;
    }
}

void GuiMainBuyListCell::setRowMark(bool on) {
    // The pointer is the state: asking for the present state again does nothing, which prevents a
    // second label or a second delete.
    if (on == (rowMark_ != nullptr)) return;
    if (on) {
        rowMark_ = makeLabel(this, -6.0f, 14.0f, 12);
        setText(rowMark_, ">");
    } else {
        rowMark_->detach();
        delete rowMark_;
        rowMark_ = nullptr;
    }
}

// ---- stock ----

void GuiMainBuyListImpl::append(const FixedName& item, bool isNew) {
    // Entries past the limit are dropped without a report.
    if (count_ >= kMaxEntries) return;
    entries_[count_] = item;
    newFlags_[count_] = isNew ? 1u : 0u;
    ++count_;
}

namespace {

bool equippedByParty(const FixedName& item) {
    const std::int32_t members = db::getPartyMemberCount();
    for (std::int32_t m = 0; m < members; ++m)
        for (std::int32_t slot = 0; slot < 8; ++slot) {
            FixedName worn;
            db::getMemberSlotEquipmentName(m, slot, &worn);
            // The empty test keeps bare slots from matching an empty name.
            if (!worn.isEmpty() && worn == item) return true;
        }
    return false;
}

// An item without a record or without a required item is listed. Otherwise the party must hold the
// required item or already wear the item for sale itself; the walk over the equipment runs only
// when the first test fails.
bool isListable(const FixedName& item) {
    const db::ItemRef ref(item);
    if (ref.itemRecord() == nullptr) return true;
    const FixedName required = ref.getRequiredItem();
    if (required.isEmpty()) return true;
    return db::getItemHeldCount(&required) > 0 || equippedByParty(item);
}

}  // namespace

void GuiMainBuyListImpl::fillFromShop(const FixedName& shop, std::int32_t shopType) {
    (void)shopType;
    // The state is reset before the lookup, so an unknown shop leaves an empty list and not the
    // former shop's stock.
    count_ = 0;
    shop_ = shop;
    hasShop_ = true;
    // Download-content stock comes from records of "r_dlc" that this build's table does not
    // carry: only the shop's own slots are listed.
    const std::uint8_t* row = db::findShopRow(&shop);
    if (row == nullptr) return;
    // Highest slot flag that is let in: 0 normally, 1 once the system flag is set, 2 when the
    // difficulty is also 2. A slot flagged 2 is therefore skipped at difficulty 1.
    std::int32_t allowed = 0;
    if (api::isSysFinedFlagSet()) allowed = db::getDifficulty() == 2 ? 2 : 1;
    // Skipped slots leave no gaps, so an entry index is not a slot number; the order of the slots
    // is kept.
    for (std::int32_t i = 0; i < kShopSlots && count_ < kMaxEntries; ++i) {
        FixedName item;
        db::getShopItemLabel(&item, row, i);
        if (item.isEmpty() || db::getShopItemFlag(row, i) > allowed || !isListable(item)) continue;
        append(item, false);
    }
}

void GuiMainBuyListImpl::fillFromDlcRecord(std::int32_t index) {
    count_ = 0;
    // shop_ still holds the former name, and this flag keeps rowLook from asking for new marks
    // under it.
    hasShop_ = false;
    if (index == -1) return;
    if (index < 0 || index > 18) {
        debugPrintf("[GUI] shop: download-content record %d is outside 0..18\n", int(index));
        return;
    }
    debugPrintf("[GUI] shop: download-content record stock: absent\n");
}

FixedName GuiMainBuyListImpl::getEntry(std::int32_t index) const {
    return index >= 0 && index < count_ ? entries_[index] : FixedName{};
}

void GuiMainBuyListImpl::getDescription(std::int32_t index, char* out, std::int32_t size) const {
    if (out == nullptr || size <= 0) return;
    // Ended first, so a bad index or an empty entry leaves an empty text and not the caller's old
    // one.
    out[0] = 0;
    const FixedName item = getEntry(index);
    if (!item.isEmpty()) db::ItemRef(item).getDescription(out, size);
}

ShopRowLook GuiMainBuyListImpl::rowLook(std::int32_t index) const {
    ShopRowLook look;
    if (index < 0 || index >= count_) return look;
    const FixedName item = entries_[index];
    const std::int32_t kind = db::getItemKind(&item);
    const db::ItemRef ref(kind, item);
    const bool unknown = isUnknownShopItem(item, ref, kind);
    const std::int32_t held = db::getItemHeldCount(&item);
    const std::int32_t free = util::countFreeBagSlots(kind);
    const bool piece = isPieceBagKind(kind);
    // A unique item of kind 1, 2 or 9 stays sold once obtained, even if the party no longer has
    // it; one of another kind is sold only while held.
    const bool sold = ref.isOnlyOne() && (piece ? db::wasEverObtained(&item) : held > 0);
    // Kinds 1, 2 and 9 are full only without a free slot. Others are also full at their limit: one
    // held for kind 4 or 6, 99 for the rest.
    const bool full = piece ? free == 0 : (held >= getShopItemMaxCount(kind) || free == 0);
    const std::int32_t money = getShopMoney();
    const std::int32_t price = getShopUnitPrice(ref);
    // Needed besides the money test: without a scale the price is -1 and the money 0, and 0 >= -1
    // would enable the row.
    const bool noScale = shopType() == kGpShop && getShopCostScale() <= 0;
    look.enabled = !sold && !full && money >= price && !noScale;
    look.price = price;
    // A free or unknown row replaces the result above: it costs 0, and only a free bag slot and a
    // usable GP scale decide whether it can be chosen.
    if ((index == 0 && (firstRowFree || ys05)) || unknown) {
        look.enabled = free > 0 && !noScale;
        look.price = 0;
    }
    look.iconKind = ref.getIconKind();
    // An item missing from the tables shows its raw id, cut to the name buffer.
    if (ref.itemRecord() != nullptr)
        ref.getDisplayName(look.name, sizeof look.name);
    else
        db::copyBoundedText(look.name, sizeof look.name, item.c_str());
    look.held = held;
    if (shopType() == kUnknownItemShop)
        look.newMark = false;  // the received marks of that shop type are not kept yet
    else if (hasShop_)
        look.newMark = db::isShopItemNew(&shop_, &item);
    look.ability = ref.hasAbility();
    look.sold = sold;
    return look;
}

// ---- quantity frame ----

GuiMainShopBuyFrame::GuiMainShopBuyFrame(const char* caption) {
    // The labels hang from this inner frame, which also carries the fade actions, so caption,
    // total and quantity fade as one.
    inner_ = new GuiFrame();
    appendChild(inner_);
    inner_->addAction(GuiAction::createQuickFadeIn(kActionIn));
    inner_->addAction(GuiAction::createQuickFadeOut(kActionOut));
    captionText_.set(caption);
    // Chosen once here, so the shop kind must be set in the manager before the frame is made; a
    // later change does not reach the unit.
    unitText_.set(getGuiManager() && getGuiManager()->getShopKind() == kGpShop ? "$f_mtxt_15" : "$f_sho_def_04");
    auto makeLabel = [](GuiComponent* parent, float x, float y, std::int32_t width) {
        auto* label = new GuiTextLabel();
        label->fontSlot = 1;
        label->position = GuiActionObject::Vector(x, y, 0.0f, 1.0f);
        label->boxWidth = width;
        label->boxHeight = 28;
        for (int i = 0; i < 2; ++i) argbToRgba(0xFFFFFFFF, label->colors[i]);
        parent->appendChild(label);
        return label;
    };
    caption_ = makeLabel(inner_, 8.0f, 4.0f, 216);
    caption_->alignmentKind = 1;
    setText(caption_, captionText_.text());
    total_ = makeLabel(inner_, 232.0f, 4.0f, 166);
    total_->alignmentKind = 4;
    unit_ = makeLabel(inner_, 404.0f, 4.0f, 64);
    setText(unit_, unitText_.text());
    times_ = makeLabel(inner_, 471.0f, 4.0f, 8);
    setText(times_, "x");
    quantity_ = makeLabel(inner_, 479.0f, 4.0f, 36);
    quantity_->alignmentKind = 4;
}

void GuiMainShopBuyFrame::setTotal(std::int64_t total) {
    // Clamped before the narrowing to 32 bits, so a negative total shows 0 and does not wrap to a
    // huge number.
    util::formatGroupedNumber(totalText_, std::uint32_t(std::clamp<std::int64_t>(total, 0, db::kMoneyMax)));
    setText(total_, totalText_);
}

void GuiMainShopBuyFrame::setQuantity(std::int32_t quantity) {
    std::snprintf(quantityText_, sizeof quantityText_, "%02d", int(quantity));
    setText(quantity_, quantityText_);
}

// Hides the "x" together with the number. setQuantity still updates the text afterwards but does
// not bring it back.
void GuiMainShopBuyFrame::hideQuantity() {
    times_->setHidden(true);
    quantity_->setHidden(true);
}

}  // namespace vireo::gui
