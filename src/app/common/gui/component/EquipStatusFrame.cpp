/*
 * Turns an item name into the filled rows of a weapon, shield, garb or accessory status frame. The
 * name is resolved once into an EquipStatusSource, which showSource hands to the title, then to
 * setRowValue of each made row; a row that answers false is hidden and the rest close up. setupRow
 * gives a row its fixed glyphs, labels and columns beforehand, so a refresh changes only what
 * depends on the item. The source holds pointers into itself and into records kept elsewhere, so
 * it must outlive the showSource call and no longer. The level bars are child components of the
 * weapon rows and appear only in the upgrade view.
 */
#include <app/common/gui/component/EquipStatusFrame.h>

#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/party/AbilityText.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiGauge.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/gui/util/GuiItemUtil.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdio>
#include <cstring>

namespace vireo::gui {
namespace {

using Vector = GuiActionObject::Vector;

constexpr std::uint8_t kWhite[4] = {255, 255, 255, 255};

// Row labels 0-2 of a weapon and of a shield: icon (>= 0) or mark glyph (mark set), text.
struct RowLabel {
    std::int32_t glyph;
    bool mark;
    const char* text;
};
// The order within each table is tied to the parameter kinds: weapon rows 0-2 are kinds 5, 6, 8
// and shield rows 0-2 are kinds 1, 13, 14. rowParameterKind and setExtraParameterLabel repeat
// those kinds in the same order, so a change here must be made there too.
constexpr RowLabel kWeaponLabels[3] = {{26, false, "$f_sta_33"}, {27, false, "$f_sta_34"}, {30, true, "$f_sta_35"}};
constexpr RowLabel kShieldLabels[3] = {{33, false, "$f_sta_31"}, {29, true, "$f_sta_36"}, {9, true, "$f_sta_37"}};

}  // namespace

// ---- the source ----

EquipStatusSource::EquipStatusSource(const FixedName& name) : itemName(name), itemRef(name) {
    // Only garments and accessories have a record of their own here.
    const std::int32_t kind = itemRef.getKind();
    // The weapon record wins when there is one, and the item record is the fallback. For other
    // kinds itemRecord stays null, which hasSubject() and the garb rows rely on.
    if (kind == 2 || kind == 8) itemRecord = itemRef.weaponRecord() != nullptr ? itemRef.weaponRecord() : itemRef.itemRecord();
    equipmentId = db::EquipmentId::fromName(name);
    abilityId = db::AbilityId::fromName(name).value();
    db::DatabaseEquipmentManager* equipment = db::DatabaseEquipmentManager::instance();
    const db::EquipmentUpgrade* record =
        equipmentId != -1 && equipment != nullptr ? equipment->getUpgrade(equipmentId) : nullptr;
    // A name without an equipment id still gets an upgrade record, derived into the source's own
    // equipmentWork. The record pointers then point inside this object, which is one reason it
    // can't be copied.
    if (equipmentId == -1 && !name.isEmpty()) {
        equipmentWork.deriveUpgradeData(name);
        record = &equipmentWork;
    }
    // Both start the same, so nothing differs until showComparedTo replaces currentRecord.
    currentRecord = newRecord = record;
    if (abilityId != -1) {
        db::DatabaseAbilityItemManager* abilities = db::DatabaseAbilityItemManager::instance();
        abilityNew = abilities != nullptr ? abilities->getItem(db::AbilityId(abilityId)) : nullptr;
    }
    // This is the fallback for an ability item the manager did not supply. An abilityWork that
    // stays empty is not published, so abilityNew remains null for a name that fills nothing.
    if (abilityNew == nullptr && kind == 5 && !name.isEmpty()) {
        abilityWork.setFromName(name, false);
        if (!abilityWork.isEmpty()) abilityNew = &abilityWork;
    }
    abilityCurrent = abilityNew;
}

// ---- the base ----

void EquipStatusFrame::setItemTitle(const EquipStatusSource& source) {
    if (!(statusFlags & kFlagItemTitle) || title_ == nullptr) return;
    char name[64] = {};
    source.itemRef.getDisplayName(name, sizeof name);
    // The label keeps a bare pointer to this text, so it must live in the member and not in the
    // local buffer. The assignment may move the string's storage, hence textId is set again on
    // every call.
    titleText_ = name;
    if (GuiLabel* label = util::findLabel(title_)) {
        label->textId = titleText_.c_str();
        label->flags |= kObjectDirty;
    }
}

std::int32_t EquipStatusFrame::getStyleSlotKind() {
    switch (kind_) {
    case 1: return 1;
    case 2: return 3;
    case 5: return 6;
    case 6: return 5;
    case 8: return 0;
    case 9: return 2;
    default: return 10;
    }
}

void EquipStatusFrame::showItem(const FixedName& name) {
    EquipStatusSource source(name);
    showSource(source);
}

void EquipStatusFrame::showComparedTo(const FixedName& shown, const FixedName& current) {
    EquipStatusSource source(shown);
    // This second source must stay alive until showSource returns, because its newRecord may point
    // to its own equipmentWork. An empty name, or one without a record, leaves the shown piece
    // compared with itself.
    EquipStatusSource before(current);
    if (!current.isEmpty() && before.newRecord != nullptr) source.currentRecord = before.newRecord;
    showSource(source);
}

void EquipStatusFrame::showEquipmentId(std::int32_t equipmentId) {
    EquipStatusSource source(db::EquipmentId::getName(equipmentId));
    showSource(source);
}

void EquipStatusFrame::showSource(const EquipStatusSource& source) {
    // Row positions are relative to the frame's origin. With CustomStatusFrame's anchors, first
    // row (640, 202) and origin (638, 161), the first shown row lands at (2, 41).
    const Vector first = getFirstRowAnchor(), origin = getOriginAnchor();
    Vector offset(first.x - origin.x, first.y - origin.y, first.z - origin.z, 1.0f);
    setItemTitle(source);
    // Only a frame with kFlagShowEmpty blanks all its rows for a source without a subject. Without
    // the flag the rows are still asked, and each decides for itself.
    const bool enabled = !((statusFlags & kFlagShowEmpty) && !source.hasSubject());
    const std::int32_t n = madeRows();
    for (std::int32_t i = 0; i < n; ++i) {
        StatusRow& row = rows_[i];
        // setRowValue both fills the row and decides whether it shows. When the frame is not
        // enabled it isn't called at all, so hidden rows keep their earlier texts.
        if (!enabled || !setRowValue(source, i)) {
            row.container->setHidden(true);
            continue;
        }
        row.container->setHidden(false);
        row.container->position = offset;
        row.container->flags |= kObjectDirty;
        // The offset advances only after a shown row, by that row's own step. If row 3 is hidden,
        // row 4 takes the place row 3 would have had.
        const Vector step = getRowStep(i);
        offset = Vector(offset.x + step.x, offset.y + step.y, offset.z + step.z, 1.0f);
    }
    onRowsShown(source);
    update(0.0f);
}

// ---- level bars ----

CustomBarComponent::CustomBarComponent(bool compact) : compact_(compact) {
    // First line the full form, second the compact one. The columns follow the bar index: 0-2 the
    // steps of the three stages, 3 the steps done, 4 the steps allowed.
    static constexpr std::int32_t kGauges[2][kBars] = {{2185, 2184, 2183, 2187, 2301}, {2529, 2525, 2521, 2533, 2537}};
    GuiActionObject* parts = util::createCommonParts(compact ? kCompactPart : kPart);
    if (parts == nullptr) return;
    appendChild(parts);
    for (std::int32_t i = 0; i < kBars; ++i) util::wrapPartInGauge(&gauges_[i], parts, kGauges[compact ? 1 : 0][i], 0);
    // Runs after the gauges are wrapped, so they all start with the member's default maximum of
    // 10.
    setMaximum(maximum_);
}

void CustomBarComponent::setMaximum(std::int32_t maximum) {
    maximum_ = maximum;
    for (GuiGauge* gauge : gauges_)
        if (gauge != nullptr) gauge->setMaximum(maximum);
}

void CustomBarComponent::setBarValue(std::int32_t index, std::int32_t value) {
    if (index < 0 || index >= kBars) return;
    // The value is stored even when the gauge is missing, so value() still reports it. Only
    // negatives are clamped; a value above the maximum is passed on as it is.
    values_[index] = value < 0 ? 0 : value;
    if (gauges_[index] != nullptr) gauges_[index]->setValue(float(values_[index]), true);
}

void CustomBarComponent::showLevels(std::int32_t position, const db::EquipmentUpgrade* record) {
    if (record == nullptr) return;
    // The stage decides which of bars 1 and 2 are visible: at stage 1, bar 1 shows and bar 2 is
    // hidden. Bars 0, 3 and 4 are not hidden by it.
    const std::int32_t stage = record->getDisplayRank();
    // All five gauges get the same maximum, so their lengths can be compared with each other.
    setMaximum(db::EquipmentUpgrade::getUpgradeCountMax());
    for (std::int32_t k = 0; k < 3; ++k) setBarValue(k, record->getSteps(position, k));
    setBarValue(3, record->getStepsDone(position));
    setBarValue(4, record->getSteps(position));
    // The later stages' bars show once the piece has reached them.
    for (std::int32_t k = 1; k < 3; ++k)
        if (gauges_[k] != nullptr) gauges_[k]->setHidden(stage < k);
}

// ---- weapons and shields ----

void WeaponStatusFrame::setParameterRowLabel(StatusRow* r, bool shieldLabels, std::int32_t labelRow) {
    // The range check protects the three-entry tables below.
    if (r == nullptr || labelRow < 0 || labelRow > 2) return;
    const RowLabel& l = (shieldLabels ? kShieldLabels : kWeaponLabels)[labelRow];
    char glyph[8] = {};
    if (l.mark)
        util::makeMarkGlyph(glyph, l.glyph);
    else
        util::makeIconGlyph(glyph, l.glyph);
    r->setText(0, glyph);
    r->setText(1, l.text);
}

bool WeaponStatusFrame::setupRow(std::int32_t index) {
    StatusRow* r = row(index);
    if (r == nullptr) return false;
    r->removeColumn(3);
    r->removeColumn(4);
    // The null check keeps a repeated setup from adding a second bar to the row. The bar becomes a
    // child of the row's container and starts hidden; setRowValue shows it in the upgrade view.
    if (index < 7 && bars_[index] == nullptr && r->container != nullptr) {
        bars_[index] = new CustomBarComponent(false);
        bars_[index]->position = Vector(285.0f, 3.0f, 0.0f, 1.0f);
        bars_[index]->setHidden(true);
        r->container->appendChild(bars_[index]);
    }
    char glyph[8] = {};
    // Rows 3 and 4 get no label here, because theirs depends on the item's extra parameters and is
    // set by rowParameterKind on each refresh. Rows 5 and 6 get only an icon, their name being the
    // item's ability.
    if (index <= 2) {
        setRowLabel(index, shield(), index);
    } else if (index == 5 || index == 6) {
        util::makeIconGlyph(glyph, 25);
        r->setText(0, glyph);
        r->setText(1, "");
        r->narrowName = false;
    } else if (index == 7) {
        util::makeIconGlyph(glyph, 20);
        r->setText(0, glyph);
        r->setText(1, "$f_sta_45");
    }
    return true;
}

// Besides finding the kind, this labels rows 3 and 4 as a side effect, so it must run on every
// refresh. A result of 0 makes setRowValue hide the row.
std::int32_t WeaponStatusFrame::rowParameterKind(const EquipStatusSource& source, std::int32_t row, bool* percent) {
    *percent = false;
    if (row == 0) return shield() ? 1 : 5;
    if (row == 1) return shield() ? 13 : 6;
    if (row == 2) return shield() ? 14 : 8;
    if (row != 3 && row != 4) return 0;
    // An extra parameter takes the label of the other kind's row; any other kind hides the row.
    const std::int32_t kind = source.newRecord != nullptr ? source.newRecord->getSubParam(row - 3) : 0;
    if (!setExtraParameterLabel(this->row(row), shield(), kind)) return 0;
    *percent = shield() && kind == 8;
    return kind;
}

bool WeaponStatusFrame::setExtraParameterLabel(StatusRow* row, bool shield, std::int32_t kind) {
    // The first line serves weapons and holds the shield kinds, the second the reverse. For a
    // shield with extra kind 6, k is 1, so the row takes entry 1 of the weapon labels,
    // "$f_sta_34". Kind 0 matches nothing and gives false.
    const std::int32_t otherRows[2][3] = {{1, 13, 14}, {5, 6, 8}};
    const auto& kinds = otherRows[shield ? 1 : 0];
    for (std::int32_t k = 0; k < 3; ++k) {
        if (kinds[k] != kind) continue;
        setParameterRowLabel(row, !shield, k);
        return true;
    }
    return false;
}

// Three sorts of row are handled in turn: the upgrade count (7), the abilities (5 and 6), then the
// parameters (0-4). The first two return before rowParameterKind is reached.
bool WeaponStatusFrame::setRowValue(const EquipStatusSource& source, std::int32_t row) {
    StatusRow* r = this->row(row);
    if (r == nullptr || (source.currentRecord == nullptr && source.newRecord == nullptr)) return false;
    const bool upgradeView = (statusFlags & kFlagUpgradeView) != 0;
    char value[48] = {};
    std::int32_t current = 0, next = 0;
    // The row number is used directly as the parameter position. The bar is set before any of the
    // early returns below, so it follows the view flag even when the row ends up hidden.
    if (row < 7 && bars_[row] != nullptr) {
        bars_[row]->setHidden(!upgradeView);
        if (upgradeView) bars_[row]->showLevels(row, source.newRecord);
    }
    if (row == 7) {
        if (!upgradeView || source.newRecord == nullptr) return false;
        std::snprintf(value, sizeof value, "%d/%d", source.newRecord->getUpgradeCountShown(),
                      source.newRecord->getUpgradeLimit());
        r->setText(2, value);
        r->setChangeArrow(0, blinkTime_);
        return true;
    }
    if (row == 5 || row == 6) {
        const std::int32_t slot = row - 5;
        const FixedName shownName = source.newRecord != nullptr ? source.newRecord->getRankAbilityName(slot) : FixedName{};
        if (shownName.isEmpty()) return false;
        db::AbilityText ability;
        char display[128] = {};
        // An automatic ability by its caption, a battle ability by its name's text.
        if (ability.assign(shownName)) ability.format(display, sizeof display);
        // Reached when the name is no automatic ability or its caption came out empty. The name
        // with "$" in front is then looked up as a text id.
        if (display[0] == '\0') {
            char id[24] = {};
            std::snprintf(id, sizeof id, "$%s", shownName.c_str());
            db::lookUpTextOrId(id, display, sizeof display);
            // A lookup that hands back the id itself found no text, so the plain name is shown
            // without the "$".
            if (std::strcmp(display, id) == 0) std::snprintf(display, sizeof display, "%s", shownName.c_str());
        }
        r->setText(1, display);
        // The two abilities' values are compared only when asked and when they differ.
        const FixedName currentName =
            source.currentRecord != nullptr ? source.currentRecord->getRankAbilityName(slot) : FixedName{};
        // Otherwise both values stay 0, which compares as equal and leaves the row white without a
        // change. newRecord can't be null here, since the ability name came from it.
        if ((options & 1) && !(currentName == shownName)) {
            current = source.currentRecord != nullptr ? source.currentRecord->getValue(row) : 0;
            next = source.newRecord->getValue(row);
        }
        r->setText(2, "");
        const StatusComparison comparison =
            next == current ? StatusComparison::Equal : compareStatusValues(current, next, next == -1);
        r->setColours(0, kWhite, kWhite);
        r->setComparisonColours(1, comparison);
        // Equal values are set to plain white after the comparison colours, so this has to come
        // last.
        if (comparison == StatusComparison::Equal) r->setColours(1, kWhite, kWhite);
        r->setChangeArrow(upgradeView ? 0 : next - current, blinkTime_);
        return true;
    }
    bool percent = false;
    const std::int32_t kind = rowParameterKind(source, row, &percent);
    if (kind == 0) return false;
    // Without a current record the value stays 0, and the new piece is compared against nothing.
    if (source.currentRecord != nullptr) current = source.currentRecord->getKindValue(kind);
    if (source.newRecord != nullptr) next = source.newRecord->getKindValue(kind);
    // The division drops the fraction before the comparison: 1210 and 1290 both become 12 and
    // count as equal. A new value below one per cent, such as 99, becomes 0 and hides the row,
    // even if the current piece has more.
    if (row == 2 && !shield()) {
        // The break bonus is kept in hundredths of a per cent.
        current /= 100;
        next /= 100;
        percent = true;
        if (next == 0) return false;
    }
    util::formatPercent(value, sizeof value, next, true, percent);
    // In the upgrade view the level bar stands in for the number, so the value column is blanked.
    r->setText(2, upgradeView ? "" : value);
    r->setColours(0, kWhite, kWhite);
    const StatusComparison comparison =
        next == current ? StatusComparison::Equal : compareStatusValues(current, next, next == -1);
    r->setComparisonColours(1, comparison);
    r->setComparisonColours(2, comparison);
    if (comparison == StatusComparison::Equal) {
        r->setColours(1, kWhite, kWhite);
        r->setColours(2, kWhite, kWhite);
    }
    r->setChangeArrow(upgradeView ? 0 : next - current, blinkTime_);
    return true;
}

// ---- garbs ----

namespace {

// The garb's button ability slots in row order (triangle, square, circle, cross).
constexpr std::int32_t kWearSlots[4] = {2, 3, 0, 1};
// The buttons' glyphs in the same order.
constexpr std::int32_t kWearButtons[4] = {3, 2, 0, 1};
// Fill and edge colour of a button ability that carries an automatic ability. The fill alone also
// marks a garb's gauge value that equals its limit.
constexpr std::uint8_t kAbilityFill[4] = {255, 255, 220, 255}, kAbilityEdge[4] = {220, 220, 96, 255};

// The attached automatic ability of an ability item name as its text; false when it has none.
bool attachedAbilityText(const FixedName& abilityItemName, char* out, std::int32_t size) {
    // Cleared first, so every false return for a missing ability leaves an empty string and no
    // stale text.
    out[0] = '\0';
    if (abilityItemName.isEmpty()) return false;
    db::AbilityItem item;
    item.setFromName(abilityItemName, false);
    db::AbilityText text;
    if (!text.assign(item.getBonusName())) return false;
    return text.format(out, size) > 0;
}

}  // namespace

bool WearStatusFrame::setupRow(std::int32_t index) {
    StatusRow* r = row(index);
    if (r == nullptr) return false;
    r->removeColumn(3);
    r->removeColumn(4);
    char glyph[8] = {};
    // Only these two rows keep the value column. The ability rows put their whole text in column 1
    // and drop column 2.
    if (index == 0 || index == 1) {
        util::makeMarkGlyph(glyph, index == 0 ? 14 : 22);
        r->setText(0, glyph);
        r->setText(1, index == 0 ? "$f_sta_30" : "$f_sta_32");
        r->setText(2, "");
    } else {
        r->removeColumn(2);
        util::makeIconGlyph(glyph, util::categoryIconIndex(1));
        r->setText(0, glyph);
        r->setText(1, "");
        r->narrowName = false;
    }
    return true;
}

bool WearStatusFrame::setRowValue(const EquipStatusSource& source, std::int32_t row) {
    StatusRow* r = this->row(row);
    if (r == nullptr) return false;
    const std::uint8_t* record = source.itemRecord;
    // These rows show even without a record, with -100 for the gauge and 0 for the starting gauge.
    // The null test also keeps equipmentKindValue from being called without a record.
    if (row == 0 || row == 1) {
        // The gauge (kind 3) and the starting gauge (kind 7) of the garb's row.
        const std::int32_t value = record == nullptr ? (row == 0 ? -100 : 0)
                                                     : db::equipmentKindValue(record, row == 0 ? 3 : 7);
        char text[32] = {};
        util::formatPercent(text, sizeof text, value, row == 0, row == 1);
        r->setText(2, text);
        r->setChangeArrow(0, blinkTime_);
        // Only an exact match with the limit is highlighted, and only in row 0.
        const bool capped = row == 0 && value == api::getStatusLimit(0);
        const std::uint8_t* colour = capped ? kAbilityFill : kWhite;
        r->setColours(2, colour, colour);
        return true;
    }
    char text[128] = {};
    // Row 2 reads the garb's own ability. Rows 3-6 go through kWearSlots, so row 3 reads slot 2
    // and row 6 reads slot 1.
    if (row == 2) {
        util::getAutoAbilityName(text, sizeof text, source.equipmentId, record, 0);
    } else if (!attachedAbilityText(db::getItemAbilityName(record, kWearSlots[row - 3]), text, sizeof text)) {
        return false;
    }
    if (text[0] == '\0') return false;
    r->setText(1, text);
    return true;
}

bool WearAbilityStatusFrame::addRow() {
    if (rowCount_ + 1 >= kRowSlots) return false;
    GuiActionObject* made = util::createCommonParts(kRowPart);
    GuiComponent* part = made != nullptr ? made->asComponent() : nullptr;
    // A created object that is no component can't serve as a row, so it is deleted here; nothing
    // has been stored in the row slot yet.
    if (part == nullptr) {
        delete made;
        return false;
    }
    StatusRow& r = rows_[rowCount_];
    r.container = part;
    // Listed by column, not by number: column 2 is 1928 and column 3 is 1926. Sorting them would
    // swap the cost and the icon.
    const std::int32_t ids[5] = {1925, 1927, 1928, 1926, 1929};
    for (std::int32_t c = 0; c < 5; ++c) r.labels[c] = util::asLabel(GuiActionObject::findById(part, ids[c]));
    appendChild(part);
    ++rowCount_;
    // The arrow's anchor is taken from column 4's label now, because setupRow later removes that
    // column.
    if (r.labels[4] != nullptr) {
        r.arrowAnchorX = r.labels[4]->position.x;
        r.arrowAnchorY = r.labels[4]->position.y;
    }
    return true;
}

bool WearAbilityStatusFrame::setupRow(std::int32_t index) {
    StatusRow* r = row(index);
    if (r == nullptr || index > 3) return false;
    r->removeColumn(4);
    char glyph[8] = {};
    util::makeFixedButtonGlyph(glyph, kWearButtons[index]);
    r->setText(0, glyph);
    r->setText(1, "");
    // Column 2 starts as a formatted zero; setRowValue replaces it with the ability's cost or
    // "---".
    char zero[16] = {};
    util::formatPercent(zero, sizeof zero, 0, true, false);
    r->setText(2, zero);
    return true;
}

bool WearAbilityStatusFrame::setRowValue(const EquipStatusSource& source, std::int32_t row) {
    StatusRow* r = this->row(row);
    // Every path answers true, so all four buttons stay in place and an empty slot is shown with
    // dashes, not closed up.
    if (r == nullptr || row > 3) return true;
    const FixedName name = db::getItemAbilityName(source.itemRecord, kWearSlots[row]);
    db::AbilityItem item;
    if (!name.isEmpty()) item.setFromName(name, false);
    const bool named = !name.isEmpty() && !item.isEmpty();
    // An ability counts as attached only if its item is filled, is no placeholder and has a bonus
    // name. This selects both the icon's form and the highlight colours.
    const bool attached = named && !item.isPlaceholder() && !item.getBonusName().isEmpty();
    if (named) {
        char display[64] = {};
        item.getDisplayName(display, sizeof display, 1);
        r->setText(1, display);
        GuiString cost;
        util::setCostText(cost, item.getLevel(), false);
        r->setText(2, cost.text() != nullptr ? cost.text() : "");
    } else {
        r->setText(1, "");
        r->setText(2, "---");
    }
    // The icon of the ability's item record; a missing one shows "---".
    const db::ItemRef ref(name);
    // The item record is checked before the icon is asked for. A named ability without one still
    // shows its name and cost, with "---" for the icon.
    const std::int32_t icon = named && ref.itemRecord() != nullptr ? ref.getIconKind() : -1;
    if (icon < 0) {
        r->setText(3, "---");
    } else {
        char iconText[16] = {};
        r->setText(3, util::makeAbilityIconText(iconText, icon, attached, true));
    }
    if (attached)
        r->setColours(1, kAbilityFill, kAbilityEdge);
    else
        r->setColours(1, kWhite, kWhite);
    return true;
}

// ---- accessories ----

bool AccessoryStatusFrame::setupRow(std::int32_t index) {
    StatusRow* r = row(index);
    if (r == nullptr || index > 1) return false;
    // Only the glyph and name columns remain, as an accessory row is a single text without a
    // value.
    r->removeColumn(2);
    r->removeColumn(3);
    r->removeColumn(4);
    char glyph[8] = {};
    util::makeIconGlyph(glyph, util::categoryIconIndex(1));
    r->setText(0, glyph);
    r->setText(1, "");
    r->narrowName = false;
    return true;
}

bool AccessoryStatusFrame::setRowValue(const EquipStatusSource& source, std::int32_t row) {
    StatusRow* r = this->row(row);
    if (r == nullptr || row > 1) return false;
    char text[128] = {};
    // The row number is the index of the automatic ability, 0 or 1. A result of 0 or less hides
    // the row, so a lone second ability moves up to the first place.
    if (util::getAutoAbilityName(text, sizeof text, source.equipmentId, source.itemRecord, row) <= 0) return false;
    r->setText(1, text);
    return true;
}

}  // namespace vireo::gui
