#include <app/common/gui/component/EquipStatusFrame.h>

#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdio>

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
constexpr RowLabel kWeaponLabels[3] = {{26, false, "$f_sta_33"}, {27, false, "$f_sta_34"}, {30, true, "$f_sta_35"}};
constexpr RowLabel kShieldLabels[3] = {{33, false, "$f_sta_31"}, {29, true, "$f_sta_36"}, {9, true, "$f_sta_37"}};

}  // namespace

// ---- the source ----

EquipStatusSource::EquipStatusSource(const FixedName& name) : itemName(name), itemRef(name) {
    // Only garments and accessories have a record of their own here.
    const std::int32_t kind = itemRef.getKind();
    if (kind == 2 || kind == 8) itemRecord = itemRef.weaponRecord() != nullptr ? itemRef.weaponRecord() : itemRef.itemRecord();
    equipmentId = db::EquipmentId::fromName(name);
    abilityId = db::AbilityId::fromName(name).value();
    db::DatabaseEquipmentManager* equipment = db::DatabaseEquipmentManager::instance();
    const db::EquipmentUpgrade* record =
        equipmentId != -1 && equipment != nullptr ? equipment->getUpgrade(equipmentId) : nullptr;
    if (equipmentId == -1 && !name.isEmpty()) {
        equipmentWork.deriveUpgradeData(name);
        record = &equipmentWork;
    }
    currentRecord = newRecord = record;
}

// ---- the base ----

void EquipStatusFrame::setItemTitle(const EquipStatusSource& source) {
    if (!(statusFlags & kFlagItemTitle) || title_ == nullptr) return;
    char name[64] = {};
    source.itemRef.getDisplayName(name, sizeof name);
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
    EquipStatusSource before(current);
    if (!current.isEmpty() && before.newRecord != nullptr) source.currentRecord = before.newRecord;
    showSource(source);
}

void EquipStatusFrame::showEquipmentId(std::int32_t equipmentId) {
    EquipStatusSource source(db::EquipmentId::getName(equipmentId));
    showSource(source);
}

void EquipStatusFrame::showSource(const EquipStatusSource& source) {
    const Vector first = getFirstRowAnchor(), origin = getOriginAnchor();
    Vector offset(first.x - origin.x, first.y - origin.y, first.z - origin.z, 1.0f);
    setItemTitle(source);
    const bool enabled = !((statusFlags & kFlagShowEmpty) && !source.hasSubject());
    const std::int32_t n = madeRows();
    for (std::int32_t i = 0; i < n; ++i) {
        StatusRow& row = rows_[i];
        if (!enabled || !setRowValue(source, i)) {
            row.container->setHidden(true);
            continue;
        }
        row.container->setHidden(false);
        row.container->position = offset;
        row.container->flags |= kObjectDirty;
        const Vector step = getRowStep(i);
        offset = Vector(offset.x + step.x, offset.y + step.y, offset.z + step.z, 1.0f);
    }
    onRowsShown(source);
    update(0.0f);
}

// ---- weapons and shields ----

void WeaponStatusFrame::setRowLabel(std::int32_t row, bool shieldLabels, std::int32_t labelRow) {
    StatusRow* r = this->row(row);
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
    char glyph[8] = {};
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

std::int32_t WeaponStatusFrame::rowParameterKind(const EquipStatusSource& source, std::int32_t row, bool* percent) {
    *percent = false;
    if (row == 0) return shield() ? 1 : 5;
    if (row == 1) return shield() ? 13 : 6;
    if (row == 2) return shield() ? 14 : 8;
    if (row != 3 && row != 4) return 0;
    // An extra parameter takes the label of the other kind's row; any other kind hides the row.
    const std::int32_t kind = source.newRecord != nullptr ? source.newRecord->getSubParam(row - 3) : 0;
    const std::int32_t otherRows[2][3] = {{1, 13, 14}, {5, 6, 8}};
    const auto& kinds = otherRows[shield() ? 1 : 0];
    for (std::int32_t k = 0; k < 3; ++k) {
        if (kinds[k] != kind) continue;
        setRowLabel(row, !shield(), k);
        *percent = shield() && kind == 8;
        return kind;
    }
    return 0;
}

bool WeaponStatusFrame::setRowValue(const EquipStatusSource& source, std::int32_t row) {
    StatusRow* r = this->row(row);
    if (r == nullptr || (source.currentRecord == nullptr && source.newRecord == nullptr)) return false;
    const bool upgradeView = (statusFlags & kFlagUpgradeView) != 0;
    char value[48] = {};
    std::int32_t current = 0, next = 0;
    if (row == 7) {
        if (!upgradeView || source.newRecord == nullptr) return false;
        std::snprintf(value, sizeof value, "%d/%d", source.newRecord->getUpgradeCountShown(),
                      source.newRecord->getUpgradeLimit());
        r->setText(2, value);
        r->setChangeArrow(0, blinkTime_);
        return true;
    }
    if (row == 5 || row == 6) {
        // The ability's display text needs the ability text records, which the program does
        // not have yet: the rows stay hidden until it does.
        return false;
    }
    bool percent = false;
    const std::int32_t kind = rowParameterKind(source, row, &percent);
    if (kind == 0) return false;
    if (source.currentRecord != nullptr) current = source.currentRecord->getKindValue(kind);
    if (source.newRecord != nullptr) next = source.newRecord->getKindValue(kind);
    if (row == 2 && !shield()) {
        // The break bonus is kept in hundredths of a per cent.
        current /= 100;
        next /= 100;
        percent = true;
        if (next == 0) return false;
    }
    util::formatPercent(value, sizeof value, next, true, percent);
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

}  // namespace vireo::gui
