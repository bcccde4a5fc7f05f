/*
 * Builds the cells of the item lists and supplies their rows. The row source counts a bag or
 * collects a style's weapon and shield, then refreshCell turns a row's name into an item reference
 * and pushes icon, name, number and marks through the cell's setters. Cells are reused while the
 * list scrolls, so the setters compare with cached values and a row past the end must be blanked.
 * setCategory has to run first, since getEntry, isRowUsable and loadOverflowEntries depend on the
 * count it leaves. The list places the container from the scroll position and moves the marker
 * along with it.
 */
#include <app/common/gui/product/mainmenu/GuiMainItemListCell.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/text/GuiFont.h>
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

// The upgrade record of a named equipment piece; null for any other item.
const db::EquipmentUpgrade* upgradeOf(const FixedName& name) {
    db::DatabaseEquipmentManager* equipment = db::DatabaseEquipmentManager::instance();
    const std::int32_t id = db::EquipmentId::fromName(name);
    return equipment != nullptr && id >= 0 ? equipment->getUpgrade(id) : nullptr;
}

using Vector = Varn::Kiva::Engine::Math::Vector;

constexpr std::uint32_t kActionIn = 1, kActionLoop = 2, kActionOut = 3;
constexpr std::int32_t kEquippedGlyph = 36;

bool bigFont() {
    GuiManager* manager = getGuiManager();
    return manager && manager->isLargeFont();
}

GuiTextLabel* findLabel(GuiActionObject* root, std::int32_t id) {
    if (!root || id < 0) return nullptr;
    return dynamic_cast<GuiTextLabel*>(GuiActionObject::findById(root, id));
}

// Sets or clears the draw switch to match the current font size. fitName also sets this bit for
// squeezed names, so it must call here again once a name fits, or the bit would stay on.
void followBigFont(GuiLabel* label) {
    if (!label) return;
    if (bigFont())
        label->textOptions |= GuiPrimitiveText::kDrawSwitch;
    else
        label->textOptions &= ~std::uint32_t(GuiPrimitiveText::kDrawSwitch);
}

void setText(GuiLabel* label, const char* text) {
    if (!label) return;
    label->textId = text;
    // The dirty flag is raised even if the label already holds this buffer, because the cell
    // rewrites its buffers in place and the pointer alone does not reveal a new text.
    label->flags |= kObjectDirty;
}

void setScale(GuiActionObject* object, float x, float y) {
    if (!object) return;
    object->scaleX = x;
    object->scaleY = y;
    object->flags |= kObjectDirty;
}

}  // namespace

// --- the cell ---

GuiMainItemListCell::GuiMainItemListCell(std::int32_t style, std::int32_t)
    : style_(style), wide_((util::ListCellLayoutFlags & util::kListCellWide) != 0) {
    // A style outside 0 to 5 uses layout 1, while style_ keeps the value that was passed.
    const std::int32_t s = style >= 0 && style < kStyleCount ? style : 1;
    GuiActionObject* made = util::createCommonParts(kStyleParts[s][0]);
    root_ = made && made->asComponent() ? made->asComponent() : nullptr;
    // A part that is not a component cannot be the root, so it is deleted and an empty component
    // takes its place. root_ is therefore never null, which setScaleOrigin relies on.
    if (made && !root_) delete made;
    if (!root_) root_ = new GuiComponent();
    appendChild(root_);
    // A layout without one of these parts has -1 in the table, and findLabel then gives null. That
    // is why the setters test their label first.
    iconLabel_ = findLabel(root_, kStyleParts[s][1]);
    nameLabel_ = findLabel(root_, kStyleParts[s][2]);
    numberLabel_ = findLabel(root_, kStyleParts[s][3]);
    countLabel_ = findLabel(root_, kStyleParts[s][4]);
    for (GuiLabel* label : {static_cast<GuiLabel*>(iconLabel_), static_cast<GuiLabel*>(nameLabel_),
                            static_cast<GuiLabel*>(numberLabel_), static_cast<GuiLabel*>(countLabel_)})
        followBigFont(label);
    // The part's own texts are placeholders: an empty row shows nothing until it is filled.
    setText(iconLabel_, iconText_);
    setText(nameLabel_, nameText_);
    setText(numberLabel_, numberText_);
    setText(countLabel_, countText_);
}

// Measures the text without the label's scale, so fitting a name twice does not shrink it twice.
// An empty name, or no label or manager, gives 0, which counts as fitting.
std::int32_t GuiMainItemListCell::nameWidth() const {
    GuiManager* manager = getGuiManager();
    if (!manager || !nameLabel_ || !nameText_[0]) return 0;
    return GuiFont::textWidth(manager->getFont(nameLabel_->fontSlot + 1), 0, nameText_, false, 0);
}

