/*
 * Lets the player pick an item out of one bag at a time, with a second small menu that sorts the
 * bag. The item list stores bag slot numbers, not items, so selectBag must rebuild it whenever the
 * bag's order changes; names, icons and counts are read from the bag when a cell is refreshed. Pad
 * input passes from each HID listener to handleButtons, which reports to the selection or sort
 * listener. The sort menu is a separate product owned by neither side's pointer: the item menu
 * keeps its id and cuts the links to itself when destroyed. Help text goes to a help listener when
 * one is set, otherwise to the manager.
 */
#include <app/common/gui/product/tarka/common/SnsItemMenu.h>

#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/tarka/common/ItemSelectionListener.h>
#include <app/common/gui/component/GuiFontLabel.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/component/GuiMainScrollBar.h>
#include <app/common/gui/product/mainmenu/GuiMainItemSortMenu.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/common/GuiMenuInput.h>
#include <app/common/gui/product/tarka/common/SnsListeners.h>
#include <app/common/gui/util/CommonParts.h>
#include <app/common/gui/util/GuiItemUtil.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiTextCompose.h>
#include <app/common/gui/util/GuiTextUtil.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <app/common/io/Hid.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vireo::gui::tarka::common {
namespace {

using Vector = GuiActionObject::Vector;

const Vector kTitlePosition{392.0f, 196.0f, 0.0f, 1.0f};
const Vector kFramePosition{360.0f, 232.0f, 0.0f, 1.0f};
const Vector kListPosition{420.0f, 284.0f, 0.0f, 1.0f};
const Vector kSortTitlePosition{385.0f, 91.0f, 0.0f, 1.0f};
const Vector kSortFramePosition{360.0f, 420.0f, 0.0f, 1.0f};
const Vector kSortWindowPosition{376.0f, 432.0f, 0.0f, 1.0f};
const Vector kSortListPosition{-1.0f, 468.0f, 0.0f, 1.0f};
const Vector kCountPosition{220.0f, 4.0f, 0.0f, 1.0f};

// Bag kind 0 has a cell part of its own, with a marker and a number; the other kinds share the
// second part, which has an owned count instead.
constexpr std::int32_t kKindZeroPart = 2470, kKindZeroIcon = 2481, kKindZeroName = 2480, kKindZeroMarker = 2471,
                       kKindZeroNumber = 2478;
constexpr std::int32_t kItemPart = 1188, kItemIcon = 1843, kItemName = 1204, kItemCount = 1844, kItemSpare = 2160;
constexpr std::int32_t kSortCellPart = 1308, kSortCellLabel = 1324, kSortCellSpare = 2065;
// Bag kinds that show no owned count.
bool showsCount(std::int32_t kind) { return kind != 0 && kind != 1 && kind != 9; }

GuiTextLabel* textLabel(GuiActionObject* root, std::int32_t id) {
    // Null when the part is missing or is no text label, so callers test the result before use.
    return dynamic_cast<GuiTextLabel*>(GuiActionObject::findById(root, id));
}

void removePart(GuiActionObject* root, std::int32_t id) {
    GuiActionObject* spare = GuiActionObject::findById(root, id);
    // The root itself is left alone even when it carries the id, since the caller goes on using
    // it. The part is detached before it is deleted so the tree keeps no pointer to it.
    if (spare && spare != root) {
        spare->detach();
        delete spare;
    }
}

void setBigFontFlag(GuiLabel* label) {
    if (!label) return;
    GuiManager* manager = getGuiManager();
    // The flag is cleared as well as set, so the label follows the manager's font size whatever
    // its resource holds.
    if (manager && manager->isLargeFont())
        label->textOptions |= GuiPrimitiveText::kDrawSwitch;
    else
        label->textOptions &= ~std::uint32_t(GuiPrimitiveText::kDrawSwitch);
}

void playDecideEffect() {
    GuiManager* manager = getGuiManager();
    if (auto* menu = manager ? dynamic_cast<GuiMainMenu*>(manager->getMainMenu()) : nullptr)
        menu->playDecideEffectAtCursor();
}

db::ItemBag* bagOf(std::int32_t kind) {
    // The bag is looked up at each use rather than kept. Null without a party manager, which
    // callers treat as an empty bag.
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    return party ? party->itemBags().bag(kind) : nullptr;
}

}  // namespace

