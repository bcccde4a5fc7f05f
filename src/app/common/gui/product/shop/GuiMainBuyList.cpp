/*
 * Turns a shop's stock, a set of rewards or a download-content record into list rows, and builds
 * the cells and the quantity frame that show them. A fill method sets the entries; the list box
 * then calls refreshCell, where rowLook works out a ShopRowLook and the cell's show() turns it
 * into texts, colours and marks. Price, money, held count and bag room are read again on each
 * rowLook, so a refresh after a purchase is enough to bring the rows up to date. The shop kind
 * kept by the GUI manager decides currency and price rules, so it has to be set before cells are
 * created or prices are asked for.
 */
#include <app/common/gui/product/shop/GuiMainBuyList.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/menu/DatabaseMenuApi.h>
#include <app/common/db/menu/DatabaseRewards.h>
#include <app/common/db/online/DatabaseDlc.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/component/GuiPrimitiveNineGrid.h>
#include <app/common/gui/component/GuiPrimitiveRectangle.h>
#include <app/common/gui/util/GuiItemUtil.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vireo::gui {
namespace {

constexpr std::int32_t kGpShop = 4;
constexpr std::int32_t kUnknownItemShop = 9;
constexpr std::uint32_t kLoopAction = 2;
bool gScaleSaid = false;

// Without a manager the result is 10, which equals neither special type below: prices are then in
// money and no item counts as unknown.
std::int32_t shopType() {
    GuiManager* manager = getGuiManager();
    return manager ? manager->getShopKind() : 10;
}

bool isPieceBagKind(std::int32_t kind) { return kind == 1 || kind == 2 || kind == 9; }

// The dirty flag goes with every text change because cells rewrite their own buffers in place: the
// pointer can stay the same while the characters differ.
void setText(GuiTextLabel* label, const char* text) {
    label->textId = text;
    label->flags |= kObjectDirty;
}

// Data texts name ids the tables may not hold: an unresolved id shows as itself.
void resolve(char* out, std::size_t size, const char* id) {
    GuiString text;
    text.set(id);
    const char* s = text.isResolved() && text.text() ? text.text() : id;
    std::snprintf(out, size, "%s", s ? s : "");
}

}  // namespace

std::int32_t getShopItemMaxCount(std::int32_t kind) { return kind == 4 || kind == 6 ? 1 : 99; }

std::int32_t getShopCostScale() {
    const std::int32_t scale = db::getGpUnit();
    // The scale is read anew on each call and just the report is limited to one, so rows become
    // buyable as soon as the database gives a positive unit.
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
    // Whole units, rounded down: a GP cost of 2500 at scale 1000 is a price of 2. The -1 makes the
    // cell leave its price blank.
    return scale > 0 ? item.getGpCost() / scale : -1;
}

std::int32_t getShopMoney() {
    if (shopType() != kGpShop) return db::getDovin();
    const std::int32_t scale = getShopCostScale();
    // Rounded down as the price is, so both sides compare in the same units: 2999 GP at scale 1000
    // pays for a price of 2, not of 3.
    return scale > 0 ? db::getGp() / scale : 0;
}

bool isUnknownShopItem(const FixedName& item, const db::ItemRef& ref, std::int32_t kind) {
    (void)ref;
    if (shopType() != kUnknownItemShop) return false;
    if (kind != 1 && kind != 2 && kind != 6 && kind != 8 && kind != 9) return false;
    return !db::wasEverObtained(&item);
}

std::int64_t shopTotal(std::int64_t quantity, std::int64_t price, std::int64_t scale) {
    // A price of -1 (no price) ends here as a total of 0 instead of a negative sum.
    if (quantity <= 0 || price <= 0 || scale <= 0) return 0;
    const std::int64_t cap = db::kMoneyMax;
    // Each factor is below 2^31: two products stay inside 64 bits once the first is capped.
    const std::int64_t first = std::min(quantity * price, cap);
    // The scale comes last, on the capped product: 3 pieces at 200 with scale 10 give 600, then
    // 6000, unless the cap is lower.
    return std::min(first * scale, cap);
}