// Writes at least two digits, so 7 shows as "07"; zero and negative values blank the label.
void GuiMainItemListCell::setNumber(std::int32_t n) {
    if (!numberLabel_ || n == number_) return;
    if (n > 0)
        std::snprintf(numberText_, sizeof numberText_, "%02d", n);
    else
        numberText_[0] = '\0';
    setText(numberLabel_, numberText_);
    number_ = n;
}

void GuiMainItemListCell::setPrice(std::int32_t value) {
    if (value == price_) return;
    // The value is cached before the label test, so price() answers even in a layout without a
    // number label. A fresh cell already holds -1, so passing -1 to it changes nothing.
    price_ = value;
    if (!numberLabel_) return;
    GuiString unit;
    unit.set("$f_sho_def_04");
    char grouped[32] = {};
    util::formatGroupedNumber(grouped, value < 0 ? 0u : std::uint32_t(value));
    std::snprintf(numberText_, sizeof numberText_, "%s%s", grouped, unit.text() ? unit.text() : "");
    setText(numberLabel_, numberText_);
}

void GuiMainItemListCell::setEnabled(bool on) {
    // The cached state starts at -1, equal to neither false nor true, so the first call always
    // applies the colours.
    if (enabled_ == std::int16_t(on)) return;
    enabled_ = on;
    util::setLabelColours(countLabel_, on ? 0x3B3B3BFFu : 0x202020FFu, on ? 0x222222FFu : 0x101010FFu);
    const std::uint32_t number = on ? 0xFFFFFFFFu : 0x808080FFu;
    util::setLabelColours(numberLabel_, number, number);
    util::setItemTextColour(nameLabel_, enabled_ == 1, abilityMark_ == 1);
    refreshIcon();
}

void GuiMainItemListCell::setAbilityMark(bool on) {
    if (abilityMark_ == std::int16_t(on)) return;
    abilityMark_ = on;
    refreshIcon();
}

void GuiMainItemListCell::setIcon(std::int32_t index) {
    if (index == icon_) return;
    icon_ = index;
    refreshIcon();
}

void GuiMainItemListCell::refreshIcon() {
    if (!iconLabel_) return;
    // A negative index means no icon. The comparisons with 1 below treat the initial -1 of both
    // states as off, so a cell that was never enabled draws its icon as disabled.
    if (icon_ < 0)
        iconText_[0] = '\0';
    else
        util::makeAbilityIconText(iconText_, icon_, abilityMark_ == 1, enabled_ == 1);
    setText(iconLabel_, iconText_);
    util::setItemTextColour(iconLabel_, enabled_ == 1, abilityMark_ == 1);
}

void GuiMainItemListCell::setName(const char* text) {
    // The comparison is made on the converted text, since that is what nameText_ holds. Both
    // buffers are 64 bytes and the copy takes the full size, so they must be resized together.
    char converted[64];
    util::convertItemText(converted, sizeof converted, text);
    if (std::strcmp(converted, nameText_) == 0 && nameLabel_ && nameLabel_->textId == nameText_) return;
    std::memcpy(nameText_, converted, sizeof nameText_);
    setText(nameLabel_, nameText_);
    fitName();
}

void GuiMainItemListCell::setCount(std::int32_t n) {
    if (!countLabel_ || n == count_) return;
    if (n < 0)
        countText_[0] = '\0';
    else
        std::snprintf(countText_, sizeof countText_, "%02d", n);
    setText(countLabel_, countText_);
    // From 100 on the text has three digits; two thirds of the width brings them to about the room
    // of two.
    setScale(countLabel_, n >= 100 ? 0.6666667f : 1.0f, 1.0f);
    // The count must be stored before fitName, which picks its limit from it: 264 pixels while the
    // count is negative, 220 once one is shown.
    count_ = n;
    fitName();
}

// Squeezes the name horizontally when it exceeds its limit. A 300 pixel name without a count gets
// 264 / 300 = 0.88; one of 264 or less returns to scale 1.
void GuiMainItemListCell::fitName() {
    if (!nameLabel_) return;
    const float limit = nameLimit();
    const std::int32_t w = nameWidth();
    if (float(w) <= limit) {
        setScale(nameLabel_, 1.0f, 1.0f);
        followBigFont(nameLabel_);
    } else {
        setScale(nameLabel_, limit / float(w), 1.0f);
        nameLabel_->textOptions |= GuiPrimitiveText::kDrawSwitch;
    }
    util::setItemTextColour(nameLabel_, enabled_ == 1, abilityMark_ == 1);
}

