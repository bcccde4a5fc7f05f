// The equipment status frames: what a weapon or shield does, compared with the piece it would
// replace (better values coloured, change arrows). A refresh builds an EquipStatusSource on the
// stack, fills the rows from it and lets it go. GUI thread.
#pragma once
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

private:
    bool shield() const { return kind_ == 9; }
    // The parameter kind row shows on this item (0 for none) and whether it carries a percent.
    std::int32_t rowParameterKind(const EquipStatusSource& source, std::int32_t row, bool* percent);
    void setRowLabel(std::int32_t row, bool shieldLabels, std::int32_t labelRow);
};

}  // namespace vireo::gui