const char* snsItemMenuTitle(std::int32_t kind) { return util::getItemKindTextId(kind); }

// ---- cells ----

SnsItemListCell::SnsItemListCell() { setScaleOrigin(0); }

void SnsItemListCell::setLayout(std::int32_t kind) {
    const std::int32_t wanted = kind == 0 ? 0 : 1;
    // Only the step between kind 0 and the others rebuilds the cell: going from kind 2 to kind 5
    // keeps the parts and their labels.
    if (layout == wanted) return;
    layout = wanted;
    delete parts_;
    parts_ = nullptr;
    // These pointers lead into the tree just deleted, so they are cleared before the new part is
    // made; if that fails, show finds only nulls and writes nothing.
    iconLabel = nameLabel = countLabel = nullptr;
    numberLabel = nullptr;
    marker = nullptr;
    // Forgets what the old labels displayed. A count of 0 then still differs from -1, so the new
    // label is written once even for an empty count.
    iconShown = countShown = -1;
    parts_ = util::createCommonParts(wanted == 0 ? kKindZeroPart : kItemPart);
    if (!parts_) return;
    appendChild(parts_);
    if (wanted == 0) {
        iconLabel = textLabel(parts_, kKindZeroIcon);
        nameLabel = textLabel(parts_, kKindZeroName);
        marker = GuiActionObject::findById(parts_, kKindZeroMarker);
        if (GuiActionObject* number = GuiActionObject::findById(parts_, kKindZeroNumber))
            numberLabel = number->asComponent() ? number->asComponent()->asFontLabel() : nullptr;
    } else {
        iconLabel = textLabel(parts_, kItemIcon);
        nameLabel = textLabel(parts_, kItemName);
        countLabel = textLabel(parts_, kItemCount);
        if (countLabel) {
            countLabel->position = kCountPosition;
            countLabel->flags |= kObjectDirty;
        }
        removePart(parts_, kItemSpare);
    }
    setBigFontFlag(iconLabel);
    setBigFontFlag(nameLabel);
    setBigFontFlag(countLabel);
}

// The name is written at every call, while icon and count are written only when they differ from
// what the cell last showed. Each label is tested, because neither layout has all of them.
void SnsItemListCell::show(const char* name, std::int32_t iconKind, std::int32_t count, std::int32_t number) {
    if (numberLabel) {
        // At most three characters of the number.
        std::snprintf(number_, sizeof number_, "%d", number % 1000);
        numberLabel->setText(number_);
    }
    if (nameLabel) {
        name_[0] = 0;
        // A leading '$' marks a text id to be resolved; any other name is already display text and
        // is copied, cut to the buffer.
        if (name && name[0] == '$')
            util::getTextCapitalized(name_, sizeof name_, name);
        else if (name)
            name_[util::copyBounded(name_, sizeof name_ - 1, name)] = 0;
        nameLabel->setText(name_);
        util::fitLabelWidth(nameLabel, std::int32_t(kNameWidth));
        nameLabel->flags |= kObjectDirty;
    }
    // Runs after the name is written, since an empty name is what hides the marker on a blank row.
    if (marker) marker->setHidden(name_[0] == 0);
    if (iconLabel && iconKind != iconShown) {
        iconShown = iconKind;
        icon_[0] = 0;
        if (iconKind >= 0) util::makeIconGlyph(icon_, iconKind);
        iconLabel->setText(icon_);
    }
    if (countLabel && count != countShown) {
        countShown = count;
        count_[0] = 0;
        // A count of 7 shows as "07"; 0 or less leaves the label empty.
        if (count > 0) std::snprintf(count_, sizeof count_, "%02d", count);
        countLabel->setText(count_);
    }
}