// The tag exists only while the mark is on, so its pointer doubles as the state and repeated calls
// do nothing. It is detached before deletion so that the cell keeps no dead child.
void GuiMainItemListCell::setNewMark(bool on) {
    if (on && !newMarkTag_) {
        newMarkTag_ = util::createNewMarkTag();
        const Vector at = iconLabel_ ? iconLabel_->position : Vector{0.0f, 0.0f, 0.0f, 1.0f};
        newMarkTag_->position = Vector{at.x - 24.0f, at.y, at.z, at.w};
        appendChild(newMarkTag_);
    } else if (!on && newMarkTag_) {
        newMarkTag_->detach();
        delete newMarkTag_;
        newMarkTag_ = nullptr;
    }
}

// Creates or destroys the glyph on demand, as setNewMark does with its tag. The x position depends
// on the wide layout flag read when the cell was built.
void GuiMainItemListCell::setEquipped(bool on) {
    if (on && !equippedGlyph_) {
        equippedGlyph_ = new GuiTextLabel();
        equippedGlyph_->textOptions &= ~0x10u;
        equippedGlyph_->alignmentKind = 4;
        equippedGlyph_->position = Vector{wide_ ? 490.0f : 337.0f, 4.0f, 0.0f, 1.0f};
        util::makeIconGlyph(glyphText_, kEquippedGlyph);
        equippedGlyph_->textId = glyphText_;
        followBigFont(equippedGlyph_);
        equippedGlyph_->addAction(GuiAction::createQuickFadeIn(kActionIn));
        equippedGlyph_->addAction(GuiAction::createQuickFadeOut(kActionOut));
        appendChild(equippedGlyph_);
    } else if (!on && equippedGlyph_) {
        equippedGlyph_->detach();
        delete equippedGlyph_;
        equippedGlyph_ = nullptr;
    }
}

// The root grows in height only, and the name is widened by the same factor to keep its
// proportions, up to its limit. With s at 1.5 and no count, a 100 pixel name gets 1.5, but a 200
// pixel one would need 300 and gets 264 / 200 = 1.32.
void GuiMainItemListCell::setRowScale(float s) {
    setScale(root_, 1.0f, s);
    if (!nameLabel_) return;
    const float limit = nameLimit();
    const float w = float(nameWidth());
    if (w * s < limit)
        setScale(nameLabel_, s, 1.0f);
    else
        setScale(nameLabel_, w > 0.0f ? limit / w : 1.0f, 1.0f);
}

void GuiMainItemListCell::setScaleOrigin(std::int32_t kind) {
    // Rows are 28 pixels high: pivot 0 makes the row grow downwards, 14 both ways from its middle,
    // and 28 upwards.
    const float y = kind < 0 ? 0.0f : kind == 0 ? 14.0f : 28.0f;
    root_->scalePivotX = 0.0f;
    root_->scalePivotY = y;
    if (nameLabel_) {
        nameLabel_->scalePivotX = 0.0f;
        nameLabel_->scalePivotY = y;
    }
}

// --- the rows ---

template <int V>
void GuiMainItemListImpl<V>::setCategory(std::int32_t c) {
    if ((flags & kStyleMode) && style != 255) {
        count = 0;
        for (std::int32_t slot = 1; slot <= 2; ++slot) {
            const std::int32_t id = db::getStyleEquipmentId(style, slot);
            // The name is written before the id is tested, and count advances only for a filled
            // slot. With no weapon but a shield, the shield overwrites entry 0 and count ends at
            // 1; a leftover entry lies past count, where getEntry does not reach.
            styleEntries[count] = db::EquipmentId::getName(id);
            if (id != -1) ++count;
        }
        category = c;
        return;
    }
    category = c;
    count = util::countFilledBagEntries(c);
}

// Copies the names of the rows beyond the bag's regular size. With a size of 50 and a count of 52,
// entries 0 and 1 take rows 50 and 51 and the other 14 are emptied. The count must already belong
// to this category.
template <int V>
void GuiMainItemListImpl<V>::loadOverflowEntries(std::int32_t c) {
    flags |= kOverflowMode;
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    const std::int32_t size = db::getItemBagSize(c);
    for (std::int32_t i = 0; i < kOverflowEntries; ++i) {
        const std::int32_t index = size + i;
        overflowEntries[i] = party && index < count ? party->itemBags().getEntry(c, index).name : FixedName{};
    }
}

