// The equipment status frames: what a weapon, shield, garb or accessory does, compared with the
// piece it would replace (better values coloured, change arrows). A refresh builds an
// EquipStatusSource on the stack, fills the rows from it and lets it go. GUI thread.
#pragma once
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/gui/component/BaseStatusFrame.h>

#include <Kiva/Engine/Common/FixedName.h>

namespace vireo::gui {

// What one refresh compares: the item, and the upgrade state of the piece being replaced
// (current) and of the piece shown (new); both the same when nothing is compared. A name that
// is no equipment id gets a work record of its own.
struct EquipStatusSource {
    explicit EquipStatusSource(const FixedName& name);
    EquipStatusSource(const EquipStatusSource&) = delete;
    EquipStatusSource& operator=(const EquipStatusSource&) = delete;

    FixedName itemName;
    db::ItemRef itemRef;
    const std::uint8_t* itemRecord = nullptr;  // a garment's or accessory's record, else null
    const db::EquipmentUpgrade* currentRecord = nullptr;
    const db::EquipmentUpgrade* newRecord = nullptr;
    std::int32_t equipmentId = -1;
    std::int32_t abilityId = -1;
    db::EquipmentUpgrade equipmentWork;
    // The ability item of abilityId, or abilityWork filled from the name when the manager has
    // none; both null for a name that is no ability.
    const db::AbilityItem* abilityCurrent = nullptr;
    const db::AbilityItem* abilityNew = nullptr;
    db::AbilityItem abilityWork{};

    bool hasSubject() const { return equipmentId != -1 || itemRecord != nullptr || abilityId != -1; }
};

class EquipStatusFrame : public BaseStatusFrame {
public:
    explicit EquipStatusFrame(std::int32_t kind) : kind_(kind) {}

    // With flag 0x2 the title shows the item's display name.
    virtual void setItemTitle(const EquipStatusSource& source);
    // False when the row has nothing to show.
    virtual bool setRowValue(const EquipStatusSource& source, std::int32_t row) {
        (void)source;
        (void)row;
        return true;
    }
    virtual void onRowsShown(const EquipStatusSource& source) { (void)source; }
    // 1 -> 1, 2 -> 3, 5 -> 6, 6 -> 5, 8 -> 0, 9 -> 2, else 10.
    virtual std::int32_t getStyleSlotKind();
    // The piece without comparison; -1 shows nothing to compare.
    virtual void showEquipmentId(std::int32_t equipmentId);