void SnsItemListCell::setRowScale(float s) {
    if (parts_) {
        parts_->scaleY = s;
        parts_->flags |= kObjectDirty;
    }
    if (nameLabel) {
        // The name is first set to the row's scale and then fitted again to its column. The
        // smaller of the two scales is kept, so the fit may narrow the name but cannot widen it
        // beyond s.
        nameLabel->scaleX = s;
        util::fitLabelWidth(nameLabel, std::int32_t(kNameWidth));
        nameLabel->scaleX = std::min(nameLabel->scaleX, s);
        nameLabel->flags |= kObjectDirty;
    }
}

void SnsItemListCell::setScaleOrigin(std::int32_t kind) {
    // Row 0 grows downwards, the lowest rows upwards, the others about their middle.
    scalePivotY = kind < 0 ? 0.0f : kind > 0 ? 28.0f : 14.0f;
    // The parts may not exist: the constructor calls this before a layout is chosen.
    if (parts_) {
        parts_->scalePivotY = scalePivotY;
        parts_->flags |= kObjectDirty;
    }
}

SnsItemSortListCell::SnsItemSortListCell() {
    GuiActionObject* parts = util::createCommonParts(kSortCellPart);
    if (parts) {
        appendChild(parts);
        removePart(parts, kSortCellSpare);
        label = textLabel(parts, kSortCellLabel);
    }
    // label is non-null once the constructor ends; refreshCell relies on this and does not test
    // it.
    if (!label) {
        label = new GuiTextLabel();
        label->fontSlot = 1;
        label->position = Vector(106.0f, 4.0f, 0.0f, 1.0f);
        label->boxWidth = 264;
        label->boxHeight = 18;
        appendChild(label);
    }
    setBigFontFlag(label);
}

void SnsItemSortListCell::setRowScale(float s) {
    scaleY = s;
    flags |= kObjectDirty;
}

void SnsItemSortListCell::setScaleOrigin(std::int32_t kind) {
    // Unlike the item rows there is no middle pivot: a negative kind grows from the top edge, 0
    // and above from the bottom edge.
    scalePivotY = kind < 0 ? 0.0f : 28.0f;
    flags |= kObjectDirty;
}

// ---- the item list ----

void SnsItemListImpl::buildList(std::int32_t bagKind) {
    // The kind is kept because every later lookup needs it to find the bag that the positions
    // refer to.
    kind = bagKind;
    std::memset(positions, 0, sizeof positions);
    std::uint32_t listed = 0;
    if (db::ItemBag* bag = bagOf(bagKind)) {
        // Slot numbers are stored in 16 bits, so the scan is capped: the highest slot reached is
        // 65534, which still fits.
        const std::int32_t size = std::min<std::int32_t>(bag->getSize(), 0xFFFF);
        for (std::int32_t j = 0; j < size && listed < kMaxItems; ++j) {
            const db::ItemBagEntry entry = bag->getEntry(j);
            // Empty slots and items that are not presentable take no row. With slots 0 to 3, slot
            // 1 empty and slot 3 not presentable, positions starts 0, 2 and the count becomes 3.
            if (entry.name.isEmpty()) continue;
            const db::ItemRef item(bagKind, entry.name);
            if (!item.isPresentable()) continue;
            positions[listed++] = std::uint16_t(j);
        }
    }
    // One more than the items found, because row 0 is a fixed row without an item. A missing or
    // empty bag therefore still gives a count of 1.
    count = listed + 1;
}

FixedName SnsItemListImpl::getItemId(std::uint32_t entry) const {
    // Row 0 has no item, so row n reads positions[n - 1]. The name comes from the bag as it is
    // now: a slot emptied since buildList gives an empty name.
    if (entry == 0 || entry >= count) return FixedName{};
    db::ItemBag* bag = bagOf(kind);
    return bag ? bag->getEntry(positions[entry - 1]).name : FixedName{};
}