template <int V>
FixedName GuiMainItemListImpl<V>::getEntry(std::int32_t row) const {
    if (row < 0 || row >= count) return FixedName{};
    // The row test protects the two-element array in case count was taken from a bag before style
    // mode was switched on.
    if ((flags & kStyleMode) && style != 255) return row < 2 ? styleEntries[row] : FixedName{};
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    return party ? party->itemBags().getEntry(category, row).name : FixedName{};
}

template <int V>
bool GuiMainItemListImpl<V>::isOverflowEntry(const FixedName& name) const {
    // Unused overflow slots are empty names, so an empty name would match one of them. The match
    // is by name, not by row.
    if (name.isEmpty()) return false;
    for (const FixedName& entry : overflowEntries)
        if (entry == name) return true;
    return false;
}

template <int V>
bool GuiMainItemListImpl<V>::isRowUsable(std::int32_t row) const {
    if (row < 0 || row >= count) return false;
    const FixedName name = getEntry(row);
    const db::ItemRef ref(category, name);
    // A style's rows mix weapon and shield, so their kind comes from the item itself; in a bag
    // every row has the bag's category.
    const std::int32_t kind = (flags & kStyleMode) && style != 255 ? ref.getKind() : category;
    if (kind != 1 && kind != 9) return true;
    // The order sets the priority: the tutorial rule overrides all others, and price mode answers
    // before the upgrade and downgrade limits are looked at.
    if (flags & kTutorialMode) return ref.getResolvedName() == FixedName::fromText(kTutorialWeapon);
    const db::EquipmentUpgrade* instance = upgradeOf(name);
    if (flags & kPriceMode) return util::checkEquipmentUpgrade(instance) == 0;
    if ((flags & kUpgradeMode) && util::isEquipmentAtMaximum(instance)) return false;
    if ((flags & kDowngradeMode) && util::isEquipmentAtZero(instance)) return false;
    return true;
}

template <int V>
void GuiMainItemListImpl<V>::refreshCell(GuiMainItemListCell* cell, std::int32_t row) const {
    if (!cell) return;
    // A reused cell still shows its former row, so each visible part is cleared here.
    if (row >= count) {
        cell->setAbilityMark(false);
        cell->setIcon(-1);
        cell->setName("");
        cell->setNumber(0);
        cell->setCount(-1);
        cell->setNewMark(false);
        cell->setEquipped(false);
        return;
    }
    const FixedName name = getEntry(row);
    const db::ItemRef ref(category, name);
    // The ability mark and enabled state go in before the name, because setName ends in fitName,
    // which colours the name from them.
    cell->setAbilityMark(ref.hasAbility());
    cell->setEnabled(isRowUsable(row));
    const std::int32_t kind = (flags & kStyleMode) && style != 255 ? ref.getKind() : category;
    if ((kind == 1 || kind == 9) && (flags & kPriceMode)) {
        EquipmentUpgradeCost cost;
        cost.fill(upgradeOf(name));
        cell->setPrice(name.isEmpty() ? -1 : cost.price);
    } else {
        // An equipment piece is one of its own: it shows no count.
        const bool piece = (kind == 1 || kind == 9) && db::EquipmentId::fromName(name) >= 0;
        // Zero leaves the number blank, as for kinds 0 and 6 and single equipment pieces; other
        // items show how many the bag holds.
        cell->setNumber(kind == 0 || kind == 6 || piece ? 0 : ref.getBagCount());
    }
    cell->setIcon(ref.getIconKind());
    char display[64] = {};
    ref.getDisplayName(display, sizeof display);
    cell->setName(display);
    cell->setEquipped(ref.isEquipped() || ref.isLocked());
    // Only accessories carry a counter, and their pieces have none to show here.
    cell->setCount(-1);
    cell->setNewMark((flags & kOverflowMode) != 0 && isOverflowEntry(name));
    cell->setActionTime(kActionLoop, clock);
}

template <int V>
void GuiMainItemListImpl<V>::getHelpText(std::int32_t row, char* out, std::int32_t size) const {
    if (!out || size <= 0) return;
    // Terminated first, so an empty row leaves the caller an empty string rather than old text.
    out[0] = '\0';
    const FixedName name = getEntry(row);
    if (name.isEmpty()) return;
    db::ItemRef(category, name).getDescription(out, size);
}

// --- the list ---

template <int V>
GuiMainItemList<V>::GuiMainItemList() {
    this->clipWidth = 440;
    this->listWidth = 360;
    GuiManager* manager = getGuiManager();
    this->popupEnabled = manager && manager->isLargeFont();
    moveMarker_ = util::createCursorPartsOrMarker();
    moveMarker_->setHidden(true);
    this->appendChild(moveMarker_);
    // The workshop's short list scrolls with a bar; the item menu's long one has none.
    if constexpr (V == 9) {
        this->attachScrollBar();
        this->refreshCells();
    }
}