    void showItem(const FixedName& name);
    // The piece shown against the one it would replace (an empty current compares nothing).
    void showComparedTo(const FixedName& shown, const FixedName& current);
    // The shown rows close up on every refresh.
    void showSource(const EquipStatusSource& source);
    std::int32_t kind() const { return kind_; }
    const std::string& titleText() const { return titleText_; }

protected:
    std::int32_t kind_;
};

class GuiGauge;

// The level bars of one parameter position: the steps to reach stages 0-2, the steps applied
// and the steps allowed at the current stage, five gauges over part 2181 of "gr_mainmenu"
// (2519 the compact form). A missing part or gauge is skipped.
class CustomBarComponent : public GuiComponent {
public:
    static constexpr std::int32_t kBars = 5;
    static constexpr std::int32_t kPart = 2181, kCompactPart = 2519;
    explicit CustomBarComponent(bool compact);
    void setMaximum(std::int32_t maximum);
    // A negative value shows as 0; the gauge takes it at once.
    void setBarValue(std::int32_t index, std::int32_t value);
    // The record's levels at the position; a null record changes nothing.
    void showLevels(std::int32_t position, const db::EquipmentUpgrade* record);
    std::int32_t maximum() const { return maximum_; }
    std::int32_t value(std::int32_t index) const { return index >= 0 && index < kBars ? values_[index] : 0; }
    GuiGauge* gauge(std::int32_t index) const { return index >= 0 && index < kBars ? gauges_[index] : nullptr; }

private:
    GuiGauge* gauges_[kBars] = {};
    std::int32_t maximum_ = 10;
    std::int32_t values_[kBars] = {};
    bool compact_;
};

// A weapon (kind 1) or a shield (kind 9): rows 0-4 the parameter positions (3 and 4 the extra
// parameters), 5 and 6 its abilities, 7 the upgrade count. Flag 0x80 is the upgrade view.
class WeaponStatusFrame : public EquipStatusFrame {
public:
    static constexpr std::uint32_t kFlagUpgradeView = 0x80;
    explicit WeaponStatusFrame(std::int32_t kind) : EquipStatusFrame(kind == 9 ? 9 : 1) {}
    bool setupRow(std::int32_t index) override;
    std::int32_t getRowCount() override { return 8; }
    bool setRowValue(const EquipStatusSource& source, std::int32_t row) override;
    std::uint32_t options = 0;  // bit 0: compare ability parameters
    // The level bars of rows 0-6 (null for a row without a position or when the part is
    // missing); shown in the upgrade view only.
    CustomBarComponent* bar(std::int32_t row) const { return row >= 0 && row < 7 ? bars_[row] : nullptr; }
    // Columns 0 and 1 of a parameter row: the icon or mark and the name of label row 0-2 of a
    // weapon's or a shield's table. Null or another label row does nothing.
    static void setParameterRowLabel(StatusRow* row, bool shieldLabels, std::int32_t labelRow);
    // An extra parameter row (3 or 4) of a weapon or shield takes the label of the other
    // table's row for its kind; false (nothing set) for a kind neither table has.
    static bool setExtraParameterLabel(StatusRow* row, bool shield, std::int32_t kind);

private:
    CustomBarComponent* bars_[7] = {};
    bool shield() const { return kind_ == 9; }
    // The parameter kind row shows on this item (0 for none) and whether it carries a percent.
    std::int32_t rowParameterKind(const EquipStatusSource& source, std::int32_t row, bool* percent);
    void setRowLabel(std::int32_t row, bool shieldLabels, std::int32_t labelRow) {
        setParameterRowLabel(this->row(row), shieldLabels, labelRow);
    }
};

// A garb (kind 8): row 0 its gauge value, row 1 its starting gauge in per cent, row 2 its own
// automatic ability, rows 3-6 the automatic abilities of its button abilities (slots 2, 3, 0,
// 1). Rows without a text hide.
class WearStatusFrame : public EquipStatusFrame {
public:
    WearStatusFrame() : EquipStatusFrame(8) {}
    bool setupRow(std::int32_t index) override;
    std::int32_t getRowCount() override { return 7; }
    bool setRowValue(const EquipStatusSource& source, std::int32_t row) override;
};

// The four abilities a garb binds to the buttons (triangle, square, circle, cross): the
// button, the ability's name, its cost and its icon; "---" for an empty slot. Its rows are
// parts 1924 of "gr_mainmenu" themselves.
class WearAbilityStatusFrame : public EquipStatusFrame {
public:
    static constexpr std::int32_t kRowPart = 1924;
    WearAbilityStatusFrame() : EquipStatusFrame(8) { statusFlags &= ~kFlagItemTitle; }
    const char* getTitleText() override { return "$f_equ_mtxt_37"; }
    bool addRow() override;
    bool setupRow(std::int32_t index) override;
    std::int32_t getRowCount() override { return 4; }
    bool setRowValue(const EquipStatusSource& source, std::int32_t row) override;
};

// An accessory (kind 2): its two automatic abilities, a row each; an empty one hides.
class AccessoryStatusFrame : public EquipStatusFrame {
public:
    AccessoryStatusFrame() : EquipStatusFrame(2) {}
    bool setupRow(std::int32_t index) override;
    std::int32_t getRowCount() override { return 2; }
    bool setRowValue(const EquipStatusSource& source, std::int32_t row) override;
};

}  // namespace vireo::gui