void SnsItemListImpl::getHelpText(std::uint32_t entry, char* out, std::size_t size) const {
    if (!out || size == 0) return;
    // The text is ended before any early return, so the caller can show the buffer even when the
    // row has no item.
    out[0] = 0;
    const FixedName id = getItemId(entry);
    if (id.isEmpty()) return;
    const db::ItemRef item(kind, id);
    item.getDescription(out, std::int32_t(std::min<std::size_t>(size, 128)));
}

void SnsItemListImpl::refreshCell(GuiComponent* component, std::uint32_t index) {
    auto* cell = static_cast<SnsItemListCell*>(component);
    // The layout comes first, since it creates the labels that show writes to.
    cell->setLayout(kind);
    if (index >= count) {
        cell->show("", -1, 0, std::int32_t(index));
    } else if (index == 0) {
        cell->show("$f_sns_26", -1, 0, 0);
    } else {
        const FixedName id = getItemId(index);
        // The slot was emptied after the list was built; the row stays in place but is drawn blank
        // until the next buildList.
        if (id.isEmpty()) {
            cell->show("", -1, 0, std::int32_t(index));
            return;
        }
        const db::ItemRef item(kind, id);
        char name[65] = {};
        item.getDisplayName(name, sizeof name);
        // The mask keeps an item's icon kind within 0 to 255, apart from the -1 that the blank
        // rows pass for no icon. Kinds 0, 1 and 9 pass a count of 0, which show leaves empty.
        cell->show(name, item.getIconKind() & 0xFF, showsCount(kind) ? item.getBagCount() : 0, std::int32_t(index));
    }
}

// ---- the sort list ----

const char* SnsItemSortListImpl::rowText(std::uint32_t row) { return row == 0 ? "$f_ite_05" : row == 1 ? "$f_ite_06" : ""; }
const char* SnsItemSortListImpl::helpText(std::uint32_t row) {
    return row == 0 ? "$f_ite_05h" : row == 1 ? "$f_ite_06h" : "";
}
// The rows run opposite to the order values: row 0 gives order 1, which onSort turns into sort key
// 2, and row 1 gives order 0 and key 1.
std::int32_t SnsItemSortListImpl::order(std::uint32_t row) { return row == 0 ? 1 : 0; }

void SnsItemSortListImpl::refreshCell(GuiComponent* component, std::uint32_t index) {
    auto* cell = static_cast<SnsItemSortListCell*>(component);
    cell->label->setText(rowText(index));
    // Fitted at each refresh, because the width depends on the text just set.
    util::fitLabelWidth(cell->label, 264);
    cell->label->flags |= kObjectDirty;
}

// ---- the sort menu ----

void SnsItemSortMenu::HidListener::onInput(std::uint32_t hidId, GuiProduct* product) {
    std::uint32_t pressed = 0, moves = 0, held = 0;
    // The pad is read only for an active product, and nothing is handled when readMenuPad reports
    // no input.
    if (!product->isActive() || !readMenuPad(hidId, &pressed, &moves, &held)) return;
    static_cast<SnsItemSortMenu*>(product)->handleButtons(pressed, moves, held);
}

SnsItemSortMenu::SnsItemSortMenu() : GuiProduct("#SnsItemSort") {
    setDrawLayer(2);
    setFlags(kFlagKeepsRunning | kFlagKeepDrawOrder, true);
    auto* root = new GuiFrame();
    setRoot(root);
    if (GuiActionObject* title = util::createCommonTextPart740("$f_ite_mtxt_05")) {
        title->position = kSortTitlePosition;
        title->flags |= kObjectDirty;
        root->appendChild(title);
    }
    list_ = new ListBox();
    GuiManager* manager = getGuiManager();
    list_->popupEnabled = manager && manager->isLargeFont();
    list_->clipX = -40;
    list_->clipWidth = 1360;
    list_->clipHeight = 56;
    list_->position = kSortListPosition;
    list_->flags |= kObjectDirty;
    root->appendChild(list_);
    util::createCommonFramedWindow(root, "$f_ite_mtxt_06", kSortWindowPosition, kSortFramePosition, 1);
    list_->resetToTop();
    adoptRootTree();
    // The menu registers itself closed; SnsItemMenu sets the listeners and then opens it.
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    root->setOwnerProduct(this);
    if (manager) manager->addProduct(this);
}