template <int V>
GuiMainItemList<V>::~GuiMainItemList() = default;

// Hides the base method to add the scroll offset and the marker. With top at 5 and the scroll at
// 126, the container sits at 5 * 28 - 126 = 14 pixels.
template <int V>
void GuiMainItemList<V>::refreshCells() {
    Base::refreshCells();
    // The container is back at the top row: put it where the scroll stands.
    this->container->position = Vector{0.0f, float(std::int64_t(Base::top) * kRowPitch) - this->scrollPos, 0.0f, 1.0f};
    positionMoveMarker();
}

template <int V>
void GuiMainItemList<V>::setScrollBarColumn(std::int32_t column) {
    this->listWidth = column;
    if (!this->scrollBar) return;
    this->scrollBar->position = Vector{float(column - GuiMainScrollBar::kWidth), 0.0f, 0.0f, 1.0f};
    this->scrollBar->flags |= kObjectDirty;
}

template <int V>
void GuiMainItemList<V>::refreshRow(std::int32_t row) {
    const std::int32_t at = row - top();
    // Rows outside the cells are skipped; they are filled when scrolling brings them in.
    if (at >= 0 && at < kCells) Base::impl.refreshCell(cell(at), row);
}

template <int V>
void GuiMainItemList<V>::refreshRowScale(std::int32_t row) {
    const std::int32_t at = row - top();
    if (at < 0 || at >= kCells) return;
    cell(at)->setRowScale(this->rowScale[at]);
    cell(at)->setScaleOrigin(row == top() ? -1 : at > 12 ? 1 : 0);
}

template <int V>
void GuiMainItemList<V>::clearMoveSource() {
    if (moveSource_ == -1) return;
    moveMarker_->setHidden(true);
    moveSource_ = -1;
}

// The marker is a child of the list, not of the container, so the container's offset is added to
// the cell's: a cell at y 56 in a container at -10 puts it at 56 - 10 + 14 = 60. Out of the cells'
// range it is only hidden; moveSource_ stays, so it reappears when the row scrolls back.
template <int V>
void GuiMainItemList<V>::positionMoveMarker() {
    if (moveSource_ == -1) return;
    const std::int32_t at = moveSource_ - top();
    if (at < 0 || at >= kCells || !cell(at)) {
        moveMarker_->setHidden(true);
        return;
    }
    const Vector c = cell(at)->position, k = this->container->position;
    moveMarker_->position = Vector{c.x + k.x - 6.0f, c.y + k.y + 14.0f, 0.0f, 1.0f};
    moveMarker_->flags |= kObjectDirty;
    moveMarker_->setHidden(false);
}

// Drops any running scroll and jumps. Negative arguments become 0, but nothing here checks them
// against the row count, so the caller must pass a valid pair. The base refresh is enough, since
// scrollPos equals top * 28 and the container offset is zero.
template <int V>
void GuiMainItemList<V>::setTopAndCursor(std::int32_t cursor, std::int32_t top) {
    this->container->position = Vector{0.0f, 0.0f, 0.0f, 1.0f};
    this->container->flags |= kObjectDirty;
    this->scrolling = this->wrapJump = this->pageJump = false;
    Base::top = std::uint32_t(std::max(0, top));
    Base::cursor = std::uint32_t(std::max(0, cursor));
    this->scrollPos = float(std::int64_t(Base::top) * kRowPitch);
    Base::refreshCells();
    this->setScrollPosition(this->scrollPos, Base::top);
    positionMoveMarker();
}

template <int V>
typename GuiMainItemList<V>::Vector GuiMainItemList<V>::getCursorPosition() const {
    if (Base::impl.getCount() == 0) return Vector{0.0f, 0.0f, 0.0f, 0.0f};
    const std::int32_t row = std::int32_t(this->cursorScreenRow());
    return Vector{this->position.x - 6.0f, this->position.y + float(row) * kRowPitch + 14.0f, 0.0f, 1.0f};
}

template <int V>
void GuiMainItemList<V>::onUpdate(float dt) {
    Base::onUpdate(dt);
    // Must follow the base update, which can move the container, or the marker would trail the
    // rows by a frame.
    positionMoveMarker();
}

// The template bodies live in this source file, so only these two sizes can be linked elsewhere.
// Another row count needs its own pair here and matching extern lines in the header.
template class GuiMainItemListImpl<9>;
template class GuiMainItemList<9>;
template class GuiMainItemListImpl<14>;
template class GuiMainItemList<14>;

}  // namespace vireo::gui
