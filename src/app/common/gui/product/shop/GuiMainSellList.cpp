/*
 * Shows the party's item bags as a sell list, reusing the buy list's cell and quantity frame with
 * other colours, an in-use mark and the selling rules. setKind chooses the bag and fixes the row
 * count; after that refreshCell and getDescription read the bag entry behind a row afresh. Because
 * the count is taken only in setKind, it has to be called again when a sale changes the bag.
 */
#include <app/common/gui/product/shop/GuiMainSellList.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/util/GuiItemUtil.h>
#include <app/common/gui/util/GuiListUtil.h>

namespace vireo::gui {
namespace {

// Without a party manager the entry is a default one; callers test its name for empty before they
// use it.
db::ItemBagEntry bagEntry(std::int32_t kind, std::int32_t index) {
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    return party != nullptr ? party->itemBags().getEntry(kind, index) : db::ItemBagEntry{};
}

}  // namespace

// Kinds sold one by one: their rows show no count and their frame no quantity. The buy list's
// bag-room test uses a shorter set, without 5 and 8.
bool isSinglePieceKind(std::int32_t kind) { return kind == 1 || kind == 2 || kind == 5 || kind == 8 || kind == 9; }

// The unit is the one buy lists use outside GP shops, whatever the shop type.
GuiMainSellListCell::GuiMainSellListCell() : GuiMainBuyListCell("$f_sho_def_04") {}

void GuiMainSellListCell::applyColours() {
    if (look_.enabled) {
        setColours(icon_, kEnabledTop, kEnabledIconBottom);
        util::setItemTextColors(name_, look_.ability, true);
        setColours(price_, kEnabledTop, kEnabledTop);
        setColours(held_, kEnabledTop, kEnabledTop);
    } else {
        setColours(icon_, kDisabledPrice, kDisabledIconBottom);
        // Unlike a disabled buy row, the name still depends on whether the item has an ability.
        util::setItemTextColors(name_, look_.ability, false);
        setColours(price_, kDisabledPrice, kDisabledPrice);
        setColours(held_, kDisabledPrice, kDisabledPrice);
    }
    // Handled here because show() calls this for each changed look; the pointer is the state, so
    // the mark is made once and removed once.
    if (look_.inUse && inUse_ == nullptr) {
        inUse_ = makeLabel(this, 498.0f, 4.0f, 24);
        inUse_->textId = "E";
    } else if (!look_.inUse && inUse_ != nullptr) {
        inUse_->detach();
        delete inUse_;
        inUse_ = nullptr;
    }
}

GuiComponent* GuiMainShopSellListImpl::createCell(std::uint32_t) { return new GuiMainSellListCell(); }

void GuiMainShopSellListImpl::refreshCell(GuiComponent* cell, std::uint32_t index) {
    if (cell == nullptr) return;
    // An index too large for the signed type becomes -1, which rowLook answers with the empty
    // look.
    const std::int32_t i = index < 0x7FFFFFFFu ? std::int32_t(index) : -1;
    static_cast<GuiMainSellListCell*>(cell)->show(rowLook(i));
}

void GuiMainShopSellListImpl::setRowScale(GuiComponent* cell, float scale) {
    if (cell) static_cast<GuiMainSellListCell*>(cell)->setRowScale(scale);
}

void GuiMainShopSellListImpl::setScaleOrigin(GuiComponent* cell, std::int32_t kind) {
    if (cell) static_cast<GuiMainSellListCell*>(cell)->setRowPivot(kind < 0 ? 0.0f : kind > 0 ? 28.0f : 14.0f);
}

void GuiMainSellListCell::setRowScale(float scale) {
    GuiMainBuyListCell::setRowScale(scale);
    GuiManager* manager = getGuiManager();
    const char* text = name_->textId;
    const float width = manager && text && text[0] ? float(GuiFont::textWidth(manager->getFont(name_->fontSlot + 1), 0, text, false, 0)) : 0.0f;
    // Squeezes just the name's width so that the zoomed text fits: at 1.25 times the limit it gets
    // 0.8. The width comes from the text now in the label, so call this after show(). No manager
    // or an empty text measures 0 and keeps 1.
    const float own = width * scale > kMaxNameWidth ? kMaxNameWidth / (width * scale) : 1.0f;
    name_->scaleX = own;
    name_->flags |= kObjectDirty;
}

void GuiMainShopSellListImpl::setKind(std::int32_t kind) {
    kind_ = kind;
    if (kind != 0) {
        count_ = util::countFilledBagEntries(kind);
        return;
    }
    // Bag 0 may have gaps, so its rows cover the whole bag, empty slots included; with nothing in
    // it the list is empty. Other kinds count just their filled entries, read from index 0 up.
    count_ = util::countFilledBagEntries(0) > 0 ? db::getItemBagSize(0) : 0;
}

ShopRowLook GuiMainShopSellListImpl::rowLook(std::int32_t index) const {
    ShopRowLook look;
    if (index < 0 || index >= count_) return look;
    const db::ItemBagEntry entry = bagEntry(kind_, index);
    // An empty slot keeps the default look, where enabled is true: that flag alone does not tell
    // that there is something to sell.
    if (entry.name.isEmpty()) return look;
    const db::ItemRef ref(kind_, entry.name);
    const bool single = isSinglePieceKind(kind_);
    look.inUse = ref.isEquipped() || ref.isInStyle();
    look.ability = ref.hasAbility();
    look.price = ref.getSellPrice();
    // Downloadable items are barred from sale except for the single-piece kinds.
    const bool baseOk = single || !ref.isDownloadable();
    look.iconKind = ref.getIconKind();
    if (ref.itemRecord() != nullptr)
        ref.getDisplayName(look.name, sizeof look.name);
    else
        db::copyBoundedText(look.name, sizeof look.name, entry.name.c_str());
    // A count of 0 leaves the column blank, as the cell prints only counts above 0.
    if (kind_ == 6)
        look.held = 0;
    else if (kind_ == 0)
        look.held = entry.count > 0 ? entry.count : 0;
    else if (single)
        look.held = 0;
    else
        look.held = entry.count;
    // The price stays filled in for a row that cannot be sold, so it is shown greyed.
    look.enabled = baseOk && !look.inUse && ref.isSellable();
    look.newMark = db::isItemNew(&entry.name);
    return look;
}

void GuiMainShopSellListImpl::getDescription(std::int32_t index, char* out, std::int32_t size) const {
    if (out == nullptr || size <= 0) return;
    out[0] = 0;
    if (index < 0 || index >= count_) return;
    const db::ItemBagEntry entry = bagEntry(kind_, index);
    // At most 256 bytes are offered, however large the caller's buffer is.
    if (!entry.name.isEmpty()) db::ItemRef(kind_, entry.name).getDescription(out, size < 256 ? size : 256);
}

GuiMainShopSellFrame::GuiMainShopSellFrame(std::int32_t kind) : GuiMainShopBuyFrame("$f_sho_def_02") {
    if (isSinglePieceKind(kind)) hideQuantity();
}

}  // namespace vireo::gui
