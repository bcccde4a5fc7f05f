// The workshop's planning frame: a weapon's or shield's parameter positions with their level
// bars, where the player adds (upgrade) or takes back (downgrade) steps one position at a
// time. The plan keeps the steps by position and stage; the frame keeps three copies of the
// piece's upgrade record (as it was, a backup while editing, and with the plan applied), shows
// the plan's upgrade count and money below, and in upgrade mode the materials it needs. Rows
// are parts 2161 of "gr_mainmenu", the decide entry 2229, the edit panel 2174. The plan is
// paid for and applied to the piece only on commit. GUI thread.
#pragma once
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/gui/component/GradeStatusFrame.h>

#include <cstdint>

namespace vireo::gui {

// The planned steps: net steps by position and by position and stage (negative when taking
// back). Plain data, copied whole.
struct UpgradePlan {
    static constexpr std::int32_t kPositions = db::EquipmentUpgrade::kPositions;
    std::int32_t stepCount = 0;
    std::int32_t plannedTotals[kPositions] = {};
    std::int32_t plannedSteps[kPositions][4] = {};

    void clear() { *this = UpgradePlan{}; }
    // The money of a position's steps: each stage's price per step times its steps.
    std::int32_t positionMoney(const db::EquipmentUpgrade& record, std::int32_t position) const;
    std::int32_t totalMoney(const db::EquipmentUpgrade& record) const;
    // The materials the steps take, summed by item.
    void collectMaterials(const db::EquipmentUpgrade& record, MaterialList* out) const;
};

class GuiComponent;

class CustomStatusFrame : public EquipStatusFrame {
public:
    static constexpr std::int32_t kRowPart = 2161, kDecidePart = 2229, kEditPart = 2174;
    static constexpr std::int32_t kRows = 7;

    // kind: 1 a weapon, 9 a shield (any other is taken as a weapon, reported).
    CustomStatusFrame(std::int32_t kind, bool upgrade);

    const char* getTitleText() override { return upgrade_ ? "$f_sho_mtxt_06" : "$f_sho_mtxt_09"; }
    bool addRow() override;
    bool setupRow(std::int32_t index) override;
    std::int32_t getRowCount() override { return kRows; }
    Vector getOriginAnchor() override { return Vector(638.0f, 161.0f, 0.0f, 1.0f); }
    Vector getFirstRowAnchor() override { return Vector(640.0f, 202.0f, 0.0f, 1.0f); }
    Vector getSecondRowAnchor() override { return Vector(640.0f, 246.0f, 0.0f, 1.0f); }
    void build() override;
    void setItemTitle(const EquipStatusSource& source) override;
    bool setRowValue(const EquipStatusSource& source, std::int32_t row) override;
    void onRowsShown(const EquipStatusSource& source) override;
    // The k-th shown row at full colour (the others dimmed); k equal to the shown rows lights
    // the decide entry alone.
    void highlightRow(std::int32_t index) override;

    // The piece by its equipment id's name: all three records copied from it, the plan empty.
    void setItem(const FixedName& equipmentName);
    void refresh();

    // The selection over the shown rows and the decide entry (index shownRows()).
    std::int32_t selectedRow() const { return selectedRow_; }
    void setSelectedRow(std::int32_t index);
    std::int32_t shownRows() const;
    bool onDecideEntry() const { return selectedRow_ == shownRows(); }
    // One row down or up, wrapping unless noWrap; sound 5 when it moved.
    bool moveRow(bool down, bool noWrap);
    // Backs up the plan and the planned record and shows the edit panel under the row.
    void beginEdit();
    // restore: the backups come back, byte for byte.
    void endEdit(bool restore);
    bool editing() const { return editing_; }
    // One step: sound 5 when made, 54 when refused.
    bool stepOne(bool increase);
    // Ten steps: 78 when the plan's count changed, 54 when not one step was made.
    bool stepTen(bool increase);
    // The decide entry with planned steps the party can pay for; an empty plan opens
    // "$shop_mes_33" (upgrade) or "$shop_mes_39" (downgrade) and answers false.
    bool isReady();
    // Pays the plan and applies it to the piece (downgrade: the returned materials go to the
    // party's items and into downgradeItems()). False, with nothing paid or taken, unless
    // isReady.
    bool commit(db::EquipmentUpgrade* instance);
    const char* getHelpTextId() const;
    // The selected row's point (the decide entry's when it is selected) plus (-16, 16).
    Vector getCursorPoint();
    // x, y, width to the screen's right less 28, and the row's height (all shown rows' for
    // -1) plus 12.
    Vector getSelectionRect(std::int32_t row);

    bool upgrade() const { return upgrade_; }
    bool valueChosen() const { return plan_.stepCount != 0; }
    std::int32_t equipmentId() const { return equipmentId_; }
    const UpgradePlan& plan() const { return plan_; }
    const db::EquipmentUpgrade& baseRecord() const { return base_; }
    const db::EquipmentUpgrade& planRecord() const { return planned_; }
    const MaterialList& downgradeItems() const { return materials_; }
    GuiComponent* decideEntry() const { return decideEntry_; }
    GuiComponent* editPanel() const { return editPanel_; }
    UpDownGradeStatusFrame* upDownFrame() const { return upDownFrame_; }
    UpGradeSourceStatusFrame* sourceFrame() const { return sourceFrame_; }
    CustomBarComponent* bar(std::int32_t row) const { return row >= 0 && row < kRows ? bars_[row] : nullptr; }
    // The parameter position of the selected row; -1 on the decide entry.
    std::int32_t selectedPosition() const;
    // Whether the position is a row of this piece (its value, its first stage's material).
    bool isRowAvailable(const db::EquipmentUpgrade& record, std::int32_t position) const;

private:
    bool step(bool increase);
    std::int32_t stageOf(const db::EquipmentUpgrade& record, std::int32_t position) const;
    bool affordable(const UpgradePlan& plan) const;

    MaterialList materials_;
    std::int32_t equipmentId_ = -1;
    db::EquipmentUpgrade base_, saved_, planned_;
    std::int32_t selectedRow_ = 0;
    UpgradePlan savedPlan_, plan_;
    GuiComponent* editPanel_ = nullptr;
    GuiComponent* decideEntry_ = nullptr;
    GuiLabel* stepLabel_ = nullptr;
    GuiLabel* costLabel_ = nullptr;
    CustomBarComponent* bars_[kRows] = {};
    UpDownGradeStatusFrame* upDownFrame_ = nullptr;
    UpGradeSourceStatusFrame* sourceFrame_ = nullptr;
    bool upgrade_;
    bool editing_ = false;
    std::string stepText_, costText_, decideText_, editTitleText_;
};

}  // namespace vireo::gui