SnsItemSortMenu::~SnsItemSortMenu() = default;

void SnsItemSortMenu::update(float ms) {
    const std::uint8_t previous = lastState_;
    GuiProduct::update(ms);
    lastState_ = stateByte();
    onStateChanged(&previous, &hid_);
}

void SnsItemSortMenu::activate() {
    GuiProduct::activate();
    list_->highlight = true;
}

void SnsItemSortMenu::deactivate() {
    GuiProduct::deactivate();
    list_->highlight = false;
}

void SnsItemSortMenu::getCursorRect(Vector* out) { list_->getCursorPosition(*out); }

void SnsItemSortMenu::onActivate() {
    const char* text = SnsItemSortListImpl::helpText(list_->cursor);
    // With a help listener the manager's help line is not touched; the opener passes on its own
    // listener, so both menus write to the same place.
    if (helpListener_)
        helpListener_->setHelpText(text);
    else if (GuiManager* manager = getGuiManager())
        manager->setHelpText(text, nullptr, false);
}

void SnsItemSortMenu::handleButtons(std::uint32_t pressed, std::uint32_t moves, std::uint32_t held) {
    GuiManager* manager = getGuiManager();
    if (pressed & io::confirmButtonMask) {
        // Deciding sorts but does not close the menu, so another order can be chosen straight
        // away. Only cancel closes it here.
        if (sortListener_) sortListener_->onSort(SnsItemSortListImpl::order(list_->cursor));
        if (manager) manager->playSE(SnsItemMenu::kSoundDecide);
        playDecideEffect();
        return;
    }
    if (pressed & io::cancelButtonMask) {
        if (sortListener_) sortListener_->onSortCancelled();
        close(false);
        if (manager) manager->playSE(SnsItemMenu::kSoundCancel);
        return;
    }
    std::int32_t sound = 0;
    // Both inputs are cut to the lowest four bits, so the other buttons cannot move the list.
    const std::uint32_t lone = loneRepeatedMove(moves, held, 0xFu);
    if (!moveListByPad(*list_, pressed & 0xFu, lone, SnsItemMenu::kSoundCursor, SnsItemMenu::kSoundCursor, &sound))
        return;
    // Reached only after a move, so help text, finger cursor and sound change together.
    onActivate();
    if (manager) {
        manager->updateFingerCursor();
        manager->playSE(sound);
    }
}

// ---- the item menu ----

void SnsItemMenu::HidListener::onInput(std::uint32_t hidId, GuiProduct* product) {
    std::uint32_t pressed = 0, moves = 0, held = 0;
    if (!product->isActive() || !readMenuPad(hidId, &pressed, &moves, &held)) return;
    static_cast<SnsItemMenu*>(product)->handleButtons(pressed, moves, held);
}

void SnsItemMenu::SortListener::onSort(std::int32_t order) {
    // The kind is read out before selectBag, which rebuilds the list that holds it.
    const std::int32_t kind = menu_->list_->impl.kind;
    // Order 0 by name, 1 by sort number: the item sort menu's keys 1 and 2, whose comparisons
    // tell equipment from other items by the bag.
    if (order == 0 || order == 1) GuiMainItemSortMenu::sortBag(kind, order == 0 ? 1u : 2u);
    // Sorting moves items between slots, so the stored positions no longer match and the list is
    // rebuilt. This also puts the cursor back at the top.
    menu_->selectBag(kind);
}

