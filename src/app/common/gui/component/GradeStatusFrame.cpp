#include <app/common/gui/component/GradeStatusFrame.h>

#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiTextCompose.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdio>

namespace vireo::gui {

void MaterialList::clear() {
    count = 0;
    money = -1;
    shownRows = kCapacity;
    for (std::int32_t i = 0; i < kCapacity; ++i) {
        counts[i] = 0;
        names[i] = FixedName{};
    }
    overflowSaid = false;
}

std::int32_t MaterialList::find(const FixedName& name) const {
    for (std::int32_t i = 0; i < kCapacity; ++i)
        if (!names[i].isEmpty() && names[i] == name) return i;
    return -1;
}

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
    r->removeColumn(3);
    r->removeColumn(4);
    return true;
}

bool DownGradeItemListStatusFrame::setRowValue(const EquipStatusSource&, std::int32_t row) {
    StatusRow* r = this->row(row);
    if (r == nullptr || row >= materials.shownRows) return false;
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
        char money[64] = {};
        util::formatMoneyLine(money, sizeof money, std::uint32_t(materials.money), false, false);
        r->setText(0, money);
    }
    return true;
}

}  // namespace vireo::gui
