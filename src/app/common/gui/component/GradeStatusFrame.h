// The grade frames: what a downgrade returns or an upgrade plan needs, the materials by item
// with their amounts and the money. GUI thread.
#pragma once
#include <app/common/gui/component/EquipStatusFrame.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::gui {

// Up to 15 distinct materials and the money (-1 for none); passed by value.
struct MaterialList {
    static constexpr std::int32_t kCapacity = 15;
    std::int32_t count = 0;
    std::int32_t money = -1;
    std::int32_t shownRows = kCapacity;
    std::int32_t counts[kCapacity] = {};
    FixedName names[kCapacity];
    bool overflowSaid = false;  // the one report of a material past the fifteenth

    void clear();
    // Adds to the entry of the name or takes the first empty one. An empty name does nothing;
    // a sixteenth distinct material is left out (said once per list) and answers false.
    bool add(const FixedName& name, std::int32_t amount);
    std::int32_t find(const FixedName& name) const;  // -1 when absent
};

// The materials and money a downgrade returned, one row each inside a message window; rows
// at or past the list's shownRows are hidden. It shows without an item (flag 0x100 cleared).
class DownGradeItemListStatusFrame : public EquipStatusFrame {
public:
    explicit DownGradeItemListStatusFrame(const MaterialList& materials);
    bool setupRow(std::int32_t index) override;
    std::int32_t getRowCount() override { return 15; }
    bool setRowValue(const EquipStatusSource& source, std::int32_t row) override;
    Vector getOriginAnchor() override { return Vector(450.0f, 347.0f, 0.0f, 1.0f); }
    Vector getFirstRowAnchor() override { return Vector(450.0f, 347.0f, 0.0f, 1.0f); }
    Vector getSecondRowAnchor() override { return Vector(450.0f, 368.0f, 0.0f, 1.0f); }
    MaterialList materials;
};

// The upgrade count a plan reaches against the item's limit, and the plan's money.
class UpDownGradeStatusFrame : public EquipStatusFrame {
public:
    UpDownGradeStatusFrame(std::int32_t kind, bool upgrade);
    const char* getTitleText() override { return upgrade ? "$f_sho_mtxt_07" : "$f_sho_mtxt_11"; }
    bool setupRow(std::int32_t index) override;
    std::int32_t getRowCount() override { return 2; }
    bool setRowValue(const EquipStatusSource& source, std::int32_t row) override;
    std::int32_t cost = 0;
    std::int32_t currentCount = 0;
    std::int32_t newCount = 0;
    bool upgrade;
};

// What an upgrade needs against what the party owns. Mode 1: the stage materials of one
// parameter position (rows 0-2 the stages), each summed over every position and stage of the
// plan that uses the same item; mode 3: the item's special materials; mode 4 (row 0): the
// material of an ability's next level; mode 5 (row 0): the ability itself against the other
// copies held of it.
class UpGradeSourceStatusFrame : public EquipStatusFrame {
public:
    UpGradeSourceStatusFrame(std::int32_t mode, std::int32_t kind);
    const char* getTitleText() override { return "$f_sho_mtxt_08"; }
    bool setupRow(std::int32_t index) override;
    std::int32_t getRowCount() override { return 3; }
    bool setRowValue(const EquipStatusSource& source, std::int32_t row) override;
    std::int32_t mode;
    std::int32_t position = -1;
    std::int32_t plannedTotals[7] = {};
    std::int32_t plannedSteps[7][4] = {};
};

}  // namespace vireo::gui