SnsItemMenu::SnsItemMenu() : GuiProduct("#SnsItemMenu") {
    setDrawLayer(2);
    setFlags(kFlagKeepsRunning | kFlagKeepDrawOrder, true);
    auto* root = new GuiFrame();
    setRoot(root);
    if (GuiActionObject* title = util::createCommonTextPart755("")) {
        title->position = kTitlePosition;
        title->flags |= kObjectDirty;
        root->appendChild(title);
        // The title's text is left empty here; the label inside the common part is kept because
        // selectBag renames it for each bag.
        title_ = dynamic_cast<GuiTextLabel*>(util::findLastChildLabel(title));
    }
    if (!title_) {
        title_ = new GuiTextLabel();
        title_->fontSlot = 1;
        title_->position = kTitlePosition;
        title_->boxWidth = 400;
        title_->boxHeight = 24;
        root->appendChild(title_);
    }
    list_ = new ListBox();
    GuiManager* manager = getGuiManager();
    list_->popupEnabled = manager && manager->isLargeFont();
    list_->clipX = -40;
    list_->clipWidth = 558;
    list_->clipHeight = 140;
    list_->listWidth = 478 + GuiMainScrollBar::kWidth;
    list_->position = kListPosition;
    list_->flags |= kObjectDirty;
    root->appendChild(list_);
    GuiActionObject* frame = util::createCommonFrame(kFramePosition);
    // An empty frame stands in when the common one cannot be made, so the caption and the note
    // still have a parent.
    if (!frame) frame = new GuiFrame();
    root->appendChild(frame);
    auto* caption = new GuiTextLabel();
    caption->fontSlot = 1;
    caption->position = Vector(16.0f, 8.0f, 0.0f, 1.0f);
    caption->boxWidth = 500;
    caption->boxHeight = 24;
    caption->setText("$f_ite_mtxt_03");
    frame->appendChild(caption);
    note_ = new GuiTextLabel();
    note_->fontSlot = 1;
    note_->position = Vector(16.0f, 200.0f, 0.0f, 1.0f);
    note_->boxWidth = 500;
    note_->boxHeight = 24;
    note_->setText("$f_ite_mtxt_04");
    frame->appendChild(note_);
    list_->attachScrollBar();
    // Must come after title_, list_ and note_ exist, as selectBag uses them untested, and after
    // the scroll bar is attached so that it gets its first item count.
    selectBag(0);
    adoptRootTree();
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    root->setOwnerProduct(this);
    if (manager) manager->addProduct(this);
}

SnsItemMenu::~SnsItemMenu() {
    // The sort menu belongs to the manager and can outlive this one. Its sort listener is a member
    // of this object, so both links are cut before that member goes.
    if (SnsItemSortMenu* menu = sortMenu()) {
        menu->setSortListener(nullptr);
        menu->setHelpListener(nullptr);
    }
}

SnsItemSortMenu* SnsItemMenu::sortMenu() const {
    GuiManager* manager = getGuiManager();
    // Looked up by id each time, because the sort menu destroys itself after closing and a kept
    // pointer would dangle. Null before the first opening and once the menu is gone.
    return manager && sortMenuId_ >= 0 ? dynamic_cast<SnsItemSortMenu*>(manager->findProduct(sortMenuId_, false))
                                       : nullptr;
}

void SnsItemMenu::selectBag(std::int32_t kind) {
    // The note under the list is shown for bag kind 3 alone.
    note_->setHidden(kind != 3);
    list_->impl.buildList(kind);
    // A scroll still running belongs to the old rows, so it is ended before the list goes back to
    // the top. The bar takes its count after buildList, which sets it.
    list_->finishScroll();
    list_->resetToTop();
    if (list_->scrollBar) {
        list_->scrollBar->setItemCount(std::int32_t(list_->impl.count));
        list_->scrollBar->setPosition(0);
    }
    title_->setText(snsItemMenuTitle(kind));
    title_->flags |= kObjectDirty;
}

void SnsItemMenu::update(float ms) {
    const std::uint8_t previous = lastState_;
    // The position is kept as a fraction of a row, so the bar glides with the list: an offset of
    // one and a half row heights gives 1.5. At rest it is the top row.
    const float before = list_->scrolling ? list_->scrollPos / float(SnsItemListImpl::kRowHeight) : float(list_->top);
    GuiProduct::update(ms);
    lastState_ = stateByte();
    onStateChanged(&previous, &hid_);
    const float after = list_->scrolling ? list_->scrollPos / float(SnsItemListImpl::kRowHeight) : float(list_->top);
    if (after != before) {
        if (list_->scrollBar) list_->scrollBar->setPositionFloat(after);
        if (GuiManager* manager = getGuiManager()) manager->updateFingerCursor();
    }
}

