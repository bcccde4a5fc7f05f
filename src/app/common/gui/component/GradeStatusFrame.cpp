/*
 * Fills the rows of three status frames through the same two hooks: setupRow drops the columns a
 * frame does not use and writes its fixed text, and setRowValue writes the changing values. The
 * material list merges amounts by item name, and the downgrade frame draws from its own copy of
 * it. The other two frames take the item's limits and materials from the source's current record
 * and the plan from their public fields, so those fields must be set before the rows are filled.
 */
#include <app/common/gui/component/GradeStatusFrame.h>

#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/gui/util/GuiItemUtil.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiTextCompose.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdio>

namespace vireo::gui {

void MaterialList::clear() {
    count = 0;
    // -1 stands for no money at all, which keeps a sum of 0 apart as an amount that still gets its
    // line.
    money = -1;
    shownRows = kCapacity;
    for (std::int32_t i = 0; i < kCapacity; ++i) {
        counts[i] = 0;
        names[i] = FixedName{};
    }
    overflowSaid = false;
}

std::int32_t MaterialList::find(const FixedName& name) const {
    // The scan covers every slot and skips the empty ones, so a search for an empty name answers
    // -1 and not the first free slot.
    for (std::int32_t i = 0; i < kCapacity; ++i)
        if (!names[i].isEmpty() && names[i] == name) return i;
    return -1;
}

// Adding A 2, B 1 and A 3 to a cleared list leaves A 5 in slot 0, B 1 in slot 1 and a count of 2.
bool MaterialList::add(const FixedName& name, std::int32_t amount) {
    if (name.isEmpty()) return true;
    const std::int32_t at = find(name);
    if (at >= 0) {
        counts[at] += amount;
        return true;
    }
    for (std::int32_t i = 0; i < kCapacity; ++i) {
        if (!names[i].isEmpty()) continue;
        names[i] = name;
        counts[i] = amount;
        // Slots are taken from the front, so count is also the index of the first free slot; the
        // downgrade frame relies on this to place its money line.
        ++count;
        return true;
    }
    if (!overflowSaid) debugPrintf("[GUI] material list: no room for a sixteenth material <%.16s>\n", name.chars);
    overflowSaid = true;
    return false;
}

// ---- the downgrade's returns ----

DownGradeItemListStatusFrame::DownGradeItemListStatusFrame(const MaterialList& list)
    : EquipStatusFrame(-1), materials(list) {
    statusFlags &= ~(kFlagTitle | kFlagItemTitle | kFlagShowEmpty);
    statusFlags |= kFlagBackground | 0x10;
}

bool DownGradeItemListStatusFrame::setupRow(std::int32_t index) {
    StatusRow* r = row(index);
    if (r == nullptr) return false;
    // Columns 0 to 2 stay: icon, name and amount.
    r->removeColumn(3);
    r->removeColumn(4);
    return true;
}

bool DownGradeItemListStatusFrame::setRowValue(const EquipStatusSource&, std::int32_t row) {
    StatusRow* r = this->row(row);
    if (r == nullptr || row >= materials.shownRows) return false;
    // The branches below write different columns, so all three are emptied first; a row that turns
    // from a material into the money line would otherwise keep its old name and amount.
    r->setText(0, "");
    r->setText(1, "");
    r->setText(2, "");
    if (row < MaterialList::kCapacity && materials.counts[row] > 0) {
        const db::ItemRef item(materials.names[row]);
        char text[64] = {};
        util::makeIconGlyph(text, item.getIconKind());
        r->setText(0, text);
        item.getDisplayName(text, sizeof text);
        r->setText(1, text);
        std::snprintf(text, sizeof text, "%02d", materials.counts[row]);
        r->setText(2, text);
    } else if (materials.money != -1 && row == materials.count) {
        // The money follows the last material: with four materials in rows 0 to 3 it stands in row
        // 4. The -1 marker is ruled out before the cast to unsigned.
        char money[64] = {};
        util::formatMoneyLine(money, sizeof money, std::uint32_t(materials.money), false, false);
        r->setText(0, money);
    }
    return true;
}

// ---- the upgrade count and the money ----

UpDownGradeStatusFrame::UpDownGradeStatusFrame(std::int32_t kind, bool upgrade)
    : EquipStatusFrame(kind), upgrade(upgrade) {
    statusFlags &= ~kFlagItemTitle;
}

bool UpDownGradeStatusFrame::setupRow(std::int32_t index) {
    StatusRow* r = row(index);
    if (r == nullptr) return false;
    r->removeColumn(4);
    char icon[8] = {};
    if (index == 0) {
        util::makeIconGlyph(icon, 20);
        r->setText(0, icon);
        r->setText(1, "$f_sta_45");
    } else if (index == 1) {
        r->removeColumn(3);
        util::makeIconGlyph(icon, 51);
        r->setText(0, icon);
        r->setText(1, "$shop_66");
    } else {
        // getRowCount answers 2, so this placeholder is only for an index past the two real rows.
        r->setText(1, "---");
    }
    return true;
}

bool UpDownGradeStatusFrame::setRowValue(const EquipStatusSource& source, std::int32_t row) {
    StatusRow* r = this->row(row);
    if (r == nullptr) return true;
    char text[64] = {};
    // The limit comes from the record, so without one the count's text is left as it was; the
    // money row needs no record. A newCount of 3 against a limit of 10 reads 3/10.
    if (row == 0 && source.currentRecord != nullptr) {
        std::snprintf(text, sizeof text, "%d/%d", newCount, source.currentRecord->getUpgradeLimit());
        r->setText(2, text);
    } else if (row == 1) {
        // A negative cost shows as 0; cast directly, -1 would become 4294967295.
        util::formatMoneyLine(text, sizeof text, std::uint32_t(cost < 0 ? 0 : cost), true, false);
        r->setText(2, text);
    }
    return true;
}

// ---- what an upgrade needs ----

namespace {

// Stage colours of the material marks: fill, edge.
constexpr std::uint8_t kStageColours[3][2][4] = {
    {{240, 240, 0, 255}, {89, 89, 0, 255}},
    {{255, 171, 0, 255}, {97, 65, 0, 255}},
    {{217, 94, 94, 255}, {73, 3, 3, 255}},
};
constexpr std::uint8_t kPlain[4] = {255, 255, 255, 255};
constexpr std::uint8_t kGrey[4] = {128, 128, 128, 255};

}  // namespace

UpGradeSourceStatusFrame::UpGradeSourceStatusFrame(std::int32_t mode, std::int32_t kind)
    : EquipStatusFrame(kind), mode(mode) {
    statusFlags &= ~kFlagItemTitle;
}

bool UpGradeSourceStatusFrame::setupRow(std::int32_t index) {
    StatusRow* r = row(index);
    if (r == nullptr) return false;
    r->removeColumn(3);
    r->removeColumn(4);
    return true;
}

// Modes 1, 3 and 4 each choose a material and a required amount, then share the drawing at the
// end; mode 5 draws its row itself and returns early. Without a current record every mode answers
// false.
bool UpGradeSourceStatusFrame::setRowValue(const EquipStatusSource& source, std::int32_t row) {
    StatusRow* r = this->row(row);
    const db::EquipmentUpgrade* record = source.currentRecord;
    if (r == nullptr || record == nullptr) return false;
    char text[96] = {};
    FixedName material;
    std::int32_t required = 0;
    if (mode == 1) {
        // The holder must have set position, which starts at -1.
        material = record->getMaterial(position, row);
        if (material.isEmpty()) return false;
        // One item can serve several positions and stages, so the row shows the whole plan's need.
        // With 2 pieces per step over 3 steps in one place and 1 piece per step over 2 steps in
        // another, required is 2 * 3 + 1 * 2 = 8.
        for (std::int32_t p = 0; p < 7; ++p)
            for (std::int32_t stage = 0; stage < 3; ++stage)
                if (record->getMaterial(p, stage) == material)
                    required += record->getMaterialCount(p, stage) * plannedSteps[p][stage];
    } else if (mode == 3) {
        material = record->getRankupItem(row);
        if (material.isEmpty()) return false;
        required = record->getRankupItemCount(row);
    } else if (mode == 4 || mode == 5) {
        // The ability's growth (its next level's material) or fusion (another copy of it).
        const db::AbilityItem* ability = source.abilityNew;
        if (row != 0 || ability == nullptr || ability->isEmpty()) return false;
        if (mode == 5) {
            const db::ItemRef self(5, source.itemName);
            // The ability is weighed against its own copies, so the need is fixed at 1: three
            // other copies read 01/03, and none turns the row's icon and name grey.
            const std::int32_t copies = util::countOtherCopies(ability);
            char icon[8] = {}, name[64] = {};
            util::makeIconGlyph(icon, self.getIconKind());
            ability->getDisplayName(name, sizeof name, 1);
            r->setText(0, icon);
            r->setText(1, name);
            std::snprintf(text, sizeof text, "%02d/%02d", 1, copies);
            r->setText(2, text);
            r->setColours(0, copies <= 0 ? kGrey : kPlain, copies <= 0 ? kGrey : kPlain);
            r->setColours(1, copies <= 0 ? kGrey : kPlain, copies <= 0 ? kGrey : kPlain);
            return true;
        }
        material = ability->getRankupItemName(false);
        if (material.isEmpty()) return false;
        required = ability->getRankupItemCount(false);
    } else {
        r->setColours(1, kPlain, kPlain);
        return true;
    }
    const db::ItemRef item(material);
    const std::int32_t owned = item.getBagCount();
    char icon[8] = {};
    util::makeIconGlyph(icon, item.getIconKind());
    char name[64] = {};
    item.getDisplayName(name, sizeof name);
    if (mode == 1) {
        char mark[8] = {};
        // Here row is the stage, 0 to 2, and also indexes the three colour pairs; a larger
        // getRowCount would need more of them.
        util::makeMarkGlyph(mark, 25 + row);
        r->setText(0, mark);
        r->setColours(0, kStageColours[row][0], kStageColours[row][1]);
        // The stage mark occupies column 0, so the item's icon moves in front of the name.
        std::snprintf(text, sizeof text, "%s%s", icon, name);
        r->setText(1, text);
        std::snprintf(text, sizeof text, "%d/%d", required, owned);
    } else {
        r->setText(0, icon);
        r->setColours(0, owned <= 0 ? kGrey : kPlain, owned <= 0 ? kGrey : kPlain);
        r->setText(1, name);
        std::snprintf(text, sizeof text, "%02d/%02d", required, owned);
    }
    r->setText(2, text);
    // Grey means that none is held, not that too few are: 8/5 stays white and 8/0 turns grey.
    r->setColours(1, owned <= 0 ? kGrey : kPlain, owned <= 0 ? kGrey : kPlain);
    return true;
}

}  // namespace vireo::gui
