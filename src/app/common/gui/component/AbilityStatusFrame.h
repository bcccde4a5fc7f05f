// The ability frames: what one ability item does (its level, power, break values and attached
// automatic ability), compared with another; and the twelve automatic abilities a style's
// pieces and buttons grant. GUI thread.
#pragma once
#include <app/common/gui/component/EquipStatusFrame.h>

#include <cstdint>

namespace vireo::db {
class StyleParamCalc;
}

namespace vireo::gui {

// Row 0 the level (as a cost), rows 1-3 by the ability's category (power, break value and
// second break value as grades; guard; effect), row 4 its attached automatic ability. The
// title is the ability's name.
class AbilityStatusFrame : public EquipStatusFrame {
public:
    AbilityStatusFrame() : EquipStatusFrame(2) {}
    bool setupRow(std::int32_t index) override;
    std::int32_t getRowCount() override { return 5; }
    void setItemTitle(const EquipStatusSource& source) override;
    bool setRowValue(const EquipStatusSource& source, std::int32_t row) override;
    std::int32_t getStyleSlotKind() override { return 6; }

    // The ability of id (-1 shows nothing) against current (null: the ability itself); linked,
    // when set, gives the level row's new level. Both pointers are kept for this refresh only.
    void showAbility(std::int32_t abilityId, const db::AbilityItem* current, AbilityStatusFrame* linked);
    void showAbilityId(std::int32_t abilityId) { showAbility(abilityId, nullptr, nullptr); }
    std::int32_t shownLevel() const { return shownLevel_; }

    bool growthView = false;
    bool compareView = false;
    bool markUnchanged = false;

private:
    const db::AbilityItem* currentOverride_ = nullptr;
    const db::AbilityItem* newOverride_ = nullptr;
    AbilityStatusFrame* linkedFrame_ = nullptr;
    std::int32_t shownLevel_ = 0;
    // Writes column 2 and the colours and arrow of n against c.
    void showNumber(StatusRow* r, const char* text, std::int32_t c, std::int32_t n);
};

// The language's two-byte multiplication sign and its NUL.
void makeMultiplySign(char out[3], std::int32_t language);

// Twelve rows: the automatic abilities of the garb (one row), weapon, shield and head
// accessory (two each) and arm accessory (one), then of the four button abilities
// (triangle, square, circle, cross); "$ft_df000" where a piece grants fewer.
class AutoAbilityStatusFrame : public EquipStatusFrame {
public:
    AutoAbilityStatusFrame() : EquipStatusFrame(5) { statusFlags &= ~kFlagItemTitle; }
    const char* getTitleText() override { return "$f_equ_mtxt_36"; }
    bool setupRow(std::int32_t index) override;
    std::int32_t getRowCount() override { return 12; }
    void setItemTitle(const EquipStatusSource&) override {}
    std::int32_t getStyleSlotKind() override { return 6; }
    // From the pieces and button abilities of work (compare, when given, instead); style is
    // the shown style (its pieces' icons). Fills while rows remain.
    void showStyle(std::int32_t style, const db::StyleParamCalc* work, const db::StyleParamCalc* compare);
};

}  // namespace vireo::gui