std::int32_t openShopMessage(const char* text) {
    GuiManager* manager = getGuiManager();
    if (manager == nullptr) return -1;
    const std::int32_t id = manager->createSystemMessage(0, 0, 0, 0, text, true, 0.0f, 0, 0, 0, 0, false, 0);
    auto* window = dynamic_cast<GuiMessageWindow*>(manager->findProduct(id, false));
    // The cast also gives null when the id finds nothing or a product of another type; the caller
    // then gets -1 and nothing has been opened.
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
    // Example: size 16, a message of 12 and choices of 6 characters. Room is 15, the choices with
    // their '|' take 7, the message keeps 8 of its 12, and the end mark lands on index 15, the
    // last byte. With size 1 only the end mark is written.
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

// ---- cell ----

void GuiMainBuyListCell::setColours(GuiTextLabel* label, std::uint32_t top, std::uint32_t bottom) {
    if (label == nullptr) return;
    // Colour 0 is the upper end of the text's gradient and colour 1 the lower one; passing the
    // same value twice gives a flat colour.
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

// Virtual, and called at the end of show()'s text work, so a derived cell can add its own marks
// here. It reads look_, which must already hold the new look.
void GuiMainBuyListCell::applyColours() {
    if (look_.enabled) {
        setColours(icon_, kEnabledTop, kEnabledIconBottom);
        util::setItemTextColors(name_, look_.ability, true);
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
    // The row of the common resource (part 1188) with its four labels; plain labels at the
    // same places without it.
    GuiActionObject* part = util::createCommonParts(kRowPart);
    // Gives null when the part is missing, the id is not in it, or the object found is not a text
    // label.
    auto label = [part](std::int32_t id) {
        return part ? dynamic_cast<GuiTextLabel*>(GuiActionObject::findById(part, id)) : nullptr;
    };
    GuiTextLabel *icon = label(kIconPart), *name = label(kNamePart), *price = label(kPricePart),
                 *held = label(kHeldPart);
    // All four labels or none: the part is attached only when complete, so the rest of the class
    // can use the label pointers without null tests.
    if (icon && name && price && held) {
        appendChild(part);
        icon_ = icon;
        name_ = name;
        price_ = price;
        held_ = held;
        // Relative to the place the resource gives, unlike the held count below, whose x is set
        // outright.
        price_->position.x += 104.0f;
        price_->flags |= kObjectDirty;
        // The common row is the item list's, as wide as that list: here its band reaches under
        // every column title and the held count stands under its own, right of the price.
        if (GuiPrimitiveRectangle* band = util::asRectangle(part->getFirstChild())) {
            band->width = std::int32_t(kRowWidth);
            band->flags |= kObjectDirty;
        }
        // The title's x is on the screen and the label's x is within the row, so the list's own x
        // is taken off before the inset is added.
        held_->position.x = util::kShopHeldTitleX - util::kShopListX + kHeldInset;
        held_->flags |= kObjectDirty;
    } else {
        // The part was not attached to this cell, so it has to be deleted here; a null part is
        // fine.
        delete part;
        icon_ = makeLabel(this, 0.0f, 0.0f, 32);
        name_ = makeLabel(this, 36.0f, 0.0f, 300);
        price_ = makeLabel(this, 340.0f, 0.0f, 140);
        price_->alignmentKind = 4;
        held_ = makeLabel(this, 488.0f, 0.0f, 40);
        held_->alignmentKind = 4;
    }
    icon_->textOptions |= 0x18u;
    // The font choice is read once, at construction: rows that exist keep their size until their
    // cells are built again. Both branches write the option, so the result does not depend on what
    // the resource's labels came with.
    const bool big = getGuiManager() && getGuiManager()->isLargeFont();
    for (GuiTextLabel* l : {icon_, name_, price_, held_}) {
        if (big)
            l->textOptions |= GuiPrimitiveText::kDrawSwitch;
        else
            l->textOptions &= ~std::uint32_t(GuiPrimitiveText::kDrawSwitch);
    }
    // A virtual call made here does not reach a derived class, so a derived cell's applyColours is
    // skipped this once. The default look is enabled and not in use, a case for which the base
    // colours must stay right for derived cells too.
    show(ShopRowLook{});
}

void GuiMainBuyListCell::show(const ShopRowLook& look) {
    // Skips the work for an unchanged row. The compare covers the whole struct, padding and the
    // bytes behind the name's end included: a chance difference there only costs a rebuild, while
    // equal bytes do mean an equal look. shown_ lets the first call through, as the default look
    // it passes equals the initial look_.
    if (shown_ && std::memcmp(&look, &look_, sizeof look) == 0) return;
    look_ = look;
    shown_ = true;
    setText(name_, look_.name);
    priceText_[0] = 0;
    // A negative price leaves the text blank, and then not even the sold text appears; a price of
    // 0 is shown as a number with its unit.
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
    // Two digits at least: 5 shows as "05", 99 as "99". Zero and the -1 of an empty row show
    // nothing.
    if (look_.held > 0) std::snprintf(heldText_, sizeof heldText_, "%02d", int(look_.held));
    setText(held_, heldText_);
    iconText_[0] = 0;
    if (look_.iconKind >= 0) util::makeAbilityIconText(iconText_, look_.iconKind, look_.ability, look_.enabled);
    setText(icon_, iconText_);
    applyColours();
    // The mark object exists only while the look asks for it; its pointer doubles as the state, so
    // it must go back to null after the delete or the next new item would get no mark.
    if (look_.newMark && newMark_ == nullptr) {
        showNewMark();
    } else if (!look_.newMark && newMark_ != nullptr) {
        newMark_->detach();
        delete newMark_;
        newMark_ = nullptr;
    }
}

void GuiMainBuyListCell::showNewMark() {
    // The common new-item mark (part 2403), drawn over the name: added last.
    newMark_ = util::createNewMarkTag();
    const Vector at = icon_->position;
    newMark_->position = Vector(at.x - 24.0f, at.y, 0.0f, 1.0f);
    newMark_->flags |= kObjectDirty;
    newMark_->addAction(GuiAction::createDefaultIn(1));
    newMark_->addAction(GuiAction::createDefaultOut(3));
    appendChild(newMark_);
}

void GuiMainBuyListCell::setRowScale(float scale) {
    scaleX = scaleY = scale;
    flags |= kObjectDirty;
}

void GuiMainBuyListCell::setRowPivot(float pivotY) {
    scalePivotX = 0.0f;
    scalePivotY = pivotY;
    flags |= kObjectDirty;
}

void GuiMainBuyListCell::setRowMark(bool on) {
    // Returning when the state is unchanged also keeps the running loop: a refresh of the marked
    // row does not start the animation over.
    if (on == (rowMark_ != nullptr)) return;
    if (on) {
        // The cursor resource's art, looping, at the row's left edge.
        rowMark_ = util::createCursorPartsOrMarker();
        // The same offset as the list's getCursorOffset: 14 is half of the 28 high row.
        rowMark_->position = Vector(-6.0f, 14.0f, 0.0f, 1.0f);
        rowMark_->flags |= kObjectDirty;
        rowMark_->playAction(2);
        appendChild(rowMark_);
    } else {
        rowMark_->detach();
        delete rowMark_;
        rowMark_ = nullptr;
    }
}

// ---- list box policy ----

GuiComponent* GuiMainBuyListImpl::createCell(std::uint32_t) {
    // The unit text is fixed when the cell is created. A list box kept over a change of shop type
    // would go on showing the old unit.
    return new GuiMainBuyListCell(shopType() == kGpShop ? "$f_mtxt_15" : "$f_sho_def_04");
}

void GuiMainBuyListImpl::refreshCell(GuiComponent* cell, std::uint32_t index) {
    auto* row = static_cast<GuiMainBuyListCell*>(cell);
    if (row == nullptr) return;
    // An index past the table becomes kMaxEntries, which is never below count_, so rowLook answers
    // with the empty look and the cell is blanked. The cast to a signed index cannot turn negative
    // this way.
    const std::int32_t i = index < std::uint32_t(kMaxEntries) ? std::int32_t(index) : kMaxEntries;
    row->show(rowLook(i));
    // The test for >= 0 makes -1 mean no marked row.
    row->setRowMark(markedRow >= 0 && i == markedRow);
    // The rows' loop runs at the shop menu's clock, so that they move in step.
    if (timer != nullptr) {
        row->playAction(kLoopAction);
        row->setActionTime(kLoopAction, *timer);
    }
}

void GuiMainBuyListImpl::setRowScale(GuiComponent* cell, float scale) {
    if (cell) static_cast<GuiMainBuyListCell*>(cell)->setRowScale(scale);
}

// The pivot is in row units: kind below 0 gives 0 (top), above 0 gives 28 (bottom, the row
// height), and 0 gives 14 (middle).
void GuiMainBuyListImpl::setScaleOrigin(GuiComponent* cell, std::int32_t kind) {
    // The first row grows from its top edge, the last ones from their bottom edge.
    if (cell) static_cast<GuiMainBuyListCell*>(cell)->setRowPivot(kind < 0 ? 0.0f : kind > 0 ? 28.0f : 14.0f);
}

// ---- stock ----

void GuiMainBuyListImpl::append(const FixedName& item, bool isNew) {
    // The bound that keeps both arrays in range for the fill methods; entries beyond 128 are
    // dropped without a report.
    if (count_ >= kMaxEntries) return;
    entries_[count_] = item;
    // A snapshot from filling time, read back by isNew(). The mark on the row does not come from
    // here: rowLook asks the database again.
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
            // Empty slots are passed over first, so an empty name never counts as worn.
            if (!worn.isEmpty() && worn == item) return true;
        }
    return false;
}

bool isListable(const FixedName& item) {
    const db::ItemRef ref(item);
    // An item without a record can name no required item, so it is listed; its row then shows the
    // raw name.
    if (ref.itemRecord() == nullptr) return true;
    const FixedName required = ref.getRequiredItem();
    if (required.isEmpty()) return true;
    return db::getItemHeldCount(&required) > 0 || equippedByParty(item);
}

}  // namespace

void GuiMainBuyListImpl::fillFromShop(const FixedName& shop, std::int32_t shopType) {
    count_ = 0;
    // Kept for rowLook, which asks whether an item is new in this very shop; hasShop_ tells it
    // that the name is valid. The other fill methods clear the flag and leave the old name unused.
    shop_ = shop;
    hasShop_ = true;
    // Download-content stock first, for the three shop types that sell it.
    const std::int32_t dlcKind = shopType == 1 ? 2 : shopType == 7 ? 4 : shopType == 2 ? 5 : -1;
    if (dlcKind >= 0 && db::isContentOptionOn()) {
        FixedName items[kMaxEntries];
        const std::int32_t n = db::collectDlcShopItems(dlcKind, db::isApplicationFlag200Set(), items, kMaxEntries);
        for (std::int32_t i = 0; i < n; ++i)
            if (isListable(items[i])) append(items[i], !db::wasEverObtained(&items[i]));
    }
    const std::uint8_t* row = db::findShopRow(&shop);
    // A shop name without a row still keeps the download-content entries added above.
    if (row == nullptr) return;
    // The highest slot level on sale: 0 while the flag is off, 1 with it, 2 with it on difficulty
    // 2. A slot of level 1 therefore stays out until the flag is set, and level 2 also needs that
    // difficulty.
    std::int32_t allowed = 0;
    if (api::isSysFinedFlagSet()) allowed = db::getDifficulty() == 2 ? 2 : 1;
    for (std::int32_t i = 0; i < kShopSlots && count_ < kMaxEntries; ++i) {
        FixedName item;
        db::getShopItemLabel(&item, row, i);
        // An empty slot is skipped, not taken as the end, so gaps in the row are allowed.
        if (item.isEmpty() || db::getShopItemFlag(row, i) > allowed || !isListable(item)) continue;
        append(item, false);
    }
}

void GuiMainBuyListImpl::fillFromRewards(std::int32_t rewardKind, std::int32_t itemKind) {
    count_ = 0;
    hasShop_ = false;
    FixedName items[kMaxEntries];
    const std::int32_t n = db::collectAvailableRewards(rewardKind, items, kMaxEntries);
    // The item kind is tested after collecting, so rewards of other kinds also use up places in
    // the 128 gathered.
    for (std::int32_t i = 0; i < n; ++i)
        if (db::getItemKind(&items[i]) == itemKind) append(items[i], !db::isItemReceived(&items[i]));
}

void GuiMainBuyListImpl::fillFromDlcRecord(std::int32_t index) {
    count_ = 0;
    hasShop_ = false;
    // -1 is the ordinary "no record" value and gives an empty list without the report that other
    // bad indexes get.
    if (index == -1) return;
    if (index < 0 || index > 18) {
        debugPrintf("[GUI] shop: download-content record %d is outside 0..18\n", int(index));
        return;
    }
    for (std::int32_t k = 0; k < 8; ++k) {
        const FixedName item = db::getDlcItemName(index, k);
        // Here the first empty name ends the record, unlike the slots of a shop row: items behind
        // a gap are not listed.
        if (item.isEmpty()) break;
        append(item, !db::isItemReceived(&item));
    }
}

FixedName GuiMainBuyListImpl::getEntry(std::int32_t index) const {
    return index >= 0 && index < count_ ? entries_[index] : FixedName{};
}

void GuiMainBuyListImpl::getDescription(std::int32_t index, char* out, std::int32_t size) const {
    if (out == nullptr || size <= 0) return;
    // Ended first, so an index past the stock leaves an empty text instead of the previous one.
    out[0] = 0;
    const FixedName item = getEntry(index);
    if (!item.isEmpty()) db::ItemRef(item).getDescription(out, size);
}

ShopRowLook GuiMainBuyListImpl::rowLook(std::int32_t index) const {
    ShopRowLook look;
    // The default look has no name, no icon and negative price and count, which the cell draws as
    // a blank row.
    if (index < 0 || index >= count_) return look;
    const FixedName item = entries_[index];
    const std::int32_t kind = db::getItemKind(&item);
    const db::ItemRef ref(kind, item);
    const bool unknown = isUnknownShopItem(item, ref, kind);
    const std::int32_t held = db::getItemHeldCount(&item);
    const std::int32_t free = util::countFreeBagSlots(kind);
    const bool piece = isPieceBagKind(kind);
    // One-of-a-kind pieces count as sold once they were ever obtained, even if no longer held; for
    // other kinds holding one decides.
    const bool sold = ref.isOnlyOne() && (piece ? db::wasEverObtained(&item) : held > 0);
    // Pieces are limited by bag room alone. Other kinds are also full at their maximum: one held
    // of kind 4, or 99 of an ordinary kind.
    const bool full = piece ? free == 0 : (held >= getShopItemMaxCount(kind) || free == 0);
    const std::int32_t money = getShopMoney();
    const std::int32_t price = getShopUnitPrice(ref);
    // Needed as its own test: without a scale the money is 0 and the price -1, so money >= price
    // would hold and the row would look buyable.
    const bool noScale = shopType() == kGpShop && getShopCostScale() <= 0;
    look.enabled = !sold && !full && money >= price && !noScale;
    look.price = price;
    // Replaces the result above instead of adding to it: for these rows money and the maximum
    // count are not asked, just a free bag slot and a usable scale.
    if ((index == 0 && (firstRowFree || ys05)) || unknown) {
        look.enabled = free > 0 && !noScale;
        look.price = 0;
    }
    look.iconKind = ref.getIconKind();
    if (ref.itemRecord() != nullptr)
        ref.getDisplayName(look.name, sizeof look.name);
    else
        db::copyBoundedText(look.name, sizeof look.name, item.c_str());
    look.held = held;
    // Shop type 9 marks items not yet received, whatever filled the list; elsewhere the mark
    // depends on a shop name, so reward and content lists keep it off.
    if (shopType() == kUnknownItemShop)
        look.newMark = !db::isItemReceived(&item);
    else if (hasShop_)
        look.newMark = db::isShopItemNew(&shop_, &item);
    look.ability = ref.hasAbility();
    look.sold = sold;
    return look;
}

// ---- quantity frame ----

GuiMainShopBuyFrame::GuiMainShopBuyFrame(const char* caption) {
    // The common frame (part 1419), every stretching piece 826 wide.
    frame_ = util::createCommonParts(kFramePart);
    if (frame_ != nullptr) {
        setSegmentWidths(frame_, kFrameWidth);
        appendChild(frame_);
    }
    inner_ = new GuiFrame();
    appendChild(inner_);
    // The fades are on inner_, which holds the texts; the common frame part is its sibling and is
    // not covered by them.
    inner_->addAction(GuiAction::createQuickFadeIn(kActionIn));
    inner_->addAction(GuiAction::createQuickFadeOut(kActionOut));
    captionText_.set(caption);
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
    // The labels stand side by side on one line: caption 8 to 224, total 232 to 398, unit 404 to
    // 468, then the sign, the quantity 479 to 515 and the closing mark. Widening one means moving
    // those to its right.
    caption_ = makeLabel(inner_, 8.0f, 4.0f, 216);
    caption_->alignmentKind = 1;
    setText(caption_, captionText_.text());
    total_ = makeLabel(inner_, 232.0f, 4.0f, 166);
    total_->alignmentKind = 4;
    unit_ = makeLabel(inner_, 404.0f, 4.0f, 64);
    setText(unit_, unitText_.text());
    times_ = makeLabel(inner_, 471.0f, 4.0f, 8);
    util::makeMarkGlyph(timesText_, 5);
    setText(times_, timesText_);
    quantity_ = makeLabel(inner_, 479.0f, 4.0f, 36);
    quantity_->alignmentKind = 4;
    closing_ = makeLabel(inner_, 516.0f, 4.0f, 8);
    util::makeMarkGlyph(closingText_, 4);
    setText(closing_, closingText_);
}

void GuiMainShopBuyFrame::setSegmentWidths(GuiActionObject* object, std::int32_t width) {
    for (GuiActionObject* child = object->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        if (GuiPrimitiveNineGrid* grid = util::asNineGrid(child)) {
            grid->width = width;
            grid->flags |= kObjectDirty;
        }
        // Goes down through all levels, since stretching pieces may sit inside other objects; the
        // object passed in first is not resized itself.
        setSegmentWidths(child, width);
    }
}

void GuiMainShopBuyFrame::setTotal(std::int64_t total) {
    // Clamped before the cast: a total of -1 would otherwise become 4294967295.
    util::formatGroupedNumber(totalText_, std::uint32_t(std::clamp<std::int64_t>(total, 0, db::kMoneyMax)));
    setText(total_, totalText_);
}

void GuiMainShopBuyFrame::setQuantity(std::int32_t quantity) {
    std::snprintf(quantityText_, sizeof quantityText_, "%02d", int(quantity));
    setText(quantity_, quantityText_);
}

// The total and its unit stay visible. Nothing here shows the three labels again, and setQuantity
// still writes its text but leaves it hidden.
void GuiMainShopBuyFrame::hideQuantity() {
    times_->setHidden(true);
    quantity_->setHidden(true);
    closing_->setHidden(true);
}

}  // namespace vireo::gui
