/*
 * Fills two status tables row by row, each row getting a glyph, a text code and a formatted number
 * in columns 0 to 2 while columns 3 and 4 are removed. The quest table formats a count straight
 * from the database. The growth table first has rowValues gather a current and a starting value,
 * then shows their difference. A row that cannot be filled makes setupRow return false before
 * anything is written to it.
 */
#include <app/common/gui/component/QuestStatusFrame.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleCharaSpec.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiTextFormat.h>

namespace vireo::gui {
namespace {

// A row holding -1 has to be answered by its index in rowValues, ahead of the general branch,
// which would pass the -1 on to getMemberParam.
struct GrowthRow {
    std::int32_t icon;
    const char* text;
    std::int32_t memberValue;  // -1: not a member value
    std::int32_t specParameter;
};
// Rows 4 (gauge points in cost units, from 5) and 5 (the first bag's size, from 6) are the party's.
constexpr GrowthRow kGrowthRows[6] = {
    {33, "$f_sta_31", 1, 1}, {26, "$f_sta_33", 5, 5}, {27, "$f_sta_34", 6, 6},
    {23, "$f_sta_30", 3, 3}, {41, "$f_qclear_04", -1, -1}, {55, "$f_mtxt_16", -1, -1},
};

}  // namespace

// The database counts quest kinds from 1, so row 0 asks for kind 1 and row 1 for kind 2.
bool QuestStatusFrame::setupRow(std::int32_t index) {
    StatusRow* r = row(index);
    if (r == nullptr || index >= 2) return false;
    char mark[8] = {};
    util::makeMarkGlyph(mark, 6);
    r->setText(0, mark);
    r->setText(1, index == 0 ? "$f_qclear_01" : "$f_qclear_02");
    char count[32] = {};
    util::formatPercent(count, sizeof count, db::countClearedQuests(index + 1), false, false);
    r->setText(2, count);
    r->removeColumn(3);
    r->removeColumn(4);
    return true;
}

// The outputs are written only when the result is true; for an index outside 0-5 they keep what
// the caller put there.
bool GrowUpStatusFrame::rowValues(std::int32_t index, std::int32_t* current, std::int32_t* start) {
    if (index < 0 || index >= 6) return false;
    const GrowthRow& g = kGrowthRows[index];
    if (index == 4) {
        std::int32_t segments = 1, rest = 0;
        db::getGpGauge(&segments, &rest);
        *current = segments;
        *start = 5;
    } else if (index == 5) {
        *current = db::getItemBagSize(0);
        *start = 6;
    } else {
        const std::int32_t leader = db::getPartyLeader();
        FixedName specName;
        db::getMemberCharaSpecName(leader, &specName);
        // Bound for the row and let go with it.
        db::BattleCharaSpecInfo spec;
        // An unknown spec is reported by assign; the row then counts from 0.
        const bool bound = spec.assign(specName);
        *current = db::getMemberParam(leader, g.memberValue);
        *start = bound ? spec.getParameter(g.specParameter) : 0;
    }
    return true;
}

// rowValues also checks the range of index, so it must succeed before kGrowthRows[index] is read.
// A gauge of 7 segments, for example, shows 7 - 5 = 2.
bool GrowUpStatusFrame::setupRow(std::int32_t index) {
    StatusRow* r = row(index);
    std::int32_t current = 0, start = 0;
    if (r == nullptr || !rowValues(index, &current, &start)) return false;
    char icon[8] = {};
    util::makeIconGlyph(icon, kGrowthRows[index].icon);
    r->setText(0, icon);
    r->setText(1, kGrowthRows[index].text);
    char growth[32] = {};
    util::formatPercent(growth, sizeof growth, current - start, true, false);
    r->setText(2, growth);
    r->removeColumn(3);
    r->removeColumn(4);
    return true;
}

}  // namespace vireo::gui