void SnsItemMenu::activate() {
    GuiProduct::activate();
    list_->highlight = true;
    // The guide is written on activation and emptied in deactivate, so it shows only while this
    // menu takes the input.
    onRefreshKeyGuide();
}

void SnsItemMenu::deactivate() {
    setGuide("");
    GuiProduct::deactivate();
    list_->highlight = false;
}

void SnsItemMenu::getCursorRect(Vector* out) {
    if (list_->impl.count == 0) {
        *out = Vector(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    list_->getCursorPosition(*out);
}

void SnsItemMenu::onActivate() {
    char help[128] = {};
    // Row 0 and an emptied slot leave the buffer empty, which clears the help text of the row
    // before.
    list_->impl.getHelpText(list_->cursor, help, sizeof help);
    if (helpListener_)
        helpListener_->setHelpText(help);
    else if (GuiManager* manager = getGuiManager())
        manager->setHelpText(help, nullptr, false);
}

void SnsItemMenu::setGuide(const char* text) {
    if (helpListener_) {
        helpListener_->setGuideText(text);
        return;
    }
    GuiManager* manager = getGuiManager();
    // Without a help listener the guide goes to the main menu's header; with no main menu either,
    // it is dropped.
    if (auto* menu = manager ? dynamic_cast<GuiMainMenu*>(manager->getMainMenu()) : nullptr) menu->setHeaderText(text);
}

void SnsItemMenu::onRefreshKeyGuide() { setGuide("$f_ite_but_00"); }

void SnsItemMenu::moved() {
    onActivate();
    if (GuiManager* manager = getGuiManager()) {
        manager->updateFingerCursor();
        manager->playSE(kSoundCursor);
    }
}

void SnsItemMenu::handleButtons(std::uint32_t pressed, std::uint32_t moves, std::uint32_t held) {
    GuiManager* manager = getGuiManager();
    if (pressed & io::confirmButtonMask) {
        const std::uint32_t entry = list_->cursor;
        // The id is copied before the listener runs, so it stays valid whatever the listener does
        // to the list or the bag.
        const FixedName id = list_->impl.getItemId(entry);
        // A listed slot emptied meanwhile has nothing left to attach.
        if (entry != 0 && id.isEmpty()) {
            if (manager) manager->playSE(kSoundBeep);
            return;
        }
        // Deactivated before the listener is told, so a listener that activates this menu again is
        // not undone. Row 0 reports an empty id, meaning no item.
        deactivate();
        if (selection_) selection_->onItemSelected(id);
        if (manager) manager->playSE(kSoundDecide);
        playDecideEffect();
        return;
    }
    if (pressed & io::cancelButtonMask) {
        // Here the listener runs first and the menu is deactivated afterwards, the reverse of a
        // decide. The menu does not close itself in either case.
        if (selection_) selection_->onCancel();
        deactivate();
        if (manager) manager->playSE(kSoundCancel);
        return;
    }
    if (pressed & 0x10u) {
        // One sort menu at a time: while one is still registered, the button only plays its sound.
        if (!sortMenu()) {
            auto* menu = new SnsItemSortMenu();
            // Nobody here deletes the menu, so it is set to destroy itself; the id kept below is
            // the only hold on it.
            menu->setFlags(kFlagAutoDestroy, true);
            menu->setSortListener(&sort_);
            menu->setHelpListener(helpListener_);
            menu->open(false, true);
            sortMenuId_ = menu->getId();
        }
        if (manager) manager->playSE(kSoundSort);
        return;
    }
    std::int32_t sound = 0;
    const std::uint32_t lone = loneRepeatedMove(moves, held, 0xFu);
    // Help text, finger cursor and sound are renewed only when the list reports a move.
    if (moveListByPad(*list_, pressed & 0xFu, lone, kSoundCursor, kSoundCursor, &sound)) moved();
}

}  // namespace vireo::gui::tarka::common
